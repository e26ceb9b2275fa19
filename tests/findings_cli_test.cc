// Lines that need a look, from outside: the real ibconv on real files tells
// where the converted script needs a hand, on standard error, and writes
// the same bytes as ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message_table.h"
#include "conversion/finding.h"
#include "tests/run_ibconv.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

using K = FindingKind;

// What ibconv says of examples/needs-a-look.sql named as `path`: each shape
// of the issue once, on the line where it stands.
std::string ExampleFindings(const std::string& path) {
  // The rows stand in line order because the text built from them is compared whole with standard
  // error. A line added to or taken from the example shifts the numbers below it, and a new row
  // also changes the count of 12 that the diff test expects in its summary.
  const std::vector<std::pair<int, K>> findings = {
      {14, K::kClauseInCreateTable},   {20, K::kRestrictLeft},          {27, K::kKeyWordsLost},
      {31, K::kAddBeforeClause},       {37, K::kRestrictLeft},          {40, K::kClauseWithoutAdd},
      {42, K::kEditInCommentOrString}, {43, K::kEditInCommentOrString}, {47, K::kRestrictInWord},
      {50, K::kParenthesisBeforeKey},  {53, K::kNearMiss},              {56, K::kSecondClause},
  };
  std::string text;
  for (const auto& [line, kind] : findings) {
    text += "ibconv: " + path + ":" + std::to_string(line) + ": " + std::string(FindingText(kind)) + "\n";
  }
  return text;
}

// Each test works on its own copy of the example in a temporary folder, since some runs convert
// the script in place and would otherwise overwrite the shared one.
class LinesThatNeedALookTest : public testing::Test {
 protected:
  void SetUp() override {
    script_ = ReadBytes(IBCONV_EXAMPLES_DIR "/needs-a-look.sql");
    // An empty script would give no findings at all; a failed assertion here keeps the test body
    // from running.
    ASSERT_FALSE(script_.empty());
    WriteBytes(folder_ / "needs-a-look.sql", script_);
    // Running inside the folder lets the tests pass bare file names, which the messages then
    // repeat as given.
    in_folder_.working_directory = folder_.path();
  }

  TempFolder folder_;
  RunOptions in_folder_;
  std::string script_;
};

TEST_F(LinesThatNeedALookTest, TheBatchRunNamesEachLineAndStillSucceeds) {
  const RunResult run = RunIbconv({"needs-a-look.sql", "out.sql"}, in_folder_);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, ExampleFindings("needs-a-look.sql"));
  // The text as the issue words the first one, so that editors jump to it.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "ibconv: needs-a-look.sql:14: clause inside CREATE TABLE: IB 5.11 takes \"Add Constraint\" only in "
            "ALTER TABLE; write \"Constraint NAME Foreign Key (...)\" here");
  EXPECT_EQ(ReadBytes(folder_ / "out.sql"), reference::Convert(script_));
  // Checked before the in-place run below, which overwrites this file.
  EXPECT_EQ(ReadBytes(folder_ / "needs-a-look.sql"), script_);

  // A single argument converts the script in place. It is given by its full path this time, so the
  // messages must carry that path instead of the bare name.
  const RunResult in_place = RunIbconv({folder_ / "needs-a-look.sql"});
  EXPECT_EQ(in_place.status, 0);
  EXPECT_EQ(in_place.err, ExampleFindings(folder_ / "needs-a-look.sql"));
  EXPECT_EQ(ReadBytes(folder_ / "needs-a-look.sql"), reference::Convert(script_));
}

TEST_F(LinesThatNeedALookTest, AfterTwentyLinesOnlyHowManyMore) {
  std::string script = "create table T (\n";
  for (int i = 0; i < 27; ++i) script += "  A" + std::to_string(i) + " integer references P (ID) on delete restrict,\r\n";
  script += "  Z integer);\n";
  WriteBytes(folder_ / "many.sql", script);
  const RunResult run = RunIbconv({"many.sql", "out.sql"}, in_folder_);
  EXPECT_EQ(run.status, 0);
  std::string expected;
  for (int line = 2; line < 22; ++line) {
    expected += "ibconv: many.sql:" + std::to_string(line) + ": " + std::string(FindingText(K::kRestrictLeft)) + "\n";
  }
  expected += "ibconv: many.sql: 7 more lines need a look\n";
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(ReadBytes(folder_ / "out.sql"), reference::Convert(script));
}

TEST_F(LinesThatNeedALookTest, DiffNamesThemTooAndCountsThemInItsSummary) {
  const RunResult run = RunIbconv({"--diff", "needs-a-look.sql"}, in_folder_);
  // Status 1 tells of differences, as diff does; the lines that need a look do not cause it, for
  // the batch run above names the same ones and ends with 0.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, ExampleFindings("needs-a-look.sql"));
  // The search starts before the final line end, so it finds the one that closes the line before
  // the summary: in "a\nb\n" it starts at 2, finds 1 and leaves "b\n".
  const std::string summary = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  EXPECT_EQ(summary,
            "foreign-key clauses rewritten: 8, restrict made No Action: 5, lines kept in the IB 5.11 form: 1, "
            "line ends made CR LF: 56, lines that need a look: 12\n");
  EXPECT_EQ(ReadBytes(folder_ / "needs-a-look.sql"), script_);
}

TEST_F(LinesThatNeedALookTest, EachScriptConvertedInPlaceIsNamedWithItsOwnLines) {
  WriteBytes(folder_ / "orders.sql", ReadBytes(IBCONV_EXAMPLES_DIR "/orders.sql"));
  const RunResult run = RunIbconv({"-i", "needs-a-look.sql", "orders.sql"}, in_folder_);
  EXPECT_EQ(run.status, 0);
  // The second script adds nothing here, so a finding carried over from the first or given the
  // wrong name would show.
  EXPECT_EQ(run.err, ExampleFindings("needs-a-look.sql"));
  EXPECT_EQ(ReadBytes(folder_ / "needs-a-look.sql"), reference::Convert(script_));
}

TEST_F(LinesThatNeedALookTest, AScriptInTheShapesTheRuleIsMadeForStaysQuiet) {
  WriteBytes(folder_ / "orders.sql", ReadBytes(IBCONV_EXAMPLES_DIR "/orders.sql"));
  // The first run writes to another file, so the diff still gets the unconverted script.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"orders.sql", "out.sql"}, std::vector<std::string>{"--diff", "orders.sql"}}) {
    const RunResult run = RunIbconv(arguments, in_folder_);
    EXPECT_EQ(run.err, "") << arguments[0];
    EXPECT_EQ(run.out.find("need a look"), std::string::npos) << arguments[0];
  }
}

}  // namespace
}  // namespace ibconv
