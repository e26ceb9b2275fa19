// Saving never costs the user a file: where the output cannot be made safely
// the run is refused and every file stays as it was; the temporary file is
// private while it is written and never outlives the run; an output that is
// one of the run's own descriptors is written through it; a script replaced
// while it is converted in place is not overwritten with the old one's
// conversion, nor one changed just before the new file goes in; a run never
// writes into the script it reads; the new file never grants more than the old
// one (its ACL, owner and group). Run with the real ibconv on real files, as
// root (CI does) and, where a case needs it, as an ordinary user or a member
// of a file's group; strace makes the failures that are otherwise hard to
// reach.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/fault_support.h"
#include "tests/paused_run.h"
#include "tests/program_copy.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

constexpr uid_t kNobody = 65534;

const std::string kSmall = Clauses('a', 40);
// More than a block of the conversion's reading: it is read and written in
// several steps, so that a run can be caught in the middle.
const std::string kLarge = Clauses('b', 40000);

bool IsRoot() { return ::geteuid() == 0; }

std::string Bytes(const std::string& path) { return ReadBytes(path); }

mode_t ModeOf(const std::string& path) {
  struct stat st = {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

/// A folder any user may enter, holding a copy of ibconv, for runs as an
/// ordinary user: the build folder may sit where they cannot go.
class OrdinaryUserPlace : protected ProgramCopy {
 public:
  /// A folder inside, owned by `owner`, with `mode`.
  std::string Folder(const std::string& name, uid_t owner, mode_t mode) const {
    const std::string path = folder_ / name;
    ::mkdir(path.c_str(), mode);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ::chmod(path.c_str(), mode);
    return path;
  }
  RunOptions AsNobody() const {
    RunOptions options;
    options.program = program_;
    options.user = kNobody;
    return options;
  }
  const std::string& program() const { return program_; }

 private:
};

/// Writes a file owned by `owner` (and the group of that number) with `mode`.
void WriteOwned(const std::string& path, const std::string& bytes, uid_t owner, mode_t mode) {
  WriteBytes(path, bytes);
  EXPECT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
  ::chmod(path.c_str(), mode);
}

/// Whether `got` is `expected`, said briefly when not: EXPECT_EQ on texts of
/// megabytes would have GoogleTest diff them line by line, in memory that
/// grows with the square of their lines.
testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  return testing::AssertionFailure() << got.size() << " bytes where " << expected.size()
                                     << " were expected, differing from byte " << at;
}

/// Runs the bash command `command` in `folder`, with $IBCONV naming the
/// program `options` would run.
RunResult RunShell(const std::string& command, const std::string& folder, RunOptions options = {}) {
  options.environment.emplace_back("IBCONV", options.program);
  options.program = "/bin/bash";
  options.working_directory = folder;
  return RunIbconv({"-c", command}, options);
}

constexpr char kStrace[] = "/usr/bin/strace";

/// Runs ibconv with `arguments` under strace, which makes a system call fail
/// as `injected` says (strace's -e inject=, "fsetxattr:error=ENOSPC:when=1").
RunResult RunInjected(const std::string& injected, const std::vector<std::string>& arguments,
                      RunOptions options = {}) {
  std::vector<std::string> traced = {"-f", "-qq", "-o", "/dev/null", "-e",
                                     "trace=" + injected.substr(0, injected.find(':')),
                                     "-e", "inject=" + injected, options.program};
  traced.insert(traced.end(), arguments.begin(), arguments.end());
  options.program = kStrace;
#ifdef IBCONV_UNDER_SANITIZER
  // LeakSanitizer cannot work under ptrace, which strace is: it would end a
  // run that did all it should with an error of its own.
  options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
#endif
  return RunIbconv(traced, options);
}

bool HaveStrace() { return ::access(kStrace, X_OK) == 0; }


TEST(SafeSaveTest, WhereNoTemporaryFileCanBeMadeTheRunIsRefusedAndTheFileKept) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as another user and to mount";
  OrdinaryUserPlace place;
  // The user may write the file but not the folder that holds it.
  const std::string locked = place.Folder("locked", 0, 0755);
  struct Case {
    const char* name;
    const std::string* script;
    bool in_place;
  };
  const Case cases[] = {
      {"a small script in place", &kSmall, true},
      {"a large script in place", &kLarge, true},
      {"a small script over an older output", &kSmall, false},
      {"a large script over an older output", &kLarge, false},
  };
  for (const Case& c : cases) {
    const std::string source = locked + "/db.sql";
    const std::string target = c.in_place ? source : locked + "/out.sql";
    WriteOwned(source, *c.script, kNobody, 0644);
    if (!c.in_place) WriteOwned(target, "an older output\r\n", kNobody, 0644);
    const std::string old_target = Bytes(target);
    const std::set<std::string> names = NamesIn(locked);

    RunResult run = RunIbconv(c.in_place ? std::vector<std::string>{source}
                                         : std::vector<std::string>{source, target},
                              place.AsNobody());
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "ibconv: Cannot create file " + target +
                           " (no temporary file can be made beside it: Permission denied)\n")
        << c.name;
    EXPECT_EQ(Bytes(target), old_target) << c.name << ": the target was written";
    EXPECT_TRUE(SameBytes(Bytes(source), *c.script)) << c.name;
    EXPECT_EQ(NamesIn(locked), names) << c.name;
  }

  // No inode left on the disk: the same, for root too.
  TempFolder folder;
  const std::string disk = folder / "disk";
  SmallFileSystem small(disk, "size=8m,nr_inodes=4");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  const std::string source = disk + "/db.sql";
  WriteBytes(source, kLarge);
  for (int i = 0; i < 8; ++i) {
    const std::string filler = disk + "/filler" + std::to_string(i);
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) break;
    ::close(fd);
  }
  const std::set<std::string> names = NamesIn(disk);
  RunResult run = RunIbconv({source});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ibconv: Cannot create file " + source +
                         " (no temporary file can be made beside it: No space left on device)\n");
  EXPECT_TRUE(SameBytes(Bytes(source), kLarge));
  EXPECT_EQ(NamesIn(disk), names);
}

