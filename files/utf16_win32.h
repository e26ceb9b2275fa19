// Paths and messages cross into Windows as UTF-16; inside the program they
// stay UTF-8. Windows only.
#ifndef IBCONV_FILES_UTF16_WIN32_H_
#define IBCONV_FILES_UTF16_WIN32_H_

#include <optional>
#include <string>
#include <string_view>

namespace ibconv {

/// The UTF-16 form of `utf8`; nothing when it is not valid UTF-8, so that a
/// path is never quietly turned into another one.
std::optional<std::wstring> Utf16FromUtf8(std::string_view utf8);

/// The UTF-8 form of `utf16`; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::wstring_view utf16);

}  // namespace ibconv

#endif  // IBCONV_FILES_UTF16_WIN32_H_
