/*
 * Compares the reader with a reading by hand: the same masks, lexical state and terminator must
 * come out with each vector body and however a script is cut into pieces. The reference tests
 * first pin the hand reading to written-out positions, so the later comparisons rest on a checked
 * base. The parameterized tests then pass short scripts through ExpectAsByHand to
 * DifferenceInAnyPieces, which reads a script by hand once and calls Difference for one set of
 * cuts after another; the long generated script goes to Difference directly. A mismatch travels
 * back as a description, and an empty string means none.
 */
#include "sql/sql_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reference_sql_reader.h"

namespace ibconv {
namespace {

using reference::ReadInPieces;
using reference::ReadSqlByHand;
using reference::SqlReading;

/// `text` with its line ends, tabs, NULs and bytes above ASCII spelt out.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // The cast keeps bytes from 0x80 up positive where char is signed, so the range test and the
    // shift into kHex work: 0xD0 comes out as "\xd0".
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string MarkNames(unsigned marks) {
  std::string names;
  for (int k = 0; k < reference::kSqlMarkCount; ++k) {
    // The shift binds tighter than the "&", so this tests bit k of the marks.
    if ((marks >> k & 1) != 0) names += std::string(names.empty() ? "" : " ") + reference::kSqlMarkNames[k];
  }
  return "{" + names + "}";
}

std::string Cuts(const std::vector<std::size_t>& cuts, bool far) {
  std::string text = "pieces ending at";
  // At most twelve cuts are spelt out, since pieces of one byte over the long script would
  // otherwise list tens of thousands.
  for (std::size_t k = 0; k < cuts.size() && k < 12; ++k) text += " " + std::to_string(cuts[k]);
  if (cuts.size() > 12) text += " ...";
  return text + " and the end, " + (far ? "each readable to the end" : "each readable to the next line start");
}

/// Where reading `script` in the pieces `cuts` gives other masks, or leaves
/// the reader elsewhere after a piece, than reading it by hand; "" if nowhere.
std::string Difference(std::string_view script, const SqlReading& whole, SqlReader::Body body,
                       const std::vector<std::size_t>& cuts, bool far) {
  const reference::PieceReading got = ReadInPieces(script, whole, body, cuts, far);
  const std::string where = Cuts(cuts, far) + (script.size() <= 400 ? ", in \"" + Escaped(script) + "\""
                                                                    : std::string(" of the long script"));
  // These two checks come before the loop, which indexes got.marks by script position and so needs
  // one entry for each byte.
  if (!got.clean) return "a window with bits past its bytes, or written past the last: " + where;
  if (got.marks.size() != script.size()) return "masks for " + std::to_string(got.marks.size()) + " bytes: " + where;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (got.marks[i] == whole.marks[i]) continue;
    // Up to 24 bytes before the mismatch are shown; the clamp keeps the unsigned subtraction from
    // wrapping near the start of the script.
    const std::size_t from = i < 24 ? 0 : i - 24;
    return "byte " + std::to_string(i) + " ('" + Escaped(script.substr(i, 1)) + "' after \"" +
           Escaped(script.substr(from, i - from)) + "\"): the reader has " + MarkNames(got.marks[i]) + ", by hand " +
           MarkNames(whole.marks[i]) + "; " + where;
  }
  for (std::size_t k = 0; k < got.ends.size(); ++k) {
    const std::size_t end = got.ends[k];
    // The hand reading records its state after each byte, so the state after `end` bytes is at end
    // - 1. After no bytes there is no entry, and a fresh reader stands in code with ";" in force.
    const SqlLex lex = end == 0 ? SqlLex::kCode : whole.lex_after[end - 1];
    const std::string terminator = end == 0 ? ";" : whole.terminator_after[end - 1];
    if (got.lex_after[k] != lex) {
      return "lex() after " + std::to_string(end) + " bytes: " + std::to_string(static_cast<int>(got.lex_after[k])) +
             ", by hand " + std::to_string(static_cast<int>(lex)) + "; " + where;
    }
    if (got.terminator_after[k] != terminator) {
      return "terminator() after " + std::to_string(end) + " bytes: \"" + got.terminator_after[k] + "\", by hand \"" +
             terminator + "\"; " + where;
    }
  }
  return "";
}

/// The first way of handing `script` to the reader in pieces that gives
/// anything but what reading it by hand does: whole; cut in two at every
/// byte, the first piece readable to the next line start or to the end; a
/// piece of no bytes at every byte; in pieces of every size up to 70.
std::string DifferenceInAnyPieces(std::string_view script, SqlReader::Body body) {
  const SqlReading whole = ReadSqlByHand(script);
  std::string found = Difference(script, whole, body, {}, false);
  // Cuts at 0 and at script.size() are included, so an empty first piece and an empty last piece
  // are tried as well.
  for (std::size_t cut = 0; found.empty() && cut <= script.size(); ++cut) {
    found = Difference(script, whole, body, {cut}, false);
    if (found.empty()) found = Difference(script, whole, body, {cut}, true);
    // The same cut twice makes an empty piece between two others, which must change neither the
    // masks nor the carried state.
    if (found.empty()) found = Difference(script, whole, body, {cut, cut}, false);
  }
  // Sizes up to 70 cover pieces shorter than a window of 64 bytes, exactly one window, and one
  // window plus a few bytes.
  for (std::size_t size = 1; found.empty() && size <= 70 && size < script.size(); ++size) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = size; cut < script.size(); cut += size) cuts.push_back(cut);
    found = Difference(script, whole, body, cuts, false);
  }
  return found;
}