TEST(SafeSaveTest, AnOutputThatIsOneOfTheRunsDescriptorsIsWrittenThroughIt) {
  TempFolder folder;
  const std::string script = folder / "s.sql";
  WriteBytes(script, kSmall);
  const std::string converted = ConvertedText(kSmall);
  struct Case {
    const char* name;
    const char* shell;  // run by bash, with $IBCONV the program and $S the script
    std::string expected;  // what all.sql then holds
  };
  const Case cases[] = {
      {"appended to a log", "echo old > all.sql; \"$IBCONV\" \"$S\" /dev/stdout >> all.sql",
       "old\n" + converted},
      {"between what the shell writes",
       "{ echo header; \"$IBCONV\" \"$S\" /dev/stdout; echo footer; } > all.sql",
       "header\n" + converted + "footer\n"},
      {"through /dev/fd/3", "{ echo header >&3; \"$IBCONV\" \"$S\" /dev/fd/3; } 3> all.sql",
       "header\n" + converted},
      {"through /proc/self/fd", "{ echo header; \"$IBCONV\" \"$S\" /proc/self/fd/1; } > all.sql",
       "header\n" + converted},
      {"through standard error", "{ echo header >&2; \"$IBCONV\" \"$S\" /dev/stderr; } 2> all.sql",
       "header\n" + converted},
      {"through a pipe", "\"$IBCONV\" \"$S\" /dev/stdout | cat > all.sql", converted},
      // Other spellings of the same descriptor: told by what they resolve to.
      {"through /dev/fd/./1", "echo old > all.sql; \"$IBCONV\" \"$S\" /dev/fd/./1 >> all.sql", "old\n" + converted},
      {"through //proc/self/fd/1", "echo old > all.sql; \"$IBCONV\" \"$S\" //proc/self/fd/1 >> all.sql",
       "old\n" + converted},
      {"through /proc/self/fd//1", "echo old > all.sql; \"$IBCONV\" \"$S\" /proc/self/fd//1 >> all.sql",
       "old\n" + converted},
      {"through /proc/self/../self/fd/1",
       "echo old > all.sql; \"$IBCONV\" \"$S\" /proc/self/../self/fd/1 >> all.sql", "old\n" + converted},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.program = "/bin/bash";
    options.working_directory = folder.path();
    options.environment = {{"IBCONV", IBCONV_EXECUTABLE}, {"S", script}};
    RunResult run = RunIbconv({"-c", c.shell}, options);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(Bytes(folder / "all.sql"), c.expected) << c.name;
    EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"all.sql", "s.sql"})) << c.name;
    EXPECT_EQ(Bytes(script), kSmall) << c.name;
  }

  // A descriptor that is not open, or open for reading only, takes nothing.
  const std::string not_writable[] = {"/dev/fd/9", "/dev/stdin"};
  for (const std::string& target : not_writable) {
    RunResult run = RunIbconv({script, target});
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_EQ(run.err, "ibconv: Cannot create file " + target + " (Bad file descriptor)\n");
  }
}

