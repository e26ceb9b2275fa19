// ConvertFile under faults of the file system that the real one seldom
// shows, on a file system in memory: opens that fail, short and failing
// reads, a script changed while it is read, a write that fails part-way, a
// close that fails, a rename that is refused. Built for both systems; the
// same faults on a real disk are run from outside (tests/save_fault_test.cc,
// tests/source_change_test.cc).
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "conversion/script_error.h"
#include "files/convert_file.h"
#include "tests/memory_file_system.h"
#include "tests/mixed_ends_script.h"

namespace ibconv {
namespace {

const std::string kOldOutput = "an older output\r\n";
// What the script holds after another program saved it while it was read,
// and its conversion.
const std::string kEdited = "create table T (ID integer);\n";
const std::string kEditedConverted = "create table T (ID integer);\r\n";

// The message ConvertFile throws, or "" when it succeeds.
std::string ErrorOf(const std::string& source, const std::string& target, FileSystem& files) {
  try {
    ConvertFile(source, target, files);
  } catch (const ScriptError& error) {
    return FailureText(error);
  }
  return "";
}

TEST(ConvertFileFaultTest, EachFaultLeavesTheTargetAsItWasOrWholeAndSaysWhy) {
  const std::string converted = kMixedEndsConverted;
  struct Case {
    const char* what;
    std::vector<FaultRow> faults;
    const std::string* written;       // what the target holds after; null: as it was
    const std::string* script_after;  // what another program left in the script; null: as it was
    const char* message;              // "<target>" stands for the target's path
  };
  const Case cases[] = {
      {"no fault", {}, &converted, nullptr, ""},
      {"the script cannot be opened", {{Fault::kOpenForReadFails, "/db.sql"}}, nullptr, nullptr,
       "Cannot open file /db.sql (Permission denied)"},
      {"each read gives one byte", {{Fault::kShortReads, "", 1}}, &converted, nullptr, ""},
      {"each read gives seven bytes", {{Fault::kShortReads, "", 7}}, &converted, nullptr, ""},
      {"the first read fails", {{Fault::kReadFails, "/db.sql", 0}}, nullptr, nullptr, "Stream read error"},
      {"a read fails part-way", {{Fault::kReadFails, "/db.sql", 20}}, nullptr, nullptr, "Stream read error"},
      {"the script is saved anew while read: it is read again",
       {{Fault::kChangesWhileRead, "/db.sql", 0, kEdited}}, &kEditedConverted, &kEdited, ""},
      {"the script is saved anew during both readings",
       {{Fault::kChangesWhileRead, "/db.sql", 0, kEdited}, {Fault::kChangesWhileRead, "/db.sql", 0, kOldOutput}},
       nullptr, &kOldOutput, "File /db.sql changed while it was being read"},
      {"no replacement can be opened", {{Fault::kOpenForWriteFails, "<target>", 0, "", ENOSPC}}, nullptr, nullptr,
       "Cannot create file <target> (No space left on device)"},
      {"the first write fails", {{Fault::kWriteFails, "", 0}}, nullptr, nullptr, "Stream write error"},
      {"a write fails part-way", {{Fault::kWriteFails, "", converted.size() / 2}}, nullptr, nullptr,
       "Stream write error"},
      {"the last byte fails", {{Fault::kWriteFails, "", converted.size() - 1}}, nullptr, nullptr,
       "Stream write error"},
      {"the close fails", {{Fault::kCloseFails}}, nullptr, nullptr, "Stream write error"},
      {"the rename is refused", {{Fault::kCommitFails}}, nullptr, nullptr,
       "Cannot create file <target> (Permission denied)"},
  };
  // Into an existing file, into a new one, in place, and in place by a link.
  const char* const targets[] = {"/out.sql", "/new.sql", "/db.sql", "/link.sql"};
  for (const Case& c : cases) {
    for (const std::string target : targets) {
      SCOPED_TRACE(std::string(c.what) + ", into " + target);
      MemoryFileSystem files;
      files.AddFile("/db.sql", kMixedEndsScript);
      files.AddFile("/out.sql", kOldOutput);
      files.AddLink("/link.sql", "db.sql");
      files.AddFile("/other/kept.sql", "kept\n");
      std::map<std::string, std::string> expected = files.Tree();
      for (FaultRow row : c.faults) {
        if (row.path == "<target>") row.path = target;
        files.faults.push_back(row);
      }
      std::string message = c.message;
      if (const std::size_t at = message.find("<target>"); at != std::string::npos) message.replace(at, 8, target);

      EXPECT_EQ(ErrorOf("/db.sql", target, files), message);

      if (c.script_after != nullptr) expected["/db.sql"] = *c.script_after;
      // The link stays a link: what it leads to is replaced.
      if (c.written != nullptr) expected[target == "/link.sql" ? "/db.sql" : target] = *c.written;
      EXPECT_EQ(files.Tree(), expected);
      for (const FaultRow& row : files.faults) EXPECT_GT(row.struck, 0) << "a fault that never struck tests nothing";
    }
  }
}

TEST(ConvertFileFaultTest, ABackupIsKeptOnlyWhenTheScriptIsReplaced) {
  for (const bool commit_fails : {false, true}) {
    SCOPED_TRACE(commit_fails ? "the rename is refused" : "no fault");
    MemoryFileSystem files;
    files.AddFile("/db.sql", kMixedEndsScript);
    if (commit_fails) files.faults.push_back({Fault::kCommitFails});
    std::string error;
    try {
      ConvertFile("/db.sql", "/db.sql", files, LineRule::kForeignKeys, "/db.sql.orig");
    } catch (const ScriptError& e) {
      error = FailureText(e);
    }
    EXPECT_EQ(error, commit_fails ? "Cannot create file /db.sql (Permission denied)" : "");
    EXPECT_EQ(files.BytesOf("/db.sql"), commit_fails ? kMixedEndsScript : kMixedEndsConverted);
    EXPECT_EQ(files.BytesOf("/db.sql.orig"),
              commit_fails ? std::nullopt : std::optional<std::string>(kMixedEndsScript));
  }
}

// Standard output as the shell holds it, failing where told.
class ShellOutput : public StandardOutputStream {
 public:
  std::string text;
  bool write_fails = false;
  bool flush_fails = false;
  int flushes = 0;
  void Write(const char* data, std::size_t size) override {
    if (write_fails) throw ScriptError(ScriptError::kWriteFailed);
    text.append(data, size);
  }
  bool Flush() override {
    ++flushes;
    return !flush_fails;
  }
};

TEST(ConvertFileFaultTest, WithoutPathsForTheStandardStreamsTheyAreReadAndWrittenAsStreams) {
  // As on Windows, where "-" names no file: the script comes from standard
  // input, the conversion goes into the shell's stream and is flushed.
  struct Case {
    const char* what;
    const char* source;
    const char* target;
    bool write_fails;
    bool flush_fails;
    const char* message;
    const char* shown;       // what the shell's stream got
    const char* out_after;   // what /out.sql holds after
  };
  const std::string converted = kMixedEndsConverted;
  const Case cases[] = {
      {"from standard input into standard output", "-", "-", false, false, "", converted.c_str(), "old"},
      {"from standard input into a file", "-", "/out.sql", false, false, "", "", converted.c_str()},
      {"from a file into standard output", "/db.sql", "-", false, false, "", converted.c_str(), "old"},
      {"a write refused", "-", "-", true, false, "Stream write error", "", "old"},
      {"the flush refused", "/db.sql", "-", false, true, "Stream write error", converted.c_str(), "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile("/db.sql", kMixedEndsScript);
    files.AddFile("/out.sql", "old");
    files.SetStandardInput(kMixedEndsScript);
    ShellOutput shell;
    shell.write_fails = c.write_fails;
    shell.flush_fails = c.flush_fails;
    std::string error;
    try {
      ConvertNamingStandardStreams(c.source, c.target, files, shell);
    } catch (const ScriptError& e) {
      error = FailureText(e);
    }
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(shell.text, c.shown);
    EXPECT_EQ(shell.flushes, std::string(c.target) == "-" && !c.write_fails ? 1 : 0);
    EXPECT_EQ(files.BytesOf("/out.sql"), c.out_after);
    EXPECT_EQ(files.BytesOf("/db.sql"), kMixedEndsScript);
  }
}

}  // namespace
}  // namespace ibconv
