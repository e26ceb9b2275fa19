// Runs as they go on a shared machine, where other users, folder settings
// and the kernel's own files come in: an OUTPUT that is the script under
// another spelling is converted in place, with its change check; the new
// file inherits nothing from its folder's default ACL that the old file did
// not have; a set-id script converted by another user does not become
// set-id for that user; a folder that allows no rename is found out before
// the copy is written, and what cannot be removed is named; /proc and /sys
// files are read for what they hold. The real ibconv on real files, as root
// and as an ordinary user.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fault_support.h"
#include "tests/paused_run.h"
#include "tests/program_copy.h"
#include "tests/run_ibconv.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;  // nobody's own group
constexpr uid_t kOutsider = 4321;  // a user in no group of the files here

const std::string kScript = Clauses('a', 40);
const std::string kEdited = Clauses('e', 30);

bool IsRoot() { return ::geteuid() == 0; }


/// A folder any user may enter, with a copy of ibconv in it: the build
/// folder may sit where an ordinary user cannot go.
class SharedPlace : protected ProgramCopy {
 public:
  /// A folder inside, owned by `owner` and `group`, with `mode`.
  std::string Folder(const std::string& name, uid_t owner, gid_t group, mode_t mode) const {
    const std::string path = folder_ / name;
    if (::mkdir(path.c_str(), mode) != 0 || ::chown(path.c_str(), owner, group) != 0 ||
        ::chmod(path.c_str(), mode) != 0) {
      ADD_FAILURE() << "cannot make the folder " << path;
    }
    return path;
  }
  /// Options for a run of the copy, as `user` (and that number's group) when given.
  RunOptions As(std::optional<uid_t> user) const {
    RunOptions options;
    options.program = program_;
    options.user = user;
    return options;
  }

 private:
};

/// Writes a file of `owner` and `group` with `mode`.
void WriteOwned(const std::string& path, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
  WriteBytes(path, bytes);
  if (::chown(path.c_str(), owner, group) != 0 || ::chmod(path.c_str(), mode) != 0) {
    ADD_FAILURE() << "cannot give " << path << " its owner and mode";
  }
}