TEST(SafeSaveTest, AScriptReplacedWhileConvertedInPlaceIsNeverOverwrittenWithTheOldOne) {
  // An editor saves by writing a new file and renaming it over the old one;
  // the run still holds the old one open, unchanged. (It keeps it open until
  // its own rename, so a small script's first write comes after reading it
  // whole.)
  struct Moment {
    const std::string* original;
    FileMoment moment;
    const char* name;
  };
  const Moment moments[] = {
      {&kSmall, FileMoment::kPartlyRead, "after the first read"},
      {&kSmall, FileMoment::kOutputWritten, "while the conversion is written"},
      {&kLarge, FileMoment::kPartlyRead, "after the first read of a large script"},
      {&kLarge, FileMoment::kOutputWritten, "while a large conversion is written"},
  };
  const std::string edited = Clauses('e', 30);
  for (const auto& [original, moment, name] : moments) {
    TempFolder folder;
    const std::string source = folder / "db.sql";
    WriteBytes(source, *original);
    bool replaced = false;
    RunOptions options;
    options.tracer = [&](pid_t child) {
      return PauseAt(child, source, moment, [&] {
        WriteBytes(folder / "edit.tmp", edited);
        replaced = ::rename((folder / "edit.tmp").c_str(), source.c_str()) == 0;
      });
    };
    RunResult run = RunIbconv({source}, options);
    ASSERT_TRUE(replaced) << name << ": the moment never came; " << run.err;
    // Converted from the script as it now is, or refused with the file kept.
    if (run.status == 0) {
      EXPECT_EQ(Bytes(source), ConvertedText(edited)) << name;
    } else {
      EXPECT_EQ(run.status, 1) << name;
      EXPECT_EQ(run.err, "ibconv: File " + source + " changed while it was being read\n") << name;
      EXPECT_EQ(Bytes(source), edited) << name;
    }
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"}) << name;
  }
}

TEST(SafeSaveTest, TheTemporaryFileIsPrivateWhileWrittenAndGetsItsModeAfter) {
  struct Case {
    const char* name;
    bool target_exists;
    mode_t target_mode;  // of an existing target
  };
  const Case cases[] = {
      {"a private script in place", true, 0600},
      {"over a shared older output", true, 0664},
      {"a new output", false, 0},
  };
  const mode_t umask_now = ::umask(0);
  ::umask(umask_now);
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string source = folder / "db.sql";
    const bool in_place = c.target_exists && c.target_mode == 0600;
    const std::string target = in_place ? source : folder / "out.sql";
    WriteBytes(source, kLarge);
    ::chmod(source.c_str(), 0600);
    if (c.target_exists && !in_place) {
      WriteBytes(target, "older\r\n");
      ::chmod(target.c_str(), c.target_mode);
    }
    std::vector<mode_t> seen;  // modes of the temporary file while it was written
    RunOptions options;
    options.tracer = [&](pid_t child) {
      return PauseAt(child, source, FileMoment::kOutputWritten, [&] {
        for (const std::string& name : NamesIn(folder.path())) {
          if (name.find(".ibconv-") != std::string::npos) seen.push_back(ModeOf(folder / name));
        }
      });
    };
    RunResult run = RunIbconv(in_place ? std::vector<std::string>{source}
                                       : std::vector<std::string>{source, target},
                              options);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    ASSERT_EQ(seen.size(), 1u) << c.name << ": no temporary file seen while writing";
    EXPECT_EQ(seen[0], 0600u) << c.name;
    EXPECT_EQ(ModeOf(target), c.target_exists ? c.target_mode : (0666 & ~umask_now)) << c.name;
    EXPECT_TRUE(SameBytes(Bytes(target), ConvertedText(kLarge))) << c.name;
  }
}

