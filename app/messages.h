// Standard error as the run's messages reach it.
#ifndef IBCONV_APP_MESSAGES_H_
#define IBCONV_APP_MESSAGES_H_

#include <initializer_list>
#include <string>

#include "app/output_stream.h"

namespace ibconv {

/// Where a run says what went wrong: "ibconv: " and a message a line. On a
/// terminal, a name that holds control characters is quoted in it (see
/// NameForTerminal), so that it cannot move the cursor or split the line;
/// elsewhere names go out as they are, byte for byte.
class Messages {
 public:
  Messages(OutputStream& errors, bool on_terminal) : errors_(errors), on_terminal_(on_terminal) {}

  /// `name` as these messages show it.
  std::string Name(const std::string& name) const;

  /// Writes "ibconv: ", `message` with each of `names` in it shown by Name,
  /// and a newline.
  void Say(const std::string& message, std::initializer_list<std::string> names = {});

  /// Writes `text` as it is.
  void Write(const std::string& text);

  OutputStream& stream() { return errors_; }

 private:
  OutputStream& errors_;
  bool on_terminal_;
};

}  // namespace ibconv

#endif  // IBCONV_APP_MESSAGES_H_
