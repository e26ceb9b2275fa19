/*
 * Checks the --sql conversion end to end: scripts go through WalkLines or WriteConversionDiff, and
 * the text and findings that come out are compared with what is expected. SqlConverted and
 * RuleConverted run a script with and without LineRule::kSql. Two tables supply most scripts,
 * kMends with its expected results and kRightOrOther without; RandomScript strings pieces of both
 * together. The random tests have no fixed answers: they hold the --sql output against the line
 * rule's, against the comments and strings a separate reader finds, and against what patch makes
 * of the diff.
 */
#include "conversion/sql_mends.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <algorithm>
#include <random>
#include <string>

#include "tests/reference_sql_reader.h"

#include "conversion/conversion_diff.h"
#include "conversion/shape_scanner.h"
#include "conversion/stream_rewrite.h"
#include "tests/test_support.h"
#include "tests/write_conversion_diff.h"

namespace ibconv {
namespace {

/// What --sql writes for `text`, read in blocks of `block` bytes at most
/// `piece` a read, and what still needs a look.
struct SqlRun {
  std::string text;
  // Collected by the ShapeScanner during the same walk that wrote `text`, so the two describe one
  // reading of the script.
  FindingList findings;
};

// Each call builds its own source, output and scanner, so runs share no state and converting a
// run's text again is a true second conversion. Small values of `block` and `piece` put the cuts
// inside words, clauses and statements.
SqlRun SqlConverted(const std::string& text, std::size_t block = kStreamBlockSize, std::size_t piece = kStreamBlockSize) {
  PieceSource in(text, piece);
  StringSink out;
  ConvertedOutput output(out, text.size());
  ShapeScanner scanner;
  WalkLines(in, text.size(), {&output, &scanner}, block, LineRule::kSql);
  return {out.text, scanner.findings()};
}

/// `text` with every line end CR LF.
std::string Crlf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The CR of a CR LF pair is dropped here and its LF then writes both bytes; without this the
    // pair would come out as two line ends. "a\r\nb\rc\n" gives three lines, each ended by CR LF,
    // and text already in that form comes back unchanged.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

// One row of kMends. `shape` serves only to name the row in a failure message; `script` is fed in
// as it stands, and `mended` passes through Crlf before it is compared.
struct MendCase {
  const char* shape;
  const char* script;
  // The double blanks are exact. The edit replaces only the words `foreign key`, by text that ends
  // in a blank, and the blank that stood before the key's name stays; the same happens before the
  // parenthesis. So `foreign key FK1 (` becomes `Constraint  FK1  Foreign Key (`.
  const char* mended;  // with LF for CR LF
};

// Each shape the line rule gets wrong, in the variants scripts have, and
// what --sql writes for it.
const MendCase kMends[] = {
    {"clause inside CREATE TABLE",
     "CREATE TABLE C (ID INTEGER, P_ID INTEGER,\n  foreign key FK1 (P_ID) references P (ID));\n",
     "CREATE TABLE C (ID INTEGER, P_ID INTEGER,\n  Constraint  FK1  Foreign Key (P_ID) references P (ID));\n"},
    {"clause converted before, inside CREATE TABLE",
     "create table C (ID integer,\n  Add Constraint  FK1  Foreign Key (P_ID) references P (ID)\n);\n",
     "create table C (ID integer,\n  Constraint  FK1  Foreign Key (P_ID) references P (ID)\n);\n"},
    {"name and column list on two lines",
     "ALTER TABLE C ADD foreign key FK1\n  (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD Constraint  FK1\n   Foreign Key (P_ID) references P (ID);\n"},
    {"name and column list on two lines, no ADD",
     "ALTER TABLE C foreign key FK1\r\n  (P_ID) references P (ID);\r\n",
     "ALTER TABLE C Add Constraint  FK1\n   Foreign Key (P_ID) references P (ID);\n"},
    {"the words alone, the name on the next line",
     "alter table C\n  foreign key\n  FK1 (P_ID) references P (ID);\n",
     "alter table C\n  Add Constraint \n  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"foreign at a line end, key on the next",
     "ALTER TABLE C ADD foreign\nkey FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD Constraint \n FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"ADD before the clause",
     "ALTER TABLE C ADD foreign key FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"ADD on the line before the clause",
     "ALTER TABLE C ADD\n  foreign key FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD\n  Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"ADD twice before the clause",
     "ALTER TABLE C ADD ADD foreign key FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"ADD Add Constraint, converted before",
     "ALTER TABLE C ADD Add Constraint  FK1  Foreign Key (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"the new form without ADD",
     "ALTER TABLE C foreign key (P_ID) references P (ID);\n",
     "ALTER TABLE C Add foreign key (P_ID) references P (ID);\n"},
    {"the new form, named, without ADD, the name a line before",
     "ALTER TABLE C CONSTRAINT FK1\n  FOREIGN KEY (P_ID) REFERENCES P (ID);\n",
     "ALTER TABLE C Add CONSTRAINT FK1\n  FOREIGN KEY (P_ID) REFERENCES P (ID);\n"},
    {"RESTRICT on the key line, new form",
     "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID) ON DELETE RESTRICT;\n",
     "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID) ON DELETE No Action;\n"},
    {"RESTRICT inline, old form",
     "ALTER TABLE C foreign key FK1 (P_ID) references P (ID) on delete restrict;\n",
     "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID) on delete No Action;\n"},
    {"RESTRICT two lines on",
     "ALTER TABLE C foreign key FK1 (P_ID) references P (ID)\n  on update cascade\n  on delete restrict;\n",
     "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID)\n  on update cascade\n"
     "  on delete No Action;\n"},
    {"RESTRICT after a comment and a blank line",
     "ALTER TABLE C foreign key FK1 (P_ID) references P (ID)\n  -- restrict, as the loader wants\n\n"
     "  on delete restrict;\n",
     "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID)\n  -- restrict, as the loader wants\n\n"
     "  on delete No Action;\n"},
    {"two lines of actions after a kept line",
     "alter table C add constraint F foreign key (A) references P (ID)\n on delete restrict\n on update restrict;\n",
     "alter table C add constraint F foreign key (A) references P (ID)\n on delete No Action\n on update No Action;\n"},
    {"near miss: two blanks",
     "ALTER TABLE C foreign  key FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C Add Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"near miss: a tab",
     "ALTER TABLE C ADD FOREIGN\tKEY FK1 (P_ID) REFERENCES P (ID);\n",
     "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) REFERENCES P (ID);\n"},
    {"two clauses on one line",
     "ALTER TABLE C ADD foreign key FK1 (A) references P (ID), ADD foreign key FK2 (B) references Q (ID);\n",
     "ALTER TABLE C ADD Constraint  FK1  Foreign Key (A) references P (ID), ADD Constraint  FK2  Foreign Key (B) "
     "references Q (ID);\n"},
    {"a second clause on the actions line",
     "ALTER TABLE C ADD foreign key FK1 (A) references P (ID)\n on delete restrict, ADD foreign key FK2 (B) "
     "references Q (ID) on delete restrict;\n",
     "ALTER TABLE C ADD Constraint  FK1  Foreign Key (A) references P (ID)\n on delete No Action, ADD Constraint  FK2  "
     "Foreign Key (B) references Q (ID) on delete No Action;\n"},
    {"the table's own ( before the words",
     "CREATE TABLE C (ID INTEGER, foreign key FK1 (P_ID) references P (ID));\n",
     "CREATE TABLE C (ID INTEGER, Constraint  FK1  Foreign Key (P_ID) references P (ID));\n"},
    {"a CHECK before the words",
     "ALTER TABLE C ADD CHECK (ID > 0), ADD foreign key FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD CHECK (ID > 0), ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"a comment with ( before the words",
     "ALTER TABLE C /* (new) */ ADD foreign key FK1 (P_ID) references P (ID);\n",
     "ALTER TABLE C /* (new) */ ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\n"},
    {"the words in a comment",
     "-- foreign key FK1 (A) was here\nCREATE TABLE T (A INTEGER);\n",
     "-- foreign key FK1 (A) was here\nCREATE TABLE T (A INTEGER);\n"},
    {"the words and an action in a string",
     "INSERT INTO MSG VALUES ('foreign key (X) on delete restrict');\n",
     "INSERT INTO MSG VALUES ('foreign key (X) on delete restrict');\n"},
    {"the words as a quoted name",
     "CREATE TABLE \"foreign key\" (A INTEGER);\n",
     "CREATE TABLE \"foreign key\" (A INTEGER);\n"},
    {"restrict inside a longer word after a key line",
     "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID);\nCREATE TABLE T (RESTRICTED INTEGER);\n",
     "ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID);\nCREATE TABLE T (RESTRICTED INTEGER);\n"},
    {"a comment after the clause on the key line",
     "ALTER TABLE C foreign key FK1 (A) references P (ID); -- see (notes)\n",
     "ALTER TABLE C Add Constraint  FK1  Foreign Key (A) references P (ID); -- see (notes)\n"},
    {"a quoted name for the key",
     "ALTER TABLE C ADD foreign key \"FK 1\" (P_ID) references P (ID);\n",
     "ALTER TABLE C ADD Constraint  \"FK 1\"  Foreign Key (P_ID) references P (ID);\n"},
    {"RESTRICT after a column's REFERENCES",
     "CREATE TABLE C (ID INTEGER,\n  P_ID INTEGER REFERENCES P (ID) ON DELETE RESTRICT);\n",
     "CREATE TABLE C (ID INTEGER,\n  P_ID INTEGER REFERENCES P (ID) ON DELETE No Action);\n"},
    {"SET TERM between the statements",
     "SET TERM ^ ;\nALTER TABLE C foreign key FK1 (A) references P (ID)^\nSET TERM ; ^\n",
     "SET TERM ^ ;\nALTER TABLE C Add Constraint  FK1  Foreign Key (A) references P (ID)^\nSET TERM ; ^\n"},
};

// Block sizes that cut statements and lines anywhere, and the usual one.
constexpr std::size_t kBlocks[] = {1, 7, 64, kStreamBlockSize};

TEST(SqlMendsTest, MendsEachShapeTheLineRuleGetsWrong) {
  for (const MendCase& mend : kMends) {
    for (const std::size_t block : kBlocks) {
      // Blocks of 7 bytes also get reads of at most 3, so a read can end short of the block that
      // is being filled; the other sizes are tried with full-sized reads.
      const SqlRun run = SqlConverted(mend.script, block, block == 7 ? 3 : kStreamBlockSize);
      EXPECT_EQ(run.text, Crlf(mend.mended)) << mend.shape << ", blocks of " << block;
      // A mended statement must leave nothing to look at: the right text with a finding still
      // reported is a failure too.
      EXPECT_EQ(run.findings.count(), 0u) << mend.shape << ", blocks of " << block;
    }
  }
}

// The statement open at the end of the text read so far waits for the next
// read, and so does one that ends on its first line.
TEST(SqlMendsTest, MendsAStatementThatEndsOnTheLineOfOneLeftOpen) {
  // The `;` that ends the ALTER TABLE shares its line with `commit`, which has neither a
  // terminator nor a line end. The word in the comment must survive while the one after `on
  // delete` becomes No Action, and the last line gains a CR LF.
  const std::string script =
      "ALTER TABLE C foreign key FK1 (A) references P (ID)\n  -- restrict, as before\n  on delete restrict; commit";
  const std::string mended =
      "ALTER TABLE C Add Constraint  FK1  Foreign Key (A) references P (ID)\r\n  -- restrict, as before\r\n"
      "  on delete No Action; commit\r\n";
  for (const std::size_t block : kBlocks) {
    const SqlRun run = SqlConverted(script, block);
    EXPECT_EQ(run.text, mended) << "blocks of " << block;
    // The second pass uses the same block size, so the cuts fall at new places in the longer,
    // converted text and must still change nothing.
    EXPECT_EQ(SqlConverted(run.text, block).text, mended) << "blocks of " << block;
  }
}

TEST(SqlMendsTest, ChangesNothingInItsOwnOutput) {
  for (const MendCase& mend : kMends) {
    const std::string once = SqlConverted(mend.script).text;
    // Converted clauses read as the IB 5.11 form the second time. In ALTER TABLE, `Add Constraint
    // FK1  Foreign Key (` already has the one ADD it needs, so none is added; in CREATE TABLE
    // there is none to remove. RESTRICT has become No Action, so that edit finds no word to act
    // on.
    EXPECT_EQ(SqlConverted(once).text, once) << mend.shape;
  }
}

/// The line rule's output and findings for `text`.
SqlRun RuleConverted(const std::string& text) {
  // One byte more than the text keeps the piece size above zero even for an empty script, and lets
  // a single read hold all of it.
  PieceSource in(text, text.size() + 1);
  StringSink out;
  ConvertedOutput output(out, text.size());
  ShapeScanner scanner;
  // Block size and rule are left at their defaults, which is what makes this the line rule's run,
  // the yardstick for the --sql runs.
  WalkLines(in, text.size(), {&output, &scanner});
  return {out.text, scanner.findings()};
}

// Shapes --sql does not know: it writes what the line rule writes, and
// names what the line rule's findings name, so that nothing is mended
// silently wrong.
TEST(SqlMendsTest, LeavesWhatItCannotMendAsTheLineRuleWritesIt) {
  struct Unknown {
    const char* text;
    std::size_t line;  // where the statement starts
  };
  // Most rows fail at one particular check of the mender. ALTER TABLE keeps one ADD and can drop
  // one more, so the third in `ADD ADD ADD` is refused; CREATE TABLE keeps none, so the second is.
  // In the last row the first clause is mendable, but the second has no column list, and the edits
  // already gathered for the statement are taken back.
  const Unknown kUnknown[] = {
      {"ALTER TABLE C foreign /* old */ key FK1 (A) references P (ID);\n", 1},
      {"ALTER TABLE C foreign key FK1 references P (ID);\n", 1},
      {"ALTER TABLE C ADD foreign key FK1 (A) references P (ID) restrict;\n", 1},
      {"ALTER INDEX foreign key FK1 (A);\nCREATE TABLE T (A INTEGER);\n", 1},
      {"SET TERM ^ ;\nALTER TABLE C foreign key F ?A) references P (ID)^\n", 2},
      {"CREATE TABLE C (A INTEGER, CONSTRAINT X foreign key FK1 (A) references P (ID));\n", 1},
      {"ALTER TABLE C ADD CONSTRAINT foreign key (A) references P (ID);\n", 1},
      {"ALTER TABLE C ADD ADD ADD foreign key FK1 (A) references P (ID);\n", 1},
      {"CREATE TABLE C (A INTEGER, ADD ADD foreign key FK1 (A) references P (ID));\n", 1},
      {"CREATE TABLE C (A INTEGER, ADD ADD foreign key (A) references P (ID));\n", 1},
      // Where no clause may stand: after a column's type, after a name that is not the table's.
      {"CREATE TABLE C (A INTEGER foreign key FK1 (A) references P (ID));\n", 1},
      {"ALTER TABLE C ADD A INTEGER foreign key (A) references P (ID);\n", 1},
      // Within one statement, a shape it knows goes with the one it does not.
      {"ALTER TABLE C ADD foreign key FK1 (A) references P (ID),\n  ADD foreign key FK2 references Q (ID);\n", 1},
  };
  for (const Unknown& unknown : kUnknown) {
    const SqlRun rule = RuleConverted(unknown.text);
    // What the line rule finds, and at least that --sql could not read the statement.
    std::vector<Finding> expected = rule.findings.shown();
    // The extra finding is expected only if the line rule reports nothing on the statement's first
    // line; a finding on a later line of the same statement does not stand in for it.
    if (std::none_of(expected.begin(), expected.end(), [&](const Finding& f) { return f.line == unknown.line; })) {
      expected.push_back(Finding{unknown.line, FindingKind::kShapeNotMended});
      // The lists are compared element by element, so the added finding has to move to its place
      // by line number.
      std::sort(expected.begin(), expected.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    }
    for (const std::size_t block : kBlocks) {
      const SqlRun sql = SqlConverted(unknown.text, block);
      EXPECT_EQ(sql.text, rule.text) << unknown.text << ", blocks of " << block;
      // The whole list is compared, not just its length, so a finding that is lost, doubled or put
      // on another line by a block cut shows up here.
      EXPECT_EQ(sql.findings.shown(), expected) << unknown.text << ", blocks of " << block;
    }
  }
}

// Statements that are right as the line rule converts them, and text that
// is no statement's clause.
const char* const kRightOrOther[] = {
    "ALTER TABLE C foreign key FK1 (P_ID) references P (ID)\n  on delete restrict on update cascade;\n",
    "alter table ORDERS\n    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)\n"
    "        on delete restrict on update restrict;\n",
    "ALTER TABLE C ADD CONSTRAINT FK2 FOREIGN KEY (A) REFERENCES P (ID)\n  ON DELETE NO ACTION;\n",
    "create table CUSTOMERS (\n    ID integer not null,\n    \"Restrict\" varchar(10),\n    primary key (ID)\n);\n",
    "insert into NOTES values (1, 'it''s restrict; -- no', 'foreign key (A)');\n",
    "/* foreign key FK_OLD (A) was dropped;\n   restrict it */\n",
    "-- the foreign key below is checked by the loader\n",
    "SET TERM ^ ;\nCREATE PROCEDURE P AS\nBEGIN\n  EXIT; /* foreign key */\nEND ^\nSET TERM ; ^\n",
    "commit;\n",
    "\n",
};

/// A script of `count` pieces drawn by `random` from the mends and the right
/// shapes, each with its own line ends: LF, CR LF, or, unless for `patch`, CR.
std::string RandomScript(std::mt19937& random, int count, bool for_patch = false) {
  // CR has to stay last: RandomScript leaves it out for patch by shortening the range it draws
  // from, not by looking at the values.
  static constexpr const char* kEnds[] = {"\n", "\r\n", "\r"};
  std::string script;
  for (int i = 0; i < count; ++i) {
    // One draw covers both tables laid end to end. Numbers below the size of kMends pick a mend,
    // and the rest, less that size, index kRightOrOther, so each row of either table is about
    // equally likely.
    const std::size_t pick = random() % (std::size(kMends) + std::size(kRightOrOther));
    const std::string piece = pick < std::size(kMends) ? kMends[pick].script : kRightOrOther[pick - std::size(kMends)];
    // `for_patch` counts as 1 when true, so the draw is from 2 endings instead of 3. It is made
    // once for each piece, so a script can mix endings between pieces but not within one.
    const char* const end = kEnds[random() % (std::size(kEnds) - for_patch)];
    for (std::size_t i = 0; i < piece.size(); ++i) {
      // Some rows carry CR LF themselves. Dropping the CR leaves the LF to be replaced by the
      // drawn ending; kept, it would add a line that the row does not have.
      if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') continue;  // one line end
      script += piece[i] == '\n' ? std::string(end) : std::string(1, piece[i]);
    }
  }
  return script;
}

// Splits at CR, LF or CR LF and drops the ending, so that texts with different line ends can be
// compared line by line. "a\r\nb" gives a and b; "a\n\n" gives a and an empty line, with no
// further line after the last ending.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  // A last line without an ending still counts, unless it is empty.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

/// For each line of `text`, the first and last statement (counted from 0) it holds bytes of.
std::vector<std::pair<std::size_t, std::size_t>> StatementsOfLines(std::string_view text) {
  const reference::SqlReading reading = reference::ReadSqlByHand(text);
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t statement = 0;
  bool line_open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line gets its entry at its first byte, so a text that ends with a line end has no entry
    // for an empty line after it. This matches how Lines counts, which lets one index serve both.
    if (!line_open) lines.push_back({statement, statement});
    line_open = true;
    // Recorded before the count goes up, so the byte that ends a statement still belongs to it.
    // With the `;` as that byte, "A;\nB;\n" gives {0, 1} and {1, 2}: the line end after a `;`
    // already falls in the next statement.
    lines.back().second = statement;
    if (reading.marks[i] & reference::kStatementEnd) ++statement;
    if (reading.marks[i] & reference::kLineEnd) line_open = false;
  }
  return lines;
}

/// The bytes of comments, strings and quoted names of `text`, in order,
/// each run of them ended by a NUL, with every line end CR LF.
std::string NotCode(std::string_view text) {
  const reference::SqlReading reading = reference::ReadSqlByHand(text);
  constexpr unsigned kNotCode = reference::kComment | reference::kString | reference::kQuotedName;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (reading.marks[i] & kNotCode) {
      bytes += text[i];
      // The NUL keeps runs apart, so bytes moving from one comment or string to the next would
      // show. The test for the last byte comes first because there is no mark after it to look at.
      if (i + 1 == text.size() || !(reading.marks[i + 1] & kNotCode)) bytes += '\0';
    }
  }
  // Line ends inside comments and strings are rewritten as CR LF like the others; evening them out
  // here leaves only real changes to be seen.
  return Crlf(bytes);
}

// Over random scripts of the shapes users write: each line --sql writes
// otherwise than the line rule lies in a statement that the line rule's
// findings name; comments, strings and names come out as they went in;
// and a second run changes nothing, every line ended by CR LF.
TEST(SqlMendsTest, KeepsTheLineRulesBytesWhereItIsRightAndNeverTouchesWhatIsNotCode) {
  // The fixed seed makes each run draw the same scripts, so a failure can be repeated. One draw
  // more or less in RandomScript changes every script after it.
  std::mt19937 random(20270101);
  for (int round = 0; round < 300; ++round) {
    const std::string script = RandomScript(random, 1 + static_cast<int>(random() % 6));
    const SqlRun rule = RuleConverted(script);
    const SqlRun sql = SqlConverted(script, round % 3 == 0 ? 5 : kStreamBlockSize);
    // The check below looks for names in shown(), so it needs the full list; a script with more
    // findings than are kept there could fail without a wrong mend.
    ASSERT_LE(rule.findings.count(), FindingList::kShown) << script;
    const std::vector<std::string> rule_lines = Lines(rule.text);
    const std::vector<std::string> sql_lines = Lines(sql.text);
    // Must stop the test on failure, since both lists are indexed together below. It holds because
    // mends neither add nor remove a line: when `foreign` and `key` stand on two lines, each is
    // edited on its own and the line end between them stays.
    ASSERT_EQ(sql_lines.size(), rule_lines.size()) << script;
    const auto statements = StatementsOfLines(script);
    for (std::size_t i = 0; i < sql_lines.size(); ++i) {
      if (sql_lines[i] == rule_lines[i]) continue;
      const bool named = std::any_of(rule.findings.shown().begin(), rule.findings.shown().end(), [&](const Finding& f) {
        // Two ranges of statements overlap when each starts no later than the other ends; finding
        // lines count from 1, hence the - 1. A finding on a line with {2, 2} accounts for a change
        // on a line with {2, 3}, but not for one with {3, 3}.
        return statements[f.line - 1].first <= statements[i].second && statements[i].first <= statements[f.line - 1].second;
      });
      EXPECT_TRUE(named) << "line " << i + 1 << " of " << testing::PrintToString(script) << "\n  rule: "
                         << rule_lines[i] << "\n  sql:  " << sql_lines[i];
    }
    // Compared with the script rather than with the line rule's output, so comments, strings and
    // quoted names must keep the bytes they came in with, apart from line ends.
    EXPECT_EQ(NotCode(sql.text), NotCode(script)) << testing::PrintToString(script);
    EXPECT_EQ(SqlConverted(sql.text).text, sql.text) << testing::PrintToString(script);
    // Crlf leaves a text alone only if it has no lone CR or LF; with the next check, the last line
    // is covered as well.
    EXPECT_EQ(Crlf(sql.text), sql.text) << testing::PrintToString(script);
    EXPECT_EQ(sql.text.empty() || sql.text.back() == '\n', true);

  }
}

// --sql --diff shows what --sql writes: patch makes of the script what
// --sql writes of its changed lines, and the summary counts the lines whose
// bytes are not the line rule's.
TEST(SqlMendsTest, TheDiffShowsTheMendsAndCountsTheLinesMended) {
  std::mt19937 random(20270102);
  for (int round = 0; round < 40; ++round) {
    // Only LF and CR LF here, because patch does not take a lone CR as the end of a line.
    const std::string script = RandomScript(random, 1 + static_cast<int>(random() % 5), true);
    PieceSource in(script, script.size() + 1);
    StringSink printed;
    const ConversionSummary summary =
        WriteConversionDiff(in, script.size(), "s.sql", printed, round % 2 == 0 ? 7 : kStreamBlockSize, LineRule::kSql);
    const std::vector<std::string> before = Lines(script);
    const std::vector<std::string> sql = Lines(SqlConverted(script).text);
    const std::vector<std::string> rule = Lines(RuleConverted(script).text);
    std::size_t mended = 0;
    // Each comparison adds 0 or 1. The count is of lines where --sql departs from the line rule,
    // not from the script: a line that both convert alike is changed but not mended.
    for (std::size_t i = 0; i < sql.size(); ++i) mended += sql[i] != rule[i];
    EXPECT_EQ(summary.lines_mended, mended) << script;
    EXPECT_EQ(printed.text.find("lines mended") != std::string::npos, mended > 0) << printed.text;
    // A new folder each round, so patch starts from this round's script and not from a file
    // patched before.
    TempFolder folder;
    WriteBytes(folder / "s.sql", script);
    WriteBytes(folder / "d", printed.text);
    // -F0 allows no fuzz: the context lines of the diff have to match the script exactly, so a
    // wrong one fails instead of being passed over. What patch prints goes to `log`, which the
    // failure message quotes.
    const std::string command = "cd '" + folder.path() + "' && patch -F0 s.sql < d > log 2>&1";
    // Without changed lines there is no hunk, and patch reports an error on input that has none.
    // The script then stays as written and still goes through the comparison below.
    if (summary.lines_changed > 0) {
      const int status = std::system(command.c_str());
      // The exit code means something only if the shell ended normally, so WIFEXITED is asked
      // first; a failed `cd` also gives a code other than 0.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(folder / "log") << testing::PrintToString(script) << "\n" << testing::PrintToString(printed.text);
    }
    // Lines drops the endings, so what is checked is the text of each line and the number of
    // lines, not which line end patch left.
    const std::vector<std::string> patched = Lines(ReadBytes(folder / "s.sql"));
    ASSERT_EQ(patched.size(), sql.size()) << script;
    for (std::size_t i = 0; i < sql.size(); ++i) {
      EXPECT_EQ(patched[i], sql[i] == before[i] ? before[i] : sql[i]) << "line " << i + 1 << " of " << script;
    }
  }
}

}  // namespace
}  // namespace ibconv
