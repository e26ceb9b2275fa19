// Runs the built ibconv.exe on real files and checks bytes, exit status, what
// it prints (redirected, so as UTF-8) and the windows it shows. Under Wine in
// CI, on a display of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/message_table.h"
#include "conversion/finding.h"
#include "tests/mixed_ends_script.h"
#include "tests/reference_conversion.h"
#include "tests/sql_mend_cases.h"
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
  // place by its bare name from its folder, after "--" as a name may start
  // with '-'; the names reach the program as UTF-16 and must come through
  // whole.
  const std::string names[] = {"db.sql", "with blank.sql", "-dash.sql", "quote'.sql", "a;b&c.sql",
                               kCyrillic + ".sql", kJapanese + ".sql", "caf\xC3\xA9.sql"};
  TempFolder folder;
  std::set<std::string> expected_names;
  for (const std::string& name : names) {
    const std::string script = folder / name;
    ASSERT_TRUE(WriteBytes(script, kScript)) << name;
    RunResult run = RunIbconv({script, script + ".out"});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out + run.err, "") << name;
    EXPECT_EQ(ReadBytes(script + ".out"), kConverted) << name;
    EXPECT_EQ(ReadBytes(script), kScript) << name;
    RunResult in_place = RunIbconv({"--", name}, folder.path());
    EXPECT_EQ(in_place.status, 0) << name << ": " << in_place.err;
    EXPECT_EQ(ReadBytes(script), kConverted) << name;
    expected_names.insert({name, name + ".out"});
  }
  // Nothing else: no temporary file left.
  EXPECT_EQ(NamesIn(folder.path()), expected_names);
}

TEST(WindowsCommandLineTest, LinesThatNeedALookAreNamedOnStandardError) {
  TempFolder folder;
  const std::string script = ReadBytes(TestData("needs-a-look.sql"));
  ASSERT_FALSE(script.empty());
  ASSERT_TRUE(WriteBytes(folder / "needs-a-look.sql", script));
  const RunResult run = RunIbconv({"needs-a-look.sql", "out.sql"}, folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Twelve lines, the first as the Linux tests word it.
  std::size_t lines = 0;
  for (const char c : run.err) lines += c == '\n';
  EXPECT_EQ(lines, 12u) << run.err;
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "ibconv: needs-a-look.sql:14: clause inside CREATE TABLE: IB 5.11 takes \"Add Constraint\" only in "
            "ALTER TABLE; write \"Constraint NAME Foreign Key (...)\" here");
  EXPECT_EQ(ReadBytes(folder / "needs-a-look.sql"), script);
  EXPECT_NE(ReadBytes(folder / "out.sql"), "");
  // From a console that stays, standard error is where they are read.
  EXPECT_EQ(run.boxes, std::vector<std::string>{});
}

TEST(WindowsCommandLineTest, ADroppedScriptShowsItsLinesThatNeedALookInABox) {
  // A script dropped on ibconv.exe runs in a console that goes with the run:
  // its lines to check by hand are listed in a box, as the window lists them.
  TempFolder folder;
  const std::string needs_a_look = ReadBytes(TestData("needs-a-look.sql"));
  ASSERT_FALSE(needs_a_look.empty());
  struct Case {
    const char* what;
    std::string script;
    std::string box;  // its first line and the one after the heading, or none
  };
  const Case cases[] = {
      {"lines that need a look", needs_a_look,
       std::string(kApplicationTitle) + ": Lines that need a look:\n\nline 14: " +
           std::string(FindingText(FindingKind::kClauseInCreateTable))},
      {"none", kScript, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(folder / "dropped.sql", c.script));
    RunOptions drop;
    drop.own_console = true;
    const RunResult run = RunIbconv({folder / "dropped.sql"}, "", drop);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.window, "") << c.what;
    if (c.box.empty()) {
      EXPECT_EQ(run.boxes, std::vector<std::string>{}) << c.what;
    } else {
      ASSERT_EQ(run.boxes.size(), 1u) << c.what;
      EXPECT_EQ(run.boxes[0].substr(0, c.box.size()), c.box) << c.what;
    }
    EXPECT_EQ(ReadBytes(folder / "dropped.sql"), reference::Convert(c.script)) << c.what;
  }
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
  // argument that names no script is said, on standard error and in the
  // window's error box, so that the person at the window knows why it is
  // empty; closing the window ends the run with status 0.
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder / "dir"));
  struct Case {
    std::vector<std::string> arguments;
    std::string said;  // empty for nothing
  };
  const Case cases[] = {
      {{}, ""},
      {{folder / "missing.sql"}, folder / "missing.sql" + ": no such file; opening the window"},
      {{folder / (kCyrillic + ".sql"), folder / "out.sql"},
       folder / (kCyrillic + ".sql") + ": no such file; opening the window"},
      {{folder / "dir", folder / "out.sql"}, folder / "dir" + ": is a folder, not a script; opening the window"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.window, kWindowCaption) << shown;
    EXPECT_EQ(run.boxes, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{ErrorBox(c.said)})
        << shown;
    EXPECT_EQ(run.err, c.said.empty() ? "" : "ibconv: " + c.said + "\n") << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"dir"});
}

