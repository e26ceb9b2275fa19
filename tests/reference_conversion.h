// The conversion done the plain, obvious way, line by line on a vector: what
// the tests and fuzz targets hold the real, faster one to.
#ifndef IBCONV_TESTS_REFERENCE_CONVERSION_H_
#define IBCONV_TESTS_REFERENCE_CONVERSION_H_

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/case_fold.h"
#include "conversion/foreign_key_rewrite.h"

namespace ibconv::reference {

/// The capital of byte `c`: the byte alone, folded.
inline unsigned char FoldByte(unsigned char c) {
  const char byte = static_cast<char>(c);
  return static_cast<unsigned char>(Fold(std::string_view(&byte, 1))[0]);
}

/// Position of the first case-insensitive occurrence of `pattern` in `text` at
/// or after `from`, by folding both whole; npos for an empty pattern.
inline std::size_t FindNoCase(std::string_view text, std::string_view pattern,
                              std::size_t from = 0) {
  if (pattern.empty()) return std::string::npos;
  return Fold(text).find(Fold(pattern), from);
}

/// ReplaceFirstNoCase done the obvious way.
inline std::string ReplaceFirstNoCase(std::string_view s, std::string_view old_pattern,
                                      std::string_view new_pattern) {
  std::string result(s);
  std::size_t at = FindNoCase(s, old_pattern);
  if (at != std::string::npos) result.replace(at, old_pattern.size(), new_pattern);
  return result;
}

/// The same with a prepared pattern, in place, as a pass would edit a line:
/// what the benchmarks time and the fuzz target holds to the definition
/// above. Returns whether there was an occurrence.
inline bool ReplaceFirstNoCase(std::string& s, const NoCaseNeedle& old_pattern, std::string_view new_pattern) {
  const std::size_t at = old_pattern.FindIn(s);
  if (at == std::string_view::npos) return false;
  s.replace(at, old_pattern.size(), new_pattern);
  return true;
}

/// The lines of `text`: each ends at a CR, an LF or a CR LF; a line end at the
/// very end adds no empty line. `text` must hold no NUL.
inline std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::string line;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') line += text[i++];
    lines.push_back(line);
    // Step over the line end, if any: a CR, an LF, or a CR then an LF.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

/// Whether the key at `key` in `line` is followed by "(" after nothing but
/// spaces and tabs: the IB 5.11 form, which the pass keeps.
inline bool IsInTargetForm(std::string_view line, std::size_t key) {
  std::size_t next = key + ForeignKeyText.size();
  while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
  return next < line.size() && line[next] == '(';
}

/// How many times `pattern` occurs in `text`, ignoring case.
inline int CountNoCase(std::string_view text, std::string_view pattern) {
  int count = 0;
  for (std::size_t at = FindNoCase(text, pattern); at != std::string::npos;
       at = FindNoCase(text, pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

/// The rewrite pass done step by step on a vector, with the progress reports.
/// After a line kept in the IB 5.11 form, the next line's "restrict" changes
/// only as often as makes two with the "No Action" it holds already.
inline std::vector<std::size_t> RewriteForeignKeys(std::vector<std::string>& lines) {
  std::vector<std::size_t> reports;
  const std::size_t n = lines.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t key = FindNoCase(lines[i], ForeignKeyText);
    if (key == std::string::npos) continue;
    const bool kept = IsInTargetForm(lines[i], key);
    if (!kept) {
      lines[i] = ReplaceFirstNoCase(lines[i], ForeignKeyText, "Add Constraint ");
      lines[i] = ReplaceFirstNoCase(lines[i], "(", " Foreign Key (");
    }
    if (i + 1 < n) {
      const int edits = kept ? 2 - std::min(2, CountNoCase(lines[i + 1], "No Action")) : 2;
      for (int e = 0; e < edits; ++e) lines[i + 1] = ReplaceFirstNoCase(lines[i + 1], "restrict", "No Action");
    }
    reports.push_back(i);
  }
  return reports;
}

/// The whole conversion done the plain way: split, the pass, CR LF after each
/// line. `text` must hold no NUL.
inline std::string Convert(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  RewriteForeignKeys(lines);
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace ibconv::reference

#endif  // IBCONV_TESTS_REFERENCE_CONVERSION_H_
