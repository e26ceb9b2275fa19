#include "conversion/stream_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <random>
#include <set>

#include "conversion/script_error.h"
#include "conversion/test_support.h"

namespace ibconv {
namespace {

// What RewriteStream writes for `text`, read into a first block of `block`
// bytes, `piece` bytes at most a read; nothing when it refused the text.
std::optional<std::string> Streamed(const std::string& text, std::size_t block, std::size_t piece) {
  PieceSource in(text, piece);
  StringSink out;
  if (!RewriteStream(in, out, text.size(), block)) return std::nullopt;
  return out.text;
}

// Blocks and reads small enough to cut lines, line ends and the key anywhere,
// and the sizes a file is read with.
const std::size_t kBlockSizes[] = {1, 2, 3, 5, 16, 64, kStreamBlockSize};
const std::size_t kPieceSizes[] = {1, 3, 1000, kStreamBlockSize};

TEST(RewriteStreamTest, WritesWhatLoadingRewritingAndSavingWrite) {
  const std::string long_line = Repeated("0123456789", 30);
  const std::string texts[] = {
      "",
      "\n",
      "\r",
      "\r\n",
      "\n\n\r\r\n\r",
      "one line without an end",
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
      // Windows-1251 bytes, among them some that fold.
      "\xc0\xe1\xe2 foreign key \xd4\xca (\xc8\xc4)\r\n\xf0\xe5 RESTRICT\r\n\xff\xfe\r\n",
  };
  for (const std::string& text : texts) {
    const std::string expected = ConvertedText(text);
    for (std::size_t block : kBlockSizes) {
      for (std::size_t piece : kPieceSizes) {
        EXPECT_EQ(Streamed(text, block, piece), expected)
            << "block " << block << ", reads of " << piece << ", text: " << text;
      }
    }
  }
}

TEST(RewriteStreamTest, RandomScriptsComeOutAsTheWholeListWayWrites) {
  // Texts made of the parts that matter, in every order: the key and the
  // action in both cases and cut in two, parentheses and all three line ends.
  const std::string parts[] = {"foreign key", "FOREIGN KEY", "foreign", " key", "restrict", "RESTRICT",
                               "restr",       "(",           "\r",      "\n",   "\r\n",     " ",
                               "x",           "\xe0\xc0"};
  std::mt19937 random(20261215);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < count; ++i) text += parts[random() % std::size(parts)];
    const std::size_t block = 1 + random() % 40;
    const std::size_t piece = 1 + random() % 50;
    ASSERT_EQ(Streamed(text, block, piece), ConvertedText(text))
        << "round " << round << ", block " << block << ", reads of " << piece << ", text: " << text;
  }
}

TEST(RewriteStreamTest, RefusesATextWithANulByte) {
  const std::string texts[] = {
      std::string("\0", 1),
      std::string("foreign key F (A)\n\0restrict\n", 28),
      Repeated("a line\r\n", 100) + std::string("\0", 1),
      std::string(300, 'x') + std::string("\0", 1) + std::string(300, 'y') + "\n",
  };
  for (const std::string& text : texts) {
    for (std::size_t block : kBlockSizes) {
      for (std::size_t piece : kPieceSizes) {
        EXPECT_EQ(Streamed(text, block, piece), std::nullopt) << "block " << block << ", reads of " << piece;
      }
    }
  }
}

class TryConvertFileStreamingTest : public ::testing::Test {
 protected:
  const std::string kScript = "ALTER TABLE A\r\n  foreign key F (X) references B (Y)\n  on delete restrict\nend";
  TempFolder folder_;
};

TEST_F(TryConvertFileStreamingTest, ConvertsInPlaceToAnotherFileAndThroughALink) {
  const std::string expected = ConvertedText(kScript);
  const std::string script = folder_ / "db.sql";

  WriteBytes(script, kScript);
  ASSERT_TRUE(TryConvertFileStreaming(script, folder_ / "out.sql"));
  EXPECT_EQ(ReadBytes(folder_ / "out.sql"), expected);
  EXPECT_EQ(ReadBytes(script), kScript);

  ASSERT_EQ(::symlink("db.sql", (folder_ / "link.sql").c_str()), 0);
  ASSERT_TRUE(TryConvertFileStreaming(script, folder_ / "link.sql"));
  EXPECT_EQ(ReadBytes(script), expected);
  struct stat st;
  ASSERT_EQ(::lstat((folder_ / "link.sql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  WriteBytes(script, kScript);
  ASSERT_TRUE(TryConvertFileStreaming(script, script));
  EXPECT_EQ(ReadBytes(script), expected);
  EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"db.sql", "link.sql", "out.sql"}));
}

TEST_F(TryConvertFileStreamingTest, LeavesEverythingAsItWasWhereItCannotGoThisWay) {
  // Each case fails before or while writing; the caller then goes the other
  // way. No file may change, and no temporary file may stay behind.
  const std::string script = folder_ / "db.sql";
  const std::string old_output = "an older output\r\n";
  ASSERT_EQ(::mkdir((folder_ / "dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((folder_ / "fifo").c_str(), 0644), 0);  // with no writer: opening it would wait
  WriteBytes(folder_ / "nul.sql", std::string("foreign key F (A)\n\0\n", 21));
  struct Case {
    const char* name;
    std::string source;
    std::string target;
  };
  const Case cases[] = {
      {"a script holding a NUL byte", folder_ / "nul.sql", folder_ / "out.sql"},
      {"a missing script", folder_ / "missing.sql", folder_ / "out.sql"},
      {"a folder for a script", folder_ / "dir", folder_ / "out.sql"},
      {"a FIFO for a script", folder_ / "fifo", folder_ / "out.sql"},
      {"an output in a missing folder", script, folder_ / "missing/out.sql"},
      {"a folder for an output", script, folder_ / "dir"},
      {"a FIFO for an output, written in place", script, folder_ / "fifo"},
      {"a device for an output, written in place", script, "/dev/null"},
  };
  for (const Case& c : cases) {
    WriteBytes(script, kScript);
    WriteBytes(folder_ / "out.sql", old_output);
    EXPECT_FALSE(TryConvertFileStreaming(c.source, c.target)) << c.name;
    EXPECT_EQ(ReadBytes(script), kScript) << c.name;
    EXPECT_EQ(ReadBytes(folder_ / "out.sql"), old_output) << c.name;
    EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"db.sql", "dir", "fifo", "nul.sql", "out.sql"}))
        << c.name;
    EXPECT_TRUE(NamesIn(folder_ / "dir").empty()) << c.name;
  }
}

}  // namespace
}  // namespace ibconv
