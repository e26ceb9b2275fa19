// Standard error as the run's messages reach it, and the findings said on it.
#ifndef IBCONV_APP_MESSAGES_H_
#define IBCONV_APP_MESSAGES_H_

#include <string>
#include <string_view>

#include "app/output_stream.h"
#include "conversion/finding.h"
#include "conversion/script_error.h"
#include "files/save_warnings.h"

namespace ibconv {

/// `text` begun as every message of the run begins: "ibconv: " before it.
std::string MessageStart(std::string_view text);

/// `text` as a line of the run's own: MessageStart and a newline.
std::string MessageLine(std::string_view text);

/// Where a run says what went wrong: "ibconv: " and a message a line. A name
/// that holds control characters is quoted in it (see NameForTerminal),
/// whether standard error is a terminal or a log, a pipe into `less -R` or a
/// CI page that will show it on one later: it can neither move a cursor nor
/// split the line. A plain name goes out as it is.
class Messages {
 public:
  explicit Messages(OutputStream& errors) : errors_(errors) {}

  /// `name` as these messages show it.
  std::string Name(const std::string& name) const;

  /// Writes `message`, whose names are shown by Name already, as a line.
  void Say(std::string_view message);
  /// Writes the text of `error`, its names shown by Name, as a line.
  void Say(const ScriptError& error);
  /// Writes the text of `warning`, its names shown by Name, as a line.
  void Say(const SaveWarning& warning);

  /// Writes `text` as it is.
  void Write(const std::string& text);

  OutputStream& stream() { return errors_; }

 private:
  OutputStream& errors_;
};

/// Says on `messages` each finding of the script `path` as
/// "ibconv: PATH:LINE: TEXT", a line each, as editors and terminals take a
/// place, then "ibconv: PATH: N more lines need a look" for those not kept;
/// nothing when there are none. PATH is shown as the messages show names.
void ReportFindings(const std::string& path, const FindingList& findings, Messages& messages);

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGES_H_