TEST(WindowsCommandLineTest, HelpAndVersionPrintOnStandardOutput) {
  for (const char* option : {"--help", "-h", "/?"}) {
    RunResult help = RunIbconv({option});
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.out, UsageText()) << option;
    EXPECT_EQ(help.err, "") << option;
  }
  RunResult short_version = RunIbconv({"-V"});
  EXPECT_EQ(short_version.status, 0);
  EXPECT_EQ(short_version.out.rfind("ibconv ", 0), 0u) << short_version.out;
  RunResult version = RunIbconv({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ibconv ", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("\nCopyright the ibconv authors"), std::string::npos) << version.out;
  EXPECT_NE(version.out.find("\nLicense: MIT"), std::string::npos) << version.out;
  EXPECT_EQ(version.err, "");
}

TEST(WindowsCommandLineTest, AFileNamedLikeAnOptionIsNamedPastTheOptionsEnd) {
  TempFolder folder;
  for (const char* name : {"--help", "--diff", "x.sql"}) ASSERT_TRUE(WriteBytes(folder / name, kScript));
  RunResult diff = RunIbconv({"--diff", "x.sql"}, folder.path());
  EXPECT_EQ(diff.status, 1) << diff.err;
  RunResult help = RunIbconv({"--help"}, folder.path());
  EXPECT_EQ(help.out, UsageText());
  EXPECT_EQ(ReadBytes(folder / "--diff"), kScript);
  EXPECT_EQ(ReadBytes(folder / "--help"), kScript);
  EXPECT_EQ(ReadBytes(folder / "x.sql"), kScript);
  RunResult past_the_end = RunIbconv({"--", "--diff"}, folder.path());
  EXPECT_EQ(past_the_end.status, 0) << past_the_end.err;
  EXPECT_EQ(ReadBytes(folder / "--diff"), kConverted);
  RunResult by_path = RunIbconv({".\\--help"}, folder.path());
  EXPECT_EQ(by_path.status, 0) << by_path.err;
  EXPECT_EQ(ReadBytes(folder / "--help"), kConverted);
}

TEST(WindowsCommandLineTest, ArgumentsThatCannotBeMeantSafelyAreRefusedBeforeAnythingIsTouched) {
  TempFolder folder;
  for (const char* name : {"a.sql", "b.sql", "c.sql"}) ASSERT_TRUE(WriteBytes(folder / name, kScript));
  const std::string too_many =
      "ibconv: 3 arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was "
      "converted\nibconv: to convert each in place, write: ibconv -i ";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"-x"}, "ibconv: unknown option -x\n" + ShortUsageText()},
      {{"a.sql", "b.sql", "c.sql"}, too_many + "a.sql b.sql c.sql\n"},
      {{folder / "a.sql", "b.sql", "my c.sql"}, too_many + folder / "a.sql" + " b.sql \"my c.sql\"\n"},
      {{"--diff", "a.sql", "b.sql"}, "ibconv: --diff takes one SCRIPT; 2 given: a.sql b.sql\n" + ShortUsageText()},
      {{"-"}, "ibconv: - (standard input) cannot be converted in place; give an OUTPUT (- for standard output)\n"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments, folder.path());
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.boxes, std::vector<std::string>{}) << shown;  // said on the console the run shares
    EXPECT_EQ(run.window, "") << shown;
  }
  // Three scripts dropped on ibconv.exe: a console of its own, which goes
  // when it ends, so the same text shows in an error box.
  const std::vector<std::string> dropped = {folder / "a.sql", folder / "b.sql", folder / "c.sql"};
  RunOptions drop;
  drop.own_console = true;
  RunResult run = RunIbconv(dropped, "", drop);
  const std::string said = too_many + dropped[0] + " " + dropped[1] + " " + dropped[2] + "\n";
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, said);
  EXPECT_EQ(run.boxes, std::vector<std::string>{std::string(kApplicationTitle) + ": " + said});
  EXPECT_EQ(run.window, "");
  for (const char* name : {"a.sql", "b.sql", "c.sql"}) EXPECT_EQ(ReadBytes(folder / name), kScript) << name;
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"a.sql", "b.sql", "c.sql"}));
}

