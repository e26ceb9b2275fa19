/*
 * Checks ShapeScanner by feeding it scripts and comparing the findings, as text, with a table,
 * with another reading of the same script, or with lines built to be found. Join turns a case's
 * lines into one text, Scan walks that text through a fresh scanner by hand, and Show turns the
 * findings into something to compare and print. The two tables fix which lines must be found; the
 * random tests then hold the scanner to the same answer however the text is cut. Two tests also
 * run WalkLines itself, over a source read in blocks, and expect what the walk by hand found. The
 * reader's body is chosen by a local object that must stay alive while the scans under it run.
 */
#include "conversion/shape_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/line_walk.h"
#include "conversion/stream_rewrite.h"
#include "tests/lines_by_hand.h"
#include "tests/shape_lines.h"
#include "tests/test_support.h"

namespace ibconv {
namespace {

using Lines = std::vector<std::string>;
using K = FindingKind;

// Puts line_end between the lines, and after the last one only if last_ended is set. For the lines
// a and b with CR LF this gives "a\r\nb\r\n", or "a\r\nb" without the last end. No lines give an
// empty text either way.
std::string Join(const Lines& lines, std::string_view line_end, bool last_ended = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || last_ended) text += line_end;
  }
  return text;
}

// The defaults hand over all lines in one run with nothing readable after it, masked in pieces of
// 100 bytes; the random tests take this as the answer that other ways of cutting must match. Only
// the findings kept for showing come back, so a comparison through Scan says nothing about
// findings past FindingList::kShown. Use a scanner directly to check the counts.
std::vector<Finding> Scan(std::string_view text, std::size_t run_lines = SIZE_MAX, std::size_t extra = 0,
                          std::size_t piece = 100) {
  ShapeScanner scanner;
  WalkLinesByHand(text, scanner, run_lines, extra, piece);
  return scanner.findings().shown();
}

// Gives a line of text to a finding, with the kind as its number in FindingKind, so that a failed
// comparison shows both lists in full. The order counts: two lists with the same findings in
// another order differ. An empty list reads "none", which keeps a failure message from showing a
// blank side.
std::string Show(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) {
    text += std::to_string(f.line) + ": kind " + std::to_string(static_cast<int>(f.kind)) + "\n";
  }
  return text.empty() ? "none" : text;
}

// The lines of script carry no line ends, as Join adds them in each style. The findings in
// expected must stand in the order the scanner reports them, with lines counted from 1, because
// they are compared as one text. The name only serves to tell which case failed.
struct Case {
  const char* name;
  Lines script;
  std::vector<Finding> expected;
};

