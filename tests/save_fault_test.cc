// Saving under faults: a full disk, a target folder that vanishes, targets that
// cannot be files, two conversions of one file at once. Whatever fails, the
// files that were there keep their bytes and nothing is left behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/fault_support.h"
#include "tests/paused_run.h"
#include "tests/run_ibconv.h"

namespace ibconv {
namespace {

/// A script of `count` clauses, each a foreign-key line and the line after it,
/// with `tag` in every name so that scripts made with other tags differ.
std::string Script(const std::string& tag, int count) {
  std::string text = "-- " + tag + "\n";
  for (int i = 0; i < count; ++i) {
    text += "  foreign key FK_" + tag + "_" + std::to_string(i) + " (ID) references T_" + tag +
            " (ID)\n    on delete restrict on update restrict\n";
  }
  return text;
}

/// Every file and folder under `folder`, by path relative to it, with the
/// bytes of each file ("<folder>" for a folder).
std::map<std::string, std::string> TreeOf(const std::string& folder,
                                          const std::string& prefix = "") {
  std::map<std::string, std::string> tree;
  for (const std::string& name : NamesIn(folder)) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      tree[prefix + name] = "<folder>";
      tree.merge(TreeOf(path, prefix + name + "/"));
    } else if (S_ISLNK(st.st_mode)) {
      // A link as itself: what it leads to is in the tree as its own entry,
      // and reading through a chain of tens of links may fail under load.
      char target[PATH_MAX];
      const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
      tree[prefix + name] = "<link to " + std::string(target, size > 0 ? static_cast<std::size_t>(size) : 0) + ">";
    } else {
      tree[prefix + name] = ReadBytes(path);
    }
  }
  return tree;
}

/// The paths whose entries differ between two trees, for a short failure message.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string differences;
  for (const auto& [path, bytes] : before) {
    auto now = after.find(path);
    if (now == after.end()) differences += " gone: " + path + ";";
    else if (now->second != bytes) differences += " changed: " + path + ";";
  }
  for (const auto& [path, bytes] : after) {
    if (!before.count(path)) differences += " new: " + path + ";";
  }
  return differences;
}

class SaveFaultTest : public testing::Test {
 protected:
  TempFolder folder_;
};

// Where the conversion goes, for the disk-full cases.
struct TargetKind {
  const char* name;
  bool in_place;
  bool exists;
};
const TargetKind kTargetKinds[] = {
    {"in place", true, true},
    {"over an older output", false, true},
    {"to a new output", false, false},
};

TEST_F(SaveFaultTest, AFileSizeLimitFailsTheSaveAndKeepsEveryFileAsItWas) {
  const std::string script = Script("limit", 400);
  const std::string old_output = "an older output\r\n";
  const rlim_t limits[] = {0, 4096, script.size() / 2, ConvertedText(script).size() - 1};
  for (const TargetKind& kind : kTargetKinds) {
    for (rlim_t limit : limits) {
      const std::string shown = std::string(kind.name) + ", limit " + std::to_string(limit);
      const std::string source = folder_ / "db.sql";
      const std::string target = kind.in_place ? source : folder_ / "out.sql";
      WriteBytes(source, script);
      ::unlink((folder_ / "out.sql").c_str());
      if (kind.exists && !kind.in_place) WriteBytes(target, old_output);
      const auto before = TreeOf(folder_.path());

      RunOptions options;
      options.file_size_limit = limit;
      RunResult run = RunIbconv(kind.in_place ? std::vector<std::string>{source}
                                              : std::vector<std::string>{source, target},
                                options);
      EXPECT_EQ(run.status, 1) << shown;
      EXPECT_EQ(run.err, "ibconv: Stream write error\n") << shown;
      EXPECT_EQ(Differences(before, TreeOf(folder_.path())), "") << shown;
    }
  }
}