TEST(SafeSaveTest, AnInterruptedRunLeavesNothingBehindAndEndsByTheSignal) {
  // Every signal whose default action ends the process; SIGQUIT, SIGXCPU and
  // SIGABRT would leave a core dump too, which this test does not want.
  struct rlimit core;
  ::getrlimit(RLIMIT_CORE, &core);
  const struct rlimit no_core = {0, core.rlim_max};
  ::setrlimit(RLIMIT_CORE, &no_core);
  const int signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,    SIGALRM,
                         SIGXCPU, SIGPROF, SIGVTALRM, SIGPIPE, SIGABRT, SIGRTMIN + 1};
  for (const int signal_number : signals) {
    for (const bool in_place : {true, false}) {
      TempFolder folder;
      const std::string source = folder / "db.sql";
      const std::string target = in_place ? source : folder / "out.sql";
      WriteBytes(source, kLarge);
      if (!in_place) WriteBytes(target, "older\r\n");
      const std::set<std::string> names = NamesIn(folder.path());
      const std::string old_target = Bytes(target);
      const std::string shown = std::string(strsignal(signal_number)) + (in_place ? ", in place" : "");
      bool sent = false;
      RunOptions options;
      options.tracer = [&](pid_t child) {
        return PauseAt(child, source, FileMoment::kOutputWritten,
                       [&] { sent = ::kill(child, signal_number) == 0; });
      };
      RunResult run = RunIbconv(in_place ? std::vector<std::string>{source}
                                         : std::vector<std::string>{source, target},
                                options);
      ASSERT_TRUE(sent) << shown;
      EXPECT_EQ(run.status, 128 + signal_number) << shown << ": " << run.err;
      EXPECT_EQ(NamesIn(folder.path()), names) << shown << ": a file was left behind";
      EXPECT_TRUE(SameBytes(Bytes(source), kLarge)) << shown;
      EXPECT_EQ(Bytes(target), old_target) << shown;
    }
  }
  ::setrlimit(RLIMIT_CORE, &core);

  // A signal the caller ignores stays ignored: the run goes on to its end.
  TempFolder folder;
  const std::string source = folder / "db.sql";
  WriteBytes(source, kLarge);
  bool sent = false;
  RunOptions options;
  options.environment = {{"S", source}};
  options.tracer = [&](pid_t child) {
    return PauseAt(child, source, FileMoment::kOutputWritten, [&] { sent = ::kill(child, SIGUSR1) == 0; });
  };
  RunResult run = RunShell("trap '' USR1; exec \"$IBCONV\" \"$S\"", folder.path(), options);
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(Bytes(source), ConvertedText(kLarge)));
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"});
}

TEST(SafeSaveTest, ASignalDuringALaterSaveOfOneRunStillRemovesItsTemporary) {
  // The handlers are set at a run's first save and serve every save after
  // it: a signal during the second script's save of `ibconv -i` removes that
  // save's temporary file, and the run ends by the signal; the first script
  // stays converted. A signal the caller ignores is still ignored there.
  for (const bool ignored : {false, true}) {
    TempFolder folder;
    const std::string first = folder / "a.sql";
    const std::string second = folder / "b.sql";
    WriteBytes(first, kLarge);
    WriteBytes(second, kLarge);
    bool sent = false;
    RunOptions options;
    options.environment = {{"A", first}, {"B", second}};
    options.tracer = [&](pid_t child) {
      return PauseAt(child, second, FileMoment::kOutputWritten, [&] { sent = ::kill(child, SIGTERM) == 0; });
    };
    RunResult run = RunShell(std::string(ignored ? "trap '' TERM; " : "") + "exec \"$IBCONV\" -i \"$A\" \"$B\"",
                             folder.path(), options);
    ASSERT_TRUE(sent) << ignored;
    EXPECT_EQ(run.status, ignored ? 0 : 128 + SIGTERM) << ignored << ": " << run.err;
    EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"a.sql", "b.sql"})) << ignored;
    EXPECT_TRUE(SameBytes(Bytes(first), ConvertedText(kLarge))) << ignored;
    EXPECT_TRUE(SameBytes(Bytes(second), ignored ? ConvertedText(kLarge) : kLarge)) << ignored;
  }
}

TEST(SafeSaveTest, AFileSizeLimitWithItsSignalAtDefaultFailsTheRunCleanly) {
  for (const bool in_place : {true, false}) {
    TempFolder folder;
    const std::string source = folder / "db.sql";
    const std::string target = in_place ? source : folder / "out.sql";
    WriteBytes(source, kSmall);
    const std::set<std::string> names = NamesIn(folder.path());
    RunOptions options;
    options.file_size_limit = kSmall.size() / 2;
    options.file_size_signal_ignored = false;
    RunResult run = RunIbconv(in_place ? std::vector<std::string>{source}
                                       : std::vector<std::string>{source, target},
                              options);
    EXPECT_EQ(run.status, 1) << in_place;
    EXPECT_EQ(run.err, "ibconv: Stream write error\n") << in_place;
    EXPECT_EQ(Bytes(source), kSmall) << in_place;
    EXPECT_EQ(NamesIn(folder.path()), names) << in_place;
  }
}

