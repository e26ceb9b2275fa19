// The window's behaviour without pixels, for its tests on either system: a
// view that remembers what it is shown, and a window with a script to pick.
#ifndef IBCONV_TESTS_WINDOW_LOGIC_TEST_SUPPORT_H_
#define IBCONV_TESTS_WINDOW_LOGIC_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window_opening.h"
#include "tests/test_support.h"
#include "tests/sample_script.h"
#include "window/window_logic.h"

namespace ibconv {

namespace fs = std::filesystem;

using sample::kConverted;
using sample::kScript;
using sample::kUnconverted;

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
  bool mends_sql = false;  // the check box
  std::vector<std::string> errors;
  std::vector<FindingsBox> findings_boxes;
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
  bool MendsSql() const override { return mends_sql; }
  void SetMendsSql(bool mends) override { mends_sql = mends; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowFindings(const FindingsBox& box) override { findings_boxes.push_back(box); }
};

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
  WindowLogic logic_{view_, AppWindowWords()};
};

}  // namespace ibconv

#endif  // IBCONV_TESTS_WINDOW_LOGIC_TEST_SUPPORT_H_