/// The raw POSIX access ACL of `path`, or "<none>".
std::string AccessAclOf(const std::string& path) {
  char value[512];
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

/// Whether `user` (in that number's group only) can open `path` to read it.
bool CanRead(const std::string& path, uid_t user) {
  RunOptions options;
  options.program = "/bin/cat";
  options.user = user;
  return RunIbconv({path}, options).status == 0;
}

/// Whether the file at `path` holds `expected`, said briefly when not.
testing::AssertionResult Holds(const std::string& path, const std::string& expected) {
  const std::string got = ReadBytes(path);
  if (got == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << path << " holds " << got.size() << " bytes, starting \""
                                     << got.substr(0, 40) << "\", where " << expected.size() << " starting \""
                                     << expected.substr(0, 40) << "\" were expected";
}

/// Runs `command` through the shell, and says whether it succeeded.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// --- An OUTPUT that is the script under another spelling --------------------

TEST(SharedMachineTest, AnOutputNamingTheScriptsOwnEntryIsConvertedInPlaceWithItsChangeCheck) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as an ordinary user";
  struct Spelling {
    const char* name;
    const char* script;
    const char* output;  // "@" stands for the folder's absolute path
    bool same_entry;
  };
  const Spelling spellings[] = {
      {"./ before the output", "db.sql", "./db.sql", true},
      {"./ before the script", "./db.sql", "db.sql", true},
      {"an absolute output", "db.sql", "@/db.sql", true},
      {"a folder and .. in the output", "db.sql", "sub/../db.sql", true},
      {"a link to the folder in the output", "db.sql", "here/db.sql", true},
      {"an output that is a link to the script", "db.sql", "link.sql", true},
      {"a script that is a link, the output its file", "link.sql", "db.sql", true},
      {"doubled slashes", "db.sql", ".//db.sql", true},
      // Another entry of the same file: that name is replaced, the script's kept.
      {"a hard link to the script", "db.sql", "hard.sql", false},
  };
  for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(kNobody)}) {
    for (const Spelling& s : spellings) {
      const std::string shown = std::string(s.name) + (user ? " as an ordinary user" : " as root");
      SharedPlace place;
      const std::string folder = place.Folder("work", user.value_or(0), user.value_or(0), 0755);
      const std::string script = folder + "/db.sql";
      WriteOwned(script, kScript, user.value_or(0), user.value_or(0), 0644);
      ::mkdir((folder + "/sub").c_str(), 0755);
      ASSERT_EQ(::symlink(".", (folder + "/here").c_str()), 0);
      ASSERT_EQ(::symlink("db.sql", (folder + "/link.sql").c_str()), 0);
      ASSERT_EQ(::link(script.c_str(), (folder + "/hard.sql").c_str()), 0);
      std::string output = s.output;
      if (output.starts_with('@')) output = folder + output.substr(1);

      // An editor saves the script (a new file renamed over it) while the run reads it.
      bool saved = false;
      RunOptions options = place.As(user);
      options.working_directory = folder;
      options.tracer = [&](pid_t child) {
        return PauseAt(child, s.script, FileMoment::kPartlyRead, [&] {
          WriteOwned(folder + "/edit.tmp", kEdited, user.value_or(0), user.value_or(0), 0644);
          saved = ::rename((folder + "/edit.tmp").c_str(), script.c_str()) == 0;
        });
      };
      RunResult run = RunIbconv({s.script, output}, options);
      ASSERT_TRUE(saved) << shown << ": the moment never came; " << run.err;
      EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
      EXPECT_EQ(run.err, "") << shown;
      if (s.same_entry) {
        // Started over from the saved script: the save is converted, not lost.
        EXPECT_TRUE(Holds(script, ConvertedText(kEdited))) << shown;
        EXPECT_TRUE(Holds(folder + "/hard.sql", kScript)) << shown << ": the other entry was written";
      } else {
        EXPECT_TRUE(Holds(folder + "/hard.sql", ConvertedText(kScript))) << shown;
        EXPECT_TRUE(Holds(script, kEdited)) << shown << ": the editor's save was lost";
      }
      EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"db.sql", "sub", "here", "link.sql", "hard.sql"}))
          << shown;
    }
  }
}

TEST(SharedMachineTest, AnOutputThatIsADescriptorOnTheScriptIsNoEntryAndStaysRefused) {
  // Through one of the run's descriptors the output would be written into
  // the script as it is read, not replace it: refused as before.
  TempFolder folder;
  const std::string script = folder / "db.sql";
  struct Case {
    std::string script;
    std::string output;
  };
  const Case cases[] = {
      {"/dev/stdin", "/dev/fd/0"},
      {script, "/proc/self/fd/0"},
      {script, "/dev/stdin"},
  };
  for (const Case& c : cases) {
    WriteBytes(script, kScript);
    RunOptions options;
    options.input_file = script;
    RunResult run = RunIbconv({c.script, c.output}, options);
    EXPECT_EQ(run.status, 1) << c.output;
    EXPECT_EQ(run.err, "ibconv: File " + c.script + " is both input and output\n") << c.output;
    EXPECT_TRUE(Holds(script, kScript)) << c.output;
  }
}

// --- The new file's rights ---------------------------------------------------