TEST(SafeSaveTest, AFileItsUserMayNotWriteIsNotReplaced) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to act as another user";
  OrdinaryUserPlace place;
  const std::string own = place.Folder("own", kNobody, 0755);
  struct Case {
    const char* name;
    bool in_place;
    bool as_root;
  };
  const Case cases[] = {
      {"a read-only script in place", true, false},
      {"a read-only older output", false, false},
      {"a read-only script in place, by root", true, true},
      {"a read-only older output, by root", false, true},
  };
  for (const Case& c : cases) {
    const std::string source = own + "/db.sql";
    const std::string target = c.in_place ? source : own + "/out.sql";
    WriteOwned(source, kSmall, kNobody, c.in_place ? 0444 : 0644);
    if (!c.in_place) WriteOwned(target, "older\r\n", kNobody, 0444);
    const std::string old_target = Bytes(target);
    RunOptions options = place.AsNobody();
    if (c.as_root) options.user.reset();
    RunResult run = RunIbconv(c.in_place ? std::vector<std::string>{source}
                                         : std::vector<std::string>{source, target},
                              options);
    if (c.as_root) {
      EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
      EXPECT_EQ(Bytes(target), ConvertedText(kSmall)) << c.name;
      EXPECT_EQ(ModeOf(target), 0444u) << c.name;
    } else {
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.err, "ibconv: Cannot create file " + target + " (Permission denied)\n") << c.name;
      EXPECT_EQ(Bytes(target), old_target) << c.name;
    }
    EXPECT_EQ(NamesIn(own).size(), c.in_place ? 1u : 2u) << c.name;
    ::unlink(target.c_str());
    ::unlink(source.c_str());
  }
}

/// The binary form of a POSIX access ACL: owner rw, user `extra` with
/// `extra_bits`, the owning group with `group_bits`, the mask `mask_bits`,
/// others nothing (4 read, 2 write).
std::string AccessAcl(uint32_t extra, uint16_t extra_bits = 4, uint16_t group_bits = 4, uint16_t mask_bits = 4) {
  std::string acl;
  auto put32 = [&acl](uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    put32(id);
  };
  put32(2);  // version
  const uint32_t kUndefined = 0xffffffff;
  entry(0x01, 6, kUndefined);  // owner
  entry(0x02, extra_bits, extra);       // a named user
  entry(0x04, group_bits, kUndefined);  // owning group
  entry(0x10, mask_bits, kUndefined);   // mask
  entry(0x20, 0, kUndefined);  // others
  return acl;
}

std::string AttributeOf(const std::string& path, const char* name) {
  char value[256];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

TEST(SafeSaveTest, AnInPlaceConversionKeepsTheScriptsExtendedAttributes) {
  TempFolder folder;
  const std::string source = folder / "db.sql";
  WriteBytes(source, kSmall);
  const std::string acl = AccessAcl(kNobody);
  if (::setxattr(source.c_str(), "user.origin", "from the old server", 19, 0) != 0 ||
      ::setxattr(source.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no extended attributes or ACLs";
  }
  const mode_t mode = ModeOf(source);
  RunResult run = RunIbconv({source});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Bytes(source), ConvertedText(kSmall));
  EXPECT_EQ(AttributeOf(source, "user.origin"), "from the old server");
  EXPECT_EQ(AttributeOf(source, "system.posix_acl_access"), acl);
  EXPECT_EQ(ModeOf(source), mode);
}

TEST(SafeSaveTest, ARunThatWouldWriteIntoItsOwnScriptIsRefusedAtOnce) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to mount a small file system for runs that could fill it";
  OrdinaryUserPlace place;
  // A run that read what it appends would fill this, and no more.
  const std::string disk = place.Folder("disk", 0, 0755);
  SmallFileSystem small(disk, "size=64m,mode=0777");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
  struct Case {
    const char* shell;  // run by bash on the small disk, where s.sql is the script
    int status;
    const char* named;  // the script, as the message names it
  };
  const Case cases[] = {
      {"\"$IBCONV\" s.sql /dev/stdout >> s.sql", 1, "s.sql"},
      {"\"$IBCONV\" s.sql /dev/stdout 1<> s.sql", 1, "s.sql"},
      {"\"$IBCONV\" s.sql /proc/self/fd/3 3<> s.sql", 1, "s.sql"},
      {"\"$IBCONV\" s.sql /dev/fd/./1 >> s.sql", 1, "s.sql"},
      {"\"$IBCONV\" /dev/stdin /dev/stdout < s.sql >> s.sql", 1, "/dev/stdin"},
      {"\"$IBCONV\" - - < s.sql >> s.sql", 1, "/dev/stdin"},
      {"\"$IBCONV\" --diff s.sql >> s.sql", 2, "s.sql"},
      {"\"$IBCONV\" --diff s.sql 1<> s.sql", 2, "s.sql"},
      {"\"$IBCONV\" --diff - < s.sql >> s.sql", 2, "-"},
  };
  for (const bool as_nobody : {false, true}) {
    for (const Case& c : cases) {
      const std::string shown = std::string(c.shell) + (as_nobody ? ", as nobody" : "");
      WriteOwned(disk + "/s.sql", kLarge, as_nobody ? kNobody : 0, 0644);
      RunResult run = RunShell(std::string("timeout 60 ") + c.shell, disk, as_nobody ? place.AsNobody() : RunOptions{});
      EXPECT_EQ(run.status, c.status) << shown;
      EXPECT_EQ(run.err, "ibconv: File " + std::string(c.named) + " is both input and output\n") << shown;
      EXPECT_TRUE(SameBytes(Bytes(disk + "/s.sql"), kLarge)) << shown;
      EXPECT_EQ(NamesIn(disk), std::set<std::string>{"s.sql"}) << shown;
    }
  }

  // Through a pipe the output's file cannot be told; the script is then read
  // no further than its size when it was opened, and the run ends, having
  // converted it or found it changed.
  WriteBytes(disk + "/s.sql", kLarge);
  RunResult piped = RunShell("(timeout 60 \"$IBCONV\" s.sql /dev/stdout; echo $? > status) | cat >> s.sql", disk);
  const std::string status = Bytes(disk + "/status");
  const std::string now = Bytes(disk + "/s.sql");
  EXPECT_TRUE(SameBytes(now.substr(0, kLarge.size()), kLarge));
  EXPECT_LE(now.size(), kLarge.size() + ConvertedText(kLarge).size());
  if (status == "0\n") {
    EXPECT_TRUE(SameBytes(now, kLarge + ConvertedText(kLarge)));
  } else {
    EXPECT_EQ(status, "1\n") << piped.err;
    EXPECT_EQ(piped.err, "ibconv: File s.sql changed while it was being read\n");
  }
}