// Each shape a user's script may have, as the user would write it, and the
// lines that need a look (counted from 1).
const Case kShapes[] = {
    // --- A clause inside CREATE TABLE ---------------------------------------
    {"clause inside create table",
     {"create table ORDERS (", "    ID integer not null,", "    CUST_ID integer not null,", "    primary key (ID),",
      "    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)", "        on delete restrict on update restrict",
      ");"},
     {{5, K::kClauseInCreateTable}}},
    {"clause inside CREATE TABLE, capitals, tabs and blanks",
     {"CREATE  TABLE\tORDERS", "(", "\tID INTEGER NOT NULL,", "\tFOREIGN KEY FK_ORD (ID) REFERENCES CUSTOMERS (ID)",
      "\t\tON DELETE RESTRICT", ");"},
     {{4, K::kClauseInCreateTable}}},
    {"clause inside Create Table after a comment and a blank line",
     {"/* orders */", "", "Create /* the table */ Table ORDERS (", "  ID Integer,",
      "  Foreign Key FK_ORD (ID) References CUSTOMERS (ID));"},
     {{5, K::kClauseInCreateTable}}},
    {"Add Constraint inside CREATE TABLE, kept as it is",
     {"create table ORDERS (", "    ID integer,",
      "    Add Constraint  FK_ORD  Foreign Key (ID) references CUSTOMERS (ID)", ");"},
     {{3, K::kClauseInCreateTable}}},
    // --- Name and column list on two lines ----------------------------------
    {"name and column list on two lines",
     {"ALTER TABLE C foreign key FK1", "    (P_ID) references P (ID);"},
     {{1, K::kKeyWordsLost}}},
    {"name and column list on two lines, the actions on the third",
     {"alter table C", "  foreign key FK1", "    (P_ID) references P (ID)", "    on delete restrict;"},
     {{2, K::kKeyWordsLost}, {4, K::kRestrictLeft}}},
    // --- ADD before the clause ------------------------------------------------
    {"ADD before the clause",
     {"ALTER TABLE C ADD foreign key FK1 (P_ID) references P (ID)", "    on delete restrict;"},
     {{1, K::kAddBeforeClause}}},
    {"add on the line before the clause",
     {"alter table C add", "    foreign key FK1 (P_ID) references P (ID);"},
     {{2, K::kAddBeforeClause}}},
    {"a clause converted before, with the author's ADD in front",
     {"ALTER TABLE C ADD Add Constraint  FK1  Foreign Key (P_ID) references P (ID);"},
     {{1, K::kAddBeforeClause}}},
    {"the same across lines, with no name",
     {"alter table C add", "  ADD", "  Foreign Key (P_ID) references P (ID);"},
     {{3, K::kAddBeforeClause}}},
    {"one ADD before a converted clause is right",
     {"alter table C", "  Add Constraint  FK1  Foreign Key (P_ID) references P (ID);"},
     {}},
    // --- A RESTRICT action left -----------------------------------------------
    {"actions on the key line itself",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID) on delete restrict;"},
     {{1, K::kRestrictLeft}}},
    {"actions on the second line after the key line",
     {"ALTER TABLE C foreign key FK1 (P_ID)", "    references P (ID)", "    on delete RESTRICT;"},
     {{3, K::kRestrictLeft}}},
    {"actions after a comment line",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID)", "    -- no cascade here",
      "    on delete restrict on update restrict;"},
     {{3, K::kRestrictLeft}}},
    {"actions after a blank line",
     {"ALTER TABLE C", "    foreign key FK1 (P_ID) references P (ID)", "", "    on delete Restrict;"},
     {{4, K::kRestrictLeft}}},
    {"a third restrict on the line after",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID)",
      "  on delete restrict on update restrict, add constraint FK2 foreign key (Q_ID) references Q (ID) on delete "
      "restrict;"},
     {{2, K::kRestrictLeft}}},
    {"an inline reference with no key words",
     {"create table ORDERS (", "    ID integer not null,",
      "    CUST_ID integer references CUSTOMERS (ID) on delete restrict,", "    NOTE varchar(20)", ");"},
     {{3, K::kRestrictLeft}}},
    // --- A clause with no ADD ---------------------------------------------------
    {"clause with no ADD", {"ALTER TABLE C foreign key (P_ID) references P (ID);"}, {{1, K::kClauseWithoutAdd}}},
    {"clause with no ADD on the line after ALTER TABLE",
     {"alter table C", "\tFOREIGN KEY\t(P_ID) REFERENCES P (ID)", "\tON DELETE CASCADE;"},
     {{2, K::kClauseWithoutAdd}}},
    {"constraint without ADD in ALTER TABLE",
     {"ALTER TABLE C CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID);"},
     {{1, K::kClauseWithoutAdd}}},
    // A word that only ends in ADD or CONSTRAINT is neither, wherever it
    // stands among the tokens read before the clause.
    {"a word ending in add before a kept clause",
     {"ALTER TABLE C READD FOREIGN KEY (P_ID) REFERENCES P (ID);"},
     {{1, K::kClauseWithoutAdd}}},
    {"a word ending in constraint before a kept clause's name",
     {"ALTER TABLE C ADD NOCONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID);"},
     {{1, K::kClauseWithoutAdd}}},
    {"a word ending in add before ADD CONSTRAINT",
     {"alter table C", "  readd add constraint FK1 foreign key (P_ID) references P (ID);"},
     {}},
    {"a word ending in add before a clause the rule rewrites",
     {"alter table C $add", "    foreign key FK1 (P_ID) references P (ID);"},
     {}},
    // --- An edit inside a comment or a string ---------------------------------
    {"the words in a comment, restrict in a string after it",
     {"/* Foreign keys */", "insert into T values (1, 'restrict access');"},
     {{1, K::kEditInCommentOrString}, {2, K::kEditInCommentOrString}}},
    {"the words in a line comment",
     {"create table T (A integer); -- foreign key FK_T was dropped", "commit;"},
     {{1, K::kEditInCommentOrString}}},
    {"the words in a string",
     {"insert into NOTES values (1, 'see foreign key FK_X (A)');"},
     {{1, K::kEditInCommentOrString}}},
    {"the words in a comment spanning lines",
     {"/*", "   the foreign key FK_A (A) is added below", "*/", "ALTER TABLE C ADD CONSTRAINT FK_A FOREIGN KEY (A) REFERENCES P (ID);"},
     {{2, K::kEditInCommentOrString}}},
    {"the words' ( inside a comment",
     {"ALTER TABLE C foreign key FK1 /* (P_ID) */", "    (P_ID) references P (ID);"},
     {{1, K::kEditInCommentOrString}}},
    {"restrict in a string on the line after",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID);", "insert into T values (1, 'Restrict access');"},
     {{2, K::kEditInCommentOrString}}},
    {"restrict in a quoted name on the line after",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID);", "create table \"restrict\" (A integer);"},
     {{2, K::kEditInCommentOrString}}},
    // --- restrict inside a longer word ----------------------------------------
    {"restrict inside a longer word",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID);", "ALTER TABLE C ADD RESTRICTED smallint;"},
     {{2, K::kRestrictInWord}}},
    // --- The ( before the words -------------------------------------------------
    {"the ( before the words",
     {"ALTER TABLE C ADD CHECK (X > 0), foreign key FK1 (A) references P (ID);"},
     {{1, K::kParenthesisBeforeKey}}},
    {"a create table on one line",
     {"create table T (A integer, foreign key FK1 (A) references P (ID));"},
     {{1, K::kParenthesisBeforeKey}}},
    // --- Near misses --------------------------------------------------------------
    {"two blanks between the words", {"ALTER TABLE C foreign  key FK1 (A) references P (ID);"}, {{1, K::kNearMiss}}},
    {"a tab between the words", {"ALTER TABLE C FOREIGN\tKEY FK1 (A) REFERENCES P (ID);"}, {{1, K::kNearMiss}}},
    {"foreign at a line's end, key on the next",
     {"ALTER TABLE C foreign", "  key FK1 (A) references P (ID);"},
     {{1, K::kNearMiss}}},
    {"foreign at a line's end, key after a blank line",
     {"ALTER TABLE C Foreign   ", "", "Key FK1 (A) references P (ID);"},
     {{1, K::kNearMiss}}},
    // --- Two clauses on one line --------------------------------------------------
    {"two clauses on one line",
     {"ALTER TABLE C foreign key F1 (A) references P (ID), foreign key F2 (B) references Q (ID);"},
     {{1, K::kSecondClause}}},
    // --- One finding a line: the most telling -----------------------------------
    {"inside CREATE TABLE and restrict on the same line",
     {"create table T (", "  A integer,", "  foreign key FK1 (A) references P (ID) on delete restrict", ");"},
     {{3, K::kClauseInCreateTable}}},
};

