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

/// `name` for standard error, which a terminal shows: quoted in coreutils'
/// "shell-escape" style where it holds what a terminal may act on (a C0 or C1
/// control as UTF-8 or a lone byte, DEL, U+2028, U+2029), else as it is.
std::string NameForTerminal(std::string_view name);

/// `name` for a command line to type: quoted where the shell (cmd on
/// Windows) would read it otherwise.
std::string NameForCommandLine(std::string_view name);

/// `name` as GNU diff 3.8 writes it in its ---/+++ headers: as it is, or, where it holds a
/// blank, '"', '\\' or a control byte or one past ASCII, in double quotes with C escapes.
std::string NameForDiffHeader(std::string_view name);

/// "ibconv: ", `text` and a newline.
std::string MessageLine(std::string_view text);

/// Where a run says what went wrong: a MessageLine each, names shown by
/// NameForTerminal, so that none can move a cursor or split the line.
class Messages {
 public:
  explicit Messages(OutputStream& errors) : errors_(errors) {}

  /// `message`'s names are shown by NameForTerminal already.
  void Say(std::string_view message);
  void Say(const ScriptError& error);
  void Say(const SaveWarning& warning);

  /// Writes `text` as it is, at once (Qt and the window write there too).
  void Write(const std::string& text);

 private:
  OutputStream& errors_;
};

/// Says each finding of the script `path` as "ibconv: PATH:LINE: TEXT", as
/// editors take a place, then how many more were not kept.
void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages);

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGES_H_
