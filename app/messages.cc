#include "app/messages.h"

#include <cstddef>

#include "app/message_table.h"

namespace ibconv {
namespace {

// One character of a name as a UTF-8 terminal reads it.
struct Character {
  std::size_t length;
  bool valid;
  bool printable;
};

// Whether `point` shows as a character (glibc's c32isprint, as far as names meet it).
bool Printable(char32_t point) {
  return point >= 0x20 && !(point >= 0x7F && point <= 0x9F) && point != 0x2028 && point != 0x2029;
}

// The character that starts `rest`, decoded as mbrtoc32 decodes UTF-8: a byte
// that starts no valid sequence is one unprintable character; an unfinished
// sequence at the end takes the rest of the name.
Character CharacterAt(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  if (lead < 0x80) return {1, true, Printable(lead)};
  const std::size_t needed = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (needed == 0) return {1, false, false};
  char32_t point = lead & (needed == 2 ? 0x1F : needed == 3 ? 0x0F : 0x07);
  for (std::size_t at = 1; at < needed; ++at) {
    if (at == rest.size()) return {rest.size(), false, false};
    const auto next = static_cast<unsigned char>(rest[at]);
    // The second byte's range rules out overlong forms, surrogates and
    // points past U+10FFFF.
    const unsigned char low = at == 1 && lead == 0xE0 ? 0xA0 : at == 1 && lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = at == 1 && lead == 0xED ? 0x9F : at == 1 && lead == 0xF4 ? 0x8F : 0xBF;
    if (next < low || next > high) return {1, false, false};
    point = (point << 6) | (next & 0x3F);
  }
  return {needed, true, Printable(point)};
}

// The letter of C's escape for `c` (\n and the like), or 0 for none.
char EscapeLetter(unsigned char c) {
  const std::size_t at = std::string_view("\a\b\f\n\r\t\v").find(static_cast<char>(c));
  return at == std::string_view::npos ? 0 : "abfnrtv"[at];
}

void AppendOctal(std::string& out, unsigned char c) {
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

// Characters that mean nothing to the shell anywhere in a word.
bool ShellSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("%+,-./:]_@").find(static_cast<char>(c)) != std::string_view::npos;
}

#ifndef _WIN32
// Whether the shell would read `name` as anything but one word of its own
// bytes: coreutils' test for leaving a name unquoted.
bool NeedsShellQuoting(std::string_view name) {
  if (name.empty()) return true;
  for (std::size_t at = 0; at < name.size();) {
    const auto c = static_cast<unsigned char>(name[at]);
    const bool isolated_brace = (c == '{' || c == '}') && name.size() == 1;
    const bool leading = (c == '#' || c == '~') && at == 0;
    if (isolated_brace || leading) return true;
    if (c < 0x80 && !ShellSafe(c) && c != '{' && c != '}' && c != '#' && c != '~') return true;
    const Character character = CharacterAt(name.substr(at));
    if (!character.printable) return true;
    at += character.length;
  }
  return false;
}
#endif

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

// Whether `name` holds what a terminal may act on rather than show.
bool HoldsControlCharacters(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const Character character = CharacterAt(name.substr(at));
    // Bytes that are not UTF-8 (a Windows-1251 name) harm nothing, but for
    // those an 8-bit terminal takes for C1 controls.
    const auto lead = static_cast<unsigned char>(name[at]);
    if (!character.printable && (character.valid || lead <= 0x9F)) return true;
    at += character.length;
  }
  return false;
}

// `name` always quoted in coreutils' "shell-escape" style: gnulib's quotearg for
// shell_escape_always_quoting_style in a UTF-8 locale. A name with a single quote
// takes two passes: the first sees whether double quotes would do; the second
// starts with what the first left open ($'...' at its end: '').
std::string ShellEscapeQuoted(std::string_view name) {
  bool in_dollar_quote = false;  // inside $'...', which the next plain character closes
  bool single_quote_met = false;
  bool double_quotes_would_do = true;
  for (int pass = 0;; ++pass) {
    std::string out = "'";
    const auto open_escape = [&] {
      if (!in_dollar_quote) out += "'$'";
      in_dollar_quote = true;
      out += '\\';
    };
    for (std::size_t at = 0; at < name.size();) {
      const auto c = static_cast<unsigned char>(name[at]);
      if (const char letter = EscapeLetter(c)) {
        open_escape();
        out += letter;
        double_quotes_would_do = false;
        ++at;
        continue;
      }
      if (c == '\'') {
        single_quote_met = true;
        out += "'\\''";
        in_dollar_quote = false;
        ++at;
        continue;
      }
      const Character character = CharacterAt(name.substr(at));
      // Whether it reads the same between double quotes.
      const bool compatible = character.printable && (c >= 0x80 || ShellSafe(c) || c == ' ' ||
                                                      ((c == '#' || c == '~') && at == 0) ||
                                                      ((c == '{' || c == '}') && name.size() == 1));
      if (!compatible) double_quotes_would_do = false;
      for (std::size_t i = 0; i < character.length; ++i) {
        const auto byte = static_cast<unsigned char>(name[at + i]);
        if (!character.printable) {
          open_escape();
          AppendOctal(out, byte);
        } else {
          if (in_dollar_quote) out += "''";
          in_dollar_quote = false;
          out += static_cast<char>(byte);
        }
      }
      at += character.length;
    }
    if (single_quote_met && double_quotes_would_do) return Quoted(name);
    if (single_quote_met && pass == 0) continue;
    return out + "'";
  }
}

}  // namespace