// Shapes the rule converts into valid SQL, or that it need not touch.
const Case kValid[] = {
    {"the clause on the ALTER TABLE line, actions on the next",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID)", "    on delete restrict on update restrict;"},
     {}},
    {"the clause on the line after ALTER TABLE",
     {"alter table ORDERS", "    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)",
      "        on delete restrict on update restrict;", "alter table LINES", "    FOREIGN KEY FK_L (ORDER_ID) "
      "REFERENCES ORDERS (ID)", "        ON DELETE RESTRICT;"},
     {}},
    {"lines in the IB 5.11 form",
     {"ALTER TABLE C ADD CONSTRAINT FK1 FOREIGN KEY (P_ID) REFERENCES P (ID)", "  ON DELETE NO ACTION;",
      "ALTER TABLE C ADD FOREIGN KEY (Q_ID) REFERENCES Q (ID);",
      "ALTER TABLE C Add Constraint  FK2  Foreign Key (R_ID) references R (ID)",
      "    on delete No Action on update No Action;",
      "alter table C", "  add constraint FK3", "  foreign key (S_ID) references S (ID);"},
     {}},
    {"constraint NAME foreign key inside CREATE TABLE",
     {"create table T (", "    A integer,", "    B integer,", "    constraint FK_T foreign key (A) references U (B),",
      "    foreign key (B) references V (C)", ");"},
     {}},
    {"two clauses kept on one line",
     {"ALTER TABLE C ADD FOREIGN KEY (A) REFERENCES P (ID), ADD CONSTRAINT F2 FOREIGN KEY (B) REFERENCES Q (ID);"},
     {}},
    {"no foreign key at all",
     {"/* Customers; restrict nothing */", "create table CUSTOMERS (", "    ID integer not null,",
      "    \"Restrict\" varchar(10),", "    RESTRICTED smallint", ");",
      "insert into CUSTOMERS values (1, 'restrict to weekdays', 0);",
      "insert into CUSTOMERS values (2, 'it''s restrict; -- no', 1);", "-- on delete restrict", "commit;"},
     {}},
    {"near misses in comments and strings",
     {"-- foreign  key FK1 (A) was here", "insert into T values ('foreign\tkey');", "/* foreign", "   key */"},
     {}},
    {"a third restrict in a comment",
     {"ALTER TABLE C foreign key FK1 (P_ID) references P (ID)",
      "    on delete restrict on update restrict; -- not restrict"},
     {}},
    {"procedures and triggers under SET TERM",
     {"SET TERM ^ ;", "CREATE PROCEDURE P AS", "BEGIN", "  EXIT;", "END ^",
      "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS", "BEGIN", "  NEW.ID = 1;", "END ^", "SET TERM ; ^",
      "ALTER TABLE C foreign key FK1 (A) references P (ID)", "    on delete restrict;"},
     {}},
    {"tables and keys under SET TERM",
     {"set term !! ;", "create table T (A integer) !!", "alter table C foreign key FK1 (A) references T (A)",
      "  on delete restrict !!", "set term ;!!", "alter table D foreign key FK2 (A) references T (A);"},
     {}},
    {"a key words' line after a long line of strings and comments",
     {"insert into T values ('" + std::string(70, 'x') + " on delete restrict; foreign  key /* ', \"" +
          std::string(65, 'y') + " restrict\"); /* " + std::string(80, 'z') + " restrict */",
      "ALTER TABLE C foreign key FK1 (A) references P (ID)", "    on delete restrict;"},
     {}},
};

