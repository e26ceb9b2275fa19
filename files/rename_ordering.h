// Whether a file renamed over another is safe without a flush.
#ifndef IBCONV_FILES_RENAME_ORDERING_H_
#define IBCONV_FILES_RENAME_ORDERING_H_

#include <string_view>

namespace ibconv {

/// Whether the mount table `mountinfo` (as /proc/self/mountinfo) shows device `major`:`minor` to be ext4 in a
/// mode that writes such a file's data first: data=ordered or data=journal, with auto_da_alloc (the defaults).
bool OrdersDataBeforeReplacingRename(std::string_view mountinfo, unsigned major, unsigned minor);

}  // namespace ibconv

#endif  // IBCONV_FILES_RENAME_ORDERING_H_