std::string NameForTerminal(std::string_view name) {
  return HoldsControlCharacters(name) ? ShellEscapeQuoted(name) : std::string(name);
}

std::string NameForCommandLine(std::string_view name) {
#ifdef _WIN32
  // cmd: double quotes around a name with a blank or one of its own
  // characters; a Windows name holds no double quote.
  const bool needs_quotes = name.empty() || name.find_first_of(" \t&()[]{}^=;!'+,`~|<>%") != std::string_view::npos;
  return needs_quotes ? Quoted(name) : std::string(name);
#else
  return NeedsShellQuoting(name) ? ShellEscapeQuoted(name) : std::string(name);
#endif
}

std::string NameForDiffHeader(std::string_view name) {
  std::string escaped;
  bool quoted = false;
  for (const char byte : name) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      escaped += byte;
      quoted = quoted || c == ' ';
      continue;
    }
    quoted = true;
    escaped += '\\';
    if (const char letter = EscapeLetter(c)) {
      escaped += letter;
    } else if (c == '"' || c == '\\') {
      escaped += byte;
    } else {
      AppendOctal(escaped, c);
    }
  }
  return quoted ? Quoted(escaped) : escaped;
}

std::string MessageLine(std::string_view text) { return "ibconv: " + std::string(text) + "\n"; }

void Messages::Say(std::string_view message) { Write(MessageLine(message)); }

void Messages::Say(const ScriptError& error) { Say(FailureText(error, NameForTerminal)); }

void Messages::Say(const SaveWarning& warning) {
  const std::string path = NameForTerminal(warning.path);
  switch (warning.kind) {
    case SaveWarning::kAttributeNotKept:
      return Say(TextOf(Text::kAttributeNotKept, {path, NameForTerminal(warning.attribute), warning.system_reason}));
    case SaveWarning::kTemporaryLeft:
      return Say(TextOf(Text::kTemporaryLeft, {path, warning.system_reason}));
    case SaveWarning::kSetIdDropped:
      return Say(TextOf(Text::kSetIdDropped, {path}));
  }
  Say(TextOf(Text::kUnexpectedError));
}

void Messages::Write(const std::string& text) { errors_.write(text.data(), text.size()).flush(); }

void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages) {
  if (findings.count() == 0) return;
  const std::string shown = NameForTerminal(path);
  std::string text;
  for (const Finding& finding : findings.shown()) {
    text += MessageLine(TextOf(Text::kFindingAt, {shown, std::to_string(finding.line), FindingText(finding.kind)}));
  }
  if (findings.more() > 0) {
    text += MessageLine(shown + ": " + TextOf(Text::kMoreFindings, {std::to_string(findings.more())}));
  }
  messages.Write(text);
}

}  // namespace ibconv
