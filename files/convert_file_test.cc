/*
 * Converts real files, folders, links and pipes in a temporary folder, using POSIX calls such as
 * symlink, mkfifo and fork. The tests write their inputs there, go through SystemFileSystem, and
 * compare the resulting bytes; two of them also compare the folder's list of names, so a leftover
 * temporary file shows up. Failures are matched against the full text from FailureText, so
 * rewording a message or a system reason breaks these tests.
 */
#include "app/message_table.h"
#include "files/convert_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "tests/test_support.h"
#include "conversion/script_error.h"

namespace ibconv {
namespace {

// The message ConvertFile throws, or "" when it succeeds.
std::string ConvertError(const std::string& source, const std::string& target) {
  // Only ScriptError becomes a message; another exception escapes and fails the test.
  try {
    ConvertFile(source, target, SystemFileSystem());
    return "";
  } catch (const ScriptError& e) {
    return FailureText(e);
  }
}

// GoogleTest builds a new fixture for each test, so each starts with a folder of its own.
class ConvertFileTest : public ::testing::Test {
 protected:
  // Holds both CR LF and lone LF, and a last line with no end, so an unconverted copy cannot pass
  // for a converted one.
  const std::string kScript = "ALTER TABLE A\r\n  foreign key F (X) references B (Y)\n  on delete restrict\nend";
  TempFolder folder_;
};

TEST_F(ConvertFileTest, ConvertsToAnotherFileInPlaceAndThroughALink) {
  const std::string expected = reference::Convert(kScript);
  const std::string script = folder_ / "db.sql";

  WriteBytes(script, kScript);
  ASSERT_EQ(ConvertError(script, folder_ / "out.sql"), "");
  EXPECT_EQ(ReadBytes(folder_ / "out.sql"), expected);
  EXPECT_EQ(ReadBytes(script), kScript);

  // The link's target is relative, so it resolves from the link's own folder. Converting into it
  // is an in-place run: db.sql must change and the link must survive.
  ASSERT_EQ(::symlink("db.sql", (folder_ / "link.sql").c_str()), 0);
  ASSERT_EQ(ConvertError(script, folder_ / "link.sql"), "");
  EXPECT_EQ(ReadBytes(script), expected);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and miss a link replaced by a regular
  // file.
  ASSERT_EQ(::lstat((folder_ / "link.sql").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // The run through the link already converted db.sql, so the mixed line ends are put back first.
  WriteBytes(script, kScript);
  ASSERT_EQ(ConvertError(script, script), "");
  EXPECT_EQ(ReadBytes(script), expected);
  EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"db.sql", "link.sql", "out.sql"}));
}

TEST_F(ConvertFileTest, AFailureLeavesEveryFileAsItWas) {
  // Each case fails before or while writing: no file may change, and no
  // temporary file may stay behind.
  const std::string script = folder_ / "db.sql";
  const std::string old_output = "an older output\r\n";
  ASSERT_EQ(::mkdir((folder_ / "dir").c_str(), 0755), 0);
  // The explicit length keeps the bytes after the NUL. The text takes offsets 0 to 16 and the LF
  // 17, so the NUL sits at 18, the offset the message must give.
  WriteBytes(folder_ / "nul.sql", std::string("foreign key F (A)\n\0\n", 21));
  struct Case {
    std::string source;
    std::string target;
    std::string error;
  };
  // The / binds tighter than +, so each path is joined before the message around it is put
  // together.
  const Case cases[] = {
      {folder_ / "nul.sql", folder_ / "out.sql",
       "File " + folder_ / "nul.sql" + " is not a text script (NUL byte at offset 18)"},
      {folder_ / "missing.sql", folder_ / "out.sql",
       "Cannot open file " + folder_ / "missing.sql" + " (No such file or directory)"},
      {folder_ / "dir", folder_ / "out.sql", "Cannot open file " + folder_ / "dir" + " (Is a directory)"},
      {script, folder_ / "missing/out.sql", "Cannot create file " + folder_ / "missing/out.sql" + " (No such file or directory)"},
      {script, folder_ / "dir", "Cannot create file " + folder_ / "dir" + " (Is a directory)"},
  };
  // Both files are written afresh for each case, so damage done by one cannot show up as the
  // failure of the next.
  for (const Case& c : cases) {
    WriteBytes(script, kScript);
    WriteBytes(folder_ / "out.sql", old_output);
    EXPECT_EQ(ConvertError(c.source, c.target), c.error);
    EXPECT_EQ(ReadBytes(script), kScript) << c.error;
    EXPECT_EQ(ReadBytes(folder_ / "out.sql"), old_output) << c.error;
    EXPECT_EQ(NamesIn(folder_.path()), (std::set<std::string>{"db.sql", "dir", "nul.sql", "out.sql"})) << c.error;
    // A folder given as the target must not gain a temporary file inside it either.
    EXPECT_TRUE(NamesIn(folder_ / "dir").empty()) << c.error;
  }
}

TEST_F(ConvertFileTest, AScriptHoldingANulIsRefusedWithItsOffset) {
  // Past the first block of a file too, and by counting its lines as well.
  const std::string large = Repeated("insert into t values (1);\n", kStreamBlockSize / 26 + 100);
  // Swaps one byte for a NUL in a copy, so the length and the other offsets stay as they were.
  auto with_nul_at = [](std::string text, std::size_t offset) { return text.replace(offset, 1, 1, '\0'); };
  // Each repeated line is 26 bytes, so the 100 extra lines carry the text past one block, and size
  // - 2, the last semicolon, falls beyond the first block.
  const std::pair<std::string, std::size_t> cases[] = {
      {std::string("ab\0cd", 5), 2},
      {std::string("\0", 1), 0},
      {std::string("s\0e\0l\0", 6), 1},
      {with_nul_at(large, 5), 5},
      {with_nul_at(large, large.size() - 2), large.size() - 2},
  };
  const std::string path = folder_ / "binary.sql";
  for (const auto& [bytes, offset] : cases) {
    WriteBytes(path, bytes);
    const std::string expected = "File " + path + " is not a text script (NUL byte at offset " +
                                 std::to_string(offset) + ")";
    EXPECT_EQ(ConvertError(path, folder_ / "out.sql"), expected);
    // Counting opens the script separately, and must name the path and offset just as converting
    // does.
    std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(path);
    try {
      CountScriptLines(*script, path);
      ADD_FAILURE() << "counted a script with a NUL at " << offset;
    } catch (const ScriptError& e) {
      EXPECT_EQ(FailureText(e), expected);
    }
  }
}

TEST_F(ConvertFileTest, UnreadablePathsFailWithCannotOpenAndTheReason) {
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {folder_ / "missing.sql", "No such file or directory"},
      {folder_.path(), "Is a directory"},
      {std::string(), "No such file or directory"},
      {folder_ / "no/such/x", "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) {
    try {
      SystemFileSystem().OpenScript(path);
      ADD_FAILURE() << "opened '" << path << "'";
    } catch (const ScriptError& e) {
      EXPECT_EQ(FailureText(e), "Cannot open file " + path + " (" + reason + ")");
    }
  }
}

TEST_F(ConvertFileTest, ReadsAPipeToItsEnd) {
  // Content of unknown size (a pipe, standard input) is read until its end:
  // as it comes when it is read once, or whole at the opening to be read
  // again.
  const std::string fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string big(300000, 'x');
  big += "\nlast";
  const std::string converted = big.substr(0, 300000) + "\r\nlast\r\n";
  for (const ScriptReads reads : {ScriptReads::kOnce, ScriptReads::kAgain}) {
    // Opening a FIFO for reading waits for a writer, so another process has to write, and has to
    // be started before OpenScript.
    const pid_t writer = ::fork();
    // The child leaves by _exit, so it neither runs on into the rest of the test nor flushes
    // buffers copied from the parent.
    if (writer == 0) {
      WriteBytes(fifo, big);
      ::_exit(0);
    }
    std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(fifo, reads);
    StringSink out;
    ConvertScript(*script, fifo, out);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(out.text, converted);
    // Read whole at the opening, it converts as often as asked; read as it
    // came, it is gone, and a second reading says so.
    StringSink again;
    // No writer is left by now, so a second conversion can only come from bytes kept at the
    // opening.
    if (reads == ScriptReads::kAgain) {
      ConvertScript(*script, fifo, again);
      EXPECT_EQ(again.text, converted);
    } else {
      try {
        // The refusal comes from the second reading, though its message says "Cannot open".
        ConvertScript(*script, fifo, again);
        ADD_FAILURE() << "a pipe was read twice";
      } catch (const ScriptError& e) {
        EXPECT_EQ(FailureText(e), "Cannot open file " + fifo + " (a pipe or device can be read only once)");
      }
    }
  }
}

}  // namespace
}  // namespace ibconv
