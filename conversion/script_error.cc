#include "conversion/script_error.h"

#include <iterator>
#include <string_view>

namespace ibconv {
namespace {

// The messages by kind: %s is the path, %d the detail.
constexpr std::string_view kMessages[] = {
    "Cannot open file %s",
    "Stream read error",
    "File %s changed while it was being read",
    "File %s is not a text script (NUL byte at offset %d)",
    "Cannot convert %s in place: %d",
    "File %s is both input and output",
    "Cannot create file %s",
    "Stream write error",
};
static_assert(std::size(kMessages) == ScriptError::kWriteFailed + 1, "one message for each kind");

std::string Message(ScriptError::Kind kind, const std::string& path, const std::string& detail) {
  const std::string_view form = kMessages[kind];
  std::string text;
  for (std::size_t at = 0; at < form.size(); ++at) {
    if (form[at] == '%' && at + 1 < form.size() && (form[at + 1] == 's' || form[at + 1] == 'd')) {
      text += form[++at] == 's' ? path : detail;
    } else {
      text += form[at];
    }
  }
  if (!detail.empty() && form.find("%d") == std::string_view::npos) text += " (" + detail + ")";
  return text;
}

}  // namespace

ScriptError::ScriptError(Kind kind, const std::string& path, const std::string& detail)
    : std::runtime_error(Message(kind, path, detail)), kind_(kind), detail_(detail) {}

}  // namespace ibconv