TEST(WindowsCommandLineTest, InPlaceConvertsEachScriptAndGoesOnPastAFailure) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "a.sql", kScript));
  ASSERT_TRUE(WriteBytes(folder / "utf16.sql", kUtf16Script));
  ASSERT_TRUE(WriteBytes(folder / (kCyrillic + ".sql"), kScript));
  RunResult run = RunIbconv({"-i", "a.sql", "utf16.sql", "missing.sql", kCyrillic + ".sql"}, folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ibconv: File utf16.sql is not a text script (NUL byte at offset 3)\n"
            "ibconv: Cannot open file missing.sql (No such file or directory)\n");
  EXPECT_EQ(run.boxes, std::vector<std::string>{});
  EXPECT_EQ(run.window, "");
  EXPECT_EQ(ReadBytes(folder / "a.sql"), kConverted);
  EXPECT_EQ(ReadBytes(folder / (kCyrillic + ".sql")), kConverted);
  EXPECT_EQ(ReadBytes(folder / "utf16.sql"), kUtf16Script);
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"a.sql", "utf16.sql", kCyrillic + ".sql"}));
}

// -i's suffix keeps each original beside its conversion, in its folder or in
// one the suffix names; a backup of that name is replaced, as sed does.
TEST(WindowsCommandLineTest, InPlaceWithASuffixKeepsTheOriginals) {
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder / "bak"));
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> backups;  // of a.sql and b.sql, in that order
  };
  const Case cases[] = {
      {{"-i.orig", "a.sql", "b.sql"}, {"a.sql.orig", "b.sql.orig"}},
      {{"--in-place=.bak", "a.sql", "b.sql"}, {"a.sql.bak", "b.sql.bak"}},
      {{"-iold_*", "a.sql", "b.sql"}, {"old_a.sql", "old_b.sql"}},
      {{"-ibak/*", "a.sql", "b.sql"}, {"bak\\a.sql", "bak\\b.sql"}},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    ASSERT_TRUE(WriteBytes(folder / "a.sql", kScript));
    ASSERT_TRUE(WriteBytes(folder / "b.sql", kScript + "-- b\r\n"));
    // An older backup of that name is replaced.
    ASSERT_TRUE(WriteBytes(folder / c.backups[0], "older backup\r\n"));
    const RunResult run = RunIbconv(c.arguments, folder.path());
    EXPECT_EQ(run.status, 0) << shown << run.err;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_EQ(ReadBytes(folder / "a.sql"), kConverted) << shown;
    EXPECT_EQ(ReadBytes(folder / c.backups[0]), kScript) << shown;
    EXPECT_EQ(ReadBytes(folder / c.backups[1]), kScript + "-- b\r\n") << shown;
    for (const std::string& backup : c.backups) ::DeleteFileA((folder / backup).c_str());
  }
}

