#include "app/message_table.h"

#include <iterator>

namespace ibconv {
namespace {

// The forms by Text, in its order.
constexpr std::string_view kForms[] = {
    "Cannot open file %s",
    "Stream read error",
    "File %s changed while it was being read",
    "File %s is not a text script (NUL byte at offset %s)",
    "Cannot convert %s in place: %s",
    "File %s is both input and output",
    "Cannot create file %s",
    "Stream write error",

    "no temporary file can be made beside it: %s",
    "it names an open descriptor, not a file; give an output path",
    "it is not a regular file; give an output path",
    "its access control list cannot be kept: %s",
    "its owner and group cannot be kept: %s",
    "a pipe or device can be read only once",
    "a reserved device name on Windows",
    "its folder lets no file in it be renamed: %s",
    "%s is another user's, in a sticky folder that others can write: it is neither followed nor written through",
    "the backup of %s, which is left unconverted: %s",

    "%s: extended attribute %s not kept (%s)",
    "%s: temporary file left behind (it cannot be removed: %s)",
    "%s: set-user-id and set-group-id bits dropped (the new file has another owner or group)",

    "Out of memory",
    "Unexpected error",
    "%s: %s",

    "unknown option %s",
    "%s arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was converted",
    "to convert each in place, write: %s",
    "--diff needs a SCRIPT",
    "--diff takes one SCRIPT; %s given: %s",
    "-i needs a SCRIPT",
    "--diff and -i cannot be used together",
    "- (standard input) cannot be converted in place; give an OUTPUT (- for standard output)",
    "--sql needs a SCRIPT",

    "%s: no such file",
    "%s: is a folder, not a script",
    "%s; opening the window",
    "cannot open the window: %s",
    "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)",
    "no display for QT_QPA_PLATFORM=%s",
    "%s not found in %s",
    "%s is not this version's window module",
    "%s; Qt 6 is not installed: apt-get install libqt6widgets6 qt6-qpa-plugins",
    "ibconv-window is not meant to be run by hand: ibconv starts it (run ibconv with no script to open the window)",

    "%s:%s: %s",
    "line %s: %s",
    "%s more lines need a look",
    "\"(\" before the clause: the line's first \"(\" got \"Foreign Key\"; put that \"(\" back and write "
    "\"Foreign Key\" before the column list's \"(\"",
    "name and column list on two lines: the words \"Foreign Key\" are gone; write \"Foreign Key\" before "
    "the column list's \"(\"",
    "ADD before the clause: it now reads \"ADD Add Constraint\"; remove the first ADD",
    "clause inside CREATE TABLE: IB 5.11 takes \"Add Constraint\" only in ALTER TABLE; write "
    "\"Constraint NAME Foreign Key (...)\" here",
    "clause with no ADD: ALTER TABLE needs \"ADD\" or \"ADD CONSTRAINT NAME\" before \"Foreign Key\"",
    "two clauses on one line: only the first was converted; put the second on a line of its own",
    "edit inside a comment or a string: text that is not SQL was changed; put back what the script had",
    "restrict inside a longer word: it was changed to \"No Action\"; put the word back",
    "RESTRICT action left: IB 5.11 does not take it; write \"No Action\"",
    "near miss: \"foreign key\" is converted only with one blank between the words; write it so, or "
    "convert the clause by hand",
    "a statement --sql cannot read: it is written as the line rule writes it; check its foreign keys by hand",
};
static_assert(std::size(kForms) == static_cast<std::size_t>(Text::kFindingShapeNotMended) + 1,
              "one form for each message");

static_assert(static_cast<int>(Text::kCannotOpen) == ScriptError::kCannotOpen &&
                  static_cast<int>(Text::kNotText) == ScriptError::kNotText &&
                  static_cast<int>(Text::kWriteFailed) == ScriptError::kWriteFailed,
              "each kind is the message of its place in the table");
static_assert(static_cast<int>(Text::kFindingShapeNotMended) - static_cast<int>(Text::kFindingParenthesisBeforeKey) ==
                  static_cast<int>(FindingKind::kShapeNotMended),
              "one text for each finding, in its order");
static_assert(static_cast<int>(Text::kBackupOf) - static_cast<int>(Text::kNoTemporaryBeside) + 1 ==
                  static_cast<int>(ScriptError::Reason::kBackupOf),
              "one text for each reason but kNone, in its order");

std::string_view FormOf(Text message) { return kForms[static_cast<std::size_t>(message)]; }

// What fills the message of `error`, or follows it: the NUL's offset, the
// program's reason, or the system's; empty for none.
std::string Detail(const ScriptError& error, NameShown shown) {
  if (error.kind() == ScriptError::kNotText) return std::to_string(error.offset());
  switch (error.reason()) {
    case ScriptError::Reason::kNone:
      return error.system_reason();
    case ScriptError::Reason::kPlantedName:
      return TextOf(Text::kPlantedName, {shown(error.reason_name())});
    case ScriptError::Reason::kBackupOf: {
      // A copy that failed says why in its own reason, or, having none, in its whole message.
      std::string because = error.system_reason();
      if (const ScriptError* cause = error.cause()) {
        because = Detail(*cause, shown);
        if (because.empty()) because = FailureText(*cause, shown);
      }
      return TextOf(Text::kBackupOf, {shown(error.reason_name()), because});
    }
    default: {
      const int text = static_cast<int>(Text::kNoTemporaryBeside) + static_cast<int>(error.reason()) - 1;
      return TextOf(static_cast<Text>(text), {error.system_reason()});
    }
  }
}

}  // namespace

std::string TextOf(Text message, std::initializer_list<std::string_view> values) {
  const std::string_view form = FormOf(message);
  const std::string_view* value = values.begin();
  std::string text;
  for (std::size_t at = 0; at < form.size(); ++at) {
    if (form[at] == '%' && at + 1 < form.size() && form[at + 1] == 's') {
      if (value != values.end()) text += *value++;
      ++at;
    } else {
      text += form[at];
    }
  }
  return text;
}

std::string NameAsItIs(std::string_view name) { return std::string(name); }

std::string FailureText(const ScriptError& error, NameShown shown) {
  const auto text = static_cast<Text>(error.kind());
  const std::string detail = Detail(error, shown);
  const bool takes_detail = text == Text::kNotText || text == Text::kNotInPlace;
  std::string message = TextOf(text, {shown(error.path()), detail});
  if (!detail.empty() && !takes_detail) message += " (" + detail + ")";
  return message;
}

std::string SaveWarningText(const SaveWarning& warning, NameShown shown) {
  switch (warning.kind) {
    case SaveWarning::kAttributeNotKept:
      return TextOf(Text::kAttributeNotKept, {shown(warning.path), shown(warning.attribute), warning.system_reason});
    case SaveWarning::kTemporaryLeft:
      return TextOf(Text::kTemporaryLeft, {shown(warning.path), warning.system_reason});
    case SaveWarning::kSetIdDropped:
      return TextOf(Text::kSetIdDropped, {shown(warning.path)});
  }
  return TextOf(Text::kUnexpectedError);
}

std::string_view FindingText(FindingKind kind) {
  return FormOf(static_cast<Text>(static_cast<int>(Text::kFindingParenthesisBeforeKey) + static_cast<int>(kind)));
}

}  // namespace ibconv
