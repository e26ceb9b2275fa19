// Standard error as the run's messages reach it.
#ifndef IBCONV_APP_MESSAGES_H_
#define IBCONV_APP_MESSAGES_H_

#include <string>
#include <vector>

#include "app/output_stream.h"

namespace ibconv {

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

  /// Writes "ibconv: ", `message` with each of `names` in it shown by Name,
  /// and a newline.
  void Say(const std::string& message, const std::vector<std::string>& names = {});

  /// Writes `text` as it is.
  void Write(const std::string& text);

  OutputStream& stream() { return errors_; }

 private:
  OutputStream& errors_;
};

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGES_H_
