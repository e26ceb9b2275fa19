// --sql from outside: the real ibconv takes it on every face and in any order
// of the options, and with it writes the SQL mended where the line rule
// leaves what IB 5.11 rejects; without it, every byte as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/mixed_ends_script.h"
#include "tests/reference_conversion.h"
#include "tests/run_ibconv.h"
#include "tests/sql_mend_cases.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

class SqlCli : public testing::Test {
 protected:
  // Runs ibconv in the test's folder, standard input read from `input`.
  RunResult Run(const std::vector<std::string>& arguments, const std::string& input = "/dev/null") {
    RunOptions options;
    options.working_directory = folder_.path();
    options.input_file = input;
    return RunIbconv(arguments, options);
  }

  TempFolder folder_;
};

TEST_F(SqlCli, EveryFaceTakesItInAnyOrder) {
  // A script with no foreign key: --sql writes what the line rule writes, so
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
      {{"--sql", "a.sql", "out.sql"}, false, 0, Out::kNothing, {"out.sql"}},
      {{"a.sql", "--sql", "out.sql"}, false, 0, Out::kNothing, {"out.sql"}},
      {{"a.sql", "out.sql", "--sql"}, false, 0, Out::kNothing, {"out.sql"}},
      {{"--sql", "--sql", "a.sql"}, false, 0, Out::kNothing, {"a.sql"}},
      {{"--sql", "--", "a.sql"}, false, 0, Out::kNothing, {"a.sql"}},
      {{"-i", "--sql", "a.sql", "b.sql"}, false, 0, Out::kNothing, {"a.sql", "b.sql"}},
      {{"--sql", "-i", "a.sql", "b.sql"}, false, 0, Out::kNothing, {"a.sql", "b.sql"}},
      {{"a.sql", "--sql", "--in-place", "b.sql"}, false, 0, Out::kNothing, {"a.sql", "b.sql"}},
      {{"--sql", "-", "-"}, true, 0, Out::kConversion, {}},
      {{"-", "-", "--sql"}, true, 0, Out::kConversion, {}},
      {{"--sql", "-", "out.sql"}, true, 0, Out::kNothing, {"out.sql"}},
      {{"--sql", "a.sql", "-"}, false, 0, Out::kConversion, {}},
      {{"--sql", "--diff", "a.sql"}, false, 1, Out::kDiff, {}},
      {{"--diff", "--sql", "a.sql"}, false, 1, Out::kDiff, {}},
      {{"--diff", "a.sql", "--sql"}, false, 1, Out::kDiff, {}},
      {{"--sql", "--diff", "-"}, true, 1, Out::kDiff, {}},
      {{"--diff", "-", "--sql"}, true, 1, Out::kDiff, {}},
  };
  WriteBytes(folder_ / "a.sql", kNoKeysScript);
  // What --diff says of it: only line ends change, so only the summary.
  const RunResult plain_diff = Run({"--diff", "a.sql"});
  ASSERT_EQ(plain_diff.status, 1) << plain_diff.err;
  ASSERT_EQ(plain_diff.out.find("@@"), std::string::npos) << plain_diff.out;
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    WriteBytes(folder_ / "a.sql", kNoKeysScript);
    WriteBytes(folder_ / "b.sql", kNoKeysScript);
    ::unlink((folder_ / "out.sql").c_str());
    const RunResult run = Run(c.arguments, c.from_input ? folder_ / "a.sql" : "/dev/null");
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_EQ(run.out, c.out == Out::kConversion ? kNoKeysConverted
                       : c.out == Out::kDiff     ? plain_diff.out
                                                 : "")
        << shown;
    for (const char* name : {"a.sql", "b.sql"}) {
      EXPECT_EQ(ReadBytes(folder_ / name), c.converted.count(name) ? kNoKeysConverted : kNoKeysScript)
          << shown << ": " << name;
    }
    std::set<std::string> names = {"a.sql", "b.sql"};
    if (c.converted.count("out.sql")) {
      names.insert("out.sql");
      EXPECT_EQ(ReadBytes(folder_ / "out.sql"), kNoKeysConverted) << shown;
    }
    EXPECT_EQ(NamesIn(folder_.path()), names) << shown;
  }
}