std::string Spaces(std::size_t n) { return std::string(n, ' '); }

/// Masks of `text` read by hand as a row of "x" and ".", one a byte.
std::string Row(const SqlReading& reading, unsigned mark) {
  std::string row;
  for (const unsigned marks : reading.marks) row += (marks & mark) != 0 ? 'x' : '.';
  return row;
}

/// Where the bytes in `mark` are.
std::vector<std::size_t> Positions(const SqlReading& reading, unsigned mark) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < reading.marks.size(); ++i) {
    if ((reading.marks[i] & mark) != 0) positions.push_back(i);
  }
  return positions;
}

using Offsets = std::vector<std::size_t>;

// The reference itself, on scripts small enough to check by eye.
TEST(ReferenceSqlReaderTest, MarksCommentsStringsAndNames) {
  const SqlReading r = ReadSqlByHand("a'b''c'\"d\"\"\"/* /* */e/*/ */f--g'h\"i\nj");
  // clang-format off
  // The script, its line end as "~":       a'b''c'"d"""/* /* */e/*/ */f--g'h"i~j
  EXPECT_EQ(Row(r, reference::kString),     ".xxxxxx..............................");
  EXPECT_EQ(Row(r, reference::kQuotedName), ".......xxxxx.........................");
  EXPECT_EQ(Row(r, reference::kComment),    "............xxxxxxxx.xxxxxx.xxxxxxx..");
  // clang-format on
  EXPECT_EQ(r.lex_after.back(), SqlLex::kCode);
  // Without a line end the comment stays open at the script's end.
  EXPECT_EQ(ReadSqlByHand("x -- y").lex_after.back(), SqlLex::kLineComment);
  EXPECT_EQ(ReadSqlByHand("/* */").lex_after[3], SqlLex::kBlockComment);  // after its "*"
  // The last two quotes are a doubled quote inside the string, so it is still open.
  EXPECT_EQ(ReadSqlByHand("'a''").lex_after.back(), SqlLex::kString);
}

TEST(ReferenceSqlReaderTest, MarksLineEndsAndWords) {
  const SqlReading r = ReadSqlByHand("a\n\rb\r\r\nc\r\n\nFoReSt(KEY)");
  // The CRs at 5 and 8 stand before an LF, so only the LFs at 6 and 9 are marked, and these are
  // not bare. "\n\r" at 1 and 2 is two line ends.
  EXPECT_EQ(Positions(r, reference::kLineEnd), (Offsets{1, 2, 4, 6, 9, 10}));
  EXPECT_EQ(Positions(r, reference::kBareLineEnd), (Offsets{1, 2, 4, 10}));
  // Words may overlap: "FoReSt" holds "fore" at 11 and "rest" at 13.
  EXPECT_EQ(Positions(r, reference::kWord), (Offsets{11, 13, 18}));
}

