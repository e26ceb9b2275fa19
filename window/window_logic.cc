#include "window/window_logic.h"

#include <algorithm>
#include <exception>
#include <new>

#include "conversion/foreign_key_rewrite.h"
#include "window/drawn_progress.h"

namespace ibconv {
namespace {

// How the window carries on from a batch run that failed at each step.
struct CarryOn {
  FailedBatchRun::Step step;
  bool start;      // Start enabled
  bool save;       // Save enabled
  bool show_path;  // the path box shows the source
};

constexpr CarryOn kCarryOn[] = {
    // Nothing was loaded: an empty window.
    {FailedBatchRun::Step::kLoad, false, false, false},
    // A pass that stopped part-way cannot be run again on the same lines.
    {FailedBatchRun::Step::kPass, false, false, false},
    // The conversion is done and only needs saving elsewhere.
    {FailedBatchRun::Step::kSave, false, true, true},
};

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

WindowLogic::WindowLogic(WindowView& view) : view_(view) {}

void WindowLogic::FormCreate(std::optional<FailedBatchRun> failed_run) {
  script_lines_ = std::make_unique<ScriptLines>();
  EnableButtons(false, false);
  if (!failed_run) return;
  SourceFileName = failed_run->source;
  TargetFileName = failed_run->target;
  if (failed_run->lines) script_lines_ = std::move(failed_run->lines);
  const CarryOn& carry_on = *std::find_if(
      std::begin(kCarryOn), std::end(kCarryOn),
      [&](const CarryOn& entry) { return entry.step == failed_run->step; });
  if (carry_on.show_path) view_.ShowSourcePath(SourceFileName);
  if (script_lines_->Count() > 0) {
    SetProgressMaximum(script_lines_->Count());
    if (failed_run->last_rewritten_line) MoveProgress(*failed_run->last_rewritten_line);
  }
  EnableButtons(carry_on.start, carry_on.save);
  Report(failed_run->message);
}

void WindowLogic::Button1Click() { Run(&WindowLogic::PickSource); }

void WindowLogic::btnStartClick() { Run(&WindowLogic::Convert); }

void WindowLogic::btnEndClick() { Run(&WindowLogic::Save); }

void WindowLogic::FormClose() { script_lines_.reset(); }

void WindowLogic::Run(void (WindowLogic::*action)()) {
  try {
    (this->*action)();
  } catch (const std::bad_alloc&) {
    Report("Out of memory");
  } catch (const std::exception& error) {
    Report(error.what());
  } catch (...) {
    Report("Unexpected error");
  }
}

void WindowLogic::Report(std::string_view message) { view_.ShowError(ErrorBoxText(message)); }

void WindowLogic::PickSource() {
  std::optional<std::string> chosen = view_.AskSourcePath(last_picked_);
  if (!chosen) return;
  last_picked_ = *chosen;
  SourceFileName = *chosen;
  view_.ShowSourcePath(SourceFileName);
  // The new list replaces the old one first: a failed load leaves it empty,
  // with nothing to convert or save.
  script_lines_ = std::make_unique<ScriptLines>();
  try {
    script_lines_->LoadFromFile(SourceFileName);
  } catch (...) {
    EnableButtons(false, false);
    throw;
  }
  view_.EnableStart(true);
  SetProgressMaximum(script_lines_->Count());
}

void WindowLogic::Convert() {
  if (!script_lines_) return;
  DrawnProgress drawn(progress_maximum_, view_.ProgressWidth(), progress_position_);
  std::optional<std::size_t> last_rewritten;
  RewriteForeignKeys(*script_lines_, [&](std::size_t index) {
    last_rewritten = index;
    if (drawn.Moves(index)) MoveProgress(index);
  });
  // Reports that did not change the drawing were skipped; the bar still ends
  // exactly at the last rewritten line.
  if (last_rewritten) MoveProgress(*last_rewritten);
  view_.EnableSave(true);
  view_.EnableStart(false);
}

void WindowLogic::Save() {
  std::optional<std::string> chosen = view_.AskTargetPath(SourceFileName);
  if (!chosen || !script_lines_) return;
  script_lines_->SaveToFile(*chosen);
}

void WindowLogic::EnableButtons(bool start, bool save) {
  view_.EnableStart(start);
  view_.EnableSave(save);
}

void WindowLogic::SetProgressMaximum(std::size_t maximum) {
  progress_maximum_ = maximum;
  progress_position_ = std::min(progress_position_, maximum);
  view_.SetProgressMaximum(maximum);
}

void WindowLogic::MoveProgress(std::size_t position) {
  position = std::min(position, progress_maximum_);
  if (position == progress_position_) return;
  progress_position_ = position;
  view_.SetProgressPosition(position);
}

}  // namespace ibconv