TEST_F(SaveFaultTest, AFullDiskFailsTheSaveAndKeepsEveryFileAsItWas) {
  const std::string disk = folder_ / "disk";
  SmallFileSystem small(disk, "size=256k");
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small file system here (not root?)";
  const std::string script = Script("full", 1500);  // about 160 KB; its conversion more
  ASSERT_GT(script.size(), 128u * 1024);
  ASSERT_LT(script.size(), 200u * 1024);
  for (const TargetKind& kind : kTargetKinds) {
    // The source is on the small disk only when it is converted in place;
    // otherwise an older output or a filler takes up the room.
    const std::string source = kind.in_place ? disk + "/db.sql" : folder_ / "db.sql";
    const std::string target = kind.in_place ? source : disk + "/out.sql";
    WriteBytes(source, script);
    if (!kind.in_place) WriteBytes(kind.exists ? target : disk + "/filler", script);
    const auto before = TreeOf(folder_.path());

    RunResult run = RunIbconv(kind.in_place ? std::vector<std::string>{source}
                                            : std::vector<std::string>{source, target});
    EXPECT_EQ(run.status, 1) << kind.name;
    EXPECT_EQ(run.err, "ibconv: Stream write error\n") << kind.name;
    EXPECT_EQ(Differences(before, TreeOf(folder_.path())), "") << kind.name;
    for (const std::string& name : NamesIn(disk)) ::unlink((disk + "/" + name).c_str());
  }
}

TEST_F(SaveFaultTest, ATargetFolderThatVanishesBeforeTheSaveGetsNothing) {
  // ibconv is paused when it has read the script and starts writing its
  // output, before that replaces anything; the folder goes away then, with
  // the temporary file the output is gathering in.
  struct Case {
    const char* name;
    std::string target_folder;  // under the test folder; holds the target
    bool in_place;
    bool target_exists;
    bool folder_moved;  // moved aside (and kept) rather than removed
    const char* message;  // before the path; the script is looked for again
                          // after a failure, and one moved away is not found
    const char* reason;   // after the path
  };
  const Case cases[] = {
      {"the output's folder moved aside", "out", false, true, true, "Cannot create file ",
       " (No such file or directory)"},
      {"the output's folder removed with what it holds", "out", false, false, false, "Cannot create file ",
       " (No such file or directory)"},
      {"the script's own folder moved aside, in place", "src", true, true, true, "Cannot open file ",
       " (No such file or directory)"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string target_folder = folder / c.target_folder;
    ASSERT_EQ(::mkdir(target_folder.c_str(), 0755), 0);
    const std::string source = c.in_place ? target_folder + "/db.sql" : folder / "db.sql";
    const std::string target = c.in_place ? source : target_folder + "/out.sql";
    WriteBytes(source, Script("vanish", 20));
    if (c.target_exists && !c.in_place) WriteBytes(target, "an older output\r\n");
    auto expected = TreeOf(folder.path());
    if (c.folder_moved) {
      // What the folder held, now under its new name, and nothing else.
      std::map<std::string, std::string> moved;
      for (auto& [path, bytes] : expected) {
        const bool inside = path.rfind(c.target_folder, 0) == 0;
        moved[inside ? "moved" + path.substr(c.target_folder.size()) : path] = bytes;
      }
      expected = moved;
    } else {
      expected.erase(c.target_folder);
    }

    bool vanished = false;
    RunOptions options;
    options.tracer = [&](pid_t child) {
      return PauseAt(child, source, FileMoment::kOutputWritten, [&] {
        vanished = c.folder_moved
                       ? ::rename(target_folder.c_str(), (folder / "moved").c_str()) == 0
                       : std::filesystem::remove_all(target_folder) > 0;
      });
    };
    RunResult run = RunIbconv(c.in_place ? std::vector<std::string>{source}
                                         : std::vector<std::string>{source, target},
                              options);
    ASSERT_TRUE(vanished) << c.name << ": " << run.err;
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, "ibconv: " + (c.message + target + c.reason) + "\n") << c.name;
    EXPECT_EQ(Differences(expected, TreeOf(folder.path())), "") << c.name;
  }
}

