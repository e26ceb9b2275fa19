#include "conversion/foreign_key_rewrite.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/test_support.h"

namespace ibconv {
namespace {

using Lines = std::vector<std::string>;

// A key line's edits done on `line`, as if it followed no key line; whether
// it changed (not when kept in the IB 5.11 form).
bool RewriteKeyLine(std::string& line) {
  const LineEdit edit = RuleFor(line, Follows::kNothing);
  std::string edited;
  ForEachEditedPiece(line, edit, [&edited](std::string_view piece) { edited += piece; });
  line = edited;
  return edit.splice_count > 0;
}

// How many "restrict" of `line` become "No Action" after a rewritten key line.
int RewriteLineAfterKey(const std::string& line) { return RuleFor(line, Follows::kRewrittenKey).restricts; }

// The lines a conversion writes for `input` and its progress reports. The
// lines are joined by each kind of line end, with the last line ended and
// not, and read at several block sizes: all must give the same; the plain
// conversion too, as the fuzz targets hold the conversion to it.
std::pair<Lines, std::vector<std::size_t>> Rewrite(const Lines& input) {
  Lines lines;
  std::vector<std::size_t> reports;
  bool first = true;
  for (const std::string_view line_end : {"\n", "\r\n", "\r"}) {
    for (const bool last_ended : {true, false}) {
      std::string text;
      for (std::size_t i = 0; i < input.size(); ++i) {
        text += input[i];
        if (i + 1 < input.size() || last_ended) text += line_end;
      }
      // An empty last line without its line end is no line.
      if (!last_ended && !input.empty() && input.back().empty()) continue;
      for (const std::size_t block : {std::size_t{1}, std::size_t{7}, kStreamBlockSize}) {
        const StreamRun run = Streamed(text, block, block);
        const Lines run_lines = reference::SplitLines(run.text);
        EXPECT_EQ(run.text, reference::Convert(text)) << testing::PrintToString(text);
        EXPECT_EQ(run.progress, ReferenceProgress(text)) << testing::PrintToString(text);
        if (first) {
          lines = run_lines;
          reports = run.progress;
          first = false;
        }
        EXPECT_EQ(run_lines, lines) << testing::PrintToString(text) << ", block " << block;
        EXPECT_EQ(run.progress, reports) << testing::PrintToString(text) << ", block " << block;
      }
    }
  }
  return {lines, reports};
}

TEST(ForeignKeyRewriteTest, RewritesTheClauseAndTheActionsAfterIt) {
  struct Case {
    const char* name;
    Lines input;
    Lines expected;
    std::vector<std::size_t> reports;
  };
  const Case cases[] = {
      {"the worked example",
       {"    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)",
        "        on delete restrict on update restrict;"},
       {"    Add Constraint  FK_ORD  Foreign Key (CUST_ID) references CUSTOMERS (ID)",
        "        on delete No Action on update No Action;"},
       {0}},
      {"upper case", {"FOREIGN KEY F (A)", "ON DELETE RESTRICT"},
       {"Add Constraint  F  Foreign Key (A)", "ON DELETE No Action"}, {0}},
      {"mixed case", {"x Foreign KEY F (A)", "Restrict"},
       {"x Add Constraint  F  Foreign Key (A)", "No Action"}, {0}},
      {"two blanks between the words: no match", {"foreign  key F (A)", "restrict"},
       {"foreign  key F (A)", "restrict"}, {}},
      {"a tab between the words: no match", {"foreign\tkey F (A)", "restrict"},
       {"foreign\tkey F (A)", "restrict"}, {}},
      {"no parenthesis: only the first edit", {"foreign key F", "x"},
       {"Add Constraint  F", "x"}, {0}},
      {"a parenthesis before the key is the one replaced", {"check (a) foreign key F (b)", "x"},
       {"check  Foreign Key (a) Add Constraint  F (b)", "x"}, {0}},
      {"the key twice: only the first becomes the constraint", {"foreign key a foreign key (b)", ""},
       {"Add Constraint  a foreign key  Foreign Key (b)", ""}, {0}},
      {"only two restricts change on the next line",
       {"foreign key F (A)", "restrict RESTRICT Restrict"},
       {"Add Constraint  F  Foreign Key (A)", "No Action No Action Restrict"}, {0}},
      {"restrict inside a word changes too", {"foreign key F (A)", "restricted"},
       {"Add Constraint  F  Foreign Key (A)", "No Actioned"}, {0}},
      {"restrict on the matching line itself stays", {"foreign key F (A) restrict", "x"},
       {"Add Constraint  F  Foreign Key (A) restrict", "x"}, {0}},
      {"restrict two lines down stays", {"foreign key F (A)", "x", "restrict"},
       {"Add Constraint  F  Foreign Key (A)", "x", "restrict"}, {0}},
      {"two matching lines in a row",
       {"foreign key A (x) restrict", "foreign key B (y) restrict restrict", "restrict"},
       {"Add Constraint  A  Foreign Key (x) restrict",
        "Add Constraint  B  Foreign Key (y) No Action No Action", "No Action"},
       {0, 1}},
      {"progress reports are indexes",
       {"a", "b", "foreign key X (x)", "c", "d", "FOREIGN KEY Y (y)", "e"},
       {"a", "b", "Add Constraint  X  Foreign Key (x)", "c", "d", "Add Constraint  Y  Foreign Key (y)", "e"},
       {2, 5}},
      {"a matching last line gets its edits and completes",
       {"x", "foreign key F (A)"}, {"x", "Add Constraint  F  Foreign Key (A)"}, {1}},
      {"a single matching line", {"foreign key F (a)"}, {"Add Constraint  F  Foreign Key (a)"}, {0}},
      {"no matching line", {"create table T (", "restrict", ");"},
       {"create table T (", "restrict", ");"}, {}},
      {"an empty list", {}, {}, {}},
      {"Cyrillic text around the key passes unchanged",
       {"\xEF\xF0\xE8\xEC\xE5\xF0 foreign key \xCF (\xE0)", "\xFF restrict"},
       {"\xEF\xF0\xE8\xEC\xE5\xF0 Add Constraint  \xCF  Foreign Key (\xE0)", "\xFF No Action"}, {0}},
  };
  for (const Case& c : cases) {
    auto [lines, reports] = Rewrite(c.input);
    EXPECT_EQ(lines, c.expected) << c.name;
    EXPECT_EQ(reports, c.reports) << c.name;
  }
}

TEST(ForeignKeyRewriteTest, KeepsALineAlreadyInTheTargetForm) {
  // The first key followed, past blanks only, by "(" is the IB 5.11 form:
  // the line keeps its text, is still reported, and the next line still
  // gets its edits. Any other first key is the IB 4 form, rewritten.
  struct Case {
    const char* line;
    const char* expected;  // the line as the pass leaves it
  };
  const Case cases[] = {
      // Kept.
      {"Add Constraint  FK1  Foreign Key (A) references U (B)", "Add Constraint  FK1  Foreign Key (A) references U (B)"},
      {"ALTER TABLE T ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES U (B);",
       "ALTER TABLE T ADD CONSTRAINT FK1 FOREIGN KEY (A) REFERENCES U (B);"},
      {"alter table t add foreign key (a) references u (b);", "alter table t add foreign key (a) references u (b);"},
      {"foreign key(a)", "foreign key(a)"},
      {"fOrEiGn kEy \t \t(a)", "fOrEiGn kEy \t \t(a)"},
      {"(x) foreign key (a)", "(x) foreign key (a)"},
      {"foreign key (a) foreign key F (b)", "foreign key (a) foreign key F (b)"},
      {"insert into T values ('foreign key (x)');", "insert into T values ('foreign key (x)');"},
      {"FOREIGN KEY (\xE0\xC0)", "FOREIGN KEY (\xE0\xC0)"},
      // Rewritten as before: a name, or anything but a blank, before the "(".
      {"foreign key F (a)", "Add Constraint  F  Foreign Key (a)"},
      {"foreign key F(a)", "Add Constraint  F Foreign Key (a)"},
      {"foreign key F (a) foreign key (b)", "Add Constraint  F  Foreign Key (a) foreign key (b)"},
      {"foreign keys (a)", "Add Constraint s  Foreign Key (a)"},
      {"foreign key\v(a)", "Add Constraint \v Foreign Key (a)"},
      {"foreign key \xA0(a)", "Add Constraint  \xA0 Foreign Key (a)"},
      {"constraint F foreign key", "constraint F Add Constraint "},
      {"constraint F foreign key   ", "constraint F Add Constraint    "},
      {"check (a) foreign key F (b)", "check  Foreign Key (a) Add Constraint  F (b)"},
  };
  for (const Case& c : cases) {
    auto [lines, reports] = Rewrite({"x", c.line, "on delete restrict on update restrict"});
    EXPECT_EQ(lines, (Lines{"x", c.expected, "on delete No Action on update No Action"})) << c.line;
    EXPECT_EQ(reports, std::vector<std::size_t>{1}) << c.line;
    std::string edited = c.line;
    const bool changed = RewriteKeyLine(edited);
    EXPECT_EQ(changed, edited != c.line) << c.line;
    EXPECT_EQ(edited, c.expected) << c.line;
  }
}

TEST(ForeignKeyRewriteTest, RewriteLineAfterKeyCountsItsEdits) {
  const std::pair<std::string, int> cases[] = {
      {"", 0}, {"on delete cascade", 0}, {"on delete restrict", 1},
      {"on delete RESTRICT on update Restrict", 2}, {"restrict restrict restrict", 2}, {"restricted", 1},
  };
  for (const auto& [line, count] : cases) {
    EXPECT_EQ(RewriteLineAfterKey(line), count) << line;
  }
}

TEST(ForeignKeyRewriteTest, AfterAKeptLineRestrictMakesTwoNoActionsAtMost) {
  // A converted key line is kept on the next run; its follower already holds
  // the two "No Action" of the first run, so a third "restrict" stays.
  struct Case {
    const char* key_line;
    const char* follower;
    const char* expected;
  };
  const Case cases[] = {
      {"foreign key F (A)", "on delete restrict on update restrict /* restrict */",
       "on delete No Action on update No Action /* restrict */"},
      {"Add Constraint  F  Foreign Key (A)", "on delete No Action on update No Action /* restrict */",
       "on delete No Action on update No Action /* restrict */"},
      {"Add Constraint  F  Foreign Key (A)", "on delete NO ACTION on update restrict restrict",
       "on delete NO ACTION on update No Action restrict"},
      {"alter table T add foreign key (A) references U (B)", "on delete restrict on update restrict",
       "on delete No Action on update No Action"},
      {"alter table T add foreign key (A) references U (B)", "no action no action restrict",
       "no action no action restrict"},
  };
  for (const Case& c : cases) {
    auto [lines, reports] = Rewrite({c.key_line, c.follower});
    EXPECT_EQ(lines[1], c.expected) << c.key_line << " / " << c.follower;
    const std::string once = ConvertedText(std::string(c.key_line) + "\n" + c.follower + "\n");
    EXPECT_EQ(ConvertedText(once), once) << c.key_line << " / " << c.follower;
  }
}

TEST(ForeignKeyRewriteTest, ConvertingTheOutputAgainChangesNothing) {
  // Scripts made of realistic clauses, in both forms, with every line end:
  // what a run writes, a second run writes again byte for byte, at any block
  // and read size. (Its reports may differ: a key with no "(" after it is
  // gone from the output.)
  std::mt19937 random(20261216);
  for (int round = 0; round < 2000; ++round) {
    std::string choices(std::uniform_int_distribution<std::size_t>(0, 40)(random), '\0');
    for (char& c : choices) c = static_cast<char>(random());
    const std::string once = ConvertedText(RealisticScript(choices));
    const std::size_t block = 1 + random() % 64;
    const StreamRun again = Streamed(once, block, 1 + random() % 64);
    ASSERT_EQ(again.text, once) << "block " << block << ", script " << testing::PrintToString(once);
  }
}

TEST(ForeignKeyRewriteTest, TheKeyTwiceMayChangeAgain) {
  // Only the first key decides; once it has become "Add Constraint " the
  // second is first, with a name before its "(", and the first "(" left is
  // the one the first run made.
  const std::string once = ConvertedText("foreign key a foreign key b (c)");
  EXPECT_EQ(once, "Add Constraint  a foreign key b  Foreign Key (c)\r\n");
  EXPECT_EQ(ConvertedText(once), "Add Constraint  a Add Constraint  b  Foreign Key  Foreign Key (c)\r\n");
}

TEST(ForeignKeyRewriteTest, AScriptComesOutExactlyAsExpected) {
  // The whole road on a script: lines found by scanning, mixed line ends,
  // matches on both sides of every block edge.
  std::string input;
  std::string expected;
  std::vector<std::size_t> expected_reports;
  for (int i = 0; i < 300; ++i) {
    const char* end = i % 2 ? "\n" : "\r\n";
    if (i % 7 == 3) {
      input += "  Foreign key FK" + std::to_string(i) + " (C) references T (ID)" + end;
      expected += "  Add Constraint  FK" + std::to_string(i) + "  Foreign Key (C) references T (ID)\r\n";
      expected_reports.push_back(static_cast<std::size_t>(i));
    } else if (i % 7 == 4) {
      input += std::string("    on delete RESTRICT on update restrict") + end;
      expected += "    on delete No Action on update No Action\r\n";
    } else {
      input += "  col" + std::to_string(i) + " integer, -- restrict" + end;
      expected += "  col" + std::to_string(i) + " integer, -- restrict\r\n";
    }
  }
  for (std::size_t block : kCuttingBlockSizes) {
    const StreamRun run = Streamed(input, block, 1000);
    EXPECT_EQ(run.text, expected) << "block " << block;
    EXPECT_EQ(run.progress, expected_reports) << "block " << block;
  }
}

}  // namespace
}  // namespace ibconv
