#include "app/window_opening.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

namespace fs = std::filesystem;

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
      // Platforms that show nothing count as no display: a window there
      // would wait for a user who cannot see it.
      {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
      {{{"QT_QPA_PLATFORM", "minimal"}, {"DISPLAY", ":1"}}, false},
      {{{"QT_QPA_PLATFORM", "offscreen;xcb"}, {"DISPLAY", ":1"}}, false},  // Qt takes the first it can start
      {{{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb;offscreen"}}, false},
      {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
      {{{"QT_QPA_PLATFORM", "xcb"}}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":1"}}, false},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":1"}}, true},
      {{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":1"}}, true},
  };
  for (const Case& c : cases) {
    const std::string why = WhyNoDisplay([&c](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    });
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(why.empty(), c.can_show) << described << "-> " << why;
  }
}

TEST(ModuleLoadFailureTest, NamesWhatToInstallWhenQtIsMissing) {
  const std::string advice = "; Qt 6 is not installed: apt-get install libqt6widgets6 qt6-qpa-plugins";
  const std::string missing = "libQt6Widgets.so.6: cannot open shared object file: No such file or directory";
  EXPECT_EQ(ModuleLoadFailure(missing), missing + advice);
  for (const std::string other : {"/x/libibconv-window.so: invalid ELF header",
                                  "libxkbcommon.so.0: cannot open shared object file: No such file or directory",
                                  "libQt6Gui.so.6: version `Qt_6.4' not found"}) {
    EXPECT_EQ(ModuleLoadFailure(other), other);
  }
}

TEST(WindowProgramCandidatesTest, BesideTheProgramThenTheInstallsLibraryFolder) {
  const std::vector<std::string> candidates = WindowProgramCandidates("/opt/x/bin");
  ASSERT_GE(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], "/opt/x/bin/ibconv-window");
  EXPECT_EQ(candidates[1], "/opt/x/bin/" IBCONV_MODULE_DIR_FROM_BINDIR "/ibconv-window");
  EXPECT_EQ(candidates[2].front(), '/');
}

// Runs `program` (the built ibconv unless told) in `folder`, with this
// process's environment less every display variable, plus `environment`.
RunResult RunIn(const fs::path& folder, const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& environment,
                const std::string& program = IBCONV_EXECUTABLE) {
  RunOptions options;
  options.working_directory = folder.string();
  options.program = program;
  options.environment.assign(environment.begin(), environment.end());
  return RunIbconv(arguments, options);
}

class IbconvRunTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(folder_ / "in.sql", "alter table T\n  foreign key F (A) references U (A)\n  on delete restrict;\n");
  }

  TempFolder temp_;
  fs::path folder_ = temp_.path();
};

// A display that no server answers.
const std::map<std::string, std::string> kDeadDisplay = {{"DISPLAY", ":59999"}};

// Runs `arguments` with `environment` like RunIn, but gives up after
// `seconds`: a run still going then is ended, and reported as status -1.
RunResult RunWithin(int seconds, const fs::path& folder, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environment) {
  RunOptions options;
  options.working_directory = folder.string();
  options.environment.assign(environment.begin(), environment.end());
  const StartedRun run = StartIbconv(arguments, options);
  int status = 0;
  for (int tenths = 0; tenths < seconds * 10; ++tenths) {
    if (::waitpid(run.child, &status, WNOHANG) == run.child) return FinishIbconv(run, status);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(run.child, SIGKILL);
  RunResult result = FinishIbconv(run);
  result.status = -1;
  return result;
}

// Platforms that show nothing, as a test or a server's environment may set.
const std::map<std::string, std::string> kInvisible[] = {
    {{"QT_QPA_PLATFORM", "offscreen"}},
    {{"QT_QPA_PLATFORM", "minimal"}, {"DISPLAY", ":59999"}},
};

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
      {{"nosuch.sql"}, kDeadDisplay, "ibconv: nosuch.sql: no such file; opening the window\n"},
      // A window nobody could see would wait for ever.
      {{}, kInvisible[0], "ibconv: cannot open the window: no display for QT_QPA_PLATFORM=offscreen\n"},
      {{"nosuch.sql"}, kInvisible[0], "ibconv: nosuch.sql: no such file\n"},
      {{"nosuch.sql"}, kInvisible[1], "ibconv: cannot open the window: no display for QT_QPA_PLATFORM=minimal\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = RunWithin(60, folder_, c.arguments, c.environment);
    SCOPED_TRACE(c.first_line);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.first_line), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: ibconv SCRIPT [OUTPUT]"), std::string::npos);
    EXPECT_EQ(run.err.find("not found in"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(folder_ / "out.sql"));
  }
}

