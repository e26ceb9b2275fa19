// Runs the built ibconv.exe on real files and checks bytes, exit status, what
// it prints (redirected, so as UTF-8) and the windows it shows. Under Wine in
// CI, on a display of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/mixed_ends_script.h"
#include "tests/windows_test_support.h"
#include "window/window_logic.h"
#include "window/window_texts.h"

namespace ibconv {
namespace {

const std::string kScript = kMixedEndsScript;
const std::string kConverted = kMixedEndsConverted;
const std::string kUtf16Script("\xFF\xFE" "c\0r\0", 6);

const std::string kCyrillic = "\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0";  // база
const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語

std::string TestData(const std::string& name) { return TestProgramFolder() + "\\test-data\\" + name; }

// What the error box shows for `message`: its caption, then its text.
std::string ErrorBox(const std::string& message) {
  return std::string(kApplicationTitle) + ": " + ErrorBoxText(message);
}

TEST(WindowsCommandLineTest, ConvertsInPlaceAndIntoASecondPath) {
  // Each script is converted into a second file by its full path, then in
  // place by its bare name from its folder; the names reach the program as
  // UTF-16 and must come through whole.
  const std::string names[] = {"db.sql", "with blank.sql", "-dash.sql", "quote'.sql", "a;b&c.sql",
                               kCyrillic + ".sql", kJapanese + ".sql", "caf\xC3\xA9.sql"};
  TempFolder folder;
  std::set<std::string> expected_names;
  for (const std::string& name : names) {
    const std::string script = folder / name;
    ASSERT_TRUE(WriteBytes(script, kScript)) << name;
    // A third argument changes nothing.
    RunResult run = RunIbconv({script, script + ".out", folder / "third.sql"});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out + run.err, "") << name;
    EXPECT_EQ(ReadBytes(script + ".out"), kConverted) << name;
    EXPECT_EQ(ReadBytes(script), kScript) << name;
    RunResult in_place = RunIbconv({name}, folder.path());
    EXPECT_EQ(in_place.status, 0) << name << ": " << in_place.err;
    EXPECT_EQ(ReadBytes(script), kConverted) << name;
    expected_names.insert({name, name + ".out"});
  }
  // Nothing else: no temporary file left, no third file.
  EXPECT_EQ(NamesIn(folder.path()), expected_names);
}

TEST(WindowsCommandLineTest, APathLongerThan260CharactersWorks) {
  TempFolder folder;
  const std::string script = LongPathIn(folder.path(), "db.sql");
  ASSERT_TRUE(WriteBytes(script, kScript));
  RunResult run = RunIbconv({script, script + ".out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(script + ".out"), kConverted);
  run = RunIbconv({script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(script), kConverted);
}

TEST(WindowsCommandLineTest, TheBundledExampleConvertsEveryLineEndToCrLf) {
  TempFolder folder;
  RunResult run = RunIbconv({TestData("orders.sql"), folder / "orders.out.sql"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string converted = ReadBytes(folder / "orders.out.sql");
  EXPECT_NE(converted.find("Add Constraint  FK_ORD_CUST  Foreign Key (CUST_ID)"), std::string::npos);
  for (std::size_t at = converted.find('\n'); at != std::string::npos; at = converted.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    ASSERT_EQ(converted[at - 1], '\r') << "at byte " << at;
  }
}

TEST(WindowsCommandLineTest, NoScriptToConvertOpensTheWindow) {
  // The window is the program's own, as on Linux with a display: a first
  // argument that names no script is passed over in silence, and closing the
  // window ends the run with status 0.
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder / "dir"));
  const std::vector<std::string> cases[] = {
      {},
      {folder / "missing.sql"},
      {folder / (kCyrillic + ".sql"), folder / "out.sql"},
      {folder / "dir", folder / "out.sql"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    RunResult run = RunIbconv(arguments);
    const std::string shown = testing::PrintToString(arguments);
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.window, kWindowCaption) << shown;
    EXPECT_EQ(run.boxes, std::vector<std::string>{}) << shown;
    EXPECT_EQ(run.out + run.err, "") << shown;
  }
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"dir"});
}

TEST(WindowsCommandLineTest, HelpAndVersionPrintOnStandardOutput) {
  RunResult help = RunIbconv({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, UsageText());
  RunResult version = RunIbconv({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ibconv ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(WindowsCommandLineTest, AFileNamedLikeAnOptionIsConvertedInstead) {
  TempFolder folder;
  for (const std::string option : {"--help", "--diff"}) {
    ASSERT_TRUE(WriteBytes(folder / option, kScript));
    RunResult run = RunIbconv({option}, folder.path());
    EXPECT_EQ(run.status, 0) << option << ": " << run.err;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_EQ(ReadBytes(folder / option), kConverted) << option;
  }
}

TEST(WindowsCommandLineTest, DiffShowsWhatWouldChangeAndWritesNothing) {
  struct Case {
    const char* what;
    std::string script;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"the bundled example", ReadBytes(TestData("orders.sql")), 1, ReadBytes(TestData("orders.diff"))},
      {"converted already", kConverted, 0,
       "foreign-key clauses rewritten: 0, restrict made No Action: 0, lines kept in the IB 5.11 form: 1, "
       "line ends made CR LF: 0\n"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(folder / "orders.sql", c.script));
    RunResult run = RunIbconv({"--diff", "orders.sql"}, folder.path());
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(ReadBytes(folder / "orders.sql"), c.script) << c.what;
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"orders.sql"}) << c.what;
  }
}

TEST(WindowsCommandLineTest, TroubleExitsWithTheMessageOnStandardError) {
  TempFolder folder;
  const std::string script = folder / "db.sql";
  ASSERT_TRUE(WriteBytes(script, kScript));
  const std::string utf16 = folder / "utf16.sql";
  ASSERT_TRUE(WriteBytes(utf16, kUtf16Script));
  ASSERT_TRUE(WriteBytes(folder / "read-only.sql", "old"));
  ASSERT_TRUE(SetAttributes(folder / "read-only.sql", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeFolder(folder / "dir"));
  const std::string not_text = "File " + utf16 + " is not a text script (NUL byte at offset 3)";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{script, folder / "missing\\out.sql"}, 1, "Cannot create file " + folder / "missing\\out.sql"},
      {{script, folder / (kCyrillic + "\\out.sql")}, 1, "Cannot create file " + folder / (kCyrillic + "\\out.sql")},
      {{script, folder / "dir"}, 1, "Cannot create file " + folder / "dir"},
      {{script, folder / "read-only.sql"}, 1, "Cannot create file " + folder / "read-only.sql"},
      {{utf16}, 1, not_text},
      {{utf16, folder / "out.sql"}, 1, not_text},
      {{"NUL"}, 1, "Cannot convert NUL in place: it is not a regular file; give an output path"},
      {{"--diff", utf16}, 2, not_text},
      {{"--diff", folder / "missing.sql"}, 2, "Cannot open file " + folder / "missing.sql" + " (No such file or directory)"},
      {{"--diff", folder / "dir"}, 2, "Cannot open file " + folder / "dir" + " (Is a directory)"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.err, "ibconv: " + c.message + "\n") << shown;
    EXPECT_EQ(run.out, "") << shown;
    // A conversion that failed carries on in the window, the message in its
    // error box first; --diff never opens it.
    const bool carried_on = c.arguments[0] != "--diff";
    EXPECT_EQ(run.boxes, carried_on ? std::vector<std::string>{ErrorBox(c.message)} : std::vector<std::string>{})
        << shown;
    EXPECT_EQ(run.window, carried_on ? kWindowCaption : "") << shown;
  }
  RunResult no_script = RunIbconv({"--diff"});
  EXPECT_EQ(no_script.status, 2);
  EXPECT_EQ(no_script.err, "ibconv: --diff needs a SCRIPT\n" + UsageText());
  EXPECT_EQ(ReadBytes(script), kScript);
  EXPECT_EQ(ReadBytes(utf16), kUtf16Script);
  EXPECT_EQ(ReadBytes(folder / "read-only.sql"), "old");
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"db.sql", "utf16.sql", "read-only.sql", "dir"}));
}