TEST(ReferenceSqlReaderTest, MarksStatementsAndFollowsSetTerm) {
  const SqlReading r = ReadSqlByHand(" a;;-- c\n /**/ b ';' ; SET TERM ^^ ;x^^^ ;^^ set term ; ^^;");
  // The ";" at 3 is an empty statement, both start and end. In "x^^^" the first two carets end the
  // statement at 38 and the third, at 39, starts the next; that one runs over the ";" at 41, which
  // no longer ends anything, to the "^^" ending at 43.
  EXPECT_EQ(Positions(r, reference::kStatementStart), (Offsets{1, 3, 15, 23, 36, 39, 45, 58}));
  EXPECT_EQ(Positions(r, reference::kStatementEnd), (Offsets{2, 3, 21, 35, 38, 43, 57, 58}));
  EXPECT_EQ(r.terminator_after[34], ";");  // up to the ";" that ends SET TERM ^^ ;
  EXPECT_EQ(r.terminator_after[35], "^^");
  EXPECT_EQ(r.terminator_after[56], "^^");  // within the "^^" that ends set term ; ^^
  EXPECT_EQ(r.terminator_after.back(), ";");
  // Not SET TERM: no old terminator after the new one; SET not first.
  EXPECT_EQ(Positions(ReadSqlByHand("set term ^ x; a^ b;"), reference::kStatementEnd), (Offsets{12, 18}));
  EXPECT_EQ(ReadSqlByHand("update t set term ^ ; a^").terminator_after.back(), ";");
}

class SqlReaderTest : public testing::TestWithParam<SqlReader::Body> {
 protected:
  void SetUp() override {
    // A reader asked for a body the processor lacks falls back to the default one, so without the
    // skip the test would pass under the wrong body's name.
    if (!SqlReader::Runs(GetParam())) GTEST_SKIP() << "this processor does not run the body";
  }

  /// Every script in `scripts` reads as by hand, in every way of cutting it.
  void ExpectAsByHand(const std::vector<std::string>& scripts) {
    for (const std::string& script : scripts) {
      // Only the first difference of a script is reported, but the loop goes on to the remaining
      // scripts.
      const std::string difference = DifferenceInAnyPieces(script, GetParam());
      EXPECT_EQ(difference, "");
    }
  }
};

TEST_P(SqlReaderTest, Comments) {
  ExpectAsByHand({
      "/* /* */ x; /*/ still */ y; /**/z;",
      "/*/;*/; a*/b; --;\r--;\n;-",
      "-- a ; 'comment\n x; -- \"quote\r\n'y--';",
      "a-/-*b;---x\n-;/",
      "x /* a\n b ; 'c\r\n */ y; /* unclosed ; 'x",
      "-- to the end, with no line end",
      // "/*", "*/" and "--" on both sides of a window's edge.
      "/*" + std::string(58, 'x') + "*/;" + Spaces(61) + "/*/ */;" + Spaces(61) + "-- c\n;",
      "/*" + std::string(59, 'x') + "*/;" + Spaces(62) + "/*/ */;" + Spaces(62) + "--\r;",
      "/*" + std::string(60, 'x') + "*/;" + Spaces(63) + "/*/*/;",
      Spaces(63) + "/**/;" + Spaces(60) + "/*" + std::string(70, '*') + "/;",
  });
}

