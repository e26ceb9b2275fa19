// Standard error as the run's messages reach it: names shown where their bytes
// could do harm (on a terminal, in a diff's headers, in a command offered to
// the user), "ibconv: " before each message, and the findings said on it.
#ifndef IBCONV_APP_MESSAGES_H_
#define IBCONV_APP_MESSAGES_H_

#include <string>
#include <string_view>

#include "app/output_stream.h"
#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

// How a file name is shown. Names are bytes; text that is valid UTF-8 counts
// as characters.

/// Whether `name` holds a character a terminal may act on rather than show:
/// a C0 control, DEL, a C1 control (as UTF-8 or as a lone byte), or the
/// Unicode line and paragraph separators.
bool HoldsControlCharacters(std::string_view name);

/// `name` always quoted as coreutils quotes a file name in its "shell-escape"
/// style: between single quotes, with each character it cannot print as
/// $'\n' or $'\033', and a single quote as '\'' (or the whole name in double
/// quotes when a single quote is all that needs it).
std::string ShellEscapeQuoted(std::string_view name);

/// `name` for a message on standard error, which a terminal shows sooner or
/// later (a log, a pipe into `less -R`): ShellEscapeQuoted when it holds
/// control characters, else as it is.
std::string NameForTerminal(std::string_view name);

/// `name` for a command line the user may type: as it is when nothing in it
/// is special to the shell (cmd on Windows), else quoted for it.
std::string NameForCommandLine(std::string_view name);

/// `name` as GNU diff 3.8 writes it in its ---/+++ headers: as it is, or in
/// double quotes with C escapes (\n, \", \\, \033, octal for every byte past
/// ASCII) when it holds a blank, a double quote, a backslash or such a byte.
std::string NameForDiffHeader(std::string_view name);

/// `text` begun as every message of the run begins: "ibconv: " before it.
std::string MessageStart(std::string_view text);

/// `text` as a line of the run's own: MessageStart and a newline.
std::string MessageLine(std::string_view text);

/// Where a run says what went wrong: "ibconv: " and a message a line, each
/// name in it shown by NameForTerminal, whether standard error is a terminal
/// or a log: it can neither move a cursor nor split the line.
class Messages {
 public:
  explicit Messages(OutputStream& errors) : errors_(errors) {}

  /// Writes `message`, whose names are shown by NameForTerminal already, as a line.
  void Say(std::string_view message);
  /// Writes the text of `error`, or of `warning`, names shown by NameForTerminal, as a line.
  void Say(const ScriptError& error);
  void Say(const SaveWarning& warning);

  /// Writes `text` as it is, at once (Qt and the window write to standard
  /// error by themselves).
  void Write(const std::string& text);

 private:
  OutputStream& errors_;
};

/// Says on `messages` each finding of the script `path` as
/// "ibconv: PATH:LINE: TEXT", a line each, as editors and terminals take a
/// place, then "ibconv: PATH: N more lines need a look" for those not kept;
/// nothing when there are none. PATH is shown by NameForTerminal.
void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages);

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGES_H_