TEST(SafeSaveTest, AnAclThatCannotBeKeptRefusesTheSave) {
  if (!HaveStrace()) GTEST_SKIP() << "needs strace (scripts/install-deps.sh installs it)";
  TempFolder folder;
  const std::string source = folder / "db.sql";
  WriteBytes(source, kSmall);
  // uid 1001 may read and write it, its group nothing; the group bits of
  // the mode show the mask, which a file without the ACL would give the group.
  const std::string acl = AccessAcl(1001, 6, 0, 6);
  if (::setxattr(source.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no ACLs";
  }
  const mode_t mode = ModeOf(source);
  ASSERT_EQ(mode & 070, 060u);
  // The save's first fsetxattr is the ACL's: the disk has no room for it.
  RunResult run = RunInjected("fsetxattr:error=ENOSPC:when=1", {source});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ibconv: Cannot create file " + source +
                         " (its access control list cannot be kept: No space left on device)\n");
  EXPECT_EQ(Bytes(source), kSmall);
  EXPECT_EQ(AttributeOf(source, "system.posix_acl_access"), acl);
  EXPECT_EQ(ModeOf(source), mode);
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"});

  // With room for it, the same save keeps the ACL and the mode.
  RunResult kept = RunIbconv({source});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(Bytes(source), ConvertedText(kSmall));
  EXPECT_EQ(AttributeOf(source, "system.posix_acl_access"), acl);
  EXPECT_EQ(ModeOf(source), mode);
}

TEST(SafeSaveTest, AnExtendedAttributeThatCannotBeKeptIsSaidAndTheSaveGoesOn) {
  struct Case {
    const char* name;
    const char* attribute;
    bool as_nobody;        // converted by its owner, an ordinary user
    const char* injected;  // a failure strace makes, if any
    const char* reason;
  };
  const Case cases[] = {
      {"a user attribute on a full disk", "user.origin", false, "fsetxattr:error=ENOSPC:when=1",
       "No space left on device"},
      // Only root may set a security.* attribute (an SELinux label, say).
      {"a security attribute its user may not set", "security.ibconv-test", true, nullptr,
       "Operation not permitted"},
  };
  for (const Case& c : cases) {
    if (c.injected != nullptr && !HaveStrace()) continue;
    if (c.as_nobody && !IsRoot()) continue;
    OrdinaryUserPlace place;
    const std::string own = place.Folder("own", kNobody, 0755);
    const std::string source = own + "/db.sql";
    WriteOwned(source, kSmall, c.as_nobody ? kNobody : ::geteuid(), 0644);
    if (::setxattr(source.c_str(), c.attribute, "kept?", 5, 0) != 0) {
      ADD_FAILURE() << c.name << ": this file system takes no " << c.attribute;
      continue;
    }
    RunOptions options = c.as_nobody ? place.AsNobody() : RunOptions{};
    RunResult run = c.injected != nullptr ? RunInjected(c.injected, {source}, options) : RunIbconv({source}, options);
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, "ibconv: " + source + ": extended attribute " + c.attribute + " not kept (" + c.reason + ")\n")
        << c.name;
    EXPECT_EQ(Bytes(source), ConvertedText(kSmall)) << c.name;
    EXPECT_EQ(NamesIn(own), std::set<std::string>{"db.sql"}) << c.name;
  }
}

