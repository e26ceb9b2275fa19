// What a run says, and where it can say it: standard streams the caller
// closed never take a file's place, so no message lands in a script; a run
// over many scripts names each one that failed, and why; a name that could
// act on a terminal is quoted wherever standard error goes. The real ibconv
// on real files, as root and as an ordinary user, with the streams closed by
// the shell, the faults made by a full disk, a limit on memory and strace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/fault_support.h"
#include "tests/program_copy.h"
#include "tests/run_ibconv.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

constexpr uid_t kNobody = 65534;
constexpr char kStrace[] = "/usr/bin/strace";

const std::string kSmall = Clauses('a', 40);

bool IsRoot() { return ::geteuid() == 0; }
bool HaveStrace() { return ::access(kStrace, X_OK) == 0; }

/// A folder any user may enter, with a copy of ibconv and a folder `work`
/// owned by the user a run is made as: the build folder may sit where an
/// ordinary user cannot go.
class RunPlace : protected ProgramCopy {
 public:
  explicit RunPlace(bool as_nobody) : as_nobody_(as_nobody) {
    work_ = folder_ / "work";
    ::mkdir(work_.c_str(), 0755);
    Own(work_);
  }
  /// Gives `path` to the user the runs are made as.
  void Own(const std::string& path) const {
    if (as_nobody_) {
      EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
  }
  /// Writes `bytes` into `name` in the work folder, owned by the run's user.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = work_ + "/" + name;
    WriteBytes(path, bytes);
    Own(path);
    return path;
  }
  /// Runs bash's `command` in the work folder, with $IBCONV the program; when
  /// `injected` is given, under strace, which makes system calls fail as it
  /// says ("fsetxattr:error=ENOSPC:when=1", several apart by blanks),
  /// `traced` ("-P PATH") telling it which calls.
  RunResult Shell(const std::string& command, const std::string& injected = "",
                  const std::vector<std::string>& traced = {}) const {
    RunOptions options;
    options.working_directory = work_;
    if (as_nobody_) options.user = kNobody;
    options.environment = {{"IBCONV", program_}};
    std::vector<std::string> arguments = {"-c", command};
    options.program = "/bin/bash";
    if (!injected.empty()) {
      std::vector<std::string> strace = {"-f", "-qq", "-o", "/dev/null"};
      strace.insert(strace.end(), traced.begin(), traced.end());
      std::string calls;
      std::vector<std::string> injections;
      for (std::size_t at = 0; at < injected.size();) {
        const std::size_t end = std::min(injected.find(' ', at), injected.size());
        const std::string one = injected.substr(at, end - at);
        calls += (calls.empty() ? "" : ",") + one.substr(0, one.find(':'));
        injections.insert(injections.end(), {"-e", "inject=" + one});
        at = end + 1;
      }
      // One trace= for them all: a second would take the place of the first.
      strace.insert(strace.end(), {"-e", "trace=" + calls});
      strace.insert(strace.end(), injections.begin(), injections.end());
      strace.push_back("/bin/bash");
      arguments.insert(arguments.begin(), strace.begin(), strace.end());
      options.program = kStrace;
#ifdef IBCONV_UNDER_SANITIZER
      options.environment.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
#endif
    }
    return RunIbconv(arguments, options);
  }
  const std::string& work() const { return work_; }
  const std::string& program() const { return program_; }

 private:
  bool as_nobody_;
  std::string work_;
};

/// The users a case is run as: root, and an ordinary user where root can
/// act as one.
std::vector<bool> AsNobodyToo() { return IsRoot() ? std::vector<bool>{false, true} : std::vector<bool>{false}; }

// The ways a caller leaves ibconv without its standard streams.
const char* const kClosings[] = {"2>&-", ">&- 2>&-", "<&- 2>&-", "<&- >&- 2>&-"};

TEST(ClosedStreamsTest, AWarningSaidDuringTheSaveNeverLandsInTheScript) {
  // An attribute the new file cannot get is said while the save is under
  // way, between the temporary file's making and its rename: had the
  // temporary file taken descriptor 2, the warning would be in the script.
  // Root cannot be refused an attribute: strace makes its setting fail.
  struct Case {
    const char* name;
    bool in_place;
  };
  const Case cases[] = {{"in place", true}, {"into an older OUTPUT", false}};
  for (const bool as_nobody : AsNobodyToo()) {
    if (!as_nobody && !HaveStrace()) continue;
    for (const Case& c : cases) {
      for (const char* closing : kClosings) {
        const std::string shown =
            std::string(c.name) + ", " + closing + (as_nobody ? ", an ordinary user" : ", root");
        RunPlace place(as_nobody);
        place.Write("s.sql", kSmall);
        const std::string replaced = place.Write(c.in_place ? "s.sql" : "out.sql", c.in_place ? kSmall : "older\r\n");
        // Only root may set a security.* attribute: the ordinary user's new file cannot get it.
        const char* attribute = as_nobody ? "security.ibconv-test" : "user.origin";
        ASSERT_EQ(::setxattr(replaced.c_str(), attribute, "kept?", 5, 0), 0) << shown;
        const std::string command =
            std::string("exec \"$IBCONV\" s.sql") + (c.in_place ? "" : " out.sql") + " " + closing;
        RunResult run = as_nobody ? place.Shell(command) : place.Shell(command, "fsetxattr:error=ENOSPC:when=1");
        EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
        EXPECT_EQ(run.out + run.err, "") << shown;
        EXPECT_EQ(ReadBytes(replaced), ConvertedText(kSmall)) << shown;
        const std::set<std::string> names =
            c.in_place ? std::set<std::string>{"s.sql"} : std::set<std::string>{"s.sql", "out.sql"};
        EXPECT_EQ(NamesIn(place.work()), names) << shown;
      }
    }
  }
}