TEST(SharedMachineTest, TheNewFileCarriesExactlyTheOldFilesAclWhateverTheFolderInherits) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as other users";
  if (::access("/usr/bin/setfacl", X_OK) != 0) GTEST_SKIP() << "needs setfacl (scripts/install-deps.sh installs acl)";
  struct Case {
    const char* name;
    mode_t mode;
    const char* own_acl;  // setfacl -m entries the old file has, or none
    bool in_place;
  };
  const Case cases[] = {
      {"a group-readable script in place", 0640, nullptr, true},
      {"a group-writable script in place", 0660, nullptr, true},
      {"a private script in place", 0600, nullptr, true},
      {"an existing group-readable output", 0640, nullptr, false},
      {"a script with an ACL of its own", 0640, "u:1234:r", true},
      {"an output with an ACL of its own", 0660, "g:2345:rw", false},
  };
  for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(kNobody)}) {
    for (const Case& c : cases) {
      const std::string shown = std::string(c.name) + (user ? " as an ordinary user" : " as root");
      SharedPlace place;
      const uid_t owner = user.value_or(0);
      const std::string folder = place.Folder("team", owner, owner, 0755);
      // The folder's default ACL lets an outsider read and write what is made in it.
      ASSERT_TRUE(Shell("setfacl -d -m u:" + std::to_string(kOutsider) + ":rwx " + folder)) << shown;
      const std::string source = folder + "/db.sql";
      const std::string target = c.in_place ? source : folder + "/out.sql";
      WriteOwned(source, kScript, owner, owner, c.mode);
      if (!c.in_place) WriteOwned(target, "an older output\r\n", owner, owner, c.mode);
      // Written after the folder had its default ACL: the files inherited it. Set as meant.
      ASSERT_TRUE(Shell("setfacl -b " + target)) << shown;
      ASSERT_EQ(::chmod(target.c_str(), c.mode), 0) << shown;
      if (c.own_acl != nullptr) {
        ASSERT_TRUE(Shell(std::string("setfacl -m ") + c.own_acl + " " + target)) << shown;
      }
      const std::string acl_before = AccessAclOf(target);
      const Ownership before = OwnershipOf(target);
      ASSERT_FALSE(CanRead(target, kOutsider)) << shown;

      RunResult run = RunIbconv(c.in_place ? std::vector<std::string>{source}
                                           : std::vector<std::string>{source, target},
                                place.As(user));
      EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_TRUE(Holds(target, ConvertedText(kScript))) << shown;
      EXPECT_EQ(AccessAclOf(target), acl_before) << shown;
      EXPECT_EQ(OwnershipOf(target), before) << shown;
      EXPECT_FALSE(CanRead(target, kOutsider)) << shown << ": the folder's default ACL let the outsider in";
    }
  }
}

TEST(SharedMachineTest, ABrandNewOutputGetsWhatTheFolderGivesAnyNewFile) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as an ordinary user";
  if (::access("/usr/bin/setfacl", X_OK) != 0) GTEST_SKIP() << "needs setfacl (scripts/install-deps.sh installs acl)";
  struct Case {
    const char* name;
    const char* default_acl;  // setfacl -d -m entries of the folder, or none
  };
  const Case cases[] = {
      {"a folder without a default ACL", nullptr},
      {"a folder whose default ACL lets a user in", "u:4321:rwx"},
      {"a folder whose default ACL shuts others out", "o::---,g::r-x"},
  };
  for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(kNobody)}) {
    for (const Case& c : cases) {
      const std::string shown = std::string(c.name) + (user ? " as an ordinary user" : " as root");
      SharedPlace place;
      const uid_t owner = user.value_or(0);
      const std::string folder = place.Folder("team", owner, owner, 0755);
      if (c.default_acl != nullptr) {
        ASSERT_TRUE(Shell(std::string("setfacl -d -m ") + c.default_acl + " " + folder)) << shown;
      }
      const std::string source = folder + "/db.sql";
      WriteOwned(source, kScript, owner, owner, 0644);
      // What the shell's > makes there, by the same user with the same
      // umask: the mode and ACL any new file gets.
      RunOptions shell = place.As(user);
      shell.program = "/bin/sh";
      ASSERT_EQ(RunIbconv({"-c", ": > " + folder + "/by-shell.sql"}, shell).status, 0) << shown;

      RunResult run = RunIbconv({source, folder + "/new.sql"}, place.As(user));
      EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
      EXPECT_TRUE(Holds(folder + "/new.sql", ConvertedText(kScript))) << shown;
      EXPECT_EQ(OwnershipOf(folder + "/new.sql"), OwnershipOf(folder + "/by-shell.sql")) << shown;
      EXPECT_EQ(AccessAclOf(folder + "/new.sql"), AccessAclOf(folder + "/by-shell.sql")) << shown;
    }
  }
}

