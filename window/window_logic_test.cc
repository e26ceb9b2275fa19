#include "window/window_logic.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "files/script_error.h"
#include "conversion/test_support.h"
#include "window/sample_script.h"

namespace ibconv {
namespace {

namespace fs = std::filesystem;

// A window without pixels: remembers what it shows and answers the dialogs
// from queues (an empty optional is a cancel).
class FakeView : public WindowView {
 public:
  std::deque<std::optional<std::string>> source_answers;
  std::deque<std::optional<std::string>> target_answers;
  std::vector<std::string> source_proposals;
  std::vector<std::string> target_proposals;
  std::string path_box;
  bool start = true;  // the opposite of every initial state, to see them set
  bool save = true;
  std::size_t maximum = 100;
  std::size_t position = 0;
  std::size_t position_moves = 0;
  std::size_t width = 345;
  std::vector<std::string> errors;
  // Thrown by the next AskSourcePath, when set.
  std::function<void()> source_dialog_throws;

  std::optional<std::string> AskSourcePath(const std::string& proposed) override {
    source_proposals.push_back(proposed);
    if (source_dialog_throws) source_dialog_throws();
    std::optional<std::string> answer = source_answers.front();
    source_answers.pop_front();
    return answer;
  }
  std::optional<std::string> AskTargetPath(const std::string& proposed) override {
    target_proposals.push_back(proposed);
    std::optional<std::string> answer = target_answers.front();
    target_answers.pop_front();
    return answer;
  }
  void ShowSourcePath(const std::string& path) override { path_box = path; }
  void EnableStart(bool enabled) override { start = enabled; }
  void EnableSave(bool enabled) override { save = enabled; }
  void SetProgressMaximum(std::size_t value) override {
    maximum = value;
    position = std::min(position, value);  // as a bar keeps its position in range
  }
  void SetProgressPosition(std::size_t value) override {
    position = value;
    ++position_moves;
  }
  std::size_t ProgressWidth() const override { return width; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
};

using sample::kConverted;
using sample::kScript;
using sample::kUnconverted;

class WindowLogicTest : public testing::Test {
 protected:
  void SetUp() override {
    script_ = (folder_ / "orders.sql").string();
    WriteBytes(script_, kScript);
    logic_.FormCreate();
  }

  /// Picks `path` through the open dialog.
  void Pick(const std::string& path) {
    view_.source_answers.push_back(path);
    logic_.Button1Click();
  }
  /// Saves through the save dialog to `path`.
  void SaveTo(const std::string& path) {
    view_.target_answers.push_back(path);
    logic_.btnEndClick();
  }

