/*
 * Converts each way with two Windows calls: the first measures, the second fills a string of
 * exactly that size.
 */
#include "files/utf16_win32.h"

#include <windows.h>

#include <climits>

namespace ibconv {

std::optional<std::wstring> Utf16FromUtf8(std::string_view utf8) {
  // The call fails on a zero length, which would make empty text look invalid.
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  // MB_ERR_INVALID_CHARS makes malformed bytes give 0 here instead of U+FFFD.
  if (length <= 0) return std::nullopt;
  std::wstring utf16(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, utf16.data(), length);
  return utf16;
}

std::string Utf8FromUtf16(std::wstring_view utf16) {
  // Too long for an int length also gives an empty string, so callers cannot tell failure from
  // empty input.
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace ibconv
