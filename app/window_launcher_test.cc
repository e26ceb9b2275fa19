/*
 * Checks the launching of the window at two levels. The functions that decide whether and from
 * where a window can open are called directly, with made-up environments and folders. The rest
 * runs the built program as a child process and judges it by its exit status, what it wrote on
 * standard error and the files it left. Each such test works in a temporary folder of its own,
 * which is also the child's current folder, so relative names like in.sql resolve there. Display
 * variables are stripped from the inherited environment, so a result does not depend on the
 * desktop the tests run on.
 */
#include "app/window_launcher.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include <gtest/gtest.h>

// POSIX leaves this declaration to the program; RunProgram copies the child's variables from it.
extern char** environ;

namespace ibconv {
namespace {

namespace fs = std::filesystem;

// A variable set to an empty string counts as not set: DISPLAY="" shows nothing, and an empty
// QT_QPA_PLATFORM leaves DISPLAY=:1 to decide. A named platform needs its own display, so xcb is
// not helped by WAYLAND_DISPLAY. In a list one usable entry is enough: "wayland;xcb" with only
// DISPLAY=:1 can show, through xcb.
TEST(WhyNoDisplayTest, NeedsADisplayUnlessThePlatformDrawsWithoutOne) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool can_show;
  };
  const Case cases[] = {
      {{}, false},
      {{{"DISPLAY", ""}}, false},
      {{{"DISPLAY", ":0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":1"}}, false},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":1"}}, true},
  };
  for (const Case& c : cases) {
    // Answers as getenv does, with null for a variable that is absent, which keeps it distinct
    // from one that is empty. The pointer returned stays good because the case's map outlives the
    // call.
    const std::string why = WhyNoDisplay([&c](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(why.empty(), c.can_show) << described << "-> " << why;
  }
}

TEST(WindowModuleCandidatesTest, BesideTheProgramThenTheInstallsLibraryFolder) {
  const std::vector<std::string> candidates = WindowModuleCandidates("/opt/x/bin");
  // An ASSERT, since indexing a shorter list below would be undefined.
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], "/opt/x/bin/libibconv-window.so");
  EXPECT_EQ(candidates[1], "/opt/x/bin/" IBCONV_MODULE_DIR_FROM_BINDIR "/libibconv-window.so");
  // The installed path depends on how the build was configured, so only its being absolute is
  // checked.
  EXPECT_EQ(candidates[2].front(), '/');
}

// What a run of the program did.
struct ProgramRun {
  // The exit status, or 128 plus the signal number for a child that was killed.
  int status = -1;
  std::string errors;
};

// The bytes of the file at `path`.
std::string ReadFile(const fs::path& path) {
  // Binary, so that line ends are compared as written; a file that cannot be opened reads as
  // empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `program` with `arguments`, in this process's environment less every
// display variable, plus `environment`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment,
                      const fs::path& folder) {
  // These strings own the memory envp points into, so the list must be complete before the first
  // pointer is taken: a later push_back could move them.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    // A name that `environment` sets is left out here, or the child would get it twice.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
        environment.count(name) != 0) {
      continue;
    }
    variables.push_back(variable);
  }
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argv_strings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const fs::path errors_file = folder / "stderr.txt";
  // All strings and pointer arrays are ready before the fork, so the child has only system calls
  // to make. If execve fails, _exit ends it with 127 without flushing output buffers copied from
  // the test process.
  const pid_t child = ::fork();
  if (child == 0) {
    const int errors = ::open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(errors, 2);
    ::chdir(folder.c_str());
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ProgramRun run;
  // A child ended by signal 11, say, gives 139, which no expected status here matches.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.errors = ReadFile(errors_file);
  return run;
}

// Runs the real ibconv, as RunProgram does.
ProgramRun RunIbconv(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment,
                     const fs::path& folder) {
  return RunProgram(IBCONV_EXECUTABLE, arguments, environment, folder);
}

class IbconvRunTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs going on at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("ibconv-launcher-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before a child reads it.
    std::ofstream(folder_ / "in.sql", std::ios::binary)
        << "alter table T\n  foreign key F (A) references U (A)\n  on delete restrict;\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

// A display that no server answers.
const std::map<std::string, std::string> kDeadDisplay = {{"DISPLAY", ":59999"}};

TEST_F(IbconvRunTest, WithoutADisplayTheWindowRunEndsWithTheUsage) {
  struct Case {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string first_line;
  };
  fs::create_directory(folder_ / "scripts");
  const Case cases[] = {
      {{}, {}, "ibconv: cannot open the window: no display"},
      {{"nosuch.sql"}, {}, "ibconv: nosuch.sql: no such file\n"},
      {{"scripts", "out.sql"}, {}, "ibconv: scripts: is a folder, not a script\n"},
      {{}, {{"QT_QPA_PLATFORM", "xcb"}}, "ibconv: cannot open the window: no display"},
      // The module loads, then Qt cannot reach the display.
      {{}, kDeadDisplay, "ibconv: cannot open the window: "},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunIbconv(c.arguments, c.environment, folder_);
    SCOPED_TRACE(c.first_line);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.first_line), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("usage: ibconv SCRIPT [OUTPUT]"), std::string::npos);
    EXPECT_EQ(run.errors.find("not found in"), std::string::npos) << run.errors;
    // The case that names a folder as its script also names out.sql, which must not be created.
    EXPECT_FALSE(fs::exists(folder_ / "out.sql"));
  }
}

// The program is copied next to a false module because the folder beside the executable is
// searched first. The dead display is needed too: with no display variable at all, the run would
// end before trying to load a module.
TEST_F(IbconvRunTest, AModuleThatDoesNotLoadEndsTheWindowRunWithTheUsage) {
  struct Case {
    const char* module;  // what lies beside the program under the module's name
    const char* reason;
  };
  const Case cases[] = {
      {"garbage", "invalid ELF header"},
      {"libstdc++", "is not this version's window module"},
  };
  for (const Case& c : cases) {
    const fs::path bin = folder_ / c.module;
    fs::create_directory(bin);
    fs::copy_file(IBCONV_EXECUTABLE, bin / "ibconv");
    const fs::path module = bin / "libibconv-window.so";
    if (std::string(c.module) == "garbage") {
      std::ofstream(module) << std::string(1024, 'x');
    } else {
      // A real shared library, but not the window: the C++ library this test uses.
      Dl_info library;
      // Finds the file of the loaded library that holds std::terminate.
      ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::terminate), &library), 0);
      fs::copy_file(library.dli_fname, module);
    }
    const ProgramRun run = RunProgram((bin / "ibconv").string(), {}, kDeadDisplay, folder_);
    SCOPED_TRACE(c.module);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors.rfind("ibconv: cannot open the window: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("usage: ibconv SCRIPT [OUTPUT]"), std::string::npos);
  }
}