TEST(ClosedStreamsTest, WhatIsMeantForAClosedStreamFailsOrIsLostAndNothingElseChanges) {
  // A line that needs a look: its finding is said on standard error after
  // every file is closed, and with standard error closed it is lost.
  const std::string near_miss = "alter table T add foreign  key (A) references U (A);\n";
  struct Case {
    const char* command;  // run in the work folder, $IBCONV the program
    int status;
    const char* err;   // what standard error shows, where it is open
    bool output_made;  // out.sql holds the conversion of near.sql
  };
  const Case cases[] = {
      {"\"$IBCONV\" --help >&-", 2, "ibconv: Stream write error\n", false},
      {"\"$IBCONV\" --version >&-", 2, "ibconv: Stream write error\n", false},
      {"\"$IBCONV\" --diff s.sql >&-", 2, "ibconv: Stream write error\n", false},
      {"\"$IBCONV\" --diff s.sql <&- >&- 2>&-", 2, "", false},
      {"\"$IBCONV\" s.sql - >&-", 1, "ibconv: Cannot create file /dev/stdout (Bad file descriptor)\n", false},
      {"\"$IBCONV\" s.sql /dev/stdout >&-", 1, "ibconv: Cannot create file /dev/stdout (Bad file descriptor)\n",
       false},
      // A closed standard input is no empty script.
      {"\"$IBCONV\" - out.sql <&-", 1, "ibconv: Cannot open file /dev/stdin (Bad file descriptor)\n", false},
      {"\"$IBCONV\" /dev/fd/0 out.sql <&-", 1, "ibconv: Cannot open file /dev/fd/0 (Bad file descriptor)\n", false},
      {"\"$IBCONV\" near.sql out.sql 2>&-", 0, "", true},
      {"\"$IBCONV\" near.sql out.sql <&- >&- 2>&-", 0, "", true},
      {"\"$IBCONV\" -i near.sql <&- >&- 2>&-", 0, "", false},
  };
  for (const bool as_nobody : AsNobodyToo()) {
    for (const Case& c : cases) {
      const std::string shown = std::string(c.command) + (as_nobody ? ", an ordinary user" : ", root");
      RunPlace place(as_nobody);
      place.Write("s.sql", kSmall);
      const std::string near = place.Write("near.sql", near_miss);
      RunResult run = place.Shell(c.command);
      EXPECT_EQ(run.status, c.status) << shown << ": " << run.err;
      EXPECT_EQ(run.err, c.err) << shown;
      EXPECT_EQ(ReadBytes(place.work() + "/s.sql"), kSmall) << shown;
      const bool in_place = std::string(c.command).find("-i ") != std::string::npos;
      EXPECT_EQ(ReadBytes(near), in_place ? ConvertedText(near_miss) : near_miss) << shown;
      std::set<std::string> names = {"s.sql", "near.sql"};
      if (c.output_made) names.insert("out.sql");
      EXPECT_EQ(NamesIn(place.work()), names) << shown;
      if (c.output_made) {
        EXPECT_EQ(ReadBytes(place.work() + "/out.sql"), ConvertedText(near_miss)) << shown;
      }
    }
  }
}

