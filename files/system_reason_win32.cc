/*
 * Asks Windows for an error's message, trims its end and returns it as UTF-8.
 */
#include "files/file_system.h"

#include <windows.h>

#include "files/utf16_win32.h"

namespace ibconv {

std::string SystemReason(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  // Windows allocated this buffer, so it is freed here once copied.
  if (text != nullptr) ::LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                              message.back() == L'.')) {
    message.pop_back();
  }
  // A code without a message still gives text, such as "error 12345".
  return message.empty() ? "error " + std::to_string(code) : Utf8FromUtf16(message);
}

}  // namespace ibconv