// The target's folder does not exist, so the conversion fails. With no display set the window is
// not tried, and the failure is the whole of standard error.
TEST_F(IbconvRunTest, FailedBatchRunWithoutADisplayReportsAndEnds) {
  const std::string target = (folder_ / "missing" / "out.sql").string();
  const ProgramRun run = RunIbconv({"in.sql", target}, {}, folder_);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "ibconv: Cannot create file " + target + "\n");
}

// Here DISPLAY is set, so the window is tried after the failure and cannot open. That adds a
// second message but no usage, and the status stays 1, not the 2 of a plain window run.
TEST_F(IbconvRunTest, FailedBatchRunSaysWhyTheWindowCouldNotCarryOn) {
  const std::string target = (folder_ / "missing" / "out.sql").string();
  const ProgramRun run = RunIbconv({"in.sql", target}, kDeadDisplay, folder_);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors.rfind("ibconv: Cannot create file " + target + "\n", 0), 0u) << run.errors;
  EXPECT_NE(run.errors.find("ibconv: cannot open the window: "), std::string::npos);
  EXPECT_EQ(run.errors.find("usage:"), std::string::npos);
}

TEST_F(IbconvRunTest, SuccessfulBatchRunLoadsNoWindowModuleNorQt) {
  // The dynamic loader lists every library it loads.
  const ProgramRun run = RunIbconv({"in.sql", "out.sql"},
                            {{"QT_QPA_PLATFORM", "offscreen"}, {"LD_DEBUG", "files"}}, folder_);
  EXPECT_EQ(run.status, 0);
  // Guards the two checks below, which would pass on an empty listing.
  EXPECT_NE(run.errors.find("libstdc++"), std::string::npos) << "LD_DEBUG listed nothing";
  EXPECT_EQ(run.errors.find("libibconv-window"), std::string::npos);
  EXPECT_EQ(run.errors.find("libQt"), std::string::npos);
  // The LF script comes out with CRLF line ends, its foreign key as a named constraint and
  // "restrict" as "No Action".
  EXPECT_EQ(ReadFile(folder_ / "out.sql"),
            "alter table T\r\n  Add Constraint  F  Foreign Key (A) references U (A)\r\n"
            "  on delete No Action;\r\n");
}

}  // namespace
}  // namespace ibconv
