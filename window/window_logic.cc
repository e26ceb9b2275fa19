#include "window/window_logic.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "conversion/shape_scanner.h"
#include "files/convert_file.h"

namespace ibconv {
namespace {

// Start's conversion is only looked at for the bar.
class DiscardingSink : public ByteSink {
 public:
  void Write(const char*, std::size_t) override {}
};

}  // namespace

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::size_t BarFill(std::size_t position, std::size_t maximum, std::size_t width) {
  if (maximum == 0) return 0;
  // In 128 bits, so a huge script cannot overflow the product.
  const unsigned __int128 fill = static_cast<unsigned __int128>(std::min(position, maximum)) * width / maximum;
  return static_cast<std::size_t>(fill);
}

FindingsBox::FindingsBox(const FindingList& findings, const WindowWords& words) {
  rows_.reserve(findings.shown().size() + 1);
  for (const Finding& finding : findings.shown()) {
    rows_.push_back(words.finding_row(finding));
  }
  finding_rows_ = rows_.size();
  if (findings.more() > 0) rows_.push_back(words.more_findings(findings.more()));
}

std::string FindingsBox::CopyText(const std::vector<std::size_t>& selected, std::string_view line_end) const {
  // A toolkit reports a selection in the order it was made.
  std::vector<bool> wanted(rows_.size(), selected.empty());
  for (const std::size_t row : selected) {
    if (row < wanted.size()) wanted[row] = true;
  }
  std::string text;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (wanted[row]) text.append(rows_[row]).append(line_end);
  }
  return text;
}

WindowLogic::WindowLogic(WindowView& view, WindowWords words, FileSystem& files)
    : view_(view), words_(std::move(words)), files_(files) {}

void WindowLogic::FormCreate(const std::optional<FailedRun>& failed_run, std::string_view startup_message) {
  EnableButtons(false, false);
  if (!startup_message.empty()) Report(startup_message);
  if (!failed_run) return;
  SourceFileName = failed_run->source;
  Report(failed_run->message);
  // Start converts by the run's rule, its script or one picked after it.
  if (failed_run->mends_sql) view_.SetMendsSql(true);
  if (failed_run->step != FailedRun::kSave) return;
  view_.ShowSourcePath(SourceFileName);
  Run([this] { OpenSource(); });
  if (script_) Run([this] { Convert(); });
}

void WindowLogic::Button1Click() {
  Run([this] {
    if (const std::optional<std::string> chosen = view_.AskSourcePath(last_picked_)) PickPath(*chosen);
  });
}

void WindowLogic::FileDropped(const std::string& path) {
  Run([this, &path] { PickPath(path); });
}

void WindowLogic::btnStartClick() { Run([this] { Convert(); }); }

void WindowLogic::btnEndClick() { Run([this] { Save(); }); }

void WindowLogic::chkSqlClick() {
  if (!converted_rule_) return;
  converted_rule_.reset();
  EnableButtons(true, false);
}

void WindowLogic::FormClose() { script_.reset(); }

void WindowLogic::Run(const std::function<void()>& action) {
  try {
    action();
  } catch (const ScriptError& error) {
    Report(words_.failure(error));
  } catch (const std::bad_alloc&) {
    Report(words_.out_of_memory);
  } catch (const std::exception& error) {
    Report(error.what());  // the window's own failures
  } catch (...) {
    Report(words_.unexpected_error);
  }
}

void WindowLogic::Report(std::string_view message) { view_.ShowError(ErrorBoxText(message)); }

void WindowLogic::PickPath(const std::string& path) {
  last_picked_ = path;
  SourceFileName = path;
  view_.ShowSourcePath(SourceFileName);
  OpenSource();
  view_.EnableStart(true);
}

void WindowLogic::OpenSource() {
  // A failed opening leaves no script, the old one let go first.
  script_.reset();
  converted_rule_.reset();
  try {
    std::unique_ptr<ScriptFile> script = files_.OpenScript(SourceFileName, ScriptReads::kAgain);
    progress_maximum_ = CountScriptLines(*script, SourceFileName);
    script_ = std::move(script);
  } catch (...) {
    EnableButtons(false, false);
    throw;
  }
  progress_position_ = std::min(progress_position_, progress_maximum_);
  view_.SetProgressMaximum(progress_maximum_);
}

void WindowLogic::Convert() {
  if (!script_) return;
  // A large script has far more lines than the bar pixels: only a change of fill is drawn.
  const std::size_t width = view_.ProgressWidth();
  std::size_t drawn_fill = BarFill(progress_position_, progress_maximum_, width);
  std::optional<std::size_t> last_rewritten;
  DiscardingSink nowhere;
  ShapeScanner scanner(kWindowFindingsKept);
  const LineRule rule = view_.MendsSql() ? LineRule::kSql : LineRule::kForeignKeys;
  ConvertScript(
      *script_, SourceFileName, nowhere,
      [&](std::size_t index) {
        last_rewritten = index;
        const std::size_t fill = BarFill(index, progress_maximum_, width);
        if (fill == drawn_fill) return;
        drawn_fill = fill;
        MoveProgress(index);
      },
      &scanner, rule);
  // The bar ends exactly at the last foreign-key line, drawn or not.
  if (last_rewritten) MoveProgress(*last_rewritten);
  converted_rule_ = rule;
  view_.EnableSave(true);
  view_.EnableStart(false);
  if (scanner.findings().count() > 0) view_.ShowFindings(FindingsBox(scanner.findings(), words_));
}

void WindowLogic::Save() {
  std::optional<std::string> chosen = view_.AskTargetPath(SourceFileName);
  if (!chosen || !script_) return;
  std::unique_ptr<ReplacementFile> out = files_.OpenReplacement(*chosen);
  // A script picked after a conversion is saved as it is, with CR LF line ends.
  ConvertScript(*script_, SourceFileName, *out, {}, nullptr, converted_rule_.value_or(LineRule::kNone));
  out->Close();
  if (*chosen != SourceFileName) {
    out->Commit();
    return;
  }
  // Saved over itself, the script is let go for the rename (Windows replaces
  // no open file), then held again: the saved file, which converts to itself,
  // or the old one when the rename failed.
  script_.reset();
  std::exception_ptr save_error;
  try {
    out->Commit();
  } catch (...) {
    save_error = std::current_exception();
  }
  // A failed save's error is the one shown, not the opening's.
  try {
    script_ = files_.OpenScript(SourceFileName, ScriptReads::kAgain);
  } catch (...) {
    EnableButtons(false, false);
    if (!save_error) throw;
  }
  if (save_error) std::rethrow_exception(save_error);
}

void WindowLogic::EnableButtons(bool start, bool save) {
  view_.EnableStart(start);
  view_.EnableSave(save);
}

void WindowLogic::MoveProgress(std::size_t position) {
  position = std::min(position, progress_maximum_);
  if (position == progress_position_) return;
  progress_position_ = position;
  view_.SetProgressPosition(position);
}

}  // namespace ibconv
