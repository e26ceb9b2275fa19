/*
 * Checks which mount tables let a save rely on the rename alone to order its data. Each case
 * supplies one mount line, which is put after two unrelated ones and looked up as device 254:0.
 * The parser must therefore pass over other devices before it judges the type and super options.
 */
#include "files/rename_ordering.h"

#include <gtest/gtest.h>

#include <string>

namespace ibconv {
namespace {

TEST(RenameOrderingTest, OnlyExt4InItsOrderingModesIsTrusted) {
  // The mount of device 254:0 as each case gives it, among others.
  const std::string other_mounts =
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "30 27 0:35 / /tmp rw,nosuid,nodev - tmpfs tmpfs rw,size=1024k\n";
  // `trusted` is the expected answer. Anything unknown, malformed or absent must give false.
  struct Case {
    const char* name;
    std::string mount;
    bool trusted;
  };
  // Device numbers are compared as whole text: 254:01 differs from "254:0", though it starts the
  // same.
  const Case cases[] = {
      {"ext4 with its defaults", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard", true},
      {"ext4 with optional tags", "27 1 254:0 / / rw shared:1 master:2 - ext4 /dev/vda rw,data=ordered", true},
      {"ext4 journalling data too", "27 1 254:0 / / rw - ext4 /dev/vda rw,data=journal", true},
      {"a mount point with a blank", "27 1 254:0 / /mnt/my\\040disk rw - ext4 /dev/vda rw", true},
      {"ext4 without auto_da_alloc", "27 1 254:0 / / rw - ext4 /dev/vda rw,noauto_da_alloc", false},
      {"ext4 in writeback mode", "27 1 254:0 / / rw - ext4 /dev/vda rw,data=writeback", false},
      {"xfs", "27 1 254:0 / / rw - xfs /dev/vda rw,attr2", false},
      {"btrfs", "27 1 254:0 / / rw - btrfs /dev/vda rw,ssd", false},
      {"ext3", "27 1 254:0 / / rw - ext3 /dev/vda rw,data=ordered", false},
      {"another device's ext4", "27 1 254:1 / / rw - ext4 /dev/vdb rw", false},
      {"a device minor that only starts alike", "27 1 254:01 / / rw - ext4 /dev/vdb rw", false},
      {"no separator before the type", "27 1 254:0 / / rw ext4 /dev/vda rw", false},
      {"no mount at all", "", false},
  };
  // The empty mount adds just a blank line, which matches no device.
  for (const Case& c : cases) {
    EXPECT_EQ(OrdersDataBeforeReplacingRename(other_mounts + c.mount + "\n", 254, 0), c.trusted) << c.name;
  }
}

}  // namespace
}  // namespace ibconv
