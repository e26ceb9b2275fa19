// Runs the built ibconv program on real files and checks bytes, exit status
// and what it prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/test_support.h"
#include "tests/mixed_ends_script.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

// Runs the ibconv program as a separate process and checks it from outside, by exit status, both
// output streams and the files left behind. A test usually writes scripts into the fixture's
// folder, starts ibconv on them through RunIbconv with RunOptions for folder, input, environment
// or limits, then compares bytes, names or times. The statuses expected are 0 for success, 1 for a
// failed conversion or a diff that found changes, and 2 for refused arguments, trouble in --diff
// or help and version text that cannot be written. Several tests run a table of cases over the
// same files, so what one case leaves behind is there for the next.
const std::string kScript = kMixedEndsScript;
const std::string kConverted = kMixedEndsConverted;

class CommandLineTest : public testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(CommandLineTest, OneArgumentConvertsTheScriptInPlace) {
  const std::string script = folder_ / "db.sql";
  WriteBytes(script, kScript);
  // The mode is set after the write and is stricter than the 0644 a new file gets under the usual
  // umask of 022, so a conversion that put a new file in place without carrying the mode over
  // would show below.
  ASSERT_EQ(::chmod(script.c_str(), 0640), 0);
  RunResult run = RunIbconv({script});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadBytes(script), kConverted);
  struct stat st;
  ASSERT_EQ(::stat(script.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permission, setuid, setgid and
  // sticky bits, so the comparison is with the bare 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(CommandLineTest, TwoArgumentsLeaveTheSourceAndReplaceTheOutput) {
  const std::string script = folder_ / "db.sql";
  const std::string output = folder_ / "out.sql";
  WriteBytes(script, kScript);
  // The empty string stands for no output file yet: the first pass creates out.sql and the second
  // converts over a file holding other bytes. The source must come through both unchanged.
  for (const char* existing_output : {"", "an older output, replaced without a prompt"}) {
    if (*existing_output) WriteBytes(output, existing_output);
    RunResult run = RunIbconv({script, output});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(script), kScript);
    EXPECT_EQ(ReadBytes(output), kConverted);
  }
}

TEST_F(CommandLineTest, PathsPassThroughAsTheyAre) {
  // No shell anywhere: blanks, quotes, dashes, non-ASCII bytes and shell
  // metacharacters are just part of the names. Each script is converted into
  // a second file by its full path, then in place by its bare name from its
  // folder, so that a leading dash leads the argument: after "--", which ends
  // the options ("-" is standard input even there, so that one is ./-).
  const std::string names[] = {"with blank.sql", "-dash.sql", "-", "--", "-n",
                               "quote\"'s.sql", "$(touch x); `y` *.sql", "a;b|c&d>e<f",
                               "~", "back\\slash", "tab\there", "new\nline", "?[a]*",
                               "\xEF\xF0\xE8\xEC\xE5\xF0.sql",   // Windows-1251
                               "\xD1\x81\xD0\xBA\xD1\x80.sql"};  // UTF-8
  // The full path hides a leading dash, since that argument starts with a slash. Running from the
  // folder lets the bare name be the whole argument, which is how -dash.sql or -n can be mistaken
  // for an option.
  RunOptions from_folder;
  from_folder.working_directory = folder_.path();
  std::set<std::string> expected_names;
  for (const std::string& name : names) {
    const std::string script = folder_ / name;
    WriteBytes(script, kScript);
    RunResult run = RunIbconv({script, script + ".out"});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_EQ(ReadBytes(script + ".out"), kConverted) << name;
    EXPECT_EQ(ReadBytes(script), kScript) << name;
    // The order matters: this run overwrites the script, so the check that the two-argument run
    // left the source alone has to come before it.
    RunResult in_place = RunIbconv(name == "-" ? std::vector<std::string>{"./-"} : std::vector<std::string>{"--", name},
                                   from_folder);
    EXPECT_EQ(in_place.status, 0) << name << ": " << in_place.err;
    EXPECT_EQ(ReadBytes(script), kConverted) << name;
    // Both the script and its .out file are expected, so the 15 names add up to 30 entries. The
    // comparison after the loop is exact and fails on an extra file as well as on a lost one.
    expected_names.insert({name, name + ".out"});
  }
  // Nothing else: no file made by a shell, no temporary file left.
  EXPECT_EQ(NamesIn(folder_.path()), expected_names);
}