TEST(WindowsCommandLineTest, TheNulDeviceTakesTheOutputAndNothingIsWritten) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "db.sql", kScript));
  for (const std::string device : {"NUL", "nul", "\\\\.\\NUL"}) {
    RunResult run = RunIbconv({"db.sql", device}, folder.path());
    EXPECT_EQ(run.status, 0) << device << ": " << run.err;
    EXPECT_EQ(run.out + run.err, "") << device;
  }
  EXPECT_EQ(ReadBytes(folder / "db.sql"), kScript);
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"});
}

TEST(WindowsCommandLineTest, AScriptAnotherProgramIsWritingIsNotOpened) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "db.sql", kScript));
  const HANDLE writer = ::CreateFileW(SystemPathForTest(folder / "db.sql").c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  RunResult run = RunIbconv({folder / "db.sql"});
  ::CloseHandle(writer);
  EXPECT_EQ(run.status, 1);
  const std::string message = "Cannot open file " + folder / "db.sql" + " (in use by another program)";
  EXPECT_EQ(run.err, "ibconv: " + message + "\n");
  // Ending in ")", the message gets no full stop in the box.
  EXPECT_EQ(run.boxes, std::vector<std::string>{std::string(kApplicationTitle) + ": " + message});
  EXPECT_EQ(run.window, kWindowCaption);
  EXPECT_EQ(ReadBytes(folder / "db.sql"), kScript);
}

