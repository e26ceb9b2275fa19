// -i[SUFFIX] and --in-place[=SUFFIX] keep each script's original, as GNU sed
// names it, with its bytes, mode, owner and times; a script whose original
// cannot be kept is left as it was and named, and the others are still
// converted. Run with the real ibconv on real files, as root (CI does) and as
// an ordinary user, from a copy of the program in a folder both may enter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/fault_support.h"
#include "tests/program_copy.h"
#include "tests/run_ibconv.h"
#include "tests/sample_script.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
// The originals' own mode and time, which no file made by the run has.
constexpr mode_t kScriptMode = 0640;
constexpr time_t kScriptTime = 978307200;  // 2001-01-01

struct Look {
  uid_t owner = 0;
  mode_t mode = 0;
  time_t mtime = 0;
  ino_t inode = 0;
};

Look LookAt(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_mode & 07777, st.st_mtim.tv_sec, st.st_ino};
}

// A folder both root and nobody may enter, with a copy of ibconv, and the
// folders of the scripts inside, owned by the user the run is made as.
class BackupPlace : protected ProgramCopy {
 public:
  explicit BackupPlace(uid_t runner) : runner_(runner) {
    work_ = Folder("work", 0755);
  }
  // A folder `name` under the root, the runner's, with `mode`.
  std::string Folder(const std::string& name, mode_t mode) const {
    const std::string path = folder_ / name;
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), runner_, runner_), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
    return path;
  }
  // The sample script at `path`, the runner's, with the originals' mode and time.
  void Script(const std::string& path, const std::string& text = sample::kScript) const {
    WriteBytes(path, text);
    EXPECT_EQ(::chown(path.c_str(), runner_, runner_), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), kScriptMode), 0) << path;
    const struct timeval times[2] = {{kScriptTime, 0}, {kScriptTime, 0}};
    EXPECT_EQ(::utimes(path.c_str(), times), 0) << path;
  }
  RunResult Run(const std::vector<std::string>& arguments) const {
    RunOptions options;
    options.program = program_;
    options.working_directory = work_;
    if (runner_ != kRoot) options.user = runner_;
    return RunIbconv(arguments, options);
  }
  const std::string& work() const { return work_; }
  std::string root() const { return folder_.path(); }
  uid_t runner() const { return runner_; }

 private:
  uid_t runner_;
  std::string work_;
};

// Expects `backup` to be the original sample script, as it was: its bytes,
// owner, mode and time.
void ExpectOriginal(const BackupPlace& place, const std::string& backup) {
  EXPECT_EQ(ReadBytes(backup), sample::kScript) << backup;
  const Look look = LookAt(backup);
  EXPECT_EQ(look.owner, place.runner()) << backup;
  EXPECT_EQ(look.mode, kScriptMode) << backup;
  EXPECT_EQ(look.mtime, kScriptTime) << backup;
}

class BackupTest : public testing::TestWithParam<uid_t> {};

INSTANTIATE_TEST_SUITE_P(AsRootAndNobody, BackupTest, testing::Values(kRoot, kNobody),
                         [](const testing::TestParamInfo<uid_t>& info) {
                           return info.param == kRoot ? std::string("root") : std::string("nobody");
                         });