TEST_F(CommandLineTest, TheBundledExampleConverts) {
  const std::string output = folder_ / "orders.out.sql";
  RunResult run = RunIbconv({IBCONV_EXAMPLES_DIR "/orders.sql", output});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string converted = ReadBytes(output);
  EXPECT_NE(converted.find("Add Constraint  FK_ORD_CUST  Foreign Key (CUST_ID)"), std::string::npos);
  EXPECT_NE(converted.find("ON DELETE No Action ON UPDATE No Action\r\n"), std::string::npos);
  // Without its first letter the pattern matches both "foreign key" and "Foreign key", while the
  // converted spelling "Foreign Key" does not match because of its capital K.
  EXPECT_EQ(converted.find("oreign key"), std::string::npos);
  // Every line ends in CR LF: no LF without a CR before it.
  for (std::size_t at = converted.find('\n'); at != std::string::npos; at = converted.find('\n', at + 1)) {
    // An LF as the very first byte has nothing before it, and at - 1 would wrap around to a huge
    // index. The fatal assertion stops the test before that read.
    ASSERT_GT(at, 0u);
    ASSERT_EQ(converted[at - 1], '\r') << "at byte " << at;
  }
}

// Status 2 with the usage text sets these cases apart from a conversion that was tried and failed,
// which exits with 1. The last check makes sure that naming an output for a source that cannot be
// used does not create that output.
TEST_F(CommandLineTest, NoScriptToConvertPrintsUsageAndExitsTwo) {
  ASSERT_EQ(::mkdir((folder_ / "dir").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string first_line;  // "" when the usage comes first
  };
  const Case cases[] = {
      {{}, ""},
      {{folder_ / "missing.sql"}, "ibconv: " + folder_ / "missing.sql" + ": no such file"},
      {{folder_ / "missing.sql", folder_ / "out.sql"},
       "ibconv: " + folder_ / "missing.sql" + ": no such file"},
      {{folder_ / "dir", folder_ / "out.sql"},
       "ibconv: " + folder_ / "dir" + ": is a folder, not a script"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("usage: ibconv SCRIPT [OUTPUT]"), std::string::npos) << shown;
    // Only cases with a complaint have a first line to compare. With no arguments at all the usage
    // text itself opens the output, and the search above has already covered it.
    if (!c.first_line.empty()) {
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    }
  }
  EXPECT_EQ(::access((folder_ / "out.sql").c_str(), F_OK), -1);
}

TEST_F(CommandLineTest, HelpAndVersionPrintOnStandardOutput) {
  RunResult help = RunIbconv({"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at position 0, so a result of 0 means that
  // the text starts with the usage line and nothing is printed ahead of it.
  EXPECT_EQ(help.out.rfind("usage: ibconv SCRIPT [OUTPUT]", 0), 0u) << help.out;
  RunResult version = RunIbconv({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("ibconv ", 0), 0u) << version.out;
}

// The bytes and modification time of each file in a folder, to tell that a
// run touched none of them.
std::map<std::string, std::pair<std::string, long long>> Snapshot(const std::string& folder) {
  std::map<std::string, std::pair<std::string, long long>> files;
  for (const std::string& name : NamesIn(folder)) {
    // lstat describes the entry itself and does not follow a symbolic link, so a link is recorded
    // as a link and not as the file it leads to.
    struct stat st = {};
    ::lstat((folder + "/" + name).c_str(), &st);
    // Entries other than regular files get empty contents, since a folder has no bytes to read and
    // reading a FIFO could block. Seconds and nanoseconds are joined into one number, 5 s and 7 ns
    // giving 5000000007, so a file rewritten with the same bytes still differs by its time.
    files[name] = {S_ISREG(st.st_mode) ? ReadBytes(folder + "/" + name) : "",
                   st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return files;
}

TEST_F(CommandLineTest, ArgumentsThatCannotBeMeantSafelyAreRefusedBeforeAnythingIsTouched) {
  // Scripts, and files named like options: an option is an option all the same.
  for (const char* name : {"a.sql", "b.sql", "c.sql", "-n", "--diff", "--version"}) {
    WriteBytes(folder_ / name, kScript);
  }
  // The length 6 is needed because the text holds NUL bytes: built from the pointer alone, the
  // string would end after FF FE c. The literal is split because c is a hex digit and would be
  // read as part of the \xFE escape.
  WriteBytes(folder_ / "utf16.sql", std::string("\xFF\xFE" "c\0r\0", 6));
  const std::string usage = ShortUsageText();
  // The count goes in front and the arguments behind, so each expected message ends in a command
  // that can be run as it stands. In the case with "--" the count is 3, as "--" is no script, yet
  // the suggested command keeps it, or -n would be read as an option.
  const std::string too_many =
      "arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was converted\n"
      "ibconv: to convert each in place, write: ibconv -i ";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"-x"}, "ibconv: unknown option -x\n" + usage},
      {{"a.sql", "-x"}, "ibconv: unknown option -x\n" + usage},
      {{"-n"}, "ibconv: unknown option -n\n" + usage},
      {{"--diff", "--in-place-yes", "a.sql"}, "ibconv: unknown option --in-place-yes\n" + usage},
      {{"--diff", "--in-place=.bak", "a.sql"}, "ibconv: --diff and -i cannot be used together\n" + usage},
      // `ibconv *.sql` once wrote a.sql's conversion over b.sql.
      {{"a.sql", "b.sql", "c.sql"}, "ibconv: 3 " + too_many + "a.sql b.sql c.sql\n"},
      {{"a.sql", "b.sql", "c.sql", "utf16.sql"}, "ibconv: 4 " + too_many + "a.sql b.sql c.sql utf16.sql\n"},
      {{"--", "a.sql", "b.sql", "-n"}, "ibconv: 3 " + too_many + "-- a.sql b.sql -n\n"},
      {{"missing.sql", "b.sql", "c.sql"}, "ibconv: 3 " + too_many + "missing.sql b.sql c.sql\n"},
      {{"--diff", "a.sql", "b.sql"}, "ibconv: --diff takes one SCRIPT; 2 given: a.sql b.sql\n" + usage},
      {{"-i"}, "ibconv: -i needs a SCRIPT\n" + usage},
      {{"-i", "--diff", "a.sql"}, "ibconv: --diff and -i cannot be used together\n" + usage},
      {{"-"}, "ibconv: - (standard input) cannot be converted in place; give an OUTPUT (- for standard output)\n"},
      {{"-i", "a.sql", "-"},
       "ibconv: - (standard input) cannot be converted in place; give an OUTPUT (- for standard output)\n"},
  };
  // A display that cannot be reached: a run that tried the window would say so.
  RunOptions options;
  options.working_directory = folder_.path();
  // Standard input is a good script here, so the cases with "-" are refused for having no place to
  // write to, and not because the input was empty or unreadable.
  options.input_file = folder_ / "a.sql";
  options.environment = {{"DISPLAY", ":99999"}};
  // One snapshot serves the whole table, because no case may change anything. A case that did
  // would also make the cases after it fail, so the first one reported is the one to look at.
  const auto before = Snapshot(folder_.path());
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments, options);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_EQ(Snapshot(folder_.path()), before) << shown;
  }
}

TEST_F(CommandLineTest, HelpAndVersionHaveShortOptions) {
  // The last list names three scripts, which without -h would be refused with status 2. A request
  // for help wins over that check, and the text goes to standard output with status 0.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-h"}, {"--help"}, {"a.sql", "b.sql", "c.sql", "-h"}}) {
    RunResult run = RunIbconv(arguments);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(arguments);
    EXPECT_EQ(run.out, UsageText()) << testing::PrintToString(arguments);
  }
  for (const char* option : {"-V", "--version"}) {
    RunResult run = RunIbconv({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.out, kVersionText) << option;
  }
}

TEST_F(CommandLineTest, AFileNamedLikeAnOptionIsNamedPastTheOptionsEnd) {
  for (const char* name : {"--help", "--diff", "--version", "x.sql"}) WriteBytes(folder_ / name, kScript);
  RunOptions options;
  options.working_directory = folder_.path();
  // A read-only command stays read-only, whatever files lie about.
  RunResult diff = RunIbconv({"--diff", "x.sql"}, options);
  // Status 1 is the expected result here and no failure: as with diff, it says that x.sql would
  // change.
  EXPECT_EQ(diff.status, 1) << diff.err;
  RunResult version = RunIbconv({"--version", "x.sql"}, options);
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, kVersionText);
  RunResult help = RunIbconv({"--help"}, options);
  EXPECT_EQ(help.out, UsageText());
  for (const char* name : {"--help", "--diff", "--version", "x.sql"}) {
    EXPECT_EQ(ReadBytes(folder_ / name), kScript) << name;
  }
  // The files themselves, after "--" or by a path.
  struct Case {
    std::vector<std::string> arguments;
    std::string converted;
  };
  // The cases run in order on the same files. In the last one --version is the source and out.sql
  // the output, so --version has to keep its bytes, while --diff and --help are converted in
  // place.
  const Case cases[] = {
      {{"--", "--diff"}, "--diff"},
      {{"./--help"}, "--help"},
      {{"--", "--version", "out.sql"}, "out.sql"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments, options);
    EXPECT_EQ(run.status, 0) << testing::PrintToString(c.arguments) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(ReadBytes(folder_ / c.converted), kConverted) << c.converted;
  }
  EXPECT_EQ(ReadBytes(folder_ / "--version"), kScript);
  EXPECT_EQ(ReadBytes(folder_ / "x.sql"), kScript);
}