/// A group made for a test (groupadd), removed after it.
class TestGroup {
 public:
  TestGroup() : name_("ibconv-t" + std::to_string(::getpid())) {
    if (std::system(("groupadd " + name_ + " >/dev/null 2>&1").c_str()) != 0) return;
    made_ = true;
    if (const group* found = ::getgrnam(name_.c_str())) gid_ = found->gr_gid;
  }
  ~TestGroup() {
    // A group left behind would only be a name in /etc/group: nothing more to do.
    if (made_ && std::system(("groupdel " + name_ + " >/dev/null 2>&1").c_str()) != 0) return;
  }
  TestGroup(const TestGroup&) = delete;
  TestGroup& operator=(const TestGroup&) = delete;
  std::optional<gid_t> gid() const { return gid_; }

 private:
  std::string name_;
  bool made_ = false;
  std::optional<gid_t> gid_;
};

TEST(SafeSaveTest, AConversionByAnotherUserKeepsTheGroupOrIsRefused) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to make a group and act as a member of it";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  const TestGroup staff;
  if (!staff.gid()) GTEST_SKIP() << "groupadd could make no group here";
  constexpr uid_t kOwner = 1234;
  constexpr gid_t kOtherGroup = 4321;  // a group nobody is not in
  struct Case {
    const char* name;
    Ownership file;
    bool member;  // nobody runs it as a member of `staff`
    int status;
    Ownership after;
    const char* err;
  };
  const Case cases[] = {
      // A team's file: its group stays, although its owner cannot.
      {"a member of its group", {kOwner, *staff.gid(), 0660}, true, 0, {kNobody, *staff.gid(), 0660}, ""},
      // Neither can be kept: the file would be its converter's group's to read.
      {"neither its owner nor in its group", {kOwner, kOtherGroup, 0666}, false, 1, {kOwner, kOtherGroup, 0666},
       " (its owner and group cannot be kept: Operation not permitted)"},
  };
  for (const Case& c : cases) {
    OrdinaryUserPlace place;
    const std::string shared = place.Folder("shared", 0, 0777);
    const std::string source = shared + "/db.sql";
    WriteBytes(source, kSmall);
    ASSERT_EQ(::chown(source.c_str(), c.file.uid, c.file.gid), 0) << c.name;
    ASSERT_EQ(::chmod(source.c_str(), c.file.mode), 0) << c.name;
    RunOptions options;
    options.program = "/usr/bin/setpriv";
    RunResult run = RunIbconv({"--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                               c.member ? "--groups=" + std::to_string(*staff.gid()) : "--clear-groups",
                               place.program(), source},
                              options);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_EQ(run.err, c.status == 0 ? "" : "ibconv: Cannot create file " + source + c.err + "\n") << c.name;
    EXPECT_EQ(Bytes(source), c.status == 0 ? ConvertedText(kSmall) : kSmall) << c.name;
    EXPECT_EQ(OwnershipOf(source), c.after) << c.name;
    EXPECT_EQ(NamesIn(shared), std::set<std::string>{"db.sql"}) << c.name;
  }
}