// In the padded script the doubled quotes straddle edges: "''" lies at 127 and 128, and the empty
// quoted name at 191 and 192. A reader that forgot its state between windows would take the second
// quote for a new opening.
TEST_P(SqlReaderTest, StringsAndNames) {
  ExpectAsByHand({
      "'a''b' \"c\"\"d\" ; '' ;'''' \"\";",
      "'--' \"/*\" ; '\"' \"'\" ; '/*' */ x;",
      "'a\nb;\r\nc' x; \"a\rb\";",
      "insert into T values (1, 'it''s; -- not a comment');",
      "'" + std::string(100, 'x') + "'; \"" + std::string(130, 'y') + "\";",
      std::string(63, 'x') + "'a'" + std::string(61, 'x') + "''" + std::string(62, 'x') + "\"\"",
      "'unclosed; -- /*",
      "\"unclosed; -- /*",
  });
}

// With 63 letters in front, the CR is the last byte of a window and its LF the first of the next.
// The CR must not be marked, which can only be known by looking past the window or piece.
TEST_P(SqlReaderTest, LineEnds) {
  ExpectAsByHand({
      "a\rb\nc\r\nd\n\re\r\rf\n\ng\r\n\r\n\n\r\r",
      std::string(63, 'x') + "\r\ny\n" + std::string(61, 'z') + "\r\n\r\n" + std::string(60, 'w') + "\n\r",
      std::string(62, 'x') + "\r\n;" + std::string(64, 'y') + "\r",
      "-- c\r\nx; -- c\n\rx; -- c\rx;",
      "'a\r\nb'\r\n/* c\r\n\r\n */\n\r",
      "\r",
      "\n",
      "\r\n",
  });
}

// After 63 blanks the ";" ends a statement in a window's last bit and the "x" starts one in the
// next window's first. A script of line ends alone has neither starts nor ends.
TEST_P(SqlReaderTest, StatementEndsAndStarts) {
  ExpectAsByHand({
      ";;",
      ";;;a;b;;c ;",
      "  ;\n\n  x;\n\n\ty;\f\vz;",
      "/* c */ x; -- d\n y;x; /* c */ -- d\n\n y ;",
      "'a;b' \"c;d\" ; e /* ; */ f -- ;\n;",
      Spaces(63) + ";x" + Spaces(62) + ";;" + std::string(64, ';'),
      "\n\n\n",
      "create table T (A integer);\r\n\r\n/* next */\r\nalter table T add B integer;\r\n",
  });
}

// A terminator of 16 bytes is the longest accepted; with 17, SET TERM is refused and ";" stays in
// force. "SET TERM ;; ;" is refused too, as the new terminator is empty before the first ";". Once
// "E" is in force, the "E" of the next "SET" already ends a statement, so the old terminator does
// not come back.
TEST_P(SqlReaderTest, SetTerm) {
  ExpectAsByHand({
      "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END ^\nSET TERM ; ^\nx;",
      "set term !! ;\nbody; more !!\n!!!\nset term ; !!\n;",
      "set term ;; ;\na;;;b;;\nset term ; ;;\n;",
      "SET TERM ^ ;\n'^' \"^\" /* ^ */ -- ^\n^",
      "/* before */ SET\nTERM ^ ;\nx^",
      "SET -- c\r\nTERM /* long" + std::string(80, '-') + " */ ^ ;\r\nx^",
      "SET TERM ^ ; extra\nx;^",
      "SET TERM ^;; ^ ;",
      "SET TERM = 1; SET TERMX ^ ; SETTERM ^ ; update t set term ^ ; a;",
      "SET TERM a- ;\nx a--y;\n z a-;",
      "SET TERM -x ;\na --x;\n b -x;",
      "SET TERM E ;\nSET TERM ; E\nx;",
      "sEt TeRm ^^ ;x^^^ ;^^ set term ; ^^;",
      "SET TERM ^ ;\r\nSET TERM ; ^\r\nSET TERM ^ ;\r\nSET TERM ; ^\r\n;",
      Spaces(60) + "SET TERM ^ ;" + Spaces(50) + "x;^" + Spaces(61) + "set term !!! ^" + Spaces(60) + "a!!!",
      "SET TERM " + std::string(16, '!') + " ;\n" + Spaces(55) + std::string(16, '!') + "x" + std::string(16, '!'),
      "SET TERM " + std::string(17, '!') + " ;\nx!;",
      "SET NAMES WIN1251;\nSET SQL DIALECT 3;\nSET AUTODDL ON;\nSET",
  });
}

