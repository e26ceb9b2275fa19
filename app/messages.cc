#include "app/messages.h"

#include "app/quoting.h"

namespace ibconv {

std::string Messages::Name(const std::string& name) const {
  return NameForTerminal(name);
}

void Messages::Say(const std::string& message, const std::vector<std::string>& names) {
  std::string text = message;
  for (const std::string& name : names) {
    const std::string shown = Name(name);
    if (name.empty() || shown == name) continue;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + shown.size())) {
      text.replace(at, name.size(), shown);
    }
  }
  Write("ibconv: " + text + "\n");
}

void Messages::Write(const std::string& text) { errors_.write(text.data(), text.size()).flush(); }

}  // namespace ibconv