TEST_F(SqlCli, WhereTheLineRuleIsRightItsBytesAreWritten) {
  // Scripts whose every foreign-key clause the line rule makes valid IB 5.11
  // SQL: --sql writes the same bytes, names no line, and --diff says the same.
  struct Case {
    const char* what;
    std::string script;
  };
  const Case cases[] = {
      {"no foreign key", kNoKeysScript},
      {"a clause after a column, every line end", kMixedEndsScript},
      {"the bundled example", ReadBytes(IBCONV_EXAMPLES_DIR "/orders.sql")},
  };
  for (const Case& c : cases) {
    WriteBytes(folder_ / "s.sql", c.script);
    const RunResult run = Run({"--sql", "s.sql", "out.sql"});
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    const std::string written = ReadBytes(folder_ / "out.sql");
    EXPECT_EQ(written, reference::Convert(c.script)) << c.what;
    const RunResult diff = Run({"--sql", "--diff", "s.sql"});
    const RunResult plain_diff = Run({"--diff", "s.sql"});
    EXPECT_EQ(diff.status, 1) << c.what;
    EXPECT_EQ(diff.status, plain_diff.status) << c.what;
    EXPECT_EQ(diff.out, plain_diff.out) << c.what;
    EXPECT_EQ(diff.err, plain_diff.err) << c.what;
    // Its own output is what it would write: nothing would change.
    const RunResult again = Run({"--sql", "--diff", "out.sql"});
    EXPECT_EQ(again.status, 0) << c.what << ": " << again.out;
    EXPECT_EQ(again.out.find("@@"), std::string::npos) << c.what;
    EXPECT_EQ(ReadBytes(folder_ / "s.sql"), c.script) << c.what;
    EXPECT_EQ(ReadBytes(folder_ / "out.sql"), written) << c.what;
  }
}