TEST_F(CommandLineTest, InPlaceConvertsEachScriptAndGoesOnPastAFailure) {
  const std::string not_text("\xFF\xFE" "c\0r\0", 6);
  WriteBytes(folder_ / "a.sql", kScript);
  WriteBytes(folder_ / "utf16.sql", not_text);
  WriteBytes(folder_ / "-c.sql", kScript);
  // This script is already in its converted form, so converting it again must give the same bytes
  // and must not count as a failure.
  WriteBytes(folder_ / "d.sql", kConverted);
  ASSERT_EQ(::mkdir((folder_ / "dir").c_str(), 0755), 0);
  RunOptions options;
  options.working_directory = folder_.path();
  options.environment = {{"DISPLAY", ":99999"}};  // no window, even with a display
  // Three bad arguments stand among good ones, so a run that stopped at the first failure would
  // leave -c.sql and d.sql unvisited. The "--" in the middle ends the options only from there on:
  // the names before it are still scripts, and -c.sql after it becomes one.
  RunResult run = RunIbconv({"-i", "a.sql", "utf16.sql", "missing.sql", "--", "-c.sql", "dir", "d.sql"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The messages are expected in the order of the arguments, one line for each failure and no
  // usage text, since the command itself was well formed.
  EXPECT_EQ(run.err,
            "ibconv: File utf16.sql is not a text script (NUL byte at offset 3)\n"
            "ibconv: Cannot open file missing.sql (No such file or directory)\n"
            "ibconv: Cannot convert dir in place: it is not a regular file; give an output path\n");
  EXPECT_EQ(ReadBytes(folder_ / "a.sql"), kConverted);
  EXPECT_EQ(ReadBytes(folder_ / "-c.sql"), kConverted);
  EXPECT_EQ(ReadBytes(folder_ / "d.sql"), kConverted);
  EXPECT_EQ(ReadBytes(folder_ / "utf16.sql"), not_text);
  EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"a.sql", "utf16.sql", "-c.sql", "d.sql", "dir"}));

  // The first run converted a.sql, so it is put back to give the second run something to change.
  // With no bad argument in the list the status must now be 0.
  WriteBytes(folder_ / "a.sql", kScript);
  RunResult all_good = RunIbconv({"--in-place", "a.sql", "d.sql"}, options);
  EXPECT_EQ(all_good.status, 0) << all_good.err;
  EXPECT_EQ(all_good.out + all_good.err, "");
  EXPECT_EQ(ReadBytes(folder_ / "a.sql"), kConverted);
}

