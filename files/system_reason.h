// The system's own words for why a call failed: one place a platform.
#ifndef IBCONV_FILES_SYSTEM_REASON_H_
#define IBCONV_FILES_SYSTEM_REASON_H_

#include <string>

namespace ibconv {

/// The system's text for error `code`: strerror on POSIX, FormatMessage without the closing period on Windows.
std::string SystemReason(unsigned long code);

}  // namespace ibconv

#endif  // IBCONV_FILES_SYSTEM_REASON_H_