  TempFolder temp_;
  fs::path folder_ = temp_.path();
  std::string script_;
  FakeView view_;
  WindowLogic logic_{view_};
};

TEST(ErrorBoxTextTest, AddsAFullStopAfterCharactersGreaterThanIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"List index out of bounds (5)", "List index out of bounds (5)"},  // ')' < '.'
      {"Cannot open file /tmp/a.sql", "Cannot open file /tmp/a.sql."},
      {"Stream write error", "Stream write error."},
      {"Cannot create file /tmp/out/", "Cannot create file /tmp/out/."},  // '/' > '.'
      {"Cannot open file 7", "Cannot open file 7."},
      {"Already a sentence.", "Already a sentence."},
      {"Ends in a dash -", "Ends in a dash -"},
      {"Cannot open file /tmp/скрипт", "Cannot open file /tmp/скрипт."},  // a byte > 0x7f
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST_F(WindowLogicTest, StartsEmpty) {
  EXPECT_FALSE(view_.start);
  EXPECT_FALSE(view_.save);
  EXPECT_EQ(view_.path_box, "");
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(WindowLogicTest, PickLoadsConvertsAndSaves) {
  Pick(script_);
  EXPECT_EQ(view_.path_box, script_);
  EXPECT_TRUE(view_.start);
  EXPECT_FALSE(view_.save);
  EXPECT_EQ(view_.maximum, 6u);

  logic_.btnStartClick();
  EXPECT_FALSE(view_.start);
  EXPECT_TRUE(view_.save);
  EXPECT_EQ(view_.position, 4u);  // the last foreign-key line

  const std::string target = (folder_ / "out.sql").string();
  SaveTo(target);
  EXPECT_EQ(view_.target_proposals, std::vector<std::string>{script_});
  EXPECT_EQ(ReadBytes(target), kConverted);
  EXPECT_EQ(ReadBytes(script_), kScript);
  // Saving changes no state: the same result can go elsewhere too.
  EXPECT_FALSE(view_.start);
  EXPECT_TRUE(view_.save);
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(WindowLogicTest, CancellingEitherDialogChangesNothing) {
  view_.source_answers.push_back(std::nullopt);
  logic_.Button1Click();
  EXPECT_EQ(view_.path_box, "");
  EXPECT_FALSE(view_.start);
  EXPECT_EQ(view_.maximum, 100u);

  Pick(script_);
  logic_.btnStartClick();
  view_.target_answers.push_back(std::nullopt);
  logic_.btnEndClick();
  EXPECT_EQ(ReadBytes(script_), kScript);
  EXPECT_TRUE(view_.save);
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(WindowLogicTest, OpenDialogProposesTheLastPickedPath) {
  Pick(script_);
  const std::string missing = (folder_ / "missing.sql").string();
  Pick(missing);
  view_.source_answers.push_back(std::nullopt);
  logic_.Button1Click();
  EXPECT_EQ(view_.source_proposals, (std::vector<std::string>{"", script_, missing}));
}

TEST_F(WindowLogicTest, FailedPickShowsThePathAndDisablesStartAndSave) {
  Pick(script_);
  logic_.btnStartClick();  // Save enabled
  const std::string missing = (folder_ / "missing.sql").string();
  Pick(missing);
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Cannot open file " + missing + "."});
  EXPECT_EQ(view_.path_box, missing);
  EXPECT_FALSE(view_.start);
  EXPECT_FALSE(view_.save);
  EXPECT_EQ(view_.maximum, 6u);  // the bar keeps its range
}

TEST_F(WindowLogicTest, PickingAgainDiscardsAnUnsavedConversion) {
  Pick(script_);
  logic_.btnStartClick();
  Pick(script_);
  EXPECT_TRUE(view_.start);
  EXPECT_TRUE(view_.save);  // the reloaded text can be saved unconverted
  const std::string target = (folder_ / "out.sql").string();
  SaveTo(target);
  EXPECT_EQ(ReadBytes(target), kUnconverted);
}

TEST_F(WindowLogicTest, SavingOverTheSourceReplacesIt) {
  Pick(script_);
  logic_.btnStartClick();
  SaveTo(script_);
  EXPECT_EQ(ReadBytes(script_), kConverted);
}

TEST_F(WindowLogicTest, ASavedConversionConvertsToItself) {
  // The saved script, now in the IB 5.11 form, picked and converted again:
  // every line is kept, and the bar still follows the foreign-key lines.
  Pick(script_);
  logic_.btnStartClick();
  SaveTo(script_);
  Pick(script_);
  view_.position_moves = 0;
  logic_.btnStartClick();
  EXPECT_EQ(view_.position, 4u);
  EXPECT_GT(view_.position_moves, 0u);
  SaveTo(script_);
  EXPECT_EQ(ReadBytes(script_), kConverted);
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(WindowLogicTest, AMixedScriptKeepsItsIb511Lines) {
  // Clauses in both forms, as a script half converted by hand has them: the
  // IB 4 ones are rewritten, the others kept byte for byte, and "restrict"
  // after either becomes "No Action".
  WriteBytes(script_,
             "alter table ORDERS add constraint FK_O foreign key (CUST_ID) references CUSTOMERS (ID)\n"
             "  on delete restrict;\n"
             "alter table ITEMS add foreign key FK_I (ORDER_ID) references ORDERS (ID)\n"
             "  on delete restrict;\n"
             "ALTER TABLE PAYMENTS ADD FOREIGN KEY\t(ORDER_ID) REFERENCES ORDERS (ID);\n"
             "-- restrict\n");
  Pick(script_);
  logic_.btnStartClick();
  EXPECT_EQ(view_.position, 4u);
  SaveTo(script_);
  EXPECT_EQ(ReadBytes(script_),
            "alter table ORDERS add constraint FK_O foreign key (CUST_ID) references CUSTOMERS (ID)\r\n"
            "  on delete No Action;\r\n"
            "alter table ITEMS add Add Constraint  FK_I  Foreign Key (ORDER_ID) references ORDERS (ID)\r\n"
            "  on delete No Action;\r\n"
            "ALTER TABLE PAYMENTS ADD FOREIGN KEY\t(ORDER_ID) REFERENCES ORDERS (ID);\r\n"
            "-- No Action\r\n");
}

TEST_F(WindowLogicTest, FailedSaveChangesNothing) {
  Pick(script_);
  logic_.btnStartClick();
  const std::string target = (folder_ / "no-such-folder" / "out.sql").string();
  SaveTo(target);
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Cannot create file " + target + "."});
  EXPECT_FALSE(view_.start);
  EXPECT_TRUE(view_.save);
  EXPECT_FALSE(fs::exists(target));
}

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

TEST_F(WindowLogicTest, PassWithoutMatchesLeavesTheBarWhereItWas) {
  const std::string plain = (folder_ / "plain.sql").string();
  WriteBytes(plain, "create table T (ID integer);\n");
  Pick(script_);
  logic_.btnStartClick();
  Pick(plain);
  EXPECT_EQ(view_.maximum, 1u);
  EXPECT_EQ(view_.position, 1u);  // kept inside the new range
  const std::size_t moves = view_.position_moves;
  logic_.btnStartClick();
  EXPECT_EQ(view_.position, 1u);
  EXPECT_EQ(view_.position_moves, moves);
  EXPECT_TRUE(view_.save);
}

TEST_F(WindowLogicTest, LargePassMovesTheBarOnlyWhenItsDrawingChanges) {
  std::string big;
  for (int i = 0; i < 10000; ++i) big += "foreign key F (A) references T (A)\n";
  const std::string path = (folder_ / "big.sql").string();
  WriteBytes(path, big);
  view_.width = 100;
  Pick(path);
  logic_.btnStartClick();
  EXPECT_EQ(view_.position, 9999u);
  EXPECT_GE(view_.position_moves, 99u);   // it visibly moves...
  EXPECT_LE(view_.position_moves, 101u);  // ...without a redraw per line
}

TEST_F(WindowLogicTest, NoErrorEscapesAHandler) {
  struct Case {
    std::function<void()> thrower;
    const char* shown;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Out of memory."},
      {[] { throw NotTextScriptError("/a.sql", 3); }, "File /a.sql is not a text script (NUL byte at offset 3)"},
      {[] { throw std::runtime_error("Disk on fire"); }, "Disk on fire."},
      {[] { throw 42; }, "Unexpected error."},
  };
  for (const Case& c : cases) {
    view_.errors.clear();
    view_.source_dialog_throws = c.thrower;
    EXPECT_NO_THROW(logic_.Button1Click());
    EXPECT_EQ(view_.errors, std::vector<std::string>{c.shown});
  }
}

TEST_F(WindowLogicTest, FailedBatchRunCarriesOnInTheStateOfItsStep) {
  struct Case {
    FailedRun::Step step;
    const char* message;
    bool start;
    bool save;
    const char* path_box;  // "source" for the source's path
  };
  const Case cases[] = {
      {FailedRun::Step::kLoad, "File /a.sql changed while it was being read", false, false, ""},
      {FailedRun::Step::kSave, "Cannot create file /nowhere/out.sql", false, true, "source"},
  };
  for (const Case& c : cases) {
    FakeView view;
    WindowLogic logic(view);
    logic.FormCreate(FailedRun{c.step, script_, "/nowhere/out.sql", c.message});
    SCOPED_TRACE(static_cast<int>(c.step));
    EXPECT_EQ(view.errors, std::vector<std::string>{ErrorBoxText(c.message)});
    EXPECT_EQ(view.start, c.start);
    EXPECT_EQ(view.save, c.save);
    EXPECT_EQ(view.path_box, std::string(c.path_box) == "source" ? script_ : "");
    if (c.step == FailedRun::Step::kLoad) {
      EXPECT_EQ(view.maximum, 100u);
      continue;
    }
    // The script is opened again and converted: the bar stands at its last
    // foreign-key line, and Save writes the conversion, proposing the source.
    EXPECT_EQ(view.maximum, 6u);
    EXPECT_EQ(view.position, 4u);
    view.target_answers.push_back((folder_ / "saved.sql").string());
    logic.btnEndClick();
    EXPECT_EQ(view.target_proposals, std::vector<std::string>{script_});
    EXPECT_EQ(ReadBytes(folder_ / "saved.sql"), kConverted);
  }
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
    WindowLogic logic(view);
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
