// What a save flushes to disk, seen from the built ibconv: a new output file
// is flushed, and its folder after the rename; a file replaced on a file
// system that writes a replacing file's data before the rename (ext4 in its
// usual modes) is not, and anywhere else it is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "files/rename_ordering.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

TEST(FlushTest, NewFilesAreFlushedAndReplacedOnesWhereTheFileSystemDoesNotOrderThem) {
  TempFolder folder;
  const std::string script = "foreign key F (A) references T (B)\nrestrict\n";
  struct stat st;
  ASSERT_EQ(::stat(folder.path().c_str(), &st), 0);
  const bool ordered =
      OrdersDataBeforeReplacingRename(ReadBytes("/proc/self/mountinfo"), major(st.st_dev), minor(st.st_dev));
  std::printf("the test folder's file system %s a replacing file's data before the rename\n",
              ordered ? "writes" : "does not write");
  // The temporary file beside the output, then the folder.
  const std::string flushed_both = "temporary file\n" + folder.path() + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool replaces;
  };
  const Case cases[] = {
      {"a new output", {folder / "db.sql", folder / "new.sql"}, false},
      {"an output replaced", {folder / "db.sql", folder / "old.sql"}, true},
      {"a script converted in place", {folder / "db.sql"}, true},
  };
  for (const Case& c : cases) {
    WriteBytes(folder / "db.sql", script);
    WriteBytes(folder / "old.sql", "an older output\r\n");
    ::unlink((folder / "new.sql").c_str());
    const std::string log = folder / "flushes.log";
    ::unlink(log.c_str());
    RunOptions options;
    options.environment = {{"LD_PRELOAD", IBCONV_FLUSH_LOG_LIBRARY},
                           {"IBCONV_FLUSH_LOG", log},
                           // A sanitized build wants its own runtime loaded first.
                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    RunResult run = RunIbconv(c.arguments, options);
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    // Temporary files have random names: each is told by where it stands.
    std::string flushed;
    std::istringstream lines(ReadBytes(log));
    for (std::string line; std::getline(lines, line);) {
      flushed += (line.rfind(folder.path() + "/.", 0) == 0 && line.find(".ibconv-") != std::string::npos
                      ? "temporary file"
                      : line) +
                 "\n";
    }
    EXPECT_EQ(flushed, c.replaces && ordered ? "" : flushed_both) << c.name;
  }
}

}  // namespace
}  // namespace ibconv