// The real window module with one of the Qt libraries it needs renamed to
// one that no system has: as on a machine without Qt.
std::string ModuleWithoutQt() {
  std::string module = ReadBytes(fs::path(IBCONV_EXECUTABLE).parent_path() / "libibconv-window.so");
  const std::string needed("libQt6Widgets.so.6\0", 19);
  const std::size_t at = module.find(needed);
  if (at != std::string::npos) module[at + std::string("libQt6Widget").size()] = 'z';
  return module;
}

TEST_F(IbconvRunTest, AModuleThatDoesNotLoadEndsTheWindowRunWithTheUsage) {
  struct Case {
    const char* module;  // what lies beside the program under the module's name
    const char* reason;
  };
  const Case cases[] = {
      {"missing", "libibconv-window.so not found in "},
      {"garbage", "invalid ELF header"},
      {"libstdc++", "is not this version's window module"},
      {"without Qt",
       "libQt6Widgetz.so.6: cannot open shared object file: No such file or directory; Qt 6 is not installed: "
       "apt-get install libqt6widgets6 qt6-qpa-plugins\n"},
  };
  for (const Case& c : cases) {
    const fs::path bin = folder_ / c.module;
    fs::create_directory(bin);
    fs::copy_file(IBCONV_EXECUTABLE, bin / "ibconv");
    fs::copy_file(IBCONV_WINDOW_PROGRAM, bin / "ibconv-window");
    const fs::path module = bin / "libibconv-window.so";
    if (std::string(c.module) == "missing") {
    } else if (std::string(c.module) == "garbage") {
      std::ofstream(module) << std::string(1024, 'x');
    } else if (std::string(c.module) == "without Qt") {
      WriteBytes(module, ModuleWithoutQt());
    } else {
      // A real shared library, but not the window: the C++ library this test uses.
      Dl_info library;
      ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::terminate), &library), 0);
      fs::copy_file(library.dli_fname, module);
    }
    const RunResult run = RunIn(folder_, {}, kDeadDisplay, (bin / "ibconv").string());
    SCOPED_TRACE(c.module);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("ibconv: cannot open the window: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: ibconv SCRIPT [OUTPUT]"), std::string::npos);
  }
}

TEST_F(IbconvRunTest, FailedBatchRunWithoutADisplayReportsAndEnds) {
  const std::string target = (folder_ / "missing" / "out.sql").string();
  const std::map<std::string, std::string> environments[] = {{}, kInvisible[0], kInvisible[1]};
  for (const auto& environment : environments) {
    const RunResult run = RunWithin(60, folder_, {"in.sql", target}, environment);
    SCOPED_TRACE(testing::PrintToString(environment));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ibconv: Cannot create file " + target + " (No such file or directory)\n");
  }
}

TEST_F(IbconvRunTest, FailedBatchRunSaysWhyTheWindowCouldNotCarryOn) {
  const std::string target = (folder_ / "missing" / "out.sql").string();
  const RunResult run = RunIn(folder_, {"in.sql", target}, kDeadDisplay);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("ibconv: Cannot create file " + target + " (No such file or directory)\n", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("ibconv: cannot open the window: "), std::string::npos);
  EXPECT_EQ(run.err.find("usage:"), std::string::npos);
}