// Every case with LF, CR LF and CR line ends, the last line ended or not,
// its runs whole, cut into single lines or pairs, with more of the text
// readable after them or none, masked in pieces of several sizes by each
// body of the reader the processor runs: all must find the same.
void ExpectFindings(const Case& c) {
  // For one body of the reader a case is scanned 108 times: 3 line ends, 2 endings of the last
  // line, 3 run lengths, 2 amounts of readable text and 3 piece sizes. A value added to one of
  // these loops multiplies the time of both table tests.
  for (const SqlReader::Body body : RunnableBodies()) {
    // Has a name so that it lives to the end of this turn of the loop; an unnamed temporary would
    // be gone before the first scan below.
    const ReaderBodyInUse in_use(body);
    for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
      // Without a last line end, a one-line case ends right after its semicolon. The scanner holds
      // back the latest finding until a later line has one, so here it comes out only if the end
      // of the walk hands it over.
      for (const bool last_ended : {true, false}) {
        const std::string text = Join(c.script, line_end, last_ended);
        for (const std::size_t run_lines : {std::size_t{1}, std::size_t{2}, SIZE_MAX}) {
          for (const std::size_t extra : {std::size_t{0}, std::size_t{100}}) {
            // A piece of 7 bytes cannot hold the 8 letters of "restrict", so that word is cut
            // wherever it stands. Pieces of 64 match the width of a mask, and 100 is no multiple
            // of it, so the cuts wander through the masks.
            for (const std::size_t piece : {std::size_t{7}, std::size_t{64}, std::size_t{100}}) {
              // A failed EXPECT_EQ lets the other combinations run, so the output shows whether a
              // case fails everywhere or, say, only with CR. PrintToString writes line ends and
              // tabs as escapes, which makes the style of line end visible in the message.
              EXPECT_EQ(Show(Scan(text, run_lines, extra, piece)), Show(c.expected))
                  << c.name << "\n" << testing::PrintToString(text) << ", runs of " << run_lines << ", extra "
                  << extra << ", pieces of " << piece << ", body " << static_cast<int>(body);
            }
          }
        }
      }
    }
  }
}

TEST(ShapeScannerTest, FindsEachShapeOnItsLine) {
  // A few entries here expect nothing: they stand next to the shape they nearly match. In "readd
  // add constraint FK1 foreign key" there is one ADD before the clause, as READD is a longer word,
  // so it must not be reported as an ADD too many.
  for (const Case& c : kShapes) ExpectFindings(c);
}