TEST_F(CommandLineTest, DashIsStandardInputAndStandardOutput) {
  WriteBytes(folder_ / "old.sql", kScript);
  RunOptions options;
  options.working_directory = folder_.path();
  options.input_file = folder_ / "old.sql";
  RunResult both = RunIbconv({"-", "-"}, options);
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, kConverted);
  RunResult from_input = RunIbconv({"-", "new.sql"}, options);
  EXPECT_EQ(from_input.status, 0) << from_input.err;
  EXPECT_EQ(ReadBytes(folder_ / "new.sql"), kConverted);
  // With an empty standard input, a run that wrongly read it in place of old.sql would have no
  // script text to convert, and the comparison with the converted script would fail.
  options.input_file = "/dev/null";
  RunResult to_output = RunIbconv({"old.sql", "-"}, options);
  EXPECT_EQ(to_output.status, 0) << to_output.err;
  EXPECT_EQ(to_output.out, kConverted);
  EXPECT_EQ(ReadBytes(folder_ / "old.sql"), kScript);
  // --diff reads standard input too, and names it "-" as diff does.
  options.input_file = folder_ / "old.sql";
  RunResult diff = RunIbconv({"--diff", "-"}, options);
  EXPECT_EQ(diff.status, 1) << diff.err;
  // Cutting at the first @@ leaves just the two header lines, so this check does not depend on the
  // hunks that follow.
  EXPECT_EQ(diff.out.substr(0, diff.out.find("@@")), "--- -\n+++ -\n");
  // A run on a pipe that fails is said, and no window opens for it.
  WriteBytes(folder_ / "utf16.sql", std::string("\xFF\xFE" "c\0r\0", 6));
  options.input_file = folder_ / "utf16.sql";
  options.environment = {{"DISPLAY", ":99999"}};
  RunResult failed = RunIbconv({"-", "out.sql"}, options);
  EXPECT_EQ(failed.status, 1);
  // The message calls the input /dev/stdin although the argument was "-". The folder listing below
  // also shows that out.sql was not created for input that was refused.
  EXPECT_EQ(failed.err, "ibconv: File /dev/stdin is not a text script (NUL byte at offset 3)\n");
  EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"old.sql", "new.sql", "utf16.sql"}));
}