TEST(SharedMachineTest, ASetIdScriptConvertedUnderAnotherOwnerOrGroupLosesItsSetIdBits) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as a member of a file's group";
  constexpr uid_t kOwner = 1234;
  struct Case {
    const char* name;
    Ownership file;
    std::optional<uid_t> user;  // who converts it; root when not given
    Ownership after;
    bool warned;
  };
  const Case cases[] = {
      // nobody is in the file's group (its own): the group stays, the owner cannot.
      {"set-user-id and set-group-id, by a member of its group", {kOwner, kNoGroup, 06775}, kNobody,
       {kNobody, kNoGroup, 0775}, true},
      {"set-user-id, by a member of its group", {kOwner, kNoGroup, 04775}, kNobody, {kNobody, kNoGroup, 0775}, true},
      {"set-group-id, by a member of its group", {kOwner, kNoGroup, 02770}, kNobody, {kNobody, kNoGroup, 0770}, true},
      {"no set-id bit, by a member of its group", {kOwner, kNoGroup, 0775}, kNobody, {kNobody, kNoGroup, 0775}, false},
      // Root keeps owner and group: the bits stay where their owner set them.
      {"set-user-id and set-group-id, by root", {kOwner, kNoGroup, 06775}, std::nullopt, {kOwner, kNoGroup, 06775},
       false},
      {"its owner's own set-user-id script", {kNobody, kNoGroup, 04755}, kNobody, {kNobody, kNoGroup, 04755}, false},
  };
  for (const Case& c : cases) {
    SharedPlace place;
    // A group-writable folder, as a team shares.
    const std::string shared = place.Folder("shared", 0, kNoGroup, 0775);
    const std::string source = shared + "/deploy.sql";
    WriteOwned(source, kScript, c.file.uid, c.file.gid, c.file.mode);
    ASSERT_EQ(OwnershipOf(source), c.file) << c.name;
    RunResult run = RunIbconv({source}, place.As(c.user));
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, c.warned ? "ibconv: " + source +
                                      ": set-user-id and set-group-id bits dropped (the new file has another "
                                      "owner or group)\n"
                                : "")
        << c.name;
    EXPECT_TRUE(Holds(source, ConvertedText(kScript))) << c.name;
    EXPECT_EQ(OwnershipOf(source), c.after) << c.name;
    EXPECT_EQ(NamesIn(shared), std::set<std::string>{"deploy.sql"}) << c.name;
  }
}

// --- A folder that allows no rename ------------------------------------------

/// Sets or clears the append-only attribute of the folder `path`; false
/// where the file system has none.
bool SetAppendOnly(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL,
                     ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  return done;
}

/// Clears the append-only attribute of a folder when it goes, so that the
/// folder can be removed.
class AppendOnlyCleared {
 public:
  explicit AppendOnlyCleared(std::string path) : path_(std::move(path)) {}
  ~AppendOnlyCleared() { SetAppendOnly(path_, false); }
  AppendOnlyCleared(const AppendOnlyCleared&) = delete;
  AppendOnlyCleared& operator=(const AppendOnlyCleared&) = delete;

 private:
  std::string path_;
};

TEST(SharedMachineTest, AFolderThatAllowsNoRenameIsFoundOutBeforeTheCopyIsWritten) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to mount and to set the append-only attribute";
  TempFolder place;
  SmallFileSystem disk(place / "disk", "size=4m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  struct Case {
    const char* name;
    bool in_place;
    bool older_output;
  };
  const Case cases[] = {
      {"in place", true, false},
      {"into a new output", false, false},
      {"over an older output", false, true},
  };
  for (const Case& c : cases) {
    const std::string folder = place / "disk/logs";
    ::mkdir(folder.c_str(), 0755);
    const std::string source = folder + "/db.sql";
    const std::string target = c.in_place ? source : folder + "/out.sql";
    WriteBytes(source, kScript);
    if (c.older_output) WriteBytes(target, "an older output\r\n");
    const std::string old_target = ReadBytes(target);
    const std::set<std::string> names = NamesIn(folder);
    if (!SetAppendOnly(folder, true)) GTEST_SKIP() << "this file system has no append-only attribute";
    const AppendOnlyCleared cleared(folder);

    RunResult run = RunIbconv(c.in_place ? std::vector<std::string>{source}
                                         : std::vector<std::string>{source, target});
    EXPECT_EQ(run.status, 1) << c.name;
    // The one name left is the empty temporary file, and the message says where.
    std::set<std::string> left = NamesIn(folder);
    for (const std::string& name : names) left.erase(name);
    ASSERT_EQ(left.size(), 1u) << c.name << ": " << run.err;
    const std::string temporary = folder + "/" + *left.begin();
    EXPECT_TRUE(Holds(temporary, "")) << c.name << ": the copy was written";
    EXPECT_EQ(run.err, "ibconv: " + temporary +
                           ": temporary file left behind (it cannot be removed: Operation not permitted)\n"
                           "ibconv: Cannot create file " + target +
                           " (its folder lets no file in it be renamed: Operation not permitted)\n")
        << c.name;
    EXPECT_TRUE(Holds(source, kScript)) << c.name;
    EXPECT_TRUE(Holds(target, old_target)) << c.name;
    SetAppendOnly(folder, false);
    std::filesystem::remove_all(folder);
  }
}

