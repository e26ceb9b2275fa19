#include "conversion/foreign_key_rewrite.h"

#include <gtest/gtest.h>

#include "conversion/test_support.h"

namespace ibconv {
namespace {

using Lines = std::vector<std::string>;

// Runs the pass over `input` and returns the lines and the progress reports.
std::pair<Lines, std::vector<std::size_t>> Rewrite(const Lines& input) {
  ScriptLines lines;
  for (const std::string& line : input) lines.Add(line);
  std::vector<std::size_t> reports;
  RewriteForeignKeys(lines, [&](std::size_t i) { reports.push_back(i); });
  return {AllLines(lines), reports};
}

TEST(RewriteForeignKeysTest, RewritesTheClauseAndTheActionsAfterIt) {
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
       {"a", "b", "foreign key (x)", "c", "d", "FOREIGN KEY (y)", "e"},
       {"a", "b", "Add Constraint   Foreign Key (x)", "c", "d", "Add Constraint   Foreign Key (y)", "e"},
       {2, 5}},
      {"a matching last line gets its edits and completes",
       {"x", "foreign key F (A)"}, {"x", "Add Constraint  F  Foreign Key (A)"}, {1}},
      {"a single matching line", {"foreign key (a)"}, {"Add Constraint   Foreign Key (a)"}, {0}},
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

TEST(RewriteForeignKeysTest, ASecondPassRewritesAgain) {
  // The rewritten line still holds the key text: the window allows one pass
  // per loaded script for this reason.
  ScriptLines lines;
  lines.Add("foreign key F (A)");
  RewriteForeignKeys(lines);
  RewriteForeignKeys(lines);
  EXPECT_EQ(lines.Get(0), "Add Constraint  F  Add Constraint   Foreign Key (A)");
}

TEST(RewriteForeignKeysTest, LoadedScriptComesOutExactlyAsExpected) {
  // The whole road on a loaded buffer: lines found by scanning, mixed line
  // ends, matches on both sides of the list's internal checkpoints.
  std::string input;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const char* end = i % 2 ? "\n" : "\r\n";
    if (i % 7 == 3) {
      input += "  Foreign key FK" + std::to_string(i) + " (C) references T (ID)" + end;
      expected += "  Add Constraint  FK" + std::to_string(i) + "  Foreign Key (C) references T (ID)\r\n";
    } else if (i % 7 == 4) {
      input += std::string("    on delete RESTRICT on update restrict") + end;
      expected += "    on delete No Action on update No Action\r\n";
    } else {
      input += "  col" + std::to_string(i) + " integer, -- restrict" + end;
      expected += "  col" + std::to_string(i) + " integer, -- restrict\r\n";
    }
  }
  ScriptLines lines;
  LoadText(lines, input);
  std::vector<std::size_t> reports;
  RewriteForeignKeys(lines, [&](std::size_t i) { reports.push_back(i); });
  EXPECT_EQ(SavedText(lines), expected);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), 3u);
  EXPECT_EQ(reports.back(), 297u);
  EXPECT_EQ(reports.size(), 43u);  // lines 3, 10, ..., 297
}

}  // namespace
}  // namespace ibconv