TEST_F(CommandLineTest, EveryOutputIsCheckedAtItsClose) {
  // One clause is 60 bytes, so the script has 240000. Its diff is far longer than the limit of
  // 51200 bytes used below, which makes sure that the limit is reached.
  const std::string big = Repeated("  foreign key F (A) references T (B)\n    on delete restrict\n", 4000);
  WriteBytes(folder_ / "big.sql", big);
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // where standard output goes
    rlim_t file_size_limit;
    int status;
  };
  const std::string diff_file = folder_ / "d.txt";
  // Writes to /dev/full fail with "no space left", and buffered text as short as the help may meet
  // that error only when it is flushed. A run that ignored the result of the flush or close would
  // report success. The last case is a conversion and so exits with 1, where help, version and
  // --diff exit with 2.
  const Case cases[] = {
      {{"--help"}, "/dev/full", RLIM_INFINITY, 2},
      {{"-h"}, "/dev/full", RLIM_INFINITY, 2},
      {{"--version"}, "/dev/full", RLIM_INFINITY, 2},
      {{"-V"}, "/dev/full", RLIM_INFINITY, 2},
      {{"--diff", folder_ / "big.sql"}, "/dev/full", RLIM_INFINITY, 2},
      // (ulimit -f 100; ibconv --diff big.sql > d.txt): the limit's signal
      // at its default would end the run.
      {{"--diff", folder_ / "big.sql"}, diff_file, 100 * 512, 2},
      {{folder_ / "big.sql", "-"}, "/dev/full", RLIM_INFINITY, 1},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.output_file = c.output;
    options.file_size_limit = c.file_size_limit;
    // This leaves SIGXFSZ at its default action when ibconv starts. The program has to deal with
    // the signal itself for the write to fail with an error it can report.
    options.file_size_signal_ignored = false;
    RunResult run = RunIbconv(c.arguments, options);
    const std::string shown = testing::PrintToString(c.arguments) + " > " + c.output;
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.err, "ibconv: Stream write error\n") << shown;
  }
  EXPECT_EQ(ReadBytes(folder_ / "big.sql"), big);
  // The file stops exactly at the limit of 100 * 512 = 51200 bytes: what fits is written and the
  // next write fails. The size also proves that the run got as far as writing the diff.
  EXPECT_EQ(ReadBytes(diff_file).size(), 100u * 512);
}