TEST_F(SqlCli, WithNoScriptItIsRefusedAndOtherRefusalsStayAsTheyWere) {
  // Files named like the option, and a display that cannot be reached: a run
  // that converted one or tried the window would show it.
  for (const char* name : {"--sql", "a.sql", "b.sql", "c.sql"}) WriteBytes(folder_ / name, kNoKeysScript);
  const std::string usage = ShortUsageText();
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--sql"}, "ibconv: --sql needs a SCRIPT\n" + usage},
      {{"--sql", "--sql", "--"}, "ibconv: --sql needs a SCRIPT\n" + usage},
      {{"--sql", "--diff"}, "ibconv: --diff needs a SCRIPT\n" + usage},
      {{"-i", "--sql"}, "ibconv: -i needs a SCRIPT\n" + usage},
      {{"--sql", "-"},
       "ibconv: - (standard input) cannot be converted in place; give an OUTPUT (- for standard output)\n"},
      {{"--sql=yes", "a.sql"}, "ibconv: unknown option --sql=yes\n" + usage},
      {{"-sql", "a.sql"}, "ibconv: unknown option -sql\n" + usage},
      {{"--sql", "a.sql", "b.sql", "c.sql"},
       "ibconv: 3 arguments given; without -i ibconv takes one SCRIPT and at most one OUTPUT, so nothing was "
       "converted\nibconv: to convert each in place, write: ibconv -i a.sql b.sql c.sql\n"},
  };
  RunOptions options;
  options.working_directory = folder_.path();
  options.input_file = folder_ / "a.sql";
  options.environment = {{"DISPLAY", ":99999"}};
  for (const Case& c : cases) {
    const RunResult run = RunIbconv(c.arguments, options);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_EQ(run.out, "") << shown;
  }
  for (const char* name : {"--sql", "a.sql", "b.sql", "c.sql"}) {
    EXPECT_EQ(ReadBytes(folder_ / name), kNoKeysScript) << name;
  }
  EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"--sql", "a.sql", "b.sql", "c.sql"}));
  // Help and version take it as any other option.
  const RunResult help = Run({"--sql", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, UsageText());
  EXPECT_NE(help.out.find("\n      --sql  "), std::string::npos);
  const RunResult version = Run({"-V", "--sql"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, kVersionText);
}

TEST_F(SqlCli, ANamePastTheOptionsEndIsAFile) {
  WriteBytes(folder_ / "--sql", kMixedEndsScript);
  const RunResult in_place = Run({"--", "--sql"});
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(in_place.out + in_place.err, "");
  EXPECT_EQ(ReadBytes(folder_ / "--sql"), kMixedEndsConverted);
  WriteBytes(folder_ / "--sql", kNoKeysScript);
  const RunResult mended = Run({"--sql", "--", "--sql", "out.sql"});
  EXPECT_EQ(mended.status, 0) << mended.err;
  EXPECT_EQ(ReadBytes(folder_ / "out.sql"), kNoKeysConverted);
  EXPECT_EQ(ReadBytes(folder_ / "--sql"), kNoKeysScript);
  const RunResult by_path = Run({"--sql", "./--sql"});
  EXPECT_EQ(by_path.status, 0) << by_path.err;
  EXPECT_EQ(ReadBytes(folder_ / "--sql"), kNoKeysConverted);
}

TEST_F(SqlCli, WithoutItTheShapesConvertAsEver) {
  // The shapes --sql mends, converted without it: the line rule's bytes.
  for (const SqlMendCase& c : SqlMendCases()) {
    WriteBytes(folder_ / "in.sql", c.script);
    const RunResult run = Run({"in.sql", "out.sql"});
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.what;
    EXPECT_EQ(ReadBytes(folder_ / "out.sql"), reference::Convert(c.script)) << c.what;
  }
}

// --sql's bytes where the line rule is wrong.

TEST_F(SqlCli, MendsEachShape) {
  for (const SqlMendCase& c : SqlMendCases()) {
    WriteBytes(folder_ / "in.sql", c.script);
    const RunResult run = Run({"--sql", "in.sql", "out.sql"});
    EXPECT_EQ(run.status, 0) << c.what;
    // Mended, a line needs no look.
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(ReadBytes(folder_ / "out.sql"), c.mended) << c.what;
    EXPECT_EQ(ReadBytes(folder_ / "in.sql"), c.script) << c.what;
    const RunResult diff = Run({"--sql", "--diff", "in.sql"});
    EXPECT_EQ(diff.status, 1) << c.what;
    // Converting what --sql wrote changes nothing.
    const RunResult again = Run({"--sql", "--diff", "out.sql"});
    EXPECT_EQ(again.status, 0) << c.what << ": " << again.out;
    EXPECT_EQ(again.err, "") << c.what;
  }
}

TEST_F(SqlCli, MendsOnEveryFace) {
  const SqlMendCase all = AllSqlMendCases();
  struct Case {
    std::vector<std::string> arguments;
    bool from_input;       // standard input is all.sql
    const char* written;   // the file that then holds the mended script, or "-"
  };
  const Case cases[] = {
      {{"--sql", "all.sql"}, false, "all.sql"},
      {{"all.sql", "out.sql", "--sql"}, false, "out.sql"},
      {{"-i", "--sql", "all.sql"}, false, "all.sql"},
      {{"--sql", "-", "-"}, true, "-"},
      {{"-", "--sql", "out.sql"}, true, "out.sql"},
      {{"--sql", "all.sql", "-"}, false, "-"},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.arguments);
    WriteBytes(folder_ / "all.sql", all.script);
    const RunResult run = Run(c.arguments, c.from_input ? folder_ / "all.sql" : "/dev/null");
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_EQ(std::string(c.written) == "-" ? run.out : ReadBytes(folder_ / c.written), all.mended) << shown;
  }
  WriteBytes(folder_ / "all.sql", all.script);
  WriteBytes(folder_ / "mended.sql", all.mended);
  const RunResult diff = Run({"--diff", "--sql", "-"}, folder_ / "all.sql");
  EXPECT_EQ(diff.status, 1);
  const RunResult again = Run({"--sql", "--diff", "-"}, folder_ / "mended.sql");
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(again.err, "");
}

