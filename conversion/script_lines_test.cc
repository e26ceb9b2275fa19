#include "conversion/script_lines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <random>

#include "conversion/script_error.h"
#include "conversion/test_support.h"

namespace ibconv {
namespace {

using Lines = std::vector<std::string>;

TEST(ScriptLinesSplitTest, EachLineEndEndsExactlyOneLine) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},      // LF CR: two line ends
      {"a\r\rb", {"a", "", "b"}},      // CR CR
      {"a\r\r\nb", {"a", "", "b"}},    // CR CR LF
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\r\n\r\n\r\n", {"", "", ""}},
      {"a\r\n\n", {"a", ""}},
      {"\xEF\xBB\xBFselect\n", {"\xEF\xBB\xBFselect"}},  // a byte-order mark stays
      {"\xC8\xCC\xDF\r\n\xE8\xEC\xFF", {"\xC8\xCC\xDF", "\xE8\xEC\xFF"}},
      {std::string("ab\0cd\nef", 8), {"ab"}},  // a NUL ends the text
      {std::string("\0x", 2), {}},
  };
  for (const Case& c : cases) {
    ScriptLines lines;
    LoadText(lines, c.bytes);
    EXPECT_EQ(AllLines(lines), c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(lines.Count(), c.lines.size());
  }
}

TEST(ScriptLinesSaveTest, EveryLineEndsInCrLfAndNothingElseChanges) {
  struct Case {
    std::string bytes;
    std::string saved;
  };
  const Case cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb\r\n"},
      {"a\rb\r\nc\n", "a\r\nb\r\nc\r\n"},
      {"a\r\r\nb", "a\r\n\r\nb\r\n"},
      {"\n", "\r\n"},
      {"\xEF\xBB\xBF\xC0\xFF\x80 \t\x7F\n", "\xEF\xBB\xBF\xC0\xFF\x80 \t\x7F\r\n"},
  };
  for (const Case& c : cases) {
    ScriptLines lines;
    LoadText(lines, c.bytes);
    EXPECT_EQ(SavedText(lines), c.saved) << testing::PrintToString(c.bytes);
  }
}

/// A sink that keeps what it is given, but fails its `fail_at`-th write (only
/// that one, so that any write after it would show).
class FailingSink : public ByteSink {
 public:
  explicit FailingSink(int fail_at) : fail_at_(fail_at) {}
  void Write(const char* data, std::size_t size) override {
    if (++writes_ == fail_at_) throw StreamWriteError();
    text.append(data, size);
  }
  std::string text;

 private:
  int fail_at_;
  int writes_ = 0;
};

// A large output is written by a second thread while the next block is made:
// lines of every length, replaced ones among them, must still come out whole
// and in order, and a failed write must stop all writing.
TEST(ScriptLinesSaveTest, ALargeOutputComesOutInOrderAndStopsAtAFailedWrite) {
  std::mt19937 random(2024);
  std::string text;
  std::string expected;
  while (text.size() < (12u << 20)) {
    // Mostly short lines, now and then one longer than a block.
    const std::size_t length = random() % 50 == 0 ? 300000 + random() % 300000 : random() % 120;
    const std::string line(length, static_cast<char>('a' + random() % 26));
    text += line + (random() % 2 ? "\n" : "\r\n");
    expected += line + "\r\n";
  }
  ScriptLines lines;
  LoadText(lines, text);
  // Replace a few lines, a long one included, with texts of other lengths.
  for (std::size_t index : {std::size_t{0}, lines.Count() / 3, lines.Count() - 1}) {
    const std::string old_line = lines.Get(index);
    const std::string new_line = std::string(400000, 'R') + std::to_string(index);
    lines.Put(index, new_line);
    const std::size_t at = index == 0 ? 0 : expected.find("\r\n" + old_line + "\r\n", 0) + 2;
    expected.replace(at, old_line.size(), new_line);
  }
  ASSERT_EQ(AllLines(lines).front().substr(0, 3), "RRR");
  EXPECT_TRUE(SavedText(lines) == expected) << "the output differs from the lines in order";

  for (int fail_at : {1, 2, 7}) {
    FailingSink sink(fail_at);
    try {
      lines.WriteTo(sink);
      ADD_FAILURE() << "a failed write went unnoticed (failing at write " << fail_at << ")";
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), "Stream write error");
    }
    // Whatever got through is the start of the output: nothing was skipped,
    // and nothing was written after the failure.
    EXPECT_TRUE(expected.compare(0, sink.text.size(), sink.text) == 0) << "failing at write " << fail_at;
    EXPECT_LT(sink.text.size(), expected.size());
  }
}

// A straightforward reading of the splitting rule, to check the list against
// on text of every shape.
Lines SplitPlainly(const std::string& text) {
  Lines lines;
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\0') {
    std::size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
    lines.push_back(text.substr(i, end - i));
    i = end;
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  return lines;
}