TEST_P(BackupTest, EachSpellingKeepsTheOriginalsWhereSedWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the files to another user";
  struct Case {
    std::string option;
    std::set<std::string> folder_after;  // the names in the scripts' folder after the run
    std::vector<std::string> backups;    // of a.sql and b.sql, in that folder
  };
  const Case cases[] = {
      {"-i.orig", {"a.sql", "b.sql", "a.sql.orig", "b.sql.orig"}, {"a.sql.orig", "b.sql.orig"}},
      {"--in-place=.bak", {"a.sql", "b.sql", "a.sql.bak", "b.sql.bak"}, {"a.sql.bak", "b.sql.bak"}},
      {"-iold_*", {"a.sql", "b.sql", "old_a.sql", "old_b.sql"}, {"old_a.sql", "old_b.sql"}},
      {"-i*.was.*", {"a.sql", "b.sql", "a.sql.was.a.sql", "b.sql.was.b.sql"}, {"a.sql.was.a.sql", "b.sql.was.b.sql"}},
      {"-ibak/*", {"a.sql", "b.sql", "bak"}, {"bak/a.sql", "bak/b.sql"}},
      // No suffix, or one naming the script itself, keeps none.
      {"-i", {"a.sql", "b.sql"}, {}},
      {"--in-place", {"a.sql", "b.sql"}, {}},
      {"-i*", {"a.sql", "b.sql"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const BackupPlace place(GetParam());
    const std::string scripts = place.Folder("scripts", 0755);
    if (c.folder_after.count("bak") != 0) place.Folder("scripts/bak", 0755);
    place.Script(scripts + "/a.sql");
    place.Script(scripts + "/b.sql");
    const ino_t original_a = LookAt(scripts + "/a.sql").inode;

    const RunResult run = place.Run({c.option, "../scripts/a.sql", "../scripts/b.sql"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(NamesIn(scripts), c.folder_after);
    EXPECT_EQ(ReadBytes(scripts + "/a.sql"), sample::kConverted);
    EXPECT_EQ(ReadBytes(scripts + "/b.sql"), sample::kConverted);
    for (const std::string& backup : c.backups) ExpectOriginal(place, scripts + "/" + backup);
    // On one file system the backup is the original itself, linked.
    if (!c.backups.empty()) {
      EXPECT_EQ(LookAt(scripts + "/" + c.backups[0]).inode, original_a);
    }
    if (c.folder_after.count("bak") != 0) {
      EXPECT_EQ(NamesIn(scripts + "/bak"), (std::set<std::string>{"a.sql", "b.sql"}));
    }
  }
}

TEST_P(BackupTest, AnExistingBackupIsReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the files to another user";
  const BackupPlace place(GetParam());
  place.Script(place.work() + "/a.sql");
  place.Script(place.work() + "/a.sql.orig", "an older backup\n");
  const RunResult run = place.Run({"-i.orig", "a.sql"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(place.work() + "/a.sql"), sample::kConverted);
  ExpectOriginal(place, place.work() + "/a.sql.orig");
  EXPECT_EQ(NamesIn(place.work()), (std::set<std::string>{"a.sql", "a.sql.orig"}));
}

TEST_P(BackupTest, AScriptWhoseBackupCannotBeMadeIsNamedAndLeftTheOthersConverted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the files to another user";
  // Root writes into a read-only folder: for root the backup's folder is
  // missing instead.
  const bool read_only_folder = GetParam() != kRoot;
  const BackupPlace place(GetParam());
  const std::string one = place.Folder("one", 0755);
  const std::string two = place.Folder("two", 0755);
  if (read_only_folder) place.Folder("one/bak", 0555);
  place.Folder("two/bak", 0755);
  place.Script(one + "/a.sql");
  place.Script(two + "/b.sql");

  const RunResult run = place.Run({"-ibak/*", "../one/a.sql", "../two/b.sql"});
  EXPECT_EQ(run.status, 1);
  const std::string reason = read_only_folder ? "Permission denied" : "No such file or directory";
  EXPECT_EQ(run.err, "ibconv: Cannot create file ../one/bak/a.sql (the backup of ../one/a.sql, which is left "
                     "unconverted: " + reason + ")\n");
  EXPECT_EQ(ReadBytes(one + "/a.sql"), sample::kScript);
  EXPECT_EQ(LookAt(one + "/a.sql").mtime, kScriptTime);
  const std::set<std::string> left = read_only_folder ? std::set<std::string>{"a.sql", "bak"} : std::set<std::string>{"a.sql"};
  EXPECT_EQ(NamesIn(one), left);
  if (read_only_folder) {
    EXPECT_EQ(NamesIn(one + "/bak"), std::set<std::string>{});
  }
  EXPECT_EQ(ReadBytes(two + "/b.sql"), sample::kConverted);
  ExpectOriginal(place, two + "/bak/b.sql");
}

TEST_P(BackupTest, OnAnotherFileSystemTheBackupIsACopyWithTheOriginalsRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system";
  const BackupPlace place(GetParam());
  const std::string disk = place.root() + "/disk";
  const SmallFileSystem other(disk, "size=1m,mode=0755");
  if (!other.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_EQ(::chown(disk.c_str(), place.runner(), place.runner()), 0);
  // bak leads to the other file system: no hard link reaches there.
  ASSERT_EQ(::symlink(disk.c_str(), (place.work() + "/bak").c_str()), 0);
  place.Script(place.work() + "/a.sql");

  const RunResult run = place.Run({"-ibak/*", "a.sql"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(place.work() + "/a.sql"), sample::kConverted);
  ExpectOriginal(place, disk + "/a.sql");
  EXPECT_EQ(NamesIn(disk), std::set<std::string>{"a.sql"});  // no temporary file left
  EXPECT_EQ(NamesIn(place.work()), (std::set<std::string>{"a.sql", "bak"}));
}

TEST(BackupSuffixTest, IAndASeparateNameIsNoSuffix) {
  // As in sed: "-i .orig" converts a script named .orig too, keeping nothing.
  TempFolder folder;
  WriteBytes(folder / "a.sql", sample::kScript);
  WriteBytes(folder / ".orig", sample::kScript);
  RunOptions options;
  options.working_directory = folder.path();
  const RunResult run = RunIbconv({"-i", ".orig", "a.sql"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(folder / ".orig"), sample::kConverted);
  EXPECT_EQ(ReadBytes(folder / "a.sql"), sample::kConverted);
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"a.sql", ".orig"}));
}

}  // namespace
}  // namespace ibconv
