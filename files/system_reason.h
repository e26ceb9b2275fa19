// The system's own words for why a call failed: one place a platform.
#ifndef IBCONV_FILES_SYSTEM_REASON_H_
#define IBCONV_FILES_SYSTEM_REASON_H_

#include <string>

namespace ibconv {

/// The system's text for error `code`: errno's on POSIX (strerror), a Win32
/// error's on Windows (FormatMessage, without the closing period).
std::string SystemReason(unsigned long code);

}  // namespace ibconv

#endif  // IBCONV_FILES_SYSTEM_REASON_H_
