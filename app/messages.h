// The run's messages on standard error, "ibconv: " before each, and names
// quoted wherever their bytes could do harm.
#ifndef IBCONV_APP_MESSAGES_H_
#define IBCONV_APP_MESSAGES_H_

#include <string>
#include <string_view>

#include "app/output_stream.h"
#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

// Names are bytes; what is valid UTF-8 in them counts as characters.

/// Whether `name` holds a character a terminal may act on rather than show:
/// a C0 control, DEL, a C1 control (as UTF-8 or as a lone byte), or the
/// Unicode line and paragraph separators.
bool HoldsControlCharacters(std::string_view name);

/// `name` always quoted as coreutils' "shell-escape" style quotes it: in single
/// quotes, $'\n' or $'\033' for what it cannot print and '\'' for a single quote
/// (or in double quotes when a single quote is all that needs it).
std::string ShellEscapeQuoted(std::string_view name);

/// `name` for standard error, which a terminal shows sooner or later (a log
/// too): ShellEscapeQuoted when it holds control characters, else as it is.
std::string NameForTerminal(std::string_view name);

/// `name` for a command line the user may type: as it is when nothing in it
/// is special to the shell (cmd on Windows), else quoted for it.
std::string NameForCommandLine(std::string_view name);

/// `name` as GNU diff 3.8 writes it in its ---/+++ headers: as it is, or, where it holds a
/// blank, '"', '\\' or a control byte or one past ASCII, in double quotes with C escapes.
std::string NameForDiffHeader(std::string_view name);

/// "ibconv: " and `text`.
std::string MessageStart(std::string_view text);

/// MessageStart(text) and a newline.
std::string MessageLine(std::string_view text);

/// Where a run says what went wrong: a MessageLine each, names shown by
/// NameForTerminal, so that none can move a cursor or split the line.
class Messages {
 public:
  explicit Messages(OutputStream& errors) : errors_(errors) {}

  /// Writes `message`, whose names are shown by NameForTerminal already, as a line.
  void Say(std::string_view message);
  /// Writes the text of `error`, or of `warning`, names shown by NameForTerminal, as a line.
  void Say(const ScriptError& error);
  void Say(const SaveWarning& warning);

  /// Writes `text` as it is, at once: Qt and the window write there too.
  void Write(const std::string& text);

 private:
  OutputStream& errors_;
};

/// Says each finding of the script `path` as "ibconv: PATH:LINE: TEXT", as
/// editors take a place, then "ibconv: PATH: N more lines need a look" for
/// those not kept.
void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages);

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGES_H_