TEST(WindowsCommandLineTest, DashIsStandardInputAndStandardOutput) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "old.sql", kScript));
  RunOptions from_script;
  from_script.input_file = folder / "old.sql";
  RunResult both = RunIbconv({"-", "-"}, folder.path(), from_script);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, kConverted);
  RunResult from_input = RunIbconv({"-", "new.sql"}, folder.path(), from_script);
  EXPECT_EQ(from_input.status, 0) << from_input.err;
  EXPECT_EQ(ReadBytes(folder / "new.sql"), kConverted);
  RunResult to_output = RunIbconv({"old.sql", "-"}, folder.path());
  EXPECT_EQ(to_output.status, 0) << to_output.err;
  EXPECT_EQ(to_output.out, kConverted);
  RunResult diff = RunIbconv({"--diff", "-"}, folder.path(), from_script);
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out.substr(0, diff.out.find("@@")), "--- -\n+++ -\n");
  // A pipe's run that fails is said, and no window opens for it.
  ASSERT_TRUE(WriteBytes(folder / "utf16.sql", kUtf16Script));
  RunOptions from_utf16;
  from_utf16.input_file = folder / "utf16.sql";
  RunResult failed = RunIbconv({"-", "out.sql"}, folder.path(), from_utf16);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "ibconv: File - is not a text script (NUL byte at offset 3)\n");
  EXPECT_EQ(failed.window, "");
  EXPECT_EQ(ReadBytes(folder / "old.sql"), kScript);
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"old.sql", "new.sql", "utf16.sql"}));
}

TEST(WindowsCommandLineTest, StandardInputIsReadAsItComes) {
  // A pipe is converted as it streams by, not gathered whole first: a NUL
  // ends the run at once though the writer has not closed its end, and a
  // large script converts as its file does.
  TempFolder folder;
  const std::string line = "alter table T foreign key FK (A) references U (B)\r\n  on delete restrict;\n";
  std::string large;
  while (large.size() < (24 << 20)) large += line;
  ASSERT_TRUE(WriteBytes(folder / "large.sql", large));
  const RunResult from_file = RunIbconv({"large.sql", "-"}, folder.path());
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    bool kept_open;
    int status;
    std::string out;
    std::string err;
  };
  const std::string not_text = "ibconv: File - is not a text script (NUL byte at offset 2)\n";
  const Case cases[] = {
      {"a NUL, converted into a file", {"-", "out.sql"}, std::string("ab\0cd", 5), true, 1, "", not_text},
      {"a NUL, converted onto standard output", {"-", "-"}, std::string("ab\0cd", 5), true, 1, "", not_text},
      {"a NUL, shown as a diff", {"--diff", "-"}, std::string("ab\0cd", 5), true, 2, "", not_text},
      {"a large script", {"-", "-"}, large, false, 0, from_file.out, ""},
  };
  for (const Case& c : cases) {
    RunOptions piped;
    piped.input_pipe = c.input;
    piped.input_kept_open = c.kept_open;
    const RunResult run = RunIbconv(c.arguments, folder.path(), piped);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_TRUE(run.out == c.out) << c.what << ": " << run.out.size() << " bytes out, " << c.out.size() << " expected";
  }
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"large.sql"});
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
      {{script, folder / "missing\\out.sql"}, 1,
       "Cannot create file " + folder / "missing\\out.sql" + " (No such file or directory)"},
      {{script, folder / (kCyrillic + "\\out.sql")}, 1,
       "Cannot create file " + folder / (kCyrillic + "\\out.sql") + " (No such file or directory)"},
      {{script, folder / "dir"}, 1, "Cannot create file " + folder / "dir" + " (Is a directory)"},
      {{script, folder / "read-only.sql"}, 1, "Cannot create file " + folder / "read-only.sql" + " (Permission denied)"},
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
  EXPECT_EQ(no_script.err, "ibconv: --diff needs a SCRIPT\n" + ShortUsageText());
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