TEST(SharedMachineTest, ATemporaryFileThatCannotBeRemovedIsNamed) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to mount and to set the append-only attribute";
  TempFolder place;
  SmallFileSystem disk(place / "disk", "size=16m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string folder = place / "disk/logs";
  ::mkdir(folder.c_str(), 0755);
  const std::string source = folder + "/db.sql";
  const std::string large = Clauses('b', 40000);  // read and written in several steps
  WriteBytes(source, large);
  // The folder becomes append-only while the conversion is written: the
  // copy can be neither renamed into place nor removed.
  bool set = false;
  RunOptions options;
  options.tracer = [&](pid_t child) {
    return PauseAt(child, source, FileMoment::kOutputWritten, [&] { set = SetAppendOnly(folder, true); });
  };
  RunResult run = RunIbconv({source}, options);
  const AppendOnlyCleared cleared(folder);
  ASSERT_TRUE(set) << "the moment never came, or no append-only attribute here; " << run.err;
  EXPECT_EQ(run.status, 1);
  std::set<std::string> left = NamesIn(folder);
  left.erase("db.sql");
  ASSERT_EQ(left.size(), 1u) << run.err;
  const std::string temporary = folder + "/" + *left.begin();
  EXPECT_EQ(run.err, "ibconv: " + temporary +
                         ": temporary file left behind (it cannot be removed: Operation not permitted)\n"
                         "ibconv: Cannot create file " + source + " (Operation not permitted)\n");
  EXPECT_TRUE(Holds(source, large));
}

// --- Files the kernel makes up as they are read ------------------------------

TEST(SharedMachineTest, ProcAndSysFilesAreReadToTheirEndAndConverted) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to mount a small file system for the outputs";
  SharedPlace place;
  const std::string disk_path = place.Folder("disk", 0, 0, 0755);
  SmallFileSystem disk(disk_path, "size=1m,mode=0777");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  // Size 0 (/proc) or a page (/sys), whatever they hold; content that stays
  // put from one read to the next.
  const char* const files[] = {"/proc/version", "/proc/sys/kernel/ostype", "/sys/devices/system/cpu/online",
                               "/sys/devices/system/cpu/possible", "/sys/kernel/mm/transparent_hugepage/enabled"};
  int sys_files = 0;
  for (const std::optional<uid_t> user : {std::optional<uid_t>(), std::optional<uid_t>(kNobody)}) {
    for (const char* file : files) {
      const std::string shown = std::string(file) + (user ? " as an ordinary user" : " as root");
      const std::string held = ReadBytes(file);
      if (held.empty()) continue;  // not on this machine
      if (!user && std::string_view(file).starts_with("/sys/")) ++sys_files;
      struct stat st = {};
      ::stat(file, &st);
      EXPECT_NE(static_cast<std::size_t>(st.st_size), held.size()) << shown << ": its size can be trusted";
      const std::string output = disk_path + "/out.sql";
      RunResult run = RunIbconv({file, output}, place.As(user));
      EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
      EXPECT_EQ(run.err, "") << shown;
      EXPECT_TRUE(Holds(output, ConvertedText(held))) << shown;
      ::unlink(output.c_str());
    }
  }
  EXPECT_GT(sys_files, 0) << "no /sys file of the list here";
}

}  // namespace
}  // namespace ibconv
