#include "sql/statement_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ibconv {
namespace {

struct Head {
  StatementKind kind;
  std::string new_terminator;
  std::size_t end;  // where it stopped, counted in the joined text
};

// Reads `pieces` one after another, as lines reach it, until it decides.
Head Read(const std::vector<std::string>& pieces, std::string_view terminator = ";") {
  StatementHead head;
  std::size_t offset = 0;
  for (const std::string& piece : pieces) {
    const char* const stop = head.Read(piece.data(), piece.data() + piece.size(), terminator);
    if (head.decided()) return {head.kind(), std::string(head.new_terminator()), offset + (stop - piece.data())};
    offset += piece.size();
  }
  return {head.kind(), "", offset};
}

TEST(StatementHeadTest, DecidesTheKindFromTheFirstWords) {
  struct Case {
    std::vector<std::string> pieces;
    StatementKind kind;
  };
  const Case cases[] = {
      {{"\n  create table T ("}, StatementKind::kCreateTable},
      {{"CREATE\tTABLE T"}, StatementKind::kCreateTable},
      {{"Alter Table C"}, StatementKind::kAlterTable},
      {{"alter\n", "-- the orders\n", "/* still\n", " */ table ORDERS\n"}, StatementKind::kAlterTable},
      {{"alter index I"}, StatementKind::kOther},
      {{"insert into T values (1);"}, StatementKind::kOther},
      {{"create tables"}, StatementKind::kOther},
      {{"createtable T"}, StatementKind::kOther},
      {{"'create' table"}, StatementKind::kOther},
      {{"  \n", "\n"}, StatementKind::kOther},  // not decided yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.pieces).kind, c.kind) << testing::PrintToString(c.pieces);
  }
}

TEST(StatementHeadTest, DecidesATableHeadJustAfterTable) {
  // CREATE or ALTER TABLE is matched whole where it starts a piece; split,
  // or with anything but white space between its words, word by word: the
  // kind and the end are the same either way.
  struct Case {
    std::vector<std::string> pieces;
    StatementKind kind;
    std::size_t end;
  };
  const Case cases[] = {
      {{"create table"}, StatementKind::kCreateTable, 12},
      {{"alter table"}, StatementKind::kAlterTable, 11},
      {{"ALTER TABLE T add"}, StatementKind::kAlterTable, 11},
      {{"Create \t\r\n Table(ID"}, StatementKind::kCreateTable, 16},
      {{"create ", "table T"}, StatementKind::kCreateTable, 12},
      {{"create", " table T"}, StatementKind::kCreateTable, 12},
      {{"create /**/ table T"}, StatementKind::kCreateTable, 17},
      {{"create table$ ("}, StatementKind::kOther, 13},
      {{"alter table_x add"}, StatementKind::kOther, 13},
      {{"create tabl"}, StatementKind::kOther, 11},
      {{"create(table"}, StatementKind::kOther, 6},
      {{"creates table"}, StatementKind::kOther, 7},
  };
  for (const Case& c : cases) {
    const Head head = Read(c.pieces);
    EXPECT_EQ(head.kind, c.kind) << testing::PrintToString(c.pieces);
    EXPECT_EQ(head.end, c.end) << testing::PrintToString(c.pieces);
  }
}

TEST(StatementHeadTest, SetTermSetsTheTerminatorAndEndsAfterTheOldOne) {
  const Head caret = Read({"SET TERM ^ ;\nCREATE"});
  EXPECT_EQ(caret.kind, StatementKind::kSetTerm);
  EXPECT_EQ(caret.new_terminator, "^");
  EXPECT_EQ(caret.end, 12u);

  const Head back = Read({"set term ;^\n"}, "^");
  EXPECT_EQ(back.kind, StatementKind::kSetTerm);
  EXPECT_EQ(back.new_terminator, ";");
  EXPECT_EQ(back.end, 11u);

  const Head bangs = Read({"/* procedures */ set\tterm !! ;"});
  EXPECT_EQ(bangs.kind, StatementKind::kSetTerm);
  EXPECT_EQ(bangs.new_terminator, "!!");

  // Not SET TERM: an UPDATE's SET, no old terminator after, a quote.
  EXPECT_EQ(Read({"set term = 1;"}).kind, StatementKind::kOther);
  EXPECT_EQ(Read({"set term ^\n;"}).kind, StatementKind::kOther);
  EXPECT_EQ(Read({"set term ' ;"}).kind, StatementKind::kOther);
  EXPECT_EQ(Read({"set names WIN1251;"}).kind, StatementKind::kOther);
}

TEST(MatchesNoCaseTest, ComparesEveryByteOfWordsOfEachLength) {
  // Every length up to two blocks of eight, so that each way of comparing
  // (byte by byte, four, eight, the last block over the one before) is
  // seen; the bytes lie at the end of a buffer of their own size, which a
  // sanitized build checks is not read past.
  const std::string letters = "abcdefghijklmnopqrstu_$0123";
  for (std::size_t size = 1; size <= 17; ++size) {
    const std::string small = letters.substr(0, size);
    std::vector<char> text(size);
    for (std::size_t i = 0; i < size; ++i) {
      const char c = small[i];
      text[i] = (i % 2 == 0 && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    EXPECT_TRUE(MatchesNoCase(text.data(), small)) << small;
    for (std::size_t i = 0; i < size; ++i) {
      for (const char other : {'x', '\0', ' ', '@'}) {
        if ((other | 0x20) == small[i]) continue;
        std::vector<char> wrong = text;
        wrong[i] = other;
        EXPECT_FALSE(MatchesNoCase(wrong.data(), small)) << small << " with byte " << i << " changed";
      }
    }
  }
  EXPECT_TRUE(MatchesNoCase("FOREIGN KEY", "foreign key"));  // a blank stays blank
  EXPECT_FALSE(MatchesNoCase("FOREIGN\tKEY", "foreign key"));
}

}  // namespace
}  // namespace ibconv