TEST_F(SaveFaultTest, ATargetThatCannotBeAFileGetsNothing) {
  const std::string source = folder_ / "db.sql";
  WriteBytes(source, Script("target", 3));
  ASSERT_EQ(::mkdir((folder_ / "dir").c_str(), 0755), 0);
  WriteBytes(folder_ / "dir/inside.sql", "kept\r\n");
  std::string too_long_path = folder_.path();
  while (too_long_path.size() <= PATH_MAX) too_long_path += "/" + std::string(200, 'p');
  // A loop of links, and a chain of 41 leading to a file: more than the
  // system follows.
  ASSERT_EQ(::symlink("loop-b", (folder_ / "loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (folder_ / "loop-b").c_str()), 0);
  WriteBytes(folder_ / "end.sql", "kept\r\n");
  for (int link = 0; link < 41; ++link) {
    const std::string next = link == 40 ? "end.sql" : "chain" + std::to_string(link + 1);
    ASSERT_EQ(::symlink(next.c_str(), (folder_ / ("chain" + std::to_string(link))).c_str()), 0);
  }
  struct BadTarget {
    std::string path;
    std::string reason;  // said after the path, where the plain message would mislead
  };
  const BadTarget targets[] = {
      {folder_ / "dir", " (Is a directory)"},                      // a folder holding a file
      {folder_ / "dir/", " (Is a directory)"},                     // the same, with a slash at the end
      {folder_ / "new.sql/", " (No such file or directory)"},      // a new name ending in a slash
      {"", " (No such file or directory)"},                        // an empty path
      {too_long_path + "/out.sql",                                 // a path longer than the system takes
       " (no temporary file can be made beside it: File name too long)"},
      {folder_ / std::string(NAME_MAX + 1, 'n'), " (File name too long)"},  // a name longer than a folder takes
      {source + "/out.sql", " (Not a directory)"},                 // a path through a file
      {folder_ / "loop-a", " (Too many levels of symbolic links)"},
      {folder_ / "chain0", " (Too many levels of symbolic links)"},
  };
  const auto before = TreeOf(folder_.path());
  for (const auto& [target, reason] : targets) {
    RunResult run = RunIbconv({source, target});
    EXPECT_EQ(run.status, 1) << target;
    EXPECT_EQ(run.err, "ibconv: Cannot create file " + target + reason + "\n");
    EXPECT_EQ(Differences(before, TreeOf(folder_.path())), "") << target;
  }
}

TEST_F(SaveFaultTest, ATargetWithTheLongestNameIsStillReplacedSafely) {
  // The temporary file beside the target has a longer name than the target;
  // it must still fit, or the target would be written in place unguarded.
  const std::string target = folder_ / std::string(NAME_MAX, 'n');
  const std::string source = folder_ / "db.sql";
  const std::string script = Script("long", 300);
  WriteBytes(source, script);
  WriteBytes(target, "an older output\r\n");
  const auto before = TreeOf(folder_.path());

  RunOptions limited;
  limited.file_size_limit = script.size() / 2;
  RunResult failed = RunIbconv({source, target}, limited);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "ibconv: Stream write error\n");
  EXPECT_EQ(Differences(before, TreeOf(folder_.path())), "");

  RunResult run = RunIbconv({source, target});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadBytes(target), ConvertedText(script));
  EXPECT_EQ(NamesIn(folder_.path()).size(), 2u);
}

TEST_F(SaveFaultTest, TwoConversionsOfOneFileInPlaceNeverMix) {
  // Each run reads the script whole and replaces it whole, so the file ends
  // as one run's conversion: of the script, or of the other run's output.
  const std::string path = folder_ / "db.sql";
  for (int round = 0; round < 60; ++round) {
    // Sizes from a few lines to about a megabyte, so that the two runs overlap
    // in every way: one reading while the other writes or renames.
    const int clauses = 1 + (round * round * 37) % 6000;
    const std::string script = Script("r" + std::to_string(round), clauses);
    const std::string once = ConvertedText(script);
    const std::string twice = ConvertedText(once);
    WriteBytes(path, script);
    StartedRun first = StartIbconv({path});
    StartedRun second = StartIbconv({path});
    RunResult first_result = FinishIbconv(first);
    RunResult second_result = FinishIbconv(second);
    EXPECT_EQ(first_result.status, 0) << "round " << round << ": " << first_result.err;
    EXPECT_EQ(second_result.status, 0) << "round " << round << ": " << second_result.err;
    const std::string result = ReadBytes(path);
    ASSERT_TRUE(result == once || result == twice)
        << "round " << round << ": the file is neither conversion (" << result.size()
        << " bytes; expected " << once.size() << " or " << twice.size() << ")";
    ASSERT_EQ(NamesIn(folder_.path()), std::set<std::string>{"db.sql"}) << "round " << round;
  }
}

}  // namespace
}  // namespace ibconv
