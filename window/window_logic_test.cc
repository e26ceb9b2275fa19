#include "window/window_logic.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/message_table.h"
#include "conversion/script_error.h"
#include "conversion/whole_lines.h"
#include "files/convert_file.h"
#include "tests/memory_file_system.h"
#include "tests/window_logic_test_support.h"

namespace ibconv {
namespace {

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

TEST(BarFillTest, FillsInProportionWithinTheRange) {
  struct Case {
    std::size_t position;
    std::size_t maximum;
    std::size_t width;
    std::size_t fill;
  };
  const std::size_t huge = SIZE_MAX / 2;  // the product would overflow 64 bits
  const Case cases[] = {
      {0, 100, 10, 0},
      {9, 100, 10, 0},
      {10, 100, 10, 1},
      {100, 100, 10, 10},
      {0, 0, 345, 0},  // an empty range draws an empty bar
      {7, 0, 345, 0},
      {5000, 10, 10, 10},  // past the end: shown at the end
      {huge / 346, huge, 345, 0},
      {huge / 2, huge, 345, 172},
      {huge - 1, huge, 345, 344},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BarFill(c.position, c.maximum, c.width), c.fill)
        << c.position << " of " << c.maximum << " on " << c.width;
  }
}

// The positions among 0..maximum-1 whose fill differs from the last one
// drawn, from a bar drawn at `start`: the ones a pass draws.
std::vector<std::size_t> FillChanges(std::size_t maximum, std::size_t width, std::size_t start) {
  std::size_t drawn = BarFill(start, maximum, width);
  std::vector<std::size_t> changes;
  for (std::size_t position = 0; position < maximum; ++position) {
    const std::size_t fill = BarFill(position, maximum, width);
    if (fill != drawn) changes.push_back(position);
    drawn = fill;
  }
  return changes;
}

TEST(BarFillTest, ChangesOnlyAtThePositionsThatMoveTheDrawing) {
  // 1000 positions on 10 pixels: the fill grows every 100 positions.
  EXPECT_EQ(FillChanges(1000, 10, 0),
            (std::vector<std::size_t>{100, 200, 300, 400, 500, 600, 700, 800, 900}));
  // More pixels than positions: every position is a move.
  EXPECT_EQ(FillChanges(4, 100, 0), (std::vector<std::size_t>{1, 2, 3}));
  // A bar left full by an earlier pass: going back to 0 is a move.
  EXPECT_EQ(FillChanges(100, 10, 100), (std::vector<std::size_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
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
  // The system's reason ends the message in ")": no full stop after it.
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Cannot open file " + missing + " (No such file or directory)"});
  EXPECT_EQ(view_.path_box, missing);
  EXPECT_FALSE(view_.start);
  EXPECT_FALSE(view_.save);
  EXPECT_EQ(view_.maximum, 6u);  // the bar keeps its range
}

// A file dropped on the window is taken as a pick with "..." takes it,
// without the dialog, and proposed by the dialog next time.
TEST_F(WindowLogicTest, DroppedFileIsPickedAsTheDialogPicksIt) {
  Pick(script_);
  logic_.btnStartClick();
  const std::string other = (folder_ / "other.sql").string();
  WriteBytes(other, "a\nb\n");
  logic_.FileDropped(other);
  EXPECT_EQ(view_.path_box, other);
  EXPECT_TRUE(view_.start);
  EXPECT_TRUE(view_.save);  // as after a pick: the new text can be saved unconverted
  EXPECT_EQ(view_.maximum, 2u);
  EXPECT_EQ(view_.source_proposals.size(), 1u);  // no dialog for the drop
  logic_.btnStartClick();
  const std::string target = (folder_ / "out.sql").string();
  SaveTo(target);
  EXPECT_EQ(ReadBytes(target), "a\r\nb\r\n");

  const std::string missing = (folder_ / "missing.sql").string();
  logic_.FileDropped(missing);
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Cannot open file " + missing + " (No such file or directory)"});
  EXPECT_EQ(view_.path_box, missing);
  EXPECT_FALSE(view_.start);
  EXPECT_FALSE(view_.save);

  view_.source_answers.push_back(std::nullopt);
  logic_.Button1Click();
  EXPECT_EQ(view_.source_proposals.back(), missing);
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
  // Where the open script had to be let go for the rename, the window holds
  // the saved file: saving again, elsewhere, still writes the conversion.
  const std::string target = (folder_ / "again.sql").string();
  SaveTo(target);
  EXPECT_EQ(ReadBytes(target), kConverted);
  EXPECT_TRUE(view_.save);
  EXPECT_TRUE(view_.errors.empty());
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
  EXPECT_EQ(view_.errors, std::vector<std::string>{"Cannot create file " + target + " (No such file or directory)"});
  EXPECT_FALSE(view_.start);
  EXPECT_TRUE(view_.save);
  EXPECT_FALSE(fs::exists(target));
}

TEST(WindowLogicFaultTest, AFaultWhileSavingShowsItsErrorAndChangesNothing) {
  const std::string converted = kConverted;
  struct Case {
    const char* what;
    FaultRow fault;
    const char* message;  // "<target>" stands for the target's path
  };
  const Case cases[] = {
      {"no replacement can be opened", {Fault::kOpenForWriteFails, "", 0, "", ENOSPC},
       "Cannot create file <target> (No space left on device)"},
      {"the first write fails", {Fault::kWriteFails, "", 0}, "Stream write error"},
      {"a write fails part-way", {Fault::kWriteFails, "", converted.size() / 2}, "Stream write error"},
      {"the close fails", {Fault::kCloseFails}, "Stream write error"},
      {"the rename is refused", {Fault::kCommitFails}, "Cannot create file <target> (Permission denied)"},
  };
  const std::string script = "/work/db.sql";
  for (const Case& c : cases) {
    for (const std::string target : {"/work/out.sql", "/work/db.sql"}) {
      SCOPED_TRACE(std::string(c.what) + ", into " + target);
      MemoryFileSystem files;
      files.AddFile(script, kScript);
      files.AddFile("/work/out.sql", "an older output\r\n");
      const std::map<std::string, std::string> before = files.Tree();
      FakeView view;
      WindowLogic logic(view, AppWindowWords(), files);
      logic.FormCreate();
      view.source_answers.push_back(script);
      logic.Button1Click();
      logic.btnStartClick();
      files.faults = {c.fault};
      view.target_answers.push_back(target);
      logic.btnEndClick();
      std::string message = c.message;
      if (const std::size_t at = message.find("<target>"); at != std::string::npos) message.replace(at, 8, target);
      EXPECT_EQ(view.errors, std::vector<std::string>{ErrorBoxText(message)});
      EXPECT_EQ(files.faults[0].struck, 1);
      // The window stays converted, its bar where it was; no file changed.
      EXPECT_FALSE(view.start);
      EXPECT_TRUE(view.save);
      EXPECT_EQ(view.path_box, script);
      EXPECT_EQ(view.position, 4u);
      EXPECT_EQ(files.Tree(), before);
      // It still holds the script: once the fault is gone, Save writes the
      // conversion.
      files.faults.clear();
      view.target_answers.push_back(target);
      logic.btnEndClick();
      EXPECT_EQ(view.errors.size(), 1u);
      EXPECT_EQ(files.BytesOf(target), converted);
      logic.FormClose();
    }
  }
}

TEST(WindowLogicFaultTest, AFaultWhileReadingTheScriptShowsItsErrorAndWritesNothing) {
  // The step at which the fault is put in place: the pick reads the script
  // to count its lines, Start and Save read it again.
  enum class Step { kPick, kStart, kSave };
  struct Case {
    const char* what;
    Step step;
    FaultRow fault;
    const char* message;
    bool start, save;  // the buttons after it
  };
  const std::string script = "/work/db.sql";
  const Case cases[] = {
      {"the script cannot be opened", Step::kPick, {Fault::kOpenForReadFails, script},
       "Cannot open file /work/db.sql (Permission denied)", false, false},
      {"a read fails as the script is picked", Step::kPick, {Fault::kReadFails, script, 10}, "Stream read error", false,
       false},
      {"the script is saved anew while converted", Step::kStart, {Fault::kChangesWhileRead, script, 0, "changed\n"},
       "File /work/db.sql changed while it was being read", true, false},
      {"a read fails while saved", Step::kSave, {Fault::kReadFails, script, 10}, "Stream read error", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.AddFile(script, kScript);
    files.AddFile("/work/out.sql", "an older output\r\n");
    FakeView view;
    WindowLogic logic(view, AppWindowWords(), files);
    logic.FormCreate();
    if (c.step == Step::kPick) files.faults = {c.fault};
    view.source_answers.push_back(script);
    logic.Button1Click();
    if (c.step == Step::kStart) files.faults = {c.fault};
    logic.btnStartClick();
    if (c.step == Step::kSave) files.faults = {c.fault};
    if (c.step != Step::kStart) {  // a failed Start leaves Save as it was: off
      view.target_answers.push_back("/work/out.sql");
      logic.btnEndClick();
    }
    EXPECT_EQ(view.errors, std::vector<std::string>{ErrorBoxText(c.message)});
    EXPECT_EQ(files.faults[0].struck, 1);
    EXPECT_EQ(view.start, c.start);
    EXPECT_EQ(view.save, c.save);
    EXPECT_EQ(files.BytesOf("/work/out.sql"), "an older output\r\n");
    logic.FormClose();
  }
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

TEST_F(WindowLogicTest, APickOfAScriptWithANulSaysWhereAtEverySize) {
  // Sizes on both sides of the block a script is read in, a NUL early and late.
  const std::string line = "foreign key F (A) references T (ID)\n";
  const std::string path = (folder_ / "with-nul.sql").string();  // "nul.sql" names a device on Windows
  for (const std::size_t size : {std::size_t{4} << 10, kStreamBlockSize + (5 << 10), std::size_t{5} << 20}) {
    for (const std::size_t offset : {std::size_t{240}, size - 2}) {
      std::string bytes;
      while (bytes.size() < size) bytes += line;
      bytes.resize(size);
      bytes[offset] = '\0';
      WriteBytes(path, bytes);
      view_.errors.clear();
      Pick(path);
      EXPECT_EQ(view_.errors, std::vector<std::string>{"File " + path + " is not a text script (NUL byte at offset " +
                                                       std::to_string(offset) + ")"})
          << size << ", " << offset;
    }
  }
}

TEST_F(WindowLogicTest, NoErrorEscapesAHandler) {
  struct Case {
    std::function<void()> thrower;
    const char* shown;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Out of memory."},
      {[] {
         ScriptError error = ScriptError::NulByte(3);
         error.NameIfUnnamed("/a.sql");
         throw error;
       },
       "File /a.sql is not a text script (NUL byte at offset 3)"},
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

TEST_F(WindowLogicTest, AStartupMessageShowsInTheErrorBoxOfAnEmptyWindow) {
  FakeView view;
  WindowLogic logic(view, AppWindowWords());
  logic.FormCreate(std::nullopt, "ordrs.sql: no such file; opening the window");
  EXPECT_EQ(view.errors, std::vector<std::string>{"ordrs.sql: no such file; opening the window."});
  EXPECT_FALSE(view.start);
  EXPECT_FALSE(view.save);
  EXPECT_EQ(view.path_box, "");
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
    WindowLogic logic(view, AppWindowWords());
    const FailedRun run{c.step, script_.c_str(), c.message};
    logic.FormCreate(run);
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
    EXPECT_EQ(ReadBytes((folder_ / "saved.sql").string()), kConverted);
  }
}

// A failed run goes on in the window by its own rule: --sql ticks the check
// box before the carried-on Start, so Save writes what --sql writes; without
// it the box stays off and Save writes the line rule's. After a failed load,
// the box waits ticked for the script picked next.
TEST_F(WindowLogicTest, AFailedRunCarriesOnByItsRule) {
  const std::string script = (folder_ / "fk.sql").string();
  WriteBytes(script, "ALTER TABLE C ADD foreign key FK1 (P_ID) references P (ID);\n");
  const std::string by_sql = "ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n";
  const std::string by_line_rule = "ALTER TABLE C ADD Add Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n";
  struct Case {
    FailedRun::Step step;
    bool mends_sql;
    bool ticked;
    const std::string& saved;
  };
  const Case cases[] = {
      {FailedRun::kSave, true, true, by_sql},
      {FailedRun::kSave, false, false, by_line_rule},
      {FailedRun::kLoad, true, true, by_sql},
      {FailedRun::kLoad, false, false, by_line_rule},
  };
  const std::string target = (folder_ / "saved.sql").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", mends_sql " << c.mends_sql);
    FakeView view;
    WindowLogic logic(view, AppWindowWords());
    const FailedRun run{c.step, script.c_str(), "Cannot create file /nowhere/out.sql", c.mends_sql};
    logic.FormCreate(run);
    EXPECT_EQ(view.mends_sql, c.ticked);
    if (c.step == FailedRun::kLoad) {
      EXPECT_FALSE(view.start);
      EXPECT_FALSE(view.save);
      view.source_answers.push_back(script);
      logic.Button1Click();
      logic.btnStartClick();
    }
    EXPECT_FALSE(view.start);
    EXPECT_TRUE(view.save);
    view.target_answers.push_back(target);
    logic.btnEndClick();
    EXPECT_EQ(ReadBytes(target), c.saved);
    EXPECT_EQ(view.errors, std::vector<std::string>{"Cannot create file /nowhere/out.sql."});
  }
  // Opened any other way, the window starts with the box off.
  FakeView view;
  WindowLogic logic(view, AppWindowWords());
  logic.FormCreate(std::nullopt, "ordrs.sql: no such file; opening the window");
  EXPECT_FALSE(view.mends_sql);
}

// After Start, one box lists the lines that need a look, every one of them
// while the window keeps them, and the window goes on as ever; a script with
// none shows no box.
TEST_F(WindowLogicTest, StartListsTheLinesThatNeedALookInOneBox) {
  const std::string shapes = (folder_ / "shapes.sql").string();
  std::string script = "create table T (\n  A integer,\n  foreign key FK (A) references P (ID)\n);\n";
  for (int i = 0; i < 22; ++i) script += "alter table T add B" + std::to_string(i) + " integer references P (ID) on delete restrict;\n";
  WriteBytes(shapes, script);
  Pick(shapes);
  logic_.btnStartClick();
  ASSERT_EQ(view_.findings_boxes.size(), 1u);
  std::vector<std::string> expected = {"line 3: " + std::string(FindingText(FindingKind::kClauseInCreateTable))};
  for (int line = 5; line < 27; ++line) {
    expected.push_back("line " + std::to_string(line) + ": " + std::string(FindingText(FindingKind::kRestrictLeft)));
  }
  const FindingsBox& box = view_.findings_boxes[0];
  EXPECT_EQ(box.rows(), expected);  // past the command line's 20, no "more" row
  EXPECT_EQ(box.finding_rows(), expected.size());
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_FALSE(view_.start);
  EXPECT_TRUE(view_.save);
  const std::string target = (folder_ / "out.sql").string();
  SaveTo(target);
  EXPECT_EQ(ReadBytes(target), reference::Convert(script));
  EXPECT_EQ(view_.findings_boxes.size(), 1u);  // Save shows it no more

  Pick(script_);
  logic_.btnStartClick();
  EXPECT_EQ(view_.findings_boxes.size(), 1u);
  EXPECT_TRUE(view_.save);
}

// A script of `count` lines that each need a look: a RESTRICT left on every
// line, so line N is the Nth finding.
std::string ScriptOfFindings(std::size_t count) {
  std::string script;
  for (std::size_t i = 0; i < count; ++i) script += "alter table T add B integer references P (ID) on delete restrict;\n";
  return script;
}

// The box's rows by how many lines need a look: each kept one a row, the
// window keeping many more than the command line shows, then the "more" row
// for those only counted; and the plain text of the same list.
TEST_F(WindowLogicTest, TheBoxListsTheFindingsKeptThenHowManyMore) {
  const std::string restrict_left(FindingText(FindingKind::kRestrictLeft));
  const auto row = [&](std::size_t line) { return "line " + std::to_string(line) + ": " + restrict_left; };
  struct Case {
    std::size_t findings;
    std::size_t finding_rows;
    const char* more;  // the last row, when some are only counted
  };
  const Case cases[] = {
      {0, 0, nullptr},
      {5, 5, nullptr},
      {kWindowFindingsKept, kWindowFindingsKept, nullptr},
      {kWindowFindingsKept + 1, kWindowFindingsKept, "1 more lines need a look"},
      {1500, kWindowFindingsKept, "500 more lines need a look"},
  };
  const std::string path = (folder_ / "many.sql").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.findings);
    WriteBytes(path, ScriptOfFindings(c.findings));
    FakeView view;
    WindowLogic logic(view, AppWindowWords());
    logic.FormCreate();
    view.source_answers.push_back(path);
    logic.Button1Click();
    logic.btnStartClick();
    ASSERT_TRUE(view.errors.empty()) << view.errors[0];
    if (c.findings == 0) {
      EXPECT_TRUE(view.findings_boxes.empty());
      continue;
    }
    ASSERT_EQ(view.findings_boxes.size(), 1u);
    const FindingsBox& box = view.findings_boxes[0];
    EXPECT_EQ(box.finding_rows(), c.finding_rows);
    ASSERT_EQ(box.rows().size(), c.finding_rows + (c.more != nullptr ? 1 : 0));
    EXPECT_EQ(box.rows().front(), row(1));
    EXPECT_EQ(box.rows()[c.finding_rows - 1], row(c.finding_rows));
    if (c.more != nullptr) {
      EXPECT_EQ(box.rows().back(), c.more);
    }

    // The command line's list of the same script keeps its 20.
    const FindingList cli = ConvertFile(path, (folder_ / "cli.sql").string(), SystemFileSystem());
    EXPECT_EQ(cli.shown().size(), std::min<std::size_t>(c.findings, FindingList::kShown));
    EXPECT_EQ(cli.count(), c.findings);
  }
}

// What Copy puts on the clipboard for a selection: the selected rows in the
// list's order, each once, each ended by the line end asked for; the whole
// list, "more" row too, when nothing is selected.
TEST(FindingsBoxTest, CopyTextOfASelection) {
  FindingList findings(3);
  for (const std::size_t line : {2, 4, 8, 16, 32}) findings.Add({line, FindingKind::kRestrictLeft});
  const FindingsBox box(findings, AppWindowWords());
  const std::string text(FindingText(FindingKind::kRestrictLeft));
  const std::string row2 = "line 2: " + text, row4 = "line 4: " + text, row8 = "line 8: " + text;
  const std::string more = "2 more lines need a look";
  struct Case {
    const char* what;
    std::vector<std::size_t> selected;
    const char* line_end;
    std::string copied;
  };
  const Case cases[] = {
      {"none: the whole list", {}, "\n", row2 + "\n" + row4 + "\n" + row8 + "\n" + more + "\n"},
      {"none, for Windows", {}, "\r\n", row2 + "\r\n" + row4 + "\r\n" + row8 + "\r\n" + more + "\r\n"},
      {"one row", {1}, "\n", row4 + "\n"},
      {"the \"more\" row", {3}, "\r\n", more + "\r\n"},
      {"selected backwards", {2, 0}, "\n", row2 + "\n" + row8 + "\n"},
      {"a row twice", {1, 1}, "\n", row4 + "\n"},
      {"past the rows, passed over", {0, 4, 99}, "\n", row2 + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(box.CopyText(c.selected, c.line_end), c.copied) << c.what;
}

// The check box "Mend the SQL" against the state of the window: changed after
// a Start since the pick (Save enabled with its conversion), it lets that
// conversion go, Start enabled again and Save disabled; anywhere else it
// changes nothing, and the next Start converts by what it shows.
TEST_F(WindowLogicTest, TheCheckBoxLetsGoOfAConversionByTheOtherRule) {
  enum Step { kPick, kPickMissing, kStart, kSave, kToggle };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool start;
    bool save;
    std::optional<LineRule> rule;  // what Save converts by
  };
  const Case cases[] = {
      {"before any pick", {kToggle}, false, false, std::nullopt},
      {"picked, before Start", {kPick, kToggle}, true, false, std::nullopt},
      {"ticked, then Start", {kPick, kToggle, kStart}, false, true, LineRule::kSql},
      {"after Start", {kPick, kStart, kToggle}, true, false, std::nullopt},
      {"after Start, then Start again", {kPick, kStart, kToggle, kStart}, false, true, LineRule::kSql},
      {"after Start, back and forth", {kPick, kStart, kToggle, kToggle}, true, false, std::nullopt},
      {"after a ticked Start, cleared, Start", {kPick, kToggle, kStart, kToggle, kStart}, false, true,
       LineRule::kForeignKeys},
      {"after Save", {kPick, kStart, kSave, kToggle}, true, false, std::nullopt},
      {"after Save, then Start", {kPick, kStart, kSave, kToggle, kStart}, false, true, LineRule::kSql},
      // The new text saves unconverted, which no rule touches: Save stays.
      {"a pick after a conversion", {kPick, kStart, kPick, kToggle}, true, true, std::nullopt},
      {"a new pick after a ticked Start", {kPick, kToggle, kStart, kPick, kStart}, false, true, LineRule::kSql},
      {"a failed pick after Start", {kPick, kStart, kPickMissing, kToggle}, false, false, std::nullopt},
  };
  // ADD before the clause: the two rules write this line differently, so the bytes saved tell which one ran.
  const std::string add_line = "ALTER TABLE ORDERS ADD foreign key FK2 (ITEM_ID) references ITEMS (ID);";
  WriteBytes(script_, kScript + add_line + "\n");
  const std::string unconverted = kUnconverted + add_line + "\r\n";
  const std::string target = (folder_ / "out.sql").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeView view;
    WindowLogic logic(view, AppWindowWords());
    logic.FormCreate();
    for (const Step step : c.steps) {
      switch (step) {
        case kPick:
        case kPickMissing:
          view.source_answers.push_back(step == kPick ? script_ : (folder_ / "missing.sql").string());
          logic.Button1Click();
          break;
        case kStart:
          logic.btnStartClick();
          break;
        case kSave:
          view.target_answers.push_back(target);
          logic.btnEndClick();
          break;
        case kToggle:
          view.mends_sql = !view.mends_sql;
          logic.chkSqlClick();
          break;
      }
    }
    EXPECT_EQ(view.start, c.start);
    EXPECT_EQ(view.save, c.save);
    if (!c.save) continue;
    // What Save writes follows: the conversion by that rule, or the text
    // only re-ended.
    const std::string oracle = (folder_ / "oracle.sql").string();
    if (c.rule) ConvertFile(script_, oracle, SystemFileSystem(), *c.rule);
    view.target_answers.push_back(target);
    logic.btnEndClick();
    EXPECT_EQ(ReadBytes(target), c.rule ? ReadBytes(oracle) : unconverted);
    EXPECT_TRUE(view.errors.empty());
  }
}

// Save writes what the command line writes for the rule of the last Start:
// `ibconv --sql` with the box ticked, plain `ibconv` without. The script has
// shapes the line rule gets wrong (the clause inside CREATE TABLE, ADD before
// the clause, a RESTRICT on the clause's own line), so the two rules write
// different bytes once the SQL is mended.
TEST_F(WindowLogicTest, SaveWritesTheConversionByTheRuleOfTheBox) {
  const std::string script =
      "create table C (\n"
      "  P_ID integer,\n"
      "  foreign key FK1 (P_ID) references P (ID)\n"
      ");\n"
      "ALTER TABLE C ADD foreign key FK2 (P_ID) references P (ID);\n"
      "ALTER TABLE C ADD CONSTRAINT FK3 FOREIGN KEY (P_ID) REFERENCES P (ID) ON DELETE RESTRICT;\n"
      "-- foreign key FK4 (A) was here\n";
  WriteBytes(script_, script);
  const std::string mended = (folder_ / "mended.sql").string();
  ConvertFile(script_, mended, SystemFileSystem(), LineRule::kSql);
  const std::string target = (folder_ / "out.sql").string();

  struct Case {
    bool ticked;
    LineRule rule;
    std::string written;
  };
  const Case cases[] = {
      {true, LineRule::kSql, ReadBytes(mended)},
      {false, LineRule::kForeignKeys, reference::Convert(script)},
      {true, LineRule::kSql, ReadBytes(mended)},
  };
  Pick(script_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticked ? "ticked" : "cleared");
    if (view_.mends_sql != c.ticked) {
      view_.mends_sql = c.ticked;
      logic_.chkSqlClick();
    }
    logic_.btnStartClick();
    SaveTo(target);
    EXPECT_EQ(ReadBytes(target), c.written);
    // Saved twice, the same bytes: the script is read again from its start.
    SaveTo(target);
    EXPECT_EQ(ReadBytes(target), c.written);
  }
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_EQ(ReadBytes(script_), script);
}

}  // namespace
}  // namespace ibconv