TEST(SafeSaveTest, AChangeJustBeforeTheNewFileGoesInIsNeverUndone) {
  // The last check that the path still names the file read comes just
  // before the new file goes into place. An editor's save or an append made
  // in between is kept: the new file is swapped in, what came out is checked
  // against what was read, and swapped back when it is not that file.
  const std::string edited = Clauses('e', 30);
  const std::string appended = "-- appended\n";
  struct Change {
    const char* name;
    bool renamed_over;  // an editor's save; else an append in place
  };
  const Change changes[] = {{"an editor's save", true}, {"an append", false}};
  for (const std::string* original : {&kSmall, &kLarge}) {
    for (const Change& change : changes) {
      const std::string shown = std::string(change.name) + (original == &kLarge ? ", large" : ", small");
      TempFolder folder;
      const std::string source = folder / "db.sql";
      WriteBytes(source, *original);
      const std::string changed = change.renamed_over ? edited : *original + appended;
      bool done = false;
      RunOptions options;
      options.tracer = [&](pid_t child) {
        return PauseAt(child, source, FileMoment::kReplacing, [&] {
          if (change.renamed_over) {
            WriteBytes(folder / "edit.tmp", edited);
            done = ::rename((folder / "edit.tmp").c_str(), source.c_str()) == 0;
          } else {
            std::ofstream(source, std::ios::binary | std::ios::app) << appended;
            done = true;
          }
        });
      };
      RunResult run = RunIbconv({source}, options);
      ASSERT_TRUE(done) << shown << ": the moment never came; " << run.err;
      // Converted from the script as it now is, or refused with it kept.
      if (run.status == 0) {
        EXPECT_TRUE(SameBytes(Bytes(source), ConvertedText(changed))) << shown;
      } else {
        EXPECT_EQ(run.status, 1) << shown;
        EXPECT_EQ(run.err, "ibconv: File " + source + " changed while it was being read\n") << shown;
        EXPECT_TRUE(SameBytes(Bytes(source), changed)) << shown;
      }
      EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"}) << shown;
    }
  }

  // Where the file system cannot swap two names, the check and a rename do.
  if (!HaveStrace()) return;
  TempFolder folder;
  const std::string source = folder / "db.sql";
  WriteBytes(source, kLarge);
  RunResult run = RunInjected("renameat2:error=EINVAL", {source});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(Bytes(source), ConvertedText(kLarge)));
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"});
}

TEST(SafeSaveTest, InPlaceNeedsARegularFileOfItsOwn) {
  TempFolder folder;
  const std::string fifo = folder / "pipe.sql";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string script = folder / "db.sql";
  WriteBytes(script, kSmall);
  struct Case {
    std::string argument;
    std::string why;
  };
  const Case cases[] = {
      {fifo, "it is not a regular file; give an output path"},  // refused before it is opened: no hang
      {"/dev/stdin", "it names an open descriptor, not a file; give an output path"},
      {"/dev/null", "it is not a regular file; give an output path"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv({c.argument});
    EXPECT_EQ(run.status, 1) << c.argument;
    EXPECT_EQ(run.err, "ibconv: Cannot convert " + c.argument + " in place: " + c.why + "\n");
  }
  // A script piped in, as a user would try it.
  RunOptions options;
  options.program = "/bin/bash";
  options.environment = {{"IBCONV", IBCONV_EXECUTABLE}, {"S", script}};
  RunResult piped = RunIbconv({"-c", "cat \"$S\" | \"$IBCONV\" /dev/stdin"}, options);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err,
            "ibconv: Cannot convert /dev/stdin in place: it names an open descriptor, not a file; "
            "give an output path\n");
  EXPECT_EQ(Bytes(script), kSmall);
}

TEST(SafeSaveTest, AScriptOnAPathLongerThanTheSystemTakesIsRefusedWithTheReason) {
  TempFolder folder;
  // Made one folder at a time from inside, since the whole path is too long
  // to be taken at once.
  const int cwd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::chdir(folder.path().c_str()), 0);
  std::string deep = folder.path();
  const std::string part(200, 'd');
  while (deep.size() <= PATH_MAX) {
    ASSERT_EQ(::mkdir(part.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(part.c_str()), 0);
    deep += "/" + part;
  }
  WriteBytes("db.sql", kSmall);
  ASSERT_EQ(::fchdir(cwd), 0);
  ::close(cwd);
  const std::string source = deep + "/db.sql";
  for (const bool in_place : {true, false}) {
    RunResult run = RunIbconv(in_place ? std::vector<std::string>{source}
                                       : std::vector<std::string>{source, folder / "out.sql"});
    EXPECT_EQ(run.status, 1) << in_place << ": " << run.err;
    EXPECT_EQ(run.err, "ibconv: Cannot open file " + source + " (File name too long)\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.sql"));
  }
}

TEST(SafeSaveTest, AFileTheSystemCallsEmptyIsReadForWhatItHolds) {
  TempFolder folder;
  const std::string proc_file = "/proc/version";
  const std::string expected = Bytes(proc_file);
  ASSERT_FALSE(expected.empty());
  RunResult run = RunIbconv({proc_file, folder / "out.sql"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Bytes(folder / "out.sql"), ConvertedText(expected));
}

}  // namespace
}  // namespace ibconv