TEST(ConvertEachTest, AScriptThatFailsMidWayIsNamedWithWhyInTheOrderMet) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to mount a small file system";
  const std::string small = Clauses('s', 3);
  struct Case {
    const char* name;
    const char* disk;  // the tmpfs the scripts are on
    std::string middle;  // middle.sql, which fails
    const char* shell_before;  // run before ibconv
    const char* injected;  // a failure strace makes, on middle.sql alone
    const char* reason;
  };
  // More than the disk holds once its conversion is written beside it.
  const std::string large = Clauses('l', 2000);
  // A line longer than the run may hold under its memory limit.
  const std::string long_line = "foreign key F (" + std::string(30 << 20, 'x') + ")\n";
  const Case cases[] = {
      {"a read error", "size=1m", small, "", "pread64:error=EIO", "Stream read error"},
      {"a full disk", "size=256k", large, "", nullptr, "Stream write error"},
#ifndef IBCONV_UNDER_SANITIZER
      {"too little memory for a long line", "size=40m", long_line, "ulimit -v 30000; ", nullptr, "Out of memory"},
#endif
  };
  for (const bool as_nobody : {false, true}) {
    for (const Case& c : cases) {
      if (c.injected != nullptr && !HaveStrace()) continue;
      const std::string shown = std::string(c.name) + (as_nobody ? ", an ordinary user" : ", root");
      RunPlace place(as_nobody);
      const SmallFileSystem disk(place.work(), c.disk);
      ASSERT_TRUE(disk.mounted()) << shown;
      place.Own(place.work());
      const std::string first = place.Write("first.sql", small);
      const std::string middle = place.Write("middle.sql", c.middle);
      const std::string last = place.Write("last.sql", small);
      const std::string command =
          std::string(c.shell_before) + "exec \"$IBCONV\" -i first.sql missing.sql middle.sql last.sql";
      RunResult run = c.injected != nullptr ? place.Shell(command, c.injected, {"-P", middle}) : place.Shell(command);
      EXPECT_EQ(run.status, 1) << shown;
      EXPECT_EQ(run.err, "ibconv: Cannot open file missing.sql (No such file or directory)\n"
                         "ibconv: middle.sql: " + std::string(c.reason) + "\n")
          << shown;
      EXPECT_EQ(ReadBytes(first), ConvertedText(small)) << shown;
      EXPECT_TRUE(ReadBytes(middle) == c.middle) << shown << ": middle.sql changed";
      EXPECT_EQ(ReadBytes(last), ConvertedText(small)) << shown;
      EXPECT_EQ(NamesIn(place.work()), (std::set<std::string>{"first.sql", "middle.sql", "last.sql"})) << shown;
    }
  }
}

TEST(SaveOnDiskTest, AFlushOrRenameThatFailsKeepsTheTargetAndLeavesNothingBehind) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to mount a file system where every save flushes";
  if (!HaveStrace()) GTEST_SKIP() << "needs strace, to make the calls fail";
  struct Case {
    const char* name;
    const char* injected;
    const char* said;
  };
  // On tmpfs the new file is the first one flushed. The swap of the two names
  // refused, the plain rename is what puts the new file in place.
  const Case cases[] = {
      {"the new file's flush fails", "fsync:error=EIO:when=1", "ibconv: Stream write error\n"},
      {"the rename into place fails", "renameat2:error=EINVAL:when=2 rename:error=EIO",
       "ibconv: Cannot create file out.sql (Input/output error)\n"},
  };
  for (const bool as_nobody : AsNobodyToo()) {
    for (const Case& c : cases) {
      const std::string shown = std::string(c.name) + (as_nobody ? ", an ordinary user" : ", root");
      RunPlace place(as_nobody);
      const SmallFileSystem disk(place.work(), "size=1m");
      ASSERT_TRUE(disk.mounted()) << shown;
      place.Own(place.work());
      const std::string script = place.Write("s.sql", kSmall);
      const std::string output = place.Write("out.sql", "an older output\r\n");
      const RunResult run = place.Shell("exec \"$IBCONV\" s.sql out.sql", c.injected);
      EXPECT_EQ(run.status, 1) << shown;
      EXPECT_EQ(run.err, c.said) << shown;
      EXPECT_EQ(ReadBytes(output), "an older output\r\n") << shown;
      EXPECT_TRUE(ReadBytes(script) == kSmall) << shown << ": the script changed";
      EXPECT_EQ(NamesIn(place.work()), (std::set<std::string>{"s.sql", "out.sql"})) << shown;
    }
  }
}

TEST(QuotedNamesTest, AnAttributeNotKeptIsSaidWithItsNamesQuotedOnATerminalOrNot) {
  if (!IsRoot()) GTEST_SKIP() << "needs root, to set a security attribute its user may not";
  struct Case {
    const char* name;
    std::string script;     // in the work folder
    std::string attribute;  // a security.* attribute the ordinary user's new file cannot get
    std::string said;
  };
  const Case cases[] = {
      {"an escape in the attribute's name", "s.sql", "security.e\x1b[31m",
       "ibconv: s.sql: extended attribute 'security.e'$'\\033''[31m' not kept (Operation not permitted)\n"},
      {"a line end in the script's name, a C1 byte in the attribute's", "a\nb.sql", "security.c1\x9b",
       "ibconv: 'a'$'\\n''b.sql': extended attribute 'security.c1'$'\\233' not kept (Operation not permitted)\n"},
      {"plain names", "s.sql", "security.ibconv-test",
       "ibconv: s.sql: extended attribute security.ibconv-test not kept (Operation not permitted)\n"},
  };
  for (const bool terminal : {false, true}) {
    for (const Case& c : cases) {
      const std::string shown = std::string(c.name) + (terminal ? ", on a terminal" : ", into a pipe");
      RunPlace place(true);
      const std::string script = place.Write(c.script, kSmall);
      ASSERT_EQ(::setxattr(script.c_str(), c.attribute.c_str(), "kept?", 5, 0), 0) << shown;
      RunOptions options;
      options.program = place.program();
      options.working_directory = place.work();
      options.user = kNobody;
      options.errors_on_terminal = terminal;
      RunResult run = RunIbconv({c.script}, options);
      EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
      EXPECT_EQ(run.err, c.said) << shown;
      EXPECT_EQ(ReadBytes(script), ConvertedText(kSmall)) << shown;
    }
  }
}

}  // namespace
}  // namespace ibconv
