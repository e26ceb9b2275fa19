// The window's behaviour on POSIX file semantics: a file system that runs
// out of room, and a script renamed, removed or rewritten while it is held.
#include <sys/mount.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/window_logic_test_support.h"

namespace ibconv {
namespace {

TEST_F(WindowLogicTest, SaveWhereNoTemporaryFileCanBeMadeKeepsTheFileAndTheWindow) {
  // A disk with no inode left: the converted text cannot be made beside the
  // script, and writing the script in place could leave it half-written.
  const std::string disk = (folder_ / "disk").string();
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,nr_inodes=2") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (not root?)";
  }
  const std::string script = disk + "/orders.sql";
  WriteBytes(script, kScript);
  Pick(script);
  logic_.btnStartClick();
  SaveTo(script);
  EXPECT_EQ(ReadBytes(script), kScript);
  const std::set<std::string> names = NamesIn(disk);
  ::umount2(disk.c_str(), MNT_DETACH);
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Cannot create file " + script +
                                                   " (no temporary file can be made beside it: "
                                                   "No space left on device)"});
  EXPECT_EQ(names, std::set<std::string>{"orders.sql"});
  EXPECT_FALSE(view_.start);
  EXPECT_TRUE(view_.save);
}

TEST_F(WindowLogicTest, TheKeptScriptIsSavedEvenReplacedButNotChangedInPlace) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool refused;
  };
  const Case cases[] = {
      {"replaced by an editor's save",
       [](const std::string& path) {
         WriteBytes(path + ".new", "other\n");
         fs::rename(path + ".new", path);
       },
       false},
      {"removed", [](const std::string& path) { fs::remove(path); }, false},
      {"rewritten in place", [](const std::string& path) { WriteBytes(path, "other text\n"); }, true},
  };
  for (const Case& c : cases) {
    FakeView view;
    WindowLogic logic(view, AppWindowWords());
    logic.FormCreate();
    WriteBytes(script_, kScript);
    view.source_answers.push_back(script_);
    logic.Button1Click();
    logic.btnStartClick();
    c.change(script_);
    const std::string target = (folder_ / "saved.sql").string();
    fs::remove(target);
    view.target_answers.push_back(target);
    logic.btnEndClick();
    SCOPED_TRACE(c.name);
    if (c.refused) {
      EXPECT_EQ(view.errors, std::vector<std::string>{"File " + script_ + " changed while it was being read."});
      EXPECT_FALSE(fs::exists(target));
    } else {
      EXPECT_EQ(view.errors, std::vector<std::string>{});
      EXPECT_EQ(ReadBytes(target), kConverted);
    }
  }
}

}  // namespace
}  // namespace ibconv