// With -i's suffix, the originals are kept and the scripts mended.
TEST_F(SqlCli, InPlaceWithABackupKeepsTheOriginalsAndMends) {
  const SqlMendCase all = AllSqlMendCases();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-i.orig", "--sql", "a.sql", "b.sql"},
        std::vector<std::string>{"--sql", "--in-place=.orig", "a.sql", "b.sql"}}) {
    const std::string shown = testing::PrintToString(arguments);
    for (const char* name : {"a.sql", "b.sql"}) WriteBytes(folder_ / name, all.script);
    const RunResult run = Run(arguments);
    EXPECT_EQ(run.status, 0) << shown << run.err;
    EXPECT_EQ(run.err, "") << shown;
    for (const char* name : {"a.sql", "b.sql"}) {
      EXPECT_EQ(ReadBytes(folder_ / name), all.mended) << shown << ": " << name;
      EXPECT_EQ(ReadBytes(folder_ / (std::string(name) + ".orig")), all.script) << shown << ": " << name;
    }
  }
}

// What --sql --diff prints, patch applies; standard error names only what
// --sql could not mend, as findings are shown.
TEST_F(SqlCli, ItsDiffAppliesAndOnlyWhatIsLeftIsNamed) {
  const std::string script =
      "CREATE TABLE C (ID INTEGER, P_ID INTEGER,\n"
      "  foreign key FK1 (P_ID) references P (ID)\n"
      "    on delete restrict);\n"
      "ALTER TABLE C ADD foreign key FK2 (ID) references P (ID);\n"
      "ALTER INDEX foreign key FK3 (A);\n";
  WriteBytes(folder_ / "s.sql", script);
  const RunResult diff = Run({"--sql", "--diff", "s.sql"});
  EXPECT_EQ(diff.status, 1);
  EXPECT_NE(diff.out.find(", lines mended: 2"), std::string::npos) << diff.out;
  const std::string left =
      "ibconv: s.sql:5: a statement --sql cannot read: it is written as the line rule writes it; check its "
      "foreign keys by hand\n";
  EXPECT_EQ(diff.err, left);
  WriteBytes(folder_ / "d.patch", diff.out);
  ASSERT_EQ(std::system(("cd '" + folder_.path() + "' && patch -s s.sql < d.patch").c_str()), 0);
  EXPECT_EQ(ReadBytes(folder_ / "s.sql"),
            "CREATE TABLE C (ID INTEGER, P_ID INTEGER,\n"
            "  Constraint  FK1  Foreign Key (P_ID) references P (ID)\r\n"
            "    on delete No Action);\r\n"
            "ALTER TABLE C ADD Constraint  FK2  Foreign Key (ID) references P (ID);\r\n"
            "ALTER INDEX Add Constraint  FK3  Foreign Key (A);\r\n");
  WriteBytes(folder_ / "s.sql", script);
  const RunResult run = Run({"--sql", "s.sql", "out.sql"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, left);
  // The line rule alone names more.
  const RunResult rule = Run({"s.sql", "rule.sql"});
  EXPECT_NE(rule.err, left);
  EXPECT_NE(rule.err.find("s.sql:2:"), std::string::npos) << rule.err;
}

}  // namespace
}  // namespace ibconv
