// Errors met reading a script and writing its conversion: each carries the
// message shown to the user.
#ifndef IBCONV_CONVERSION_SCRIPT_ERROR_H_
#define IBCONV_CONVERSION_SCRIPT_ERROR_H_

#include <stdexcept>
#include <string>

namespace ibconv {

/// An error whose what() is the exact text the user sees.
class ScriptError : public std::runtime_error {
 public:
  /// What went wrong; each has its message in conversion/message_table.cc.
  enum Kind { kCannotOpen, kReadFailed, kChanged, kNotText, kNotInPlace, kSameFile, kCannotCreate, kWriteFailed };

  /// The error of `kind` about `path`. `detail` fills a message that takes
  /// one (the NUL's offset, why not in place); any other message gets it
  /// after it in parentheses, where the usual cause would mislead.
  explicit ScriptError(Kind kind, const std::string& path = {}, const std::string& detail = {});
  Kind kind() const { return kind_; }
  /// What filled the message's detail (a NUL's offset...), or empty.
  const std::string& detail() const { return detail_; }
  /// Whether the output was at fault rather than the script.
  bool about_output() const { return kind_ == kSameFile || kind_ == kCannotCreate || kind_ == kWriteFailed; }

 private:
  Kind kind_;
  std::string detail_;
};

}  // namespace ibconv

#endif  // IBCONV_CONVERSION_SCRIPT_ERROR_H_
