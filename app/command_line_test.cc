/*
 * Checks how arguments become a launch plan, how backups are named and how refusals read, mostly
 * from tables of cases run through one loop each. The PlanLaunch tests ask an in-memory disk, so
 * their outcome does not hang on what the machine holds; most share the_disk, which they query but
 * do not change. Some of its files are named like options, to show that an argument's spelling
 * decides and not what exists. Only the KindOfPath test at the end asks the system's own file
 * system.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/message_table.h"
#include "tests/memory_file_system.h"

namespace ibconv {
namespace {

using Action = LaunchPlan::Action;

// A disk holding `files` (and `folders`), each a file named like an option
// or not.
MemoryFileSystem DiskWith(const std::vector<std::string>& files, const std::vector<std::string>& folders = {}) {
  // The files are empty because PlanLaunch asks only what kind a path is and reads nothing from
  // it.
  MemoryFileSystem disk;
  for (const std::string& file : files) disk.AddFile(file, "");
  for (const std::string& folder : folders) disk.AddFolder(folder);
  return disk;
}

// What the disk holds for most of these tests.
MemoryFileSystem the_disk = DiskWith({"a.sql", "--help", "--version", "--diff", "-x.sql", "-i", "-"}, {"dir"});

// Covers the modes reached without -i, and the names each plan keeps. A kind that PlanLaunch
// looked up shows in the choice between kConvert and kOpenWindow.
TEST(PlanLaunchTest, ChoosesTheModeFromTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::vector<std::string> names;
  };
  // Three names would be refused, yet with --help after them help is shown: PlanLaunch returns
  // from its loop before it counts, and for the same reason the names are expected empty.
  // missing.sql alone opens the window, but with "-" as its output it converts, since a stream at
  // either end rules the window out. --diff takes missing.sql without looking it up.
  const Case cases[] = {
      {{}, Action::kOpenWindow, {}},
      {{"--"}, Action::kOpenWindow, {}},
      {{"a.sql"}, Action::kConvert, {"a.sql"}},
      {{"a.sql", "out.sql"}, Action::kConvert, {"a.sql", "out.sql"}},
      {{"missing.sql"}, Action::kOpenWindow, {"missing.sql"}},
      {{"missing.sql", "out.sql"}, Action::kOpenWindow, {"missing.sql", "out.sql"}},
      {{"dir", "out.sql"}, Action::kOpenWindow, {"dir", "out.sql"}},
      {{"--diff", "a.sql"}, Action::kDiff, {"a.sql"}},
      {{"a.sql", "--diff"}, Action::kDiff, {"a.sql"}},  // an option wherever it stands
      {{"--diff", "missing.sql"}, Action::kDiff, {"missing.sql"}},
      {{"--diff", "-"}, Action::kDiff, {"-"}},
      {{"--help"}, Action::kShowHelp, {}},
      {{"-h"}, Action::kShowHelp, {}},
      {{"a.sql", "b.sql", "c.sql", "--help"}, Action::kShowHelp, {}},
      {{"--version", "x"}, Action::kShowVersion, {}},
      {{"-V"}, Action::kShowVersion, {}},
      // Files named like options, reached past "--" or by a path.
      {{"--", "--diff"}, Action::kConvert, {"--diff"}},
      {{"./--diff", "a.sql"}, Action::kConvert, {"./--diff", "a.sql"}},
      {{"--", "-x.sql", "--help"}, Action::kConvert, {"-x.sql", "--help"}},
      {{"--", "-i"}, Action::kConvert, {"-i"}},
      {{"--diff", "--", "--version"}, Action::kDiff, {"--version"}},
      {{"a.sql", "--", "--"}, Action::kConvert, {"a.sql", "--"}},
      // Standard input and output; a pipe's run never opens the window.
      {{"-", "-"}, Action::kConvert, {"-", "-"}},
      {{"-", "out.sql"}, Action::kConvert, {"-", "out.sql"}},
      {{"a.sql", "-"}, Action::kConvert, {"a.sql", "-"}},
      {{"missing.sql", "-"}, Action::kConvert, {"missing.sql", "-"}},
  };
  for (const Case& c : cases) {
    LaunchPlan plan = PlanLaunch(c.arguments, the_disk);
    // The rows share the same assertions, so the arguments are printed to tell which row failed.
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(plan.action, c.action) << shown;
    EXPECT_EQ(plan.names, c.names) << shown;
  }
  // The window is told what the name it was given names.
  EXPECT_EQ(PlanLaunch({"missing.sql"}, the_disk).first_kind, PathKind::kMissing);
  // With two names, first_kind still speaks of the first: dir is a folder on this disk.
  EXPECT_EQ(PlanLaunch({"dir", "out.sql"}, the_disk).first_kind, PathKind::kFolder);
}

// In-place runs keep the names in the order given and do not look them up, so a missing file and a
// folder are planned too. What becomes of them is left to the conversion of each.
TEST(PlanLaunchTest, InPlaceTakesEveryName) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> scripts;
    // Rows without a suffix leave this out and so expect an empty one.
    std::string backup_suffix = {};
  };
  // In `-i .orig a.sql` the space makes .orig a script, while -i.orig makes it the suffix. -iV is
  // the suffix V and not -i joined with -V. In `-i.orig -- -i.old` the second is past "--", so it
  // is a name and the suffix remains .orig. --in-place= has nothing after its 11 characters and
  // acts like plain -i.
  const Case cases[] = {
      {{"-i", "a.sql"}, {"a.sql"}},
      {{"--in-place", "a.sql", "missing.sql", "dir"}, {"a.sql", "missing.sql", "dir"}},
      {{"a.sql", "-i", "b.sql"}, {"a.sql", "b.sql"}},
      {{"-i", "--", "-x.sql", "--diff"}, {"-x.sql", "--diff"}},
      // A suffix is glued to -i or follows --in-place=, as in sed.
      {{"-i.orig", "a.sql", "b.sql"}, {"a.sql", "b.sql"}, ".orig"},
      {{"a.sql", "--in-place=.bak"}, {"a.sql"}, ".bak"},
      {{"-i", ".orig", "a.sql"}, {".orig", "a.sql"}},
      {{"-ibak/*", "a.sql"}, {"a.sql"}, "bak/*"},
      {{"-iV", "a.sql"}, {"a.sql"}, "V"},
      {{"--in-place=", "a.sql"}, {"a.sql"}},
      {{"-i.orig", "--", "-i.old"}, {"-i.old"}, ".orig"},
  };
  for (const Case& c : cases) {
    LaunchPlan plan = PlanLaunch(c.arguments, the_disk);
    EXPECT_EQ(plan.action, Action::kConvertEach) << testing::PrintToString(c.arguments);
    EXPECT_EQ(plan.names, c.scripts) << testing::PrintToString(c.arguments);
    // Compared for the rows without a suffix as well, so a name wrongly taken for one would show.
    EXPECT_EQ(plan.backup_suffix, c.backup_suffix) << testing::PrintToString(c.arguments);
  }
}

// Only paths are worked out here; no disk is involved, and the folders named need not exist.
TEST(BackupPathForTest, NamesTheBackupAsSedDoes) {
  struct Case {
    std::string script, suffix, backup;
  };
  // For "old_*" the folder dir/ is kept, then old_ is copied and the star becomes a.sql, giving
  // dir/old_a.sql. In "*-*.b" both stars are replaced, giving a.sql-a.sql.b after /abs/. A suffix
  // without a star follows the whole path, however many folders it has.
  const Case cases[] = {
      {"a.sql", ".orig", "a.sql.orig"},
      {"dir/sub/a.sql", ".orig", "dir/sub/a.sql.orig"},
      {"dir/a.sql", "old_*", "dir/old_a.sql"},
      {"dir/a.sql", "bak/*", "dir/bak/a.sql"},
      {"/abs/a.sql", "*-*.b", "/abs/a.sql-a.sql.b"},
      {"dir/a.sql", "", ""},   // no suffix: no backup
      {"dir/a.sql", "*", ""},  // the script itself: none either
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackupPathFor(c.script, c.suffix), c.backup) << c.script << " " << c.suffix;
  }
}

// Each row is planned twice, with --sql and with it taken out, to show that the option changes the
// rule and neither the action nor the names.
TEST(PlanLaunchTest, SqlChoosesTheRuleOfEveryFaceWhereverItStands) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::vector<std::string> names;
  };
  // Each row must name a script: --sql alone is refused, but with it removed the line would be
  // empty and open the window, so the two plans would differ. Those cases are in the refusal
  // tests.
  const Case cases[] = {
      {{"--sql", "a.sql"}, Action::kConvert, {"a.sql"}},
      {{"a.sql", "--sql"}, Action::kConvert, {"a.sql"}},
      {{"--sql", "a.sql", "out.sql"}, Action::kConvert, {"a.sql", "out.sql"}},
      {{"a.sql", "--sql", "out.sql"}, Action::kConvert, {"a.sql", "out.sql"}},
      {{"--sql", "--sql", "a.sql"}, Action::kConvert, {"a.sql"}},
      {{"--sql", "-", "-"}, Action::kConvert, {"-", "-"}},
      {{"-", "--sql", "out.sql"}, Action::kConvert, {"-", "out.sql"}},
      {{"--sql", "--", "--diff"}, Action::kConvert, {"--diff"}},
      {{"--sql", "--diff", "a.sql"}, Action::kDiff, {"a.sql"}},
      {{"--diff", "--sql", "a.sql"}, Action::kDiff, {"a.sql"}},
      {{"--diff", "a.sql", "--sql"}, Action::kDiff, {"a.sql"}},
      {{"--sql", "--diff", "-"}, Action::kDiff, {"-"}},
      {{"-i", "--sql", "a.sql", "b.sql"}, Action::kConvertEach, {"a.sql", "b.sql"}},
      {{"--sql", "a.sql", "--in-place", "b.sql"}, Action::kConvertEach, {"a.sql", "b.sql"}},
  };
  for (const Case& c : cases) {
    const LaunchPlan plan = PlanLaunch(c.arguments, the_disk);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(plan.action, c.action) << shown;
    EXPECT_EQ(plan.rule, LineRule::kSql) << shown;
    EXPECT_EQ(plan.names, c.names) << shown;
    // The same run without --sql keeps the line rule and does the same.
    std::vector<std::string> without;
    // Follows options_ended in PlanLaunch: once "--" is seen it stays true, so a "--sql" after it
    // is a name and is kept.
    bool ended = false;
    for (const std::string& argument : c.arguments) {
      ended = ended || argument == "--";
      // `--sql -- --diff` becomes `-- --diff`: the "--" has already set `ended` when it is tested,
      // so it is kept too. A repeated --sql is removed each time.
      if (ended || argument != "--sql") without.push_back(argument);
    }
    // Held to the same expected action and names as the first plan, which is what makes the two
    // runs alike.
    const LaunchPlan plain = PlanLaunch(without, the_disk);
    EXPECT_EQ(plain.rule, LineRule::kForeignKeys) << shown;
    EXPECT_EQ(plain.action, c.action) << shown;
    EXPECT_EQ(plain.names, c.names) << shown;
  }
  // Past "--" it is a name like any other.
  MemoryFileSystem named_on_disk = DiskWith({"--sql", "out.sql"});
  // Needs a disk of its own: the_disk has no file called --sql, so the same arguments would open
  // the window there.
  const LaunchPlan named = PlanLaunch({"--", "--sql", "out.sql"}, named_on_disk);
  EXPECT_EQ(named.action, Action::kConvert);
  EXPECT_EQ(named.names, (std::vector<std::string>{"--sql", "out.sql"}));
  EXPECT_EQ(named.rule, LineRule::kForeignKeys);
  // Help and version take it as they take any other option.
  EXPECT_EQ(PlanLaunch({"--sql", "--help"}, the_disk).action, Action::kShowHelp);
  // -V returns before --sql is reached; in the line above, --sql is read first and help is still
  // shown.
  EXPECT_EQ(PlanLaunch({"-V", "--sql"}, the_disk).action, Action::kShowVersion);
  // A name that is no script opens the window, as it does without --sql.
  const LaunchPlan missing = PlanLaunch({"--sql", "missing.sql"}, the_disk);
  // The window opens because the name is missing. With no name at all --sql would be refused
  // instead.
  EXPECT_EQ(missing.action, Action::kOpenWindow);
  EXPECT_EQ(missing.names, std::vector<std::string>{"missing.sql"});
}

// A user with a file called --help must still get help, and a mistyped option must not convert a
// file that happens to have its name.
TEST(PlanLaunchTest, AnOptionIsAnOptionEvenWhereAFileHasItsName) {
  // Every name exists as a file: none of them is converted.
  MemoryFileSystem everything_exists = DiskWith({"--help", "--version", "--diff", "-x.sql", "-n", "a.sql"});
  struct Case {
    std::vector<std::string> arguments;
    Action action;
  };
  // The option stands first in each row, because the loop looks for arguments[0] among the names.
  // -x.sql and -n are not in the table and do not start with -i, so they are refused although both
  // files exist.
  const Case cases[] = {
      {{"--help", "a.sql"}, Action::kShowHelp},
      {{"--version", "a.sql"}, Action::kShowVersion},
      {{"--diff", "a.sql"}, Action::kDiff},
      {{"-x.sql"}, Action::kRefuse},
      {{"-n"}, Action::kRefuse},
  };
  for (const Case& c : cases) {
    LaunchPlan plan = PlanLaunch(c.arguments, everything_exists);
    EXPECT_EQ(plan.action, c.action) << testing::PrintToString(c.arguments);
    // The option is never among the names, as a script or as an output.
    EXPECT_EQ(std::find(plan.names.begin(), plan.names.end(), c.arguments[0]), plan.names.end());
  }
}

// Compares the first line of each refusal with the message table, so rewording a message there
// does not break these cases. The full wording is pinned in
// ARefusalSaysWhatWasGivenAndWhatToWriteInstead.
TEST(PlanLaunchTest, RefusesWhatCannotBeMeantSafely) {
  struct Case {
    std::vector<std::string> arguments;
    std::string said;  // the refusal's first line, after "ibconv: "
  };
  // The order of the checks shows in these rows. `-x --help` is refused because -x is read first.
  // `-i --diff a.sql` clashes before its names are counted. `--sql --` has no names left, as "--"
  // is not one. --in-place-yes has no "=" after --in-place, and --sql takes no value, so both are
  // unknown options.
  const Case cases[] = {
      {{"-x"}, TextOf(Text::kUnknownOption, {"-x"})},
      {{"a.sql", "--in-place-yes"}, TextOf(Text::kUnknownOption, {"--in-place-yes"})},
      {{"-iV"}, TextOf(Text::kInPlaceNeedsScript)},  // -i with the suffix V, and no script
      {{"-x", "--help"}, TextOf(Text::kUnknownOption, {"-x"})},
      {{"a.sql", "b.sql", "c.sql"}, TextOf(Text::kTooManyArguments, {"3"})},
      {{"--", "a.sql", "-x.sql", "c.sql", "d.sql"}, TextOf(Text::kTooManyArguments, {"4"})},
      {{"--diff"}, TextOf(Text::kDiffNeedsScript)},
      {{"--diff", "a.sql", "b.sql"}, TextOf(Text::kDiffTakesOneScript, {"2", "a.sql b.sql"})},
      {{"-i"}, TextOf(Text::kInPlaceNeedsScript)},
      {{"-i", "--diff", "a.sql"}, TextOf(Text::kDiffAndInPlace)},
      {{"-"}, TextOf(Text::kStandardInputInPlace)},
      {{"-i", "a.sql", "-"}, TextOf(Text::kStandardInputInPlace)},
      // --sql changes no refusal, and has one of its own: no script to mend.
      {{"--sql"}, TextOf(Text::kSqlNeedsScript)},
      {{"--sql", "--"}, TextOf(Text::kSqlNeedsScript)},
      {{"--sql", "--sql"}, TextOf(Text::kSqlNeedsScript)},
      {{"--sql", "-"}, TextOf(Text::kStandardInputInPlace)},
      {{"--sql", "--diff"}, TextOf(Text::kDiffNeedsScript)},
      {{"-i", "--sql"}, TextOf(Text::kInPlaceNeedsScript)},
      {{"--sql", "-i", "--diff", "a.sql"}, TextOf(Text::kDiffAndInPlace)},
      {{"--sql", "a.sql", "b.sql", "c.sql"}, TextOf(Text::kTooManyArguments, {"3"})},
      {{"--sql=yes", "a.sql"}, TextOf(Text::kUnknownOption, {"--sql=yes"})},
  };
  for (const Case& c : cases) {
    LaunchPlan plan = PlanLaunch(c.arguments, the_disk);
    std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(plan.action, Action::kRefuse) << shown;
    // Cuts at the first line break, leaving out the usage or the second message that follows.
    EXPECT_EQ(plan.refusal.substr(0, plan.refusal.find('\n')), "ibconv: " + c.said) << shown;
  }
  // "/?" asks Windows programs for their help; on Linux it is a path.
  const LaunchPlan question = PlanLaunch({"/?"}, the_disk);
#ifdef _WIN32
  EXPECT_EQ(question.action, Action::kShowHelp);
#else
  // Without a leading '-' it is a name, and as the_disk has no such path the window opens.
  EXPECT_EQ(question.action, Action::kOpenWindow);
  EXPECT_EQ(question.names, std::vector<std::string>{"/?"});
#endif
}

// Pins the whole text as the user reads it, written out here and not taken from the message table,
// so a change of wording has to be made here as well.
TEST(PlanLaunchTest, ARefusalSaysWhatWasGivenAndWhatToWriteInstead) {
  struct Case {
    std::vector<std::string> arguments;
    std::string text;  // the lines before the usage, if any
    // Whether ShortUsageText follows. It does not where the refusal already says what to write
    // instead.
    bool usage;
  };
  // The count is of names, so `-- 'my script.sql' -b.sql "it's.sql"` says 3 although four
  // arguments were passed. In the command offered for it "--" comes back, because -b.sql would be
  // read as an option. A line break in a name is shown as \n, which keeps the message on one line,
  // and an escape character as \033.
  const Case cases[] = {
      {{"-x"}, "ibconv: unknown option -x\n", true},
      {{"a.sql", "b.sql", "c.sql"},
       "ibconv: 3 arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was "
       "converted\nibconv: to convert each in place, write: ibconv -i a.sql b.sql c.sql\n",
       false},
#ifndef _WIN32
      // The command offered is one to type: quoted for the shell, with "--"
      // before a name that starts with '-'.
      {{"--", "my script.sql", "-b.sql", "it's.sql"},
       "ibconv: 3 arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was "
       "converted\nibconv: to convert each in place, write: ibconv -i -- 'my script.sql' -b.sql \"it's.sql\"\n",
       false},
#endif
      {{"--diff"}, "ibconv: --diff needs a SCRIPT\n", true},
      {{"--diff", "a.sql", "b.sql"}, "ibconv: --diff takes one SCRIPT; 2 given: a.sql b.sql\n", true},
      // Names the terminal would act on are quoted.
      {{"-\x1b[2J"}, "ibconv: unknown option '-'$'\\033''[2J'\n", true},
      {{"--diff", "a\nb", "c"}, "ibconv: --diff takes one SCRIPT; 2 given: 'a'$'\\n''b' c\n", true},
      {{"-i"}, "ibconv: -i needs a SCRIPT\n", true},
      {{"-i", "--diff", "a.sql"}, "ibconv: --diff and -i cannot be used together\n", true},
      {{"--sql"}, "ibconv: --sql needs a SCRIPT\n", true},
      {{"-"},
       "ibconv: - (standard input) cannot be converted in place; give an OUTPUT (- for standard output)\n",
       false},
  };
  for (const Case& c : cases) {
    // Compared from the first character to the last, so a missing line end or a usage printed
    // where none belongs fails too.
    EXPECT_EQ(PlanLaunch(c.arguments, the_disk).refusal, c.text + (c.usage ? ShortUsageText() : ""))
        << testing::PrintToString(c.arguments);
  }
}

// Asks the real file system, through paths of a Unix-like system that need no set-up.
TEST(KindOfPathTest, TellsFilesFoldersAndMissingPathsApart) {
  EXPECT_EQ(SystemFileSystem().KindOfPath("/"), PathKind::kFolder);
  // A device counts as kFile: the kind is not limited to regular files.
  EXPECT_EQ(SystemFileSystem().KindOfPath("/dev/null"), PathKind::kFile);
  EXPECT_EQ(SystemFileSystem().KindOfPath("/no/such/path/at/all"), PathKind::kMissing);
  // An empty path is answered as missing, so an empty name on the command line opens the window.
  EXPECT_EQ(SystemFileSystem().KindOfPath(""), PathKind::kMissing);
}

}  // namespace
}  // namespace ibconv