TEST_F(IbconvRunTest, TheRealProgramsWindowCarriesOnAndWaitsForTheUser) {
  // The window is drawn for a VNC viewer: a display nobody connects to here.
  // The program hands the window module where its failed run stopped; the
  // module opens the script again itself, here one of several blocks. A
  // mistyped name opens it too, having said so. The window then waits for
  // the user, so the run is ended from outside once the window has been up a
  // while; it must not end before.
  WriteBytes(folder_ / "big.sql",
             Repeated("alter table T\n  foreign key F (A) references U (A)\n  on delete restrict;\n", 40000));
  const std::string target = (folder_ / "missing" / "out.sql").string();
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line;
  };
  const Case cases[] = {
      {{"big.sql", target}, "ibconv: Cannot create file " + target + " (No such file or directory)\n"},
      {{"ordrs.sql", "out.sql"}, "ibconv: ordrs.sql: no such file; opening the window\n"},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.working_directory = folder_.string();
    options.environment = {{"QT_QPA_PLATFORM", "vnc:port=0"}};
    const StartedRun run = StartIbconv(c.arguments, options);
    ASSERT_GT(run.child, 0);
    int status = 0;
    bool ended = false;
    std::string maps;
    for (int tenths = 0; tenths < 50 && !ended; ++tenths) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ended = ::waitpid(run.child, &status, WNOHANG) == run.child;
      if (!ended) maps = ReadBytes("/proc/" + std::to_string(run.child) + "/maps");
    }
    if (!ended) ::kill(run.child, SIGTERM);
    const RunResult result = FinishIbconv(run, ended ? std::optional<int>(status) : std::nullopt);
    SCOPED_TRACE(c.first_line);
    EXPECT_FALSE(ended) << "the window run ended by itself: " << result.err;
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_EQ(result.err.rfind(c.first_line, 0), 0u) << result.err;
    EXPECT_NE(maps.find("libibconv-window.so"), std::string::npos) << "no window module in the running program";
    EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos) << "no Qt in the running program";
    EXPECT_FALSE(fs::exists(folder_ / "out.sql"));
  }
}

TEST_F(IbconvRunTest, OnlyAFailedRunStartsTheWindowProgram) {
  // A stand-in for ibconv-window beside a copy of ibconv, that leaves a mark.
  const fs::path bin = folder_ / "bin";
  fs::create_directory(bin);
  fs::copy_file(IBCONV_EXECUTABLE, bin / "ibconv");
  WriteBytes(bin / "ibconv-window", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started\"\nexit 7\n");
  fs::permissions(bin / "ibconv-window", fs::perms::owner_all);
  const RunResult converted = RunIn(folder_, {"in.sql", "out.sql"}, kDeadDisplay, (bin / "ibconv").string());
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_FALSE(fs::exists(bin / "started"));
  EXPECT_EQ(ReadBytes(folder_ / "out.sql"),
            "alter table T\r\n  Add Constraint  F  Foreign Key (A) references U (A)\r\n"
            "  on delete No Action;\r\n");
  const RunResult failed = RunIn(folder_, {"in.sql", "missing/out.sql"}, kDeadDisplay, (bin / "ibconv").string());
  EXPECT_EQ(failed.status, 7);  // the window program's own
  EXPECT_TRUE(fs::exists(bin / "started"));
}

TEST_F(IbconvRunTest, AWindowProgramThatCannotRunIsSaidAsAMissingModuleWas) {
  const fs::path bin = folder_ / "bin";
  fs::create_directory(bin);
  fs::copy_file(IBCONV_EXECUTABLE, bin / "ibconv");
  const std::string looked_in = bin.string() + ", " + bin.string() + "/" IBCONV_MODULE_DIR_FROM_BINDIR ", ";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string after;  // what follows the reason
  };
  const Case cases[] = {
      {{}, 2, "\nusage: ibconv SCRIPT [OUTPUT]"},
      {{"in.sql", "missing/out.sql"}, 1, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    fs::remove(bin / "ibconv-window");
    RunResult run = RunIn(folder_, c.arguments, kDeadDisplay, (bin / "ibconv").string());
    EXPECT_EQ(run.status, c.status);
    const std::string said = "ibconv: cannot open the window: ibconv-window not found in " + looked_in;
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/ibconv" + c.after, run.err.find(said)), std::string::npos) << run.err;
    // There, but not a program.
    fs::copy_file(IBCONV_WINDOW_PROGRAM, bin / "ibconv-window");
    fs::permissions(bin / "ibconv-window", fs::perms::owner_read | fs::perms::owner_write);
    run = RunIn(folder_, c.arguments, kDeadDisplay, (bin / "ibconv").string());
    EXPECT_EQ(run.status, c.status);
    const std::string refused = "ibconv: cannot open the window: " + (bin / "ibconv-window").string() + ": Permission denied" + c.after;
    EXPECT_NE(run.err.find(refused), std::string::npos) << run.err;
  }
}