TEST(WindowsCommandLineTest, SqlIsTakenOnEveryFaceInAnyOrder) {
  // A script with no foreign key, which --sql writes as the line rule does:
  // each run shows that the option was taken and the face it chose.
  enum class Out { kNothing, kConversion, kDiff };
  struct Case {
    std::vector<std::string> arguments;
    bool from_input;  // standard input is a.sql
    int status;
    Out out;
    std::set<std::string> converted;  // the files that then hold the conversion
  };
  const Case cases[] = {
      {{"--sql", "a.sql"}, false, 0, Out::kNothing, {"a.sql"}},
      {{"a.sql", "--sql"}, false, 0, Out::kNothing, {"a.sql"}},
      {{"a.sql", "--sql", "out.sql"}, false, 0, Out::kNothing, {"out.sql"}},
      {{"-i", "--sql", "a.sql", "b.sql"}, false, 0, Out::kNothing, {"a.sql", "b.sql"}},
      {{"a.sql", "--sql", "--in-place", "b.sql"}, false, 0, Out::kNothing, {"a.sql", "b.sql"}},
      {{"--sql", "-", "-"}, true, 0, Out::kConversion, {}},
      {{"-", "--sql", "out.sql"}, true, 0, Out::kNothing, {"out.sql"}},
      {{"--sql", "a.sql", "-"}, false, 0, Out::kConversion, {}},
      {{"--sql", "--diff", "a.sql"}, false, 1, Out::kDiff, {}},
      {{"--diff", "a.sql", "--sql"}, false, 1, Out::kDiff, {}},
      {{"--diff", "--sql", "-"}, true, 1, Out::kDiff, {}},
  };
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "a.sql", kNoKeysScript));
  const RunResult plain_diff = RunIbconv({"--diff", "a.sql"}, folder.path());
  ASSERT_EQ(plain_diff.status, 1) << plain_diff.err;
  ASSERT_EQ(plain_diff.out.find("@@"), std::string::npos) << plain_diff.out;
  RunOptions from_script;
  from_script.input_file = folder / "a.sql";
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    ASSERT_TRUE(WriteBytes(folder / "a.sql", kNoKeysScript));
    ASSERT_TRUE(WriteBytes(folder / "b.sql", kNoKeysScript));
    ::DeleteFileA((folder / "out.sql").c_str());
    const RunResult run = RunIbconv(c.arguments, folder.path(), c.from_input ? from_script : RunOptions{});
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_EQ(run.out, c.out == Out::kConversion ? kNoKeysConverted
                       : c.out == Out::kDiff     ? plain_diff.out
                                                 : "")
        << shown;
    EXPECT_EQ(run.window, "") << shown;
    for (const char* name : {"a.sql", "b.sql"}) {
      EXPECT_EQ(ReadBytes(folder / name), c.converted.count(name) ? kNoKeysConverted : kNoKeysScript)
          << shown << ": " << name;
    }
    std::set<std::string> names = {"a.sql", "b.sql"};
    if (c.converted.count("out.sql")) {
      names.insert("out.sql");
      EXPECT_EQ(ReadBytes(folder / "out.sql"), kNoKeysConverted) << shown;
    }
    EXPECT_EQ(NamesIn(folder.path()), names) << shown;
  }
}

TEST(WindowsCommandLineTest, SqlWithNoScriptIsRefusedAndPastTheOptionsEndIsAName) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "--sql", kMixedEndsScript));
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--sql"}, {"--sql", "--"}}) {
    const RunResult run = RunIbconv(arguments, folder.path());
    const std::string shown = testing::PrintToString(arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err, "ibconv: --sql needs a SCRIPT\n" + ShortUsageText()) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(run.boxes, std::vector<std::string>{}) << shown;
    EXPECT_EQ(run.window, "") << shown;
  }
  EXPECT_EQ(ReadBytes(folder / "--sql"), kMixedEndsScript);
  const RunResult named = RunIbconv({"--", "--sql"}, folder.path());
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(ReadBytes(folder / "--sql"), kMixedEndsConverted);
  const RunResult help = RunIbconv({"--sql", "/?"}, folder.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, UsageText());
}

// Until the mending is in, --sql converts as the line rule does and this
// fails: each way "-" reaches the conversion on Windows, and a file.
TEST(SqlCli, MendsOnEveryFaceOnWindows) {
  const SqlMendCase all = AllSqlMendCases();
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "all.sql", all.script));
  RunOptions from_script;
  from_script.input_file = folder / "all.sql";
  struct Case {
    std::vector<std::string> arguments;
    bool from_input;
    const char* written;  // the file that then holds the mended script, or "-"
  };
  const Case cases[] = {
      {{"--sql", "all.sql", "out.sql"}, false, "out.sql"},
      {{"--sql", "-", "-"}, true, "-"},
      {{"-", "--sql", "out.sql"}, true, "out.sql"},
      {{"all.sql", "-", "--sql"}, false, "-"},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    const RunResult run = RunIbconv(c.arguments, folder.path(), c.from_input ? from_script : RunOptions{});
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_EQ(std::string(c.written) == "-" ? run.out : ReadBytes(folder / c.written), all.mended) << shown;
  }
  EXPECT_EQ(ReadBytes(folder / "all.sql"), all.script);
}

}  // namespace
}  // namespace ibconv