TEST(ScriptLinesSplitTest, MatchesThePlainRuleOnRandomText) {
  std::mt19937 random(12345);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', ' '};
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 400, ' ');
    for (char& c : text) c = alphabet[random() % sizeof(alphabet)];
    ScriptLines lines;
    LoadText(lines, text);
    const Lines expected = SplitPlainly(text);
    ASSERT_EQ(AllLines(lines), expected) << testing::PrintToString(text);
    // Looking lines up out of order must give the same lines as in order.
    for (int probe = 0; probe < 20 && !expected.empty(); ++probe) {
      std::size_t index = random() % expected.size();
      ASSERT_EQ(lines.Get(index), expected[index]) << "line " << index;
    }
  }
}

class ScriptLinesEditTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    LoadText(lines_, text);
  }
  ScriptLines lines_;
};

TEST_F(ScriptLinesEditTest, PutReplacesOneLineAndLeavesTheRest) {
  lines_.Put(130, "changed");
  lines_.Put(0, "first");
  lines_.Put(130, "changed again");
  EXPECT_EQ(lines_.Count(), 200u);
  EXPECT_EQ(lines_.Get(0), "first");
  EXPECT_EQ(lines_.Get(129), "line 129");
  EXPECT_EQ(lines_.Get(130), "changed again");
  EXPECT_EQ(lines_.Get(131), "line 131");
  EXPECT_EQ(lines_.Get(199), "line 199");
}

TEST_F(ScriptLinesEditTest, PutOfAViewOfTheSameLineIsSafe) {
  lines_.Put(5, "abcdefghijklmnopqrstuvwxyz0123456789");
  lines_.Put(5, lines_.View(5).substr(3));
  EXPECT_EQ(lines_.Get(5), "defghijklmnopqrstuvwxyz0123456789");
}

TEST_F(ScriptLinesEditTest, AddAppendsAfterTheLoadedLines) {
  lines_.Add("extra");
  lines_.Add("");
  ASSERT_EQ(lines_.Count(), 202u);
  EXPECT_EQ(lines_.Get(199), "line 199");
  EXPECT_EQ(lines_.Get(200), "extra");
  EXPECT_EQ(lines_.Get(201), "");
  std::string saved = SavedText(lines_);
  EXPECT_EQ(saved.substr(saved.size() - 19), "line 199\r\nextra\r\n\r\n");
}

TEST_F(ScriptLinesEditTest, ClearEmptiesAndTheListCanBeFilledAgain) {
  lines_.Put(3, "x");
  lines_.Clear();
  EXPECT_EQ(lines_.Count(), 0u);
  EXPECT_EQ(SavedText(lines_), "");
  lines_.Add("a");
  EXPECT_EQ(AllLines(lines_), Lines{"a"});
}

TEST_F(ScriptLinesEditTest, IndexOutsideTheListFailsAndChangesNothing) {
  const std::size_t bad[] = {200, 201, SIZE_MAX};
  for (std::size_t index : bad) {
    for (auto& access : std::vector<std::function<void()>>{
             [&] { lines_.Get(index); },
             [&] { lines_.Put(index, "x"); },
         }) {
      try {
        access();
        ADD_FAILURE() << "no error for index " << index;
      } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
      }
    }
  }
  EXPECT_EQ(lines_.Count(), 200u);
  EXPECT_EQ(lines_.Get(199), "line 199");
}

TEST(ScriptLinesSearchTest, NextLineContainingSeesReplacedAndAddedLines) {
  ScriptLines lines;
  LoadText(lines, "a\nkey here\nb\nc\nKEY\n");
  NoCaseNeedle key("key");
  EXPECT_EQ(lines.NextLineContaining(0, key), 1u);
  EXPECT_EQ(lines.NextLineContaining(2, key), 4u);
  lines.Put(1, "gone");
  lines.Put(3, "now a Key");
  lines.Add("plain");
  lines.Add("last key");
  EXPECT_EQ(lines.NextLineContaining(0, key), 3u);
  EXPECT_EQ(lines.NextLineContaining(4, key), 4u);
  EXPECT_EQ(lines.NextLineContaining(5, key), 6u);
  EXPECT_EQ(lines.NextLineContaining(7, key), 7u);  // the count: none
  EXPECT_EQ(lines.NextLineContaining(99, key), 7u);
}

TEST(ScriptLinesFileTest, LoadsAndSavesFilesByteForByte) {
  TempFolder folder;
  WriteBytes(folder / "in.sql", "a\nb");
  ScriptLines lines;
  lines.LoadFromFile(folder / "in.sql");
  EXPECT_EQ(AllLines(lines), (Lines{"a", "b"}));
  lines.SaveToFile(folder / "out.sql");
  EXPECT_EQ(ReadBytes(folder / "out.sql"), "a\r\nb\r\n");

  WriteBytes(folder / "empty.sql", "");
  lines.LoadFromFile(folder / "empty.sql");
  EXPECT_EQ(lines.Count(), 0u);
  lines.SaveToFile(folder / "out.sql");
  EXPECT_EQ(ReadBytes(folder / "out.sql"), "");
}