// A word is marked at its first byte, so one that crosses an edge needs bytes from the next
// window: "FoRe" lies at 62 to 65. The closing "for" is cut off by the script's end and must give
// no mark.
TEST_P(SqlReaderTest, WordsAnywhere) {
  ExpectAsByHand({
      "Fore fore FORE key KEY Key rest REST rEsT keyrest forest fo re",
      std::string(62, 'x') + "FoRe" + std::string(59, ' ') + "kEy" + std::string(60, 'r') + "rest",
      std::string(61, 'x') + "rest" + std::string(61, 'x') + "for",
      "'(' \"(\" /*(*/ --(\n ( foreign key (A) references P (ID)",
  });
}

// The "s" suffix keeps each literal's full length; a plain literal would end at its first NUL. The
// bytes 0x08 and 0x0e border the white space range, and "set" followed by bytes above ASCII is a
// longer word, not SET.
TEST_P(SqlReaderTest, OddBytes) {
  using namespace std::string_literals;
  ExpectAsByHand({
      "a\0b;\x80\xff'\0';\0"s,
      "\xd0\xb0 set\xd0\xb0 ; \x01\x08\x0e\x1f;\x7f"s,
      "SET TERM \x01\x02 ;\nx\x01\x02\n"s,
  });
}

TEST_P(SqlReaderTest, GeneratedScriptInBatchesAsTheConsumerReadsIt) {
  // A long script of the fragments above, in a fixed pseudo-random order.
  // clang-format off
  static constexpr std::string_view kFragments[] = {
      "/* ", "*/", "/*/", "--", "'", "''", "\"", "\"\"", ";", ";;", "^", "!!", "\r", "\n", "\r\n", "\n\r", " ",
      "\t", "fore", "KEY", "rest", "(", "create table T (A integer)", "SET TERM ^ ;\n", "set term ; ^\n",
      "SET TERM !! ^\n", "set term ^ !!\n", "x", "12", "SET", "term",
  };
  // clang-format on
  std::string script;
  std::uint32_t seed = 12345;
  while (script.size() < 40000) {
    // Unsigned 32-bit arithmetic wraps the same way everywhere, so the script is the same on each
    // run. The choice uses the upper bits because the low bits of such a generator repeat after
    // short periods.
    seed = seed * 1103515245 + 12345;
    script += kFragments[(seed >> 16) % std::size(kFragments)];
  }
  const SqlReading whole = ReadSqlByHand(script);
  // 4096 bytes fill 64 windows exactly, 4095 leave one bit of the last window to stay clear, 1000
  // end 40 bytes into the sixteenth, and 1 carries all state from piece to piece.
  for (const std::size_t batch : {std::size_t{4096}, std::size_t{4095}, std::size_t{1000}, std::size_t{1}}) {
    std::vector<std::size_t> cuts;
    for (std::size_t cut = batch; cut < script.size(); cut += batch) cuts.push_back(cut);
    EXPECT_EQ(Difference(script, whole, GetParam(), cuts, false), "") << "batch " << batch;
    EXPECT_EQ(Difference(script, whole, GetParam(), cuts, true), "") << "batch " << batch;
  }
}

std::string BodyName(const testing::TestParamInfo<SqlReader::Body>& info) {
  // The names become part of the test names, where GoogleTest wants letters and digits, each name
  // used once.
  switch (info.param) {
    case SqlReader::Body::kPlain:
      return "Plain";
    case SqlReader::Body::kSse2:
      return "Sse2";
    case SqlReader::Body::kAvx2:
      return "Avx2";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryBody, SqlReaderTest,
                         testing::Values(SqlReader::Body::kPlain, SqlReader::Body::kSse2, SqlReader::Body::kAvx2),
                         BodyName);

}  // namespace
}  // namespace ibconv
