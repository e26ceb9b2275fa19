#include "conversion/sql_mends.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/shape_scanner.h"
#include "conversion/stream_rewrite.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

/// What --sql writes for `text`, read in blocks of `block` bytes at most
/// `piece` a read, and what still needs a look.
struct SqlRun {
  std::string text;
  FindingList findings;
};

SqlRun SqlConverted(const std::string& text, std::size_t block = kStreamBlockSize, std::size_t piece = kStreamBlockSize) {
  PieceSource in(text, piece);
  StringSink out;
  ConvertedOutput output(out, text.size());
  ShapeScanner scanner;
  WalkLines(in, text.size(), "test.sql", {&output, &scanner}, block, LineRule::kSql);
  return {out.text, scanner.findings()};
}

/// `text` with every line end CR LF.
std::string Crlf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

struct MendCase {
  const char* shape;
  const char* script;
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
    {"SET TERM between the statements",
     "SET TERM ^ ;\nALTER TABLE C foreign key FK1 (A) references P (ID)^\nSET TERM ; ^\n",
     "SET TERM ^ ;\nALTER TABLE C Add Constraint  FK1  Foreign Key (A) references P (ID)^\nSET TERM ; ^\n"},
};

// Block sizes that cut statements and lines anywhere, and the usual one.
constexpr std::size_t kBlocks[] = {1, 7, 64, kStreamBlockSize};

TEST(SqlMendsTest, MendsEachShapeTheLineRuleGetsWrong) {
  for (const MendCase& mend : kMends) {
    for (const std::size_t block : kBlocks) {
      const SqlRun run = SqlConverted(mend.script, block, block == 7 ? 3 : kStreamBlockSize);
      EXPECT_EQ(run.text, Crlf(mend.mended)) << mend.shape << ", blocks of " << block;
      EXPECT_EQ(run.findings.count(), 0u) << mend.shape << ", blocks of " << block;
    }
  }
}

TEST(SqlMendsTest, ChangesNothingInItsOwnOutput) {
  for (const MendCase& mend : kMends) {
    const std::string once = SqlConverted(mend.script).text;
    EXPECT_EQ(SqlConverted(once).text, once) << mend.shape;
  }
}

}  // namespace
}  // namespace ibconv