TEST(ScriptLinesFileTest, RefusesAFileHoldingANulAndKeepsTheList) {
  struct Case {
    std::string bytes;
    std::size_t offset;
  };
  // Long texts are searched many bytes at a time, so a NUL is also put at the
  // edges of such a step, past the last whole one, and in a file large
  // enough to be mapped rather than read.
  const std::string long_text = Repeated("create table t (a integer);\r\n", 40);
  auto with_nul_at = [](std::string text, std::size_t offset) { return text.replace(offset, 1, 1, '\0'); };
  const std::string mapped_text = Repeated("insert into t values (1);\n", kMapFromSize / 26 + 1);
  const Case cases[] = {
      {std::string("ab\0cd", 5), 2},
      {std::string("\0", 1), 0},
      {std::string("s\0e\0l\0", 6), 1},  // UTF-16: the first NUL counts
      {with_nul_at(long_text, 64), 64},
      {with_nul_at(long_text, 127), 127},
      {with_nul_at(with_nul_at(long_text, 700), 300), 300},
      {with_nul_at(long_text, long_text.size() - 1), long_text.size() - 1},
      {with_nul_at(mapped_text, 5), 5},
      {with_nul_at(mapped_text, mapped_text.size() - 2), mapped_text.size() - 2},
  };
  TempFolder folder;
  const std::string path = folder / "binary.sql";
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    ScriptLines lines;
    lines.Add("kept");
    try {
      lines.LoadFromFile(path);
      ADD_FAILURE() << "loaded a text with a NUL at " << c.offset;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), "File " + path + " is not a text script (NUL byte at offset " +
                                           std::to_string(c.offset) + ")");
    }
    EXPECT_EQ(AllLines(lines), Lines{"kept"});
  }
}

TEST(ScriptLinesFileTest, UnreadablePathsFailWithCannotOpenAndKeepTheList) {
  TempFolder folder;
  const std::string paths[] = {folder / "missing.sql", folder.path(), "", folder / "no/such/x"};
  for (const std::string& path : paths) {
    ScriptLines lines;
    lines.Add("kept");
    try {
      lines.LoadFromFile(path);
      ADD_FAILURE() << "loaded '" << path << "'";
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    EXPECT_EQ(AllLines(lines), Lines{"kept"});
  }
}

TEST(ScriptLinesFileTest, ReadsFromAPipeToTheEnd) {
  // Content of unknown size (a pipe, standard input) is read until its end.
  TempFolder folder;
  std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string big(300000, 'x');
  big += "\nlast";
  pid_t writer = ::fork();
  if (writer == 0) {
    WriteBytes(fifo, big);
    ::_exit(0);
  }
  ScriptLines lines;
  lines.LoadFromFile(fifo);
  ::waitpid(writer, nullptr, 0);
  ASSERT_EQ(lines.Count(), 2u);
  EXPECT_EQ(lines.Get(0).size(), 300000u);
  EXPECT_EQ(lines.Get(1), "last");
}

TEST(ScriptLinesSearchTest, AgreesWithAPlainListAfterRandomEdits) {
  // Lines replaced and added in any order, some by views of other lines, then
  // every search from every line and the saved text, against a plain list.
  std::mt19937 random(99);
  const std::string words[] = {"key", "KEY", "ke", "y", "a", "", "kkey", "\xE0"};
  auto random_line = [&] {
    std::string line;
    for (unsigned n = random() % 5; n > 0; --n) line += words[random() % std::size(words)];
    return line;
  };
  const std::string line_ends[] = {"\n", "\r\n", "\r"};
  const NoCaseNeedle key("key");
  for (int round = 0; round < 150; ++round) {
    std::string text;
    for (unsigned n = random() % 300; n > 0; --n) text += random_line() + line_ends[random() % 3];
    Lines model = SplitPlainly(text);
    ScriptLines lines;
    LoadText(lines, text);
    for (unsigned edits = random() % 40; edits > 0; --edits) {
      const unsigned kind = random() % 4;
      if (kind == 0 || model.empty()) {
        model.push_back(random_line());
        lines.Add(model.back());
      } else if (kind == 1) {
        const std::size_t to = random() % model.size();
        const std::size_t from = random() % model.size();
        const std::string_view view = lines.View(from);
        model[to] = std::string(view.substr(random() % (view.size() + 1)));
        lines.Put(to, view.substr(view.size() - model[to].size()));
      } else {
        const std::size_t to = random() % model.size();
        model[to] = random_line();
        lines.Put(to, model[to]);
      }
    }
    ASSERT_EQ(AllLines(lines), model);
    std::string saved;
    for (const std::string& line : model) saved += line + "\r\n";
    ASSERT_EQ(SavedText(lines), saved);
    for (std::size_t from = 0; from <= model.size(); ++from) {
      std::size_t expected = from;
      while (expected < model.size() && Fold(model[expected]).find("KEY") == std::string::npos) ++expected;
      ASSERT_EQ(lines.NextLineContaining(from, key), expected) << "from " << from << " in round " << round;
    }
  }
}

}  // namespace
}  // namespace ibconv
