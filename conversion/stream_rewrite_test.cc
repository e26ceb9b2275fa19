#include "conversion/stream_rewrite.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "tests/test_support.h"

namespace ibconv {
namespace {

// Checks RewriteStream over `text` at every block and read size, on every
// body of the SQL reader, against the plain conversion: the same bytes and
// the same progress reports.
void ExpectPlainConversion(const std::string& text) {
  const std::string expected = reference::Convert(text);
  const std::vector<std::size_t> expected_progress = ReferenceProgress(text);
  for (const SqlReader::Body body : RunnableBodies()) {
    const ReaderBodyInUse in_use(body);
    for (std::size_t block : kCuttingBlockSizes) {
      for (std::size_t piece : kPieceSizes) {
        const StreamRun run = Streamed(text, block, piece);
        const std::string where = "block " + std::to_string(block) + ", reads of " + std::to_string(piece) +
                                  ", body " + std::to_string(static_cast<int>(body)) + ", text " +
                                  testing::PrintToString(text);
        EXPECT_EQ(run.nul_offset, std::string_view::npos) << where;
        EXPECT_EQ(run.text, expected) << where;
        EXPECT_EQ(run.progress, expected_progress) << where;
      }
    }
  }
}

TEST(RewriteStreamTest, WritesWhatThePlainConversionWrites) {
  const std::string long_line = Repeated("0123456789", 30);
  const std::string texts[] = {
      "",
      "    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)\n        on delete restrict on update restrict;\n",
      "    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)\r\n        on delete restrict on update restrict;\r\n",
      "    foreign key FK_ORD (CUST_ID) references CUSTOMERS (ID)\r        on delete restrict on update restrict;\r",
      // A key line last, with and without its line end.
      "create table T (\nforeign key F (A) references U (B)",
      "create table T (\nFOREIGN KEY F (A) references U (B)\r\n",
      // Key lines in a row: each is the one after the other.
      "Foreign Key A (X)\nforeign key B (Y) restrict\nrestrict restrict restrict\nrestrict\n",
      // The line after a key line longer than any small block.
      "foreign key F (A)\n" + long_line + " restrict " + long_line + " RESTRICT restrict\nrestrict\n",
      // The key deep in a long line, and restrict on lines after no key.
      long_line + "foreign key F (A)" + long_line + "\r\nrestrict\r\nx\r\nrestrict\r\n",
      // A "(" before the key, none at all, two blanks between the words.
      "(foreign key F A\nrestrictrestrict\nforeign key G\nrestricted\nforeign  key H (C)\nrestrict\n",
      // Kept IB 5.11-form lines among rewritten ones: all reported.
      "a\r\nalter table T add foreign key (A) references U (B)\r\non delete restrict\r\nforeign key F (A)\r\n",
      // The key cut by a line end is no key.
      "foreign\nkey F (A)\nforeign\r\nkey\r\n",
      // Windows-1251 bytes, among them some that fold.
      "\xc0\xe1\xe2 foreign key \xd4\xca (\xc8\xc4)\r\n\xf0\xe5 RESTRICT\r\n\xff\xfe\r\n",
  };
  for (const std::string& text : texts) ExpectPlainConversion(text);
}

TEST(RewriteStreamTest, RandomScriptsComeOutAsThePlainConversionWrites) {
  // Texts made of the parts that matter, in every order: the key and the
  // action in both cases and cut in two, parentheses and all three line ends.
  const std::string parts[] = {"foreign key", "FOREIGN KEY", "foreign", " key", "restrict", "RESTRICT",
                               "restr",       "(",           "\r",      "\n",   "\r\n",     " ",
                               "x",           "\xe0\xc0",    "\t"};
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) text += parts[random() % std::size(parts)];
    const std::size_t block = 1 + random() % 40;
    const std::size_t piece = 1 + random() % 50;
    // Each round on one body of the reader, in turn.
    const std::vector<SqlReader::Body> bodies = RunnableBodies();
    const SqlReader::Body body = bodies[static_cast<std::size_t>(round) % bodies.size()];
    const ReaderBodyInUse in_use(body);
    const StreamRun run = Streamed(text, block, piece);
    const std::string where = "round " + std::to_string(round) + ", block " + std::to_string(block) +
                              ", reads of " + std::to_string(piece) + ", body " +
                              std::to_string(static_cast<int>(body)) + ", text " + testing::PrintToString(text);
    ASSERT_EQ(run.text, reference::Convert(text)) << where;
    ASSERT_EQ(run.progress, ReferenceProgress(text)) << where;
  }
}

