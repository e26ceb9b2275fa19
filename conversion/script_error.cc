#include "conversion/script_error.h"

#include "conversion/message_table.h"

namespace ibconv {
namespace {

// The message of `kind` about `path`: `detail` fills a message that takes
// one; any other gets it after it in parentheses.
static_assert(static_cast<int>(Text::kCannotOpen) == ScriptError::kCannotOpen &&
                  static_cast<int>(Text::kSameFile) == ScriptError::kSameFile &&
                  static_cast<int>(Text::kWriteFailed) == ScriptError::kWriteFailed,
              "each kind is the message of its place in the table");

std::string Message(ScriptError::Kind kind, const std::string& path, const std::string& detail) {
  const Text text = static_cast<Text>(kind);
  const bool takes_detail = text == Text::kNotText || text == Text::kNotInPlace;
  std::string message = TextOf(text, {path, detail});
  if (!detail.empty() && !takes_detail) message += " (" + detail + ")";
  return message;
}

}  // namespace

ScriptError::ScriptError(Kind kind, const std::string& path, const std::string& detail)
    : std::runtime_error(Message(kind, path, detail)), kind_(kind), detail_(detail) {}

}  // namespace ibconv
