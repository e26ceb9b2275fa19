/*
 * Copies strerror's text into a string, since a later call may overwrite it.
 */
#include "files/system_reason.h"

#include <cstring>

namespace ibconv {

std::string SystemReason(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace ibconv