TEST(ShapeScannerTest, FindsNothingInValidShapes) {
  // Each entry of this table expects an empty list, so a finding here is a false alarm. A new
  // entry belongs here if the rule converts it in full or has no need to touch it.
  for (const Case& c : kValid) ExpectFindings(c);
}

// Random scripts of tricky lines: the findings do not depend on how the
// lines come in runs, how far past a run its memory may be read, or where
// the 64-byte steps fall (blank lines put in front shift them, and the
// lines that need a look by as many).
TEST(ShapeScannerTest, FindsTheSameHoweverTheLinesComeIn) {
  // The seed is fixed and the numbers are used without a distribution, whose results may differ
  // between libraries. The standard fixes what mt19937 returns, so a failing round comes back on
  // the next run.
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    // Between 1 and 120 bytes, each set to the low eight bits of a random number; ShapeScript
    // makes the script from them. They may hold a zero byte, which is no trouble for a std::string
    // built by length.
    std::string choices(1 + random() % 120, '\0');
    for (char& c : choices) c = static_cast<char>(random());
    const std::string script = ShapeScript(choices);
    // The yardstick for the round. What follows shows only that other ways of reading agree with
    // it, not that the findings are right, which is left to the tables above.
    const std::vector<Finding> whole = Scan(script);
    for (const std::size_t run_lines : {std::size_t{1}, std::size_t{3}}) {
      for (const std::size_t extra : {std::size_t{0}, std::size_t{7}, std::size_t{1000}}) {
        ASSERT_EQ(Show(Scan(script, run_lines, extra)), Show(whole))
            << testing::PrintToString(script) << ", runs of " << run_lines << ", extra " << extra;
      }
    }
    // Every body of the reader, masking in pieces that cut anything.
    for (const SqlReader::Body body : RunnableBodies()) {
      // Each body is compared with the same list, so the bodies are also held to agree with one
      // another. Runs of two lines with nothing readable after them are combined here with pieces
      // down to a single byte, where each word and each CR LF pair is cut.
      const ReaderBodyInUse in_use(body);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{13}, std::size_t{64}}) {
        ASSERT_EQ(Show(Scan(script, 2, 0, piece)), Show(whole))
            << testing::PrintToString(script) << ", pieces of " << piece << ", body " << static_cast<int>(body);
      }
    }
    // From 1 to 70, so a shift can move the script to any place within a 64-byte step, and also
    // past a whole one.
    const std::size_t shift = 1 + random() % 70;
    std::vector<Finding> shifted = Scan(std::string(shift, '\n') + script, 1 + random() % 5, random() % 100);
    for (Finding& f : shifted) f.line -= shift;
    ASSERT_EQ(Show(shifted), Show(whole)) << testing::PrintToString(script) << ", shifted by " << shift;
  }
}

// The real pass over the lines, with the scanner beside the output and
// without it, at block sizes that cut lines anywhere: the same bytes
// written, and the findings those of the lines handed over by hand.
TEST(ShapeScannerTest, NeverChangesWhatTheConversionWrites) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::string choices(1 + random() % 80, '\0');
    for (char& c : choices) c = static_cast<char>(random());
    const std::string script = ShapeScript(choices);
    // Comparing the two passes alone would miss a mistake that both make, so the output is also
    // held against a conversion worked out separately.
    const std::string expected = reference::Convert(script);
    const std::vector<Finding> by_hand = Scan(script);
    const std::vector<SqlReader::Body> bodies = RunnableBodies();
    // Takes the bodies in turn, one a round, instead of all of them in each round. With three of
    // them, rounds 0, 3 and 6 would use the first. The object lasts to the end of the round and so
    // covers both passes at each block size.
    const ReaderBodyInUse in_use(bodies[static_cast<std::size_t>(round) % bodies.size()]);
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{64}, kStreamBlockSize}) {
      // The pass with the output alone and the one with the scanner beside it each get their own
      // source, sink and output, so nothing left by the first can reach the second.
      PieceSource alone_in(script, block);
      StringSink alone_out;
      ConvertedOutput alone(alone_out, script.size());
      WalkLines(alone_in, script.size(), {&alone}, block);
      PieceSource in(script, block);
      StringSink out;
      ConvertedOutput output(out, script.size());
      ShapeScanner scanner;
      // Both visitors are told of the same lines in one pass. The scanner answers true to
      // WantsCodeWordWindows and so may ask more of the pass than the output does; the checks
      // below make sure the written bytes stay the same all the same.
      WalkLines(in, script.size(), {&output, &scanner}, block);
      ASSERT_EQ(out.text, alone_out.text) << testing::PrintToString(script) << ", block " << block;
      ASSERT_EQ(out.text, expected) << testing::PrintToString(script) << ", block " << block;
      ASSERT_EQ(Show(scanner.findings().shown()), Show(by_hand)) << testing::PrintToString(script) << ", block "
                                                                  << block;
    }
  }
}

