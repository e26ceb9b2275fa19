// ConvertFile under faults of the file system that the real one seldom
// shows: a write that fails part-way, a close that fails, a rename that is
// refused. Built for both systems.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/failure_text.h"
#include "files/convert_file.h"
#include "conversion/script_error.h"
#include "tests/fault_injecting_file_system.h"
#include "tests/mixed_ends_script.h"
#ifdef _WIN32
#include "tests/windows_test_support.h"
#else
#include "tests/test_support.h"
#endif

namespace ibconv {
namespace {

TEST(ConvertFileFaultTest, AFaultLeavesEveryFileAsItWasAndNoTemporaryFile) {
  const std::string script(kMixedEndsScript);
  const std::string converted(kMixedEndsConverted);
  const std::string old_output = "an older output\r\n";
  struct Case {
    const char* what;
    InjectedFault fault;
    std::size_t at_byte;
  };
  const Case faults[] = {
      {"the first write fails", InjectedFault::kWrite, 0},
      {"a write fails part-way", InjectedFault::kWrite, converted.size() / 2},
      {"the last byte fails", InjectedFault::kWrite, converted.size() - 1},
      {"the close fails", InjectedFault::kClose, 0},
      {"the rename is refused", InjectedFault::kCommit, 0},
  };
  // Into an existing file, into a new one, and in place.
  const char* const targets[] = {"out.sql", "new.sql", "db.sql"};
  for (const Case& c : faults) {
    for (const std::string target_name : targets) {
      TempFolder folder;
      const std::string source = folder / "db.sql";
      const std::string target = folder / target_name;
      WriteBytes(source, script);
      WriteBytes(folder / "out.sql", old_output);
      const std::set<std::string> names = NamesIn(folder.path());
      FaultInjectingFileSystem files(c.fault, c.at_byte);
      std::string error;
      try {
        ConvertFile(source, target, files);
      } catch (const ScriptError& e) {
        error = FailureText(e);
      }
      SCOPED_TRACE(std::string(c.what) + ", into " + target_name);
      EXPECT_EQ(files.times_met(), 1);
      EXPECT_EQ(error, c.fault == InjectedFault::kCommit ? "Cannot create file " + target : "Stream write error");
      EXPECT_EQ(ReadBytes(source), script);
      EXPECT_EQ(ReadBytes(folder / "out.sql"), old_output);
      EXPECT_EQ(NamesIn(folder.path()), names);
    }
  }
}

TEST(ConvertFileFaultTest, WithoutAFaultTheStandInConverts) {
  // The stand-in itself changes nothing: what the table above sees is the
  // fault's doing.
  TempFolder folder;
  WriteBytes(folder / "db.sql", kMixedEndsScript);
  FaultInjectingFileSystem files(InjectedFault::kNone);
  ConvertFile(folder / "db.sql", folder / "out.sql", files);
  ConvertFile(folder / "db.sql", folder / "db.sql", files);
  EXPECT_EQ(ReadBytes(folder / "out.sql"), kMixedEndsConverted);
  EXPECT_EQ(ReadBytes(folder / "db.sql"), kMixedEndsConverted);
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"db.sql", "out.sql"}));
  EXPECT_EQ(files.times_met(), 0);
}

}  // namespace
}  // namespace ibconv