TEST(WindowsCommandLineTest, AReservedDeviceNameIsNeverWrittenAsAFile) {
  // aux.sql names a port in every folder, whatever its case and extension:
  // the output would be lost with status 0, and reading one may never end.
  // Refused as the output and as the script converted in place; only the
  // bare NUL discards (TheNulDeviceTakesTheOutputAndNothingIsWritten).
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "db.sql", kScript));
  ASSERT_TRUE(MakeFolder(folder / "sub"));
  struct Case {
    std::vector<std::string> arguments;
    std::string refused;  // the path in the message
  };
  const Case cases[] = {
      {{"db.sql", "aux.sql"}, "aux.sql"},
      {{"db.sql", "nul.sql"}, "nul.sql"},
      {{"db.sql", "com1.sql"}, "com1.sql"},
      {{"db.sql", "con.sql"}, "con.sql"},
      {{"db.sql", "prn.sql"}, "prn.sql"},
      {{"db.sql", "lpt1.txt"}, "lpt1.txt"},
      {{"db.sql", "AUX.Sql"}, "AUX.Sql"},
      {{"db.sql", "sub\\nul.sql"}, "sub\\nul.sql"},
      {{"db.sql", folder / "sub\\Com9.txt"}, folder / "sub\\Com9.txt"},
      {{"db.sql", "con"}, "con"},
      {{"aux.sql"}, "aux.sql"},
      {{"sub\\lpt2.sql"}, "sub\\lpt2.sql"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments, folder.path());
    const std::string shown = testing::PrintToString(c.arguments);
    const std::string message = "Cannot create file " + c.refused + " (a reserved device name on Windows)";
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, "ibconv: " + message + "\n") << shown;
    EXPECT_EQ(run.out, "") << shown;
    // The failed run carries on in the window, with the script opened
    // again; in place, that is the device, which is not opened either.
    std::vector<std::string> boxes = {ErrorBox(message)};
    if (c.arguments.size() == 1) {
      boxes.push_back(ErrorBox("Cannot open file " + c.refused + " (a reserved device name on Windows)"));
    }
    EXPECT_EQ(run.boxes, boxes) << shown;
    EXPECT_EQ(run.window, kWindowCaption) << shown;
  }
  EXPECT_EQ(ReadBytes(folder / "db.sql"), kScript);
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"db.sql", "sub"}));
  EXPECT_TRUE(NamesIn(folder / "sub").empty());
}

/// How a console event is brought to a run.
enum class Delivery {
  // Through the console the run has, as a key pressed in it does: only
  // Ctrl+C, since Wine's GenerateConsoleCtrlEvent gives no Ctrl+Break.
  kConsole,
  // In a thread of the run's own that calls kernel32's CtrlRoutine, as the
  // console does on Windows: any event, the close event too, which Wine's
  // console does not send when its window closes.
  kCtrlRoutine,
};

