// A script that another program replaces, truncates, rewrites or removes while
// ibconv is reading it: ibconv converts what it read only when that is one
// whole version of the file, and otherwise says so and writes nothing. It
// never converts a mix of two versions, and never crashes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/test_support.h"
#include "tests/fault_support.h"
#include "tests/paused_run.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

const std::string kOriginal = Clauses('a', 40);
// A script of several blocks: it is still being read while the output is
// written.
const std::string kLargeOriginal = Clauses('a', 40000);
const std::string kLonger = Clauses('b', 90);
const std::string kShorter = Clauses('c', 7);

struct SourceChange {
  const char* name;
  std::function<void(const std::string& path)> apply;
  // The file that ibconv opened keeps its content: only the name moves on.
  bool opened_file_unchanged;
};

const SourceChange kChanges[] = {
    {"removed", [](const std::string& path) { ::unlink(path.c_str()); }, true},
    {"replaced by another file",
     [](const std::string& path) {
       WriteBytes(path + ".new", kLonger);
       ::rename((path + ".new").c_str(), path.c_str());
     },
     true},
    {"truncated to half",
     [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), ReadBytes(path).size() / 2), 0); }, false},
    {"truncated to nothing", [](const std::string& path) { EXPECT_EQ(::truncate(path.c_str(), 0), 0); }, false},
    {"rewritten in place, longer", [](const std::string& path) { WriteBytes(path, kLonger); },
     false},
    {"rewritten in place, shorter", [](const std::string& path) { WriteBytes(path, kShorter); },
     false},
    {"appended to",
     [](const std::string& path) { WriteBytes(path, kOriginal + Clauses('d', 5)); }, false},
};

class SourceChangeTest : public testing::Test {
 protected:
  TempFolder folder_;
};

TEST_F(SourceChangeTest, AScriptChangedWhileReadIsConvertedWholeOrRefused) {
  const std::string source = folder_ / "db.sql";
  const std::string output = folder_ / "out.sql";
  struct Moment {
    const std::string* original;
    FileMoment moment;
    const char* name;
  };
  const Moment moments[] = {
      {&kOriginal, FileMoment::kOpened, "just after opening"},
      {&kOriginal, FileMoment::kPartlyRead, "after the first read"},
      {&kLargeOriginal, FileMoment::kOpened, "just after opening a large script"},
      {&kLargeOriginal, FileMoment::kPartlyRead, "after the first read of a large script"},
      {&kLargeOriginal, FileMoment::kOutputWritten, "while the output of a large script is written"},
  };
  for (const auto& [original, moment, moment_name] : moments) {
    for (const SourceChange& change : kChanges) {
      const std::string shown = std::string(change.name) + " " + moment_name;
      WriteBytes(source, *original);
      ::unlink(output.c_str());
      bool changed = false;
      RunOptions options;
      options.tracer = [&](pid_t child) {
        return PauseAt(child, source, moment, [&] {
          change.apply(source);
          changed = true;
        });
      };
      RunResult run = RunIbconv({source, output}, options);
      ASSERT_TRUE(changed) << shown << ": the moment never came; " << run.err;
      ASSERT_LT(run.status, 128) << shown << ": ibconv crashed";
      const std::string now = ReadBytes(source);  // what the path holds after the change
      if (change.opened_file_unchanged) {
        // The open file still holds what it held: a consistent read.
        EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
        EXPECT_EQ(ReadBytes(output), ConvertedText(*original)) << shown;
      } else if (run.status == 0) {
        const std::string written = ReadBytes(output);
        EXPECT_TRUE(written == ConvertedText(*original) || written == ConvertedText(now))
            << shown << ": the output is not the conversion of one version of the script";
      } else {
        EXPECT_EQ(run.status, 1) << shown;
        EXPECT_EQ(run.err, "ibconv: File " + source + " changed while it was being read\n")
            << shown;
        EXPECT_EQ(::access(output.c_str(), F_OK), -1) << shown << ": an output was written";
      }
    }
  }
}

}  // namespace
}  // namespace ibconv