TEST_F(CommandLineTest, NamesWithControlCharactersAreQuotedInMessagesAndInDiffHeaders) {
  const std::string not_text("\xFF\xFE" "c\0r\0", 6);
  const std::string escape = "e\x1b[31m.sql";  // would turn the terminal red
  const std::string newline = "n\nl.sql";      // would split the line
  WriteBytes(folder_ / escape, not_text);
  WriteBytes(folder_ / newline, "foreign key F (A)\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;  // the first line said, on a terminal or not: a log is shown on one later
  };
  // The expected names use the shell's $'...' form with octal escapes: byte 0x1b becomes \033 and
  // byte 0x9b becomes \233, since 2 * 64 + 3 * 8 + 3 = 155 = 0x9b. The raw byte thus never reaches
  // the terminal. The literal with \x9b is split because the 3 and 1 after it are hex digits too.
  const Case cases[] = {
      {{escape, "out.sql"}, "ibconv: File 'e'$'\\033''[31m.sql' is not a text script (NUL byte at offset 3)"},
      {{"-i", "missing\n.sql"}, "ibconv: Cannot open file 'missing'$'\\n''.sql' (No such file or directory)"},
      {{"no\x1b]0;x\a.sql"}, "ibconv: 'no'$'\\033'']0;x'$'\\a''.sql': no such file"},
      {{"--diff", "gone\t.sql"}, "ibconv: Cannot open file 'gone'$'\\t''.sql' (No such file or directory)"},
      {{"-\x1b[2J"}, "ibconv: unknown option '-'$'\\033''[2J'"},
      // A lone C1 byte, which an 8-bit terminal takes for the start of a command.
      {{"c1\x9b" "31m.sql", "out.sql"}, "ibconv: 'c1'$'\\233''31m.sql': no such file"},
      // A plain name stays as it is.
      {{"plain name.sql", "out.sql"}, "ibconv: plain name.sql: no such file"},
  };
  for (const bool terminal : {true, false}) {
    RunOptions options;
    options.working_directory = folder_.path();
    options.errors_on_terminal = terminal;
    for (const Case& c : cases) {
      RunResult run = RunIbconv(c.arguments, options);
      // Taking one character more than the message includes the newline, so the line has to end
      // right there. Whatever follows, such as usage text, is not compared.
      EXPECT_EQ(run.err.substr(0, c.message.size() + 1), c.message + "\n")
          << testing::PrintToString(c.arguments) << (terminal ? " on a terminal" : "");
    }
  }
  // A diff names the script as GNU diff would: quoted and escaped, always.
  RunOptions options;
  options.working_directory = folder_.path();
  RunResult diff = RunIbconv({"--diff", newline}, options);
  EXPECT_EQ(diff.status, 1) << diff.err;
  // Headers follow another rule than messages: double quotes with C escapes, as in "n\nl.sql",
  // where a message would use the shell form. The file name must stay on one line, or the header
  // could not be read back.
  EXPECT_EQ(diff.out.substr(0, diff.out.find("@@")), "--- \"n\\nl.sql\"\n+++ \"n\\nl.sql\"\n");
  EXPECT_EQ(ReadBytes(folder_ / escape), not_text);
  EXPECT_EQ(ReadBytes(folder_ / newline), "foreign key F (A)\n");
}

// The modification time of `path`, to the nanosecond.
timespec ModificationTime(const std::string& path) {
  // The zeroed structure gives a defined result if stat fails. The expectation then marks the test
  // as failed but the function still returns, because the fatal ASSERT macros cannot be used in a
  // function that returns a value.
  struct stat st = {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mtim;
}

TEST_F(CommandLineTest, DiffShowsWhatWouldChangeAndWritesNothing) {
  const std::string summary_converted =
      "foreign-key clauses rewritten: 0, restrict made No Action: 0, lines kept in the IB 5.11 form: 1, "
      "line ends made CR LF: 0\n";
  struct Case {
    const char* name;
    std::string script;
    int status;
    std::string out;  // empty: the bundled example's fixture
  };
  // The status depends on whether any byte would change, not on whether a hunk is shown. In the
  // third script the lines end in LF, in CR and in nothing, which makes 3 line ends to change: no
  // hunk is printed, yet the status is 1. For a script with nothing to change the summary is still
  // printed, with status 0.
  const Case cases[] = {
      {"the bundled example", ReadBytes(IBCONV_EXAMPLES_DIR "/orders.sql"), 1, ""},
      {"converted already", kConverted, 0, summary_converted},
      {"only line ends to change: no hunk", "create table T (\n  ID integer\r);", 1,
       "foreign-key clauses rewritten: 0, restrict made No Action: 0, lines kept in the IB 5.11 form: 0, "
       "line ends made CR LF: 3\n"},
      {"an empty script", "", 0,
       "foreign-key clauses rewritten: 0, restrict made No Action: 0, lines kept in the IB 5.11 form: 0, "
       "line ends made CR LF: 0\n"},
  };
  RunOptions from_folder;
  from_folder.working_directory = folder_.path();
  for (const Case& c : cases) {
    WriteBytes(folder_ / "orders.sql", c.script);
    // The time has to be set after WriteBytes, which would otherwise stamp the file with the
    // present. A date long past with an uneven nanosecond part makes even a rewrite with equal
    // bytes visible.
    timespec old_time = {1000000000, 123456789};
    const timespec times[2] = {old_time, old_time};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / "orders.sql").c_str(), times, 0), 0);
    // The bare name keeps the temporary folder's path out of the headers. With a full path the
    // output could not equal a stored fixture.
    RunResult run = RunIbconv({"--diff", "orders.sql"}, from_folder);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_EQ(run.out, c.out.empty() ? ReadBytes(IBCONV_FIXTURES_DIR "/orders.diff") : c.out) << c.name;
    EXPECT_EQ(ReadBytes(folder_ / "orders.sql"), c.script) << c.name;
    const timespec new_time = ModificationTime(folder_ / "orders.sql");
    EXPECT_EQ(new_time.tv_sec, old_time.tv_sec) << c.name;
    EXPECT_EQ(new_time.tv_nsec, old_time.tv_nsec) << c.name;
    EXPECT_EQ(NamesIn(folder_.path()), std::set<std::string>{"orders.sql"}) << c.name;
  }
}