// The pass tells the scanner which 64-byte steps of the lines the rule left
// alone hold words in code, as it reads them for the key: an action left or
// a near miss in such lines is found wherever it falls, in the step after a
// key line, in the last step of the pass's 4 KB, in the first after it,
// under words in strings and comments that are not code.
TEST(ShapeScannerTest, FindsWhatTheRuleLeftAloneWhereverItsStepFalls) {
  // The rule deals with both lines of this text, so it adds no finding. It is there to put a key
  // line shortly before the lines under test.
  const std::string clause = "alter table C foreign key FK1 (A) references P (ID)\n  on delete restrict;\n";
  // The words in the two strings and in the comment must be passed over; only the last "restrict"
  // is code. One finding is due, and it is lost if the search of a step stops at the words that
  // are not code.
  const std::string left = "insert into T values ('restrict', 'foreign'); /* restrict */ alter table T drop B restrict;\n";
  const std::string near = "alter table D add foreign  key FK2 (B) references P (ID);\n";
  // Goes up by 1 as far as 64, so that each place within a 64-byte step is tried, then by 2 up to
  // 128 and by more after that, which keeps the number of scripts down.
  for (std::size_t shift = 0; shift < 300; shift += 1 + shift / 64) {
    // The filling lines are 38 bytes long, so the loop below stops at 3900 to 3937 bytes or at
    // 4000 to 4037. The line in left begins 74 bytes later, after the clause: at 3974 to 4011,
    // short of 4096, or at 4074 to 4111, on either side of it. With 0 nothing is filled in.
    for (const std::size_t filler : {std::size_t{0}, std::size_t{3900}, std::size_t{4000}}) {
      std::string script = clause + std::string(shift, ' ') + "\n";
      while (script.size() < filler) script += "insert into T values (1, 'restrict');\n";
      // Findings are due for left, for near and for left again, and none for the two clauses.
      script += clause + left + near + clause + left;
      const std::vector<Finding> by_hand = Scan(script);
      // Without this check the comparison below would also pass if both ways of reading found
      // nothing.
      ASSERT_EQ(by_hand.size(), 3u) << Show(by_hand);
      for (const std::size_t block : {std::size_t{7}, kStreamBlockSize}) {
        PieceSource in(script, block);
        ShapeScanner scanner;
        // The scanner is the only visitor here, so it has to get what it needs from the pass with
        // no output beside it.
        WalkLines(in, script.size(), {&scanner}, block);
        ASSERT_EQ(Show(scanner.findings().shown()), Show(by_hand))
            << "shift " << shift << ", filler " << filler << ", block " << block;
      }
    }
  }
}

TEST(ShapeScannerTest, KeepsTheFirstTwentyAndCountsAll) {
  Lines script = {"create table T ("};
  for (int i = 0; i < 25; ++i) script.push_back("  A" + std::to_string(i) + " integer references P (ID) on delete restrict,");
  script.push_back("  Z integer);");
  // Made here and not through Scan, which returns the kept findings but not how many there were.
  ShapeScanner scanner;
  WalkLinesByHand(Join(script, "\n"), scanner);
  // An ASSERT, as the loop below reads that many elements and must not run on a shorter list.
  ASSERT_EQ(scanner.findings().shown().size(), FindingList::kShown);
  EXPECT_EQ(scanner.findings().count(), 25u);
  // 25 found less the 20 kept.
  EXPECT_EQ(scanner.findings().more(), 5u);
  for (std::size_t i = 0; i < FindingList::kShown; ++i) {
    EXPECT_EQ(scanner.findings().shown()[i], (Finding{i + 2, K::kRestrictLeft}));
  }
}

}  // namespace
}  // namespace ibconv