/// Thrown by FailingSink.
struct SinkFailure : std::runtime_error {
  SinkFailure() : std::runtime_error("sink failed") {}
};

/// A sink that keeps what it is given, but fails its `fail_at`-th write (only
/// that one, so that any write after it would show).
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(int fail_at) : fail_at_(fail_at) {}
  void Write(const char* data, std::size_t size) override {
    if (++writes_ == fail_at_) throw SinkFailure();
    text.append(data, size);
  }
  std::string text;

 private:
  int fail_at_;
  int writes_ = 0;
};

// A large output goes out in many writes: lines of every length, lines longer
// than a block and key lines among them, must come out whole and in order,
// and a failed write must stop all writing.
TEST(RewriteStreamTest, ALargeOutputComesOutInOrderAndStopsAtAFailedWrite) {
  std::mt19937 random(2024);
  std::string text;
  while (text.size() < (12u << 20)) {
    // Mostly short lines, now and then one longer than a block or a key line.
    const unsigned kind = random() % 50;
    std::string line = kind == 0 ? std::string(300000 + random() % 900000, static_cast<char>('a' + random() % 26))
                       : kind == 1 ? "foreign key F" + std::to_string(text.size()) + " (A)"
                       : kind == 2 ? std::string(1100000, 'k') + " Foreign Key F (B)"
                                   : std::string(random() % 120, static_cast<char>('a' + random() % 26));
    if (random() % 7 == 0) line += " restrict";
    text += line + (random() % 2 ? "\n" : "\r\n");
  }
  const std::string expected = reference::Convert(text);
  const StreamRun run = Streamed(text, kStreamBlockSize, kStreamBlockSize);
  EXPECT_TRUE(run.text == expected) << "the output differs from the plain conversion";
  EXPECT_EQ(run.progress, ReferenceProgress(text));

  for (int fail_at : {1, 2, 7}) {
    PieceSource in(text, kStreamBlockSize);
    FailingSink sink(fail_at);
    EXPECT_THROW(RewriteStream(in, sink, text.size()), SinkFailure) << "failing at write " << fail_at;
    // Whatever got through is the start of the output: nothing was skipped,
    // and nothing was written after the failure.
    EXPECT_TRUE(expected.compare(0, sink.text.size(), sink.text) == 0) << "failing at write " << fail_at;
    EXPECT_LT(sink.text.size(), expected.size());
  }
}

TEST(RewriteStreamTest, WritesNothingPastANulByte) {
  // What was written before a NUL may be cut anywhere, but it is the start of
  // the conversion of the text before the NUL, and holds nothing from after.
  const std::string before = Repeated("foreign key F (A)\non delete restrict\n", 200);
  const std::string text = before + std::string("\0", 1) + "AFTER\n";
  const std::string expected = reference::Convert(before);
  for (std::size_t block : kCuttingBlockSizes) {
    const StreamRun run = Streamed(text, block, 1000);
    EXPECT_EQ(run.nul_offset, before.size()) << block;
    EXPECT_TRUE(expected.compare(0, run.text.size(), run.text) == 0) << block;
    EXPECT_EQ(run.text.find("AFTER"), std::string::npos) << block;
  }
}

}  // namespace
}  // namespace ibconv