// Status 2 is what separates trouble from a diff that found changes, which exits with 1. Usage
// text follows only when the SCRIPT is left out, not when the file named cannot be read.
TEST_F(CommandLineTest, DiffTroubleExitsTwoWithTheConversionsMessage) {
  const std::string utf16 = folder_ / "utf16.sql";
  WriteBytes(utf16, std::string("\xFF\xFE" "c\0r\0", 6));
  ASSERT_EQ(::mkdir((folder_ / "dir").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--diff", utf16}, "ibconv: File " + utf16 + " is not a text script (NUL byte at offset 3)\n"},
      {{"--diff", folder_ / "missing.sql"},
       "ibconv: Cannot open file " + folder_ / "missing.sql" + " (No such file or directory)\n"},
      {{"--diff", folder_ / "dir"}, "ibconv: Cannot open file " + folder_ / "dir" + " (Is a directory)\n"},
      {{"--diff"}, "ibconv: --diff needs a SCRIPT\n" + ShortUsageText()},
  };
  // A display that cannot be reached: a run that tried the window would say so.
  RunOptions with_display;
  with_display.environment = {{"DISPLAY", ":99999"}};
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments, with_display);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
  EXPECT_EQ(ReadBytes(utf16), std::string("\xFF\xFE" "c\0r\0", 6));
  EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"utf16.sql", "dir"}));
}

TEST_F(CommandLineTest, ANulByteIsRefusedAlikeByEveryFaceAtEverySize) {
  // Sizes on both sides of the block a script is read in, a NUL early and
  // late: the conversion (in place and into an output) and --diff say the
  // same, and nothing is written.
  const std::string line = "foreign key F (A) references T (ID)\n";
  // The sizes are 4096 bytes, 5120 bytes past one read block, and 5 MiB. With the two offsets the
  // NUL falls near the start of the script and on its last byte but one, where it is found only
  // after everything before it has been read.
  for (const std::size_t size : {std::size_t{4} << 10, kStreamBlockSize + (5 << 10), std::size_t{5} << 20}) {
    for (const std::size_t offset : {std::size_t{240}, size - 2}) {
      // The division rounds down, so one more line is added before cutting to size. For 4096 bytes
      // and a line of 36, 113 lines give only 4068 bytes, while 114 give 4104, enough to cut from.
      std::string bytes = Repeated(line, size / line.size() + 1).substr(0, size);
      bytes[offset] = '\0';
      // A name diff would quote in its headers: messages show it as it is.
      const std::string script = folder_ / "with nul.sql";
      WriteBytes(script, bytes);
      const std::string message =
          "ibconv: File " + script + " is not a text script (NUL byte at offset " + std::to_string(offset) + ")\n";
      struct Face {
        std::vector<std::string> arguments;
        int status;
      };
      // The message must be the same for the three commands and only the status differs: 1 for the
      // two conversions and 2 for --diff. The listing after the loop would show an out.sql left by
      // the second one.
      const Face faces[] = {{{script}, 1}, {{script, folder_ / "out.sql"}, 1}, {{"--diff", script}, 2}};
      for (const Face& face : faces) {
        const RunResult run = RunIbconv(face.arguments);
        const std::string where = testing::PrintToString(face.arguments) + ", size " + std::to_string(size) +
                                  ", NUL at " + std::to_string(offset);
        EXPECT_EQ(run.status, face.status) << where;
        EXPECT_EQ(run.err, message) << where;
      }
      EXPECT_EQ(ReadBytes(script), bytes);
      EXPECT_EQ(NamesIn(folder_.path()), std::set<std::string>{"with nul.sql"});
    }
  }
}

TEST_F(CommandLineTest, DiffReadsAScriptThatIsNoRegularFile) {
  // A FIFO is read whole, as a conversion reads it.
  const std::string fifo = folder_ / "fifo.sql";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader has to be started first, because opening a FIFO for writing waits until someone
  // opens it for reading. With the two steps swapped, the test would block in WriteBytes and
  // ibconv would never be started.
  StartedRun started = StartIbconv({"--diff", fifo});
  WriteBytes(fifo, "foreign key F (A)\n");
  RunResult run = FinishIbconv(started);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "--- " + fifo + "\n+++ " + fifo + "\n@@ -1 +1 @@\n-foreign key F (A)\n+Add Constraint  F  Foreign Key (A)\r\n"
            "foreign-key clauses rewritten: 1, restrict made No Action: 0, lines kept in the IB 5.11 form: 0, "
            "line ends made CR LF: 1\n");
}