TEST_F(IbconvRunTest, TheWindowProgramRunByHandSaysSoAndEnds) {
  const std::string said =
      "ibconv: ibconv-window is not meant to be run by hand: ibconv starts it (run ibconv with no script to open "
      "the window)\n";
  const std::vector<std::string> by_hand[] = {
      {}, {"script.sql"}, {"--started-by-ibconv-0", "", "0", "", "", "0", "ibconv"},
      {"--started-by-ibconv-1", "", "3", "", "", "0", "ibconv"}, {"--started-by-ibconv-1", "", "0", "", ""}};
  for (const auto& arguments : by_hand) {
    const RunResult run = RunIn(folder_, arguments, kDeadDisplay, IBCONV_WINDOW_PROGRAM);
    SCOPED_TRACE(testing::PrintToString(arguments));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, said);
  }
}

// Runs the real ibconv, which becomes ibconv-window, with the window probe
// preloaded there: the window comes up on a display nobody sees, the probe
// reads and closes it. Returns the run; `seen` gets what the probe read.
RunResult RunProbedWindow(const fs::path& folder, const std::vector<std::string>& arguments, std::string& seen) {
  const fs::path report = folder / "probe.txt";
  fs::remove(report);
  std::map<std::string, std::string> environment = {
      {"QT_QPA_PLATFORM", "vnc:port=0"},
      {"LD_PRELOAD", IBCONV_WINDOW_PROBE_LIBRARY},
      {"IBCONV_WINDOW_PROBE", report.string()},
      {"IBCONV_WINDOW_PROBE_PNG", (fs::path(IBCONV_EXECUTABLE).parent_path() / "window-through-exec.png").string()}};
#ifdef IBCONV_UNDER_SANITIZER
  // The preloaded probe comes before the sanitizer's runtime; Qt's own
  // allocations are not this program's leaks.
  environment["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
#endif
  const RunResult run = RunWithin(60, folder, arguments, environment);
  seen = fs::exists(report) ? ReadBytes(report) : "<no probe report>";
  return run;
}

TEST_F(IbconvRunTest, EveryWayIntoTheWindowCrossesTheExecIntact) {
  // A name with a newline and a leading dash, as one argv word all the way.
  const std::string odd = "-odd\nname.sql";
  WriteBytes(folder_ / odd, "alter table T\n  foreign key F (A) references U (A)\n  on delete restrict;\n");
  WriteBytes(folder_ / "nul.sql", std::string("alter table T\0x\n", 16));
  const std::string target = (folder_ / "missing" / "out.sql").string();
  const std::string no_target = "Cannot create file " + target + " (No such file or directory)";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;  // on standard error
    std::string seen;  // in the window
  };
  const Case cases[] = {
      {{"--", odd, target}, 1, "ibconv: " + no_target + "\n",
       "box: " + no_target + "\npath: " + odd + "\nsql: 0\nstart: 0\nsave: 1\n"},
      {{"--sql", "--", odd, target}, 1, "ibconv: " + no_target + "\n",
       "box: " + no_target + "\npath: " + odd + "\nsql: 1\nstart: 0\nsave: 1\n"},
      {{"nul.sql", "out.sql"}, 1, "ibconv: File nul.sql is not a text script (NUL byte at offset 13)\n",
       "box: File nul.sql is not a text script (NUL byte at offset 13)\npath: \nsql: 0\nstart: 0\nsave: 0\n"},
      {{"--", "-no\nsuch.sql"}, 0, "ibconv: '-no'$'\\n''such.sql': no such file; opening the window\n",
       "box: -no\nsuch.sql: no such file; opening the window.\npath: \nsql: 0\nstart: 0\nsave: 0\n"},
      {{}, 0, "", "path: \nsql: 0\nstart: 0\nsave: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::string seen;
    const RunResult run = RunProbedWindow(folder_, c.arguments, seen);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Qt says things of its own (the VNC server's port, a missing XDG_RUNTIME_DIR).
    std::string said;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("ibconv: ")) said += line + "\n";
    }
    EXPECT_EQ(said, c.said) << run.err;
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(fs::exists(folder_ / "out.sql"));
  }
}

}  // namespace
}  // namespace ibconv