/// Brings console event `event` to the process `process` (id `id`).
bool SendConsoleEvent(HANDLE process, DWORD id, DWORD event, Delivery delivery) {
  if (delivery == Delivery::kCtrlRoutine) {
    const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
    if (routine == nullptr) return false;
    const HANDLE thread =
        ::CreateRemoteThread(process, nullptr, 0, routine, reinterpret_cast<void*>(ULONG_PTR{event}), 0, nullptr);
    if (thread == nullptr) return false;
    ::CloseHandle(thread);
    return true;
  }
  // Joins the run's console for a moment, deaf to the event itself.
  ::FreeConsole();
  if (!::AttachConsole(id)) return false;
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  const bool sent = ::GenerateConsoleCtrlEvent(event, 0);
  ::FreeConsole();
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  return sent;
}

/// The status of ibconv.exe run with `arguments` in `folder`, in a console of
/// its own, interrupted by `event` as soon as a temporary file appears in
/// `folder`; -3 when the run ended before one did, -2 when it did not end.
long InterruptedRun(const std::vector<std::string>& arguments, const std::string& folder, DWORD event,
                    Delivery delivery) {
  const std::wstring program = Utf16FromUtf8(TestProgramFolder() + "\\ibconv.exe").value_or(L"");
  std::wstring command_line = QuotedArgument(program);
  for (const std::string& argument : arguments) command_line += L" " + QuotedArgument(*Utf16FromUtf8(argument));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION run = {};
  const std::wstring working_folder = *Utf16FromUtf8(folder);
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        working_folder.c_str(), &startup, &run)) {
    return -1;
  }
  bool sent = false;
  for (int step = 0; step < 60000 && !sent; ++step) {
    if (::WaitForSingleObject(run.hProcess, 0) == WAIT_OBJECT_0) break;
    for (const std::string& name : NamesIn(folder)) {
      if (name.find(".ibconv-") != std::string::npos) sent = SendConsoleEvent(run.hProcess, run.dwProcessId, event, delivery);
    }
    if (!sent) ::Sleep(1);
  }
  const bool ended = ::WaitForSingleObject(run.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) ::TerminateProcess(run.hProcess, 255);
  DWORD status = 0;
  ::GetExitCodeProcess(run.hProcess, &status);
  ::CloseHandle(run.hProcess);
  ::CloseHandle(run.hThread);
  if (!ended) return -2;
  return sent ? static_cast<long>(status) : -3;
}

TEST(WindowsCommandLineTest, ARunEndedFromItsConsoleLeavesNothingAndSaysSo) {
  // Ctrl+C, Ctrl+Break or the console's closing while the output is
  // written: the temporary file is removed, the script kept, and the run
  // ends with the status of a run ended so (Wine's default would give 0).
  struct Case {
    const char* what;
    DWORD event;
    Delivery delivery;
    bool in_place;
  };
  const Case cases[] = {
      {"Ctrl+C in place", CTRL_C_EVENT, Delivery::kConsole, true},
      {"Ctrl+C into a new file", CTRL_C_EVENT, Delivery::kConsole, false},
      {"Ctrl+Break", CTRL_BREAK_EVENT, Delivery::kCtrlRoutine, true},
      {"the console closed", CTRL_CLOSE_EVENT, Delivery::kCtrlRoutine, true},
  };
  const std::string line = "alter table T add foreign key FK (A) references U (B)\r\n  on delete restrict;\r\n";
  for (const Case& c : cases) {
    // Large enough to be caught in the middle of its save; larger again if
    // a run was quicker than the event.
    long status = -3;
    for (std::size_t size = 8 << 20; status == -3 && size <= (32 << 20); size *= 2) {
      TempFolder folder;
      std::string script;
      while (script.size() < size) script += line;
      ASSERT_TRUE(WriteBytes(folder / "db.sql", script));
      const std::vector<std::string> arguments =
          c.in_place ? std::vector<std::string>{"db.sql"} : std::vector<std::string>{"db.sql", "out.sql"};
      status = InterruptedRun(arguments, folder.path(), c.event, c.delivery);
      if (status == -3) continue;
      EXPECT_EQ(ReadBytes(folder / "db.sql"), script) << c.what;
      EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"}) << c.what;
    }
    EXPECT_EQ(status, static_cast<long>(STATUS_CONTROL_C_EXIT)) << c.what;
  }
}

}  // namespace
}  // namespace ibconv