TEST_F(CommandLineTest, FailuresExitOneWithTheMessageOnStandardError) {
  const std::string script = folder_ / "db.sql";
  WriteBytes(script, kScript);
  const std::string utf16 = folder_ / "utf16.sql";
  WriteBytes(utf16, std::string("\xFF\xFE" "c\0r\0", 6));
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The sources exist, so the arguments are accepted and the failure comes from the conversion
  // itself: status 1, one message and no usage text. The cases cover an output that cannot be
  // written, two that cannot be created and a source that is no text, with and without an output.
  const Case cases[] = {
      {{script, "/dev/full"}, "Stream write error"},
      {{script, folder_ / "missing/out.sql"},
       "Cannot create file " + folder_ / "missing/out.sql" + " (No such file or directory)"},
      {{script, folder_.path()}, "Cannot create file " + folder_.path() + " (Is a directory)"},
      {{utf16}, "File " + utf16 + " is not a text script (NUL byte at offset 3)"},
      {{utf16, folder_ / "out.sql"}, "File " + utf16 + " is not a text script (NUL byte at offset 3)"},
  };
  for (const Case& c : cases) {
    RunResult run = RunIbconv(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, "ibconv: " + c.message + "\n") << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
  EXPECT_EQ(ReadBytes(script), kScript);
  EXPECT_EQ(ReadBytes(utf16), std::string("\xFF\xFE" "c\0r\0", 6));
  EXPECT_EQ(::access((folder_ / "out.sql").c_str(), F_OK), -1);
}

TEST_F(CommandLineTest, AnUnreadableSourceFailsWithCannotOpen) {
  // Root opens any file whatever its bits, so a folder that cannot be
  // searched is not a way to make this fail; a FIFO's end that is not there is
  // not either. A file that vanishes between the choice of mode and loading
  // is, but cannot be timed from outside; what is left is a source that
  // exists yet cannot be opened: a socket.
  const std::string socket_path = folder_ / "sock";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves room for a terminating NUL, which the zeroed structure supplies
  // after the copied path. A temporary folder with a very long path would stop the test here and
  // not overrun sun_path.
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // Binding creates the socket's entry in the folder, so the path exists and passes the check for
  // a missing script. Opening it as a file then fails with ENXIO, the "No such device or address"
  // in the message.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  RunResult run = RunIbconv({socket_path, folder_ / "out.sql"});
  ::close(fd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ibconv: Cannot open file " + socket_path + " (No such device or address)\n");
  EXPECT_EQ(::access((folder_ / "out.sql").c_str(), F_OK), -1);
}

TEST_F(CommandLineTest, ADiskLimitHitInPlaceLeavesTheSourceAsItWas) {
  const std::string script = folder_ / "big.sql";
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "  foreign key F (A) references T (B)\n    on delete restrict\n";
  WriteBytes(script, big);
  RunOptions options;
  // The script has 2000 clauses of 60 bytes, 120000 in all, so the limit is 60000 and the write
  // fails partway. The source can survive this only if the converted text goes to another file
  // first and takes the script's place after it is complete.
  options.file_size_limit = big.size() / 2;
  RunResult run = RunIbconv({script}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ibconv: Stream write error\n");
  EXPECT_EQ(ReadBytes(script), big);
  EXPECT_EQ(NamesIn(folder_.path()), std::set<std::string>{"big.sql"});  // no temporary file left
}

TEST_F(CommandLineTest, ASymbolicLinkTargetStaysALink) {
  const std::string script = folder_ / "db.sql";
  WriteBytes(script, kScript);
  // The link holds the relative name db.sql, which is resolved from the link's own folder and not
  // from the one ibconv runs in.
  ASSERT_EQ(::symlink("db.sql", (folder_ / "link.sql").c_str()), 0);
  RunResult run = RunIbconv({folder_ / "link.sql"});
  EXPECT_EQ(run.status, 0) << run.err;
  struct stat st;
  // lstat looks at the link itself, whereas stat would follow it and report a regular file in
  // either case. Together with the bytes read below, this shows that the conversion went through
  // to db.sql and did not put a regular file in the link's place.
  ASSERT_EQ(::lstat((folder_ / "link.sql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadBytes(script), kConverted);
}

}  // namespace
}  // namespace ibconv
