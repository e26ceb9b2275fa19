/*
 * Checks how the stream cuts writes into blocks, when it holds them back and what it does after a
 * refusal. A recording subclass stands in for the descriptor by overriding Put, so each test
 * compares the exact blocks that would have gone out. The last test covers the string-backed
 * stream instead.
 */
#include "app/output_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/string_output.h"

namespace ibconv {
namespace {

// Records each block that goes out; refuses every block from the
// `fail_from`th on (counting from 0).
class RecordingOutput : public OutputStream {
 public:
  explicit RecordingOutput(std::size_t buffer_size, std::size_t fail_from = SIZE_MAX)
      : OutputStream(buffer_size), fail_from_(fail_from) {}
  std::vector<std::string> blocks;

 protected:
  bool Put(const char* data, std::size_t size) override {
    // A refused block is not recorded, so the count stays at the limit and every later block is
    // refused too.
    if (blocks.size() >= fail_from_) return false;
    blocks.emplace_back(data, size);
    return true;
  }

 private:
  std::size_t fail_from_;
};

std::string Joined(const std::vector<std::string>& blocks) {
  std::string all;
  for (const std::string& block : blocks) all += block;
  return all;
}

TEST(OutputStreamTest, BytesGoOutInOrderWhateverTheWriteSizes) {
  struct Case {
    const char* name;
    std::size_t buffer;
    std::vector<std::size_t> writes;
  };
  // With a buffer of 8, five writes of 3 go out as 6, 6 and 3, since a write is never split to
  // fill the buffer. Writes of 2, 20 and 1 go out as those same three blocks: the 20 first pushes
  // out the 2, then bypasses the buffer.
  const Case cases[] = {
      {"small writes fill the buffer", 8, {3, 3, 3, 3, 3}},
      {"a write that just fits", 8, {5, 3, 8}},
      {"a block larger than the buffer after a few bytes", 8, {2, 20, 1}},
      {"a block of the buffer's size exactly", 8, {1, 8, 8}},
      {"unbuffered", 0, {1, 5, 20}},
  };
  for (const Case& c : cases) {
    RecordingOutput out(c.buffer);
    std::string expected;
    // The longest case adds up to 26 bytes, so within a case no letter repeats and a lost or
    // swapped byte changes the joined text.
    char next = 'a';
    for (const std::size_t size : c.writes) {
      std::string text;
      for (std::size_t i = 0; i < size; ++i) text += next++;
      out.write(text.data(), text.size());
      expected += text;
    }
    EXPECT_TRUE(out.flush()) << c.name;
    EXPECT_EQ(Joined(out.blocks), expected) << c.name;
    // Nothing stays held past the flush, and a flush with nothing held
    // writes nothing.
    const std::size_t blocks = out.blocks.size();
    out.flush();
    EXPECT_EQ(out.blocks.size(), blocks) << c.name;
  }
}

TEST(OutputStreamTest, AnUnbufferedStreamWritesEachTextWholeAtOnce) {
  // Standard error: each message is one write, so that messages of runs
  // side by side on one terminal do not interleave within a line.
  RecordingOutput errors(0);
  errors.write("ibconv: one\n", 12);
  ASSERT_EQ(errors.blocks, std::vector<std::string>{"ibconv: one\n"});
  errors.write("ibconv: two\n", 12);
  EXPECT_EQ(errors.blocks, (std::vector<std::string>{"ibconv: one\n", "ibconv: two\n"}));
}

TEST(OutputStreamTest, ABufferedStreamHoldsBytesUntilFlushedOrFull) {
  RecordingOutput out(16);
  out.write("abc", 3);
  EXPECT_TRUE(out.blocks.empty());
  out.flush();
  EXPECT_EQ(out.blocks, std::vector<std::string>{"abc"});
}

TEST(OutputStreamTest, AfterAFailedWriteTheStreamFailsAndWritesNoMore) {
  for (const std::size_t buffer : {std::size_t{0}, std::size_t{4}}) {
    RecordingOutput out(buffer, 1);
    // Both texts are longer than either buffer size, so each reaches Put during write itself: the
    // first is block 0 and passes, the second is refused.
    out.write("first", 5).write("second", 6);
    EXPECT_FALSE(out) << buffer;
    EXPECT_TRUE(!out) << buffer;
    out.write("third", 5);
    out.flush();
    EXPECT_FALSE(out.flush()) << buffer;
    EXPECT_EQ(out.blocks, std::vector<std::string>{"first"}) << buffer;
  }
}

TEST(OutputStreamTest, StringOutputKeepsEverything) {
  StringOutput out;
  out.write("ibconv: ", 8).write("x.sql\n", 6);
  EXPECT_EQ(out.str(), "ibconv: x.sql\n");
}

}  // namespace
}  // namespace ibconv
