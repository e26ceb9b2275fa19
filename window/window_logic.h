// The main window's behaviour, apart from any toolkit. Its states: Empty
// (Start and Save disabled; also after a pick that failed to load), Loaded
// (Start enabled) and Converted (Save enabled). The check box changed in
// Converted leads back to Loaded: Save never writes another rule than it shows.
#ifndef IBCONV_WINDOW_WINDOW_LOGIC_H_
#define IBCONV_WINDOW_WINDOW_LOGIC_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/finding.h"
#include "conversion/line_walk.h"
#include "files/file_system.h"
#include "window/window_launch.h"
#include "window/window_view.h"

namespace ibconv {

/// `message` with a full stop added when its last character is greater than
/// '.': "...(5)" stays, a path's last letter gets one.
std::string ErrorBoxText(std::string_view message);

/// How many of a bar's `width` pixels it fills at `position` of 0..`maximum`:
/// none for an empty range, all of them at or past the end.
std::size_t BarFill(std::size_t position, std::size_t maximum, std::size_t width);

/// How many lines that need a look the window lists; the rest it only counts,
/// in bounded memory.
inline constexpr std::size_t kWindowFindingsKept = 1000;

/// The rows of the findings box: one a finding kept, then how many more, if any.
class FindingsBox {
 public:
  FindingsBox(const FindingList& findings, const WindowWords& words);

  const std::vector<std::string>& rows() const { return rows_; }
  /// How many of the rows are findings (the rest is the "more" row).
  std::size_t finding_rows() const { return finding_rows_; }

  /// What Copy puts on the clipboard: the rows numbered `selected` (from 0, in
  /// any order, others ignored), or all, in order, each ended by `line_end`.
  std::string CopyText(const std::vector<std::size_t>& selected, std::string_view line_end) const;

 private:
  std::vector<std::string> rows_;
  std::size_t finding_rows_ = 0;
};

/// What the window does, driving a WindowView. No handler throws: an error
/// shows in the error box.
class WindowLogic {
 public:
  /// `view` and `files` must outlive it; its messages are in `words`.
  WindowLogic(WindowView& view, WindowWords words, FileSystem& files = SystemFileSystem());

  /// Sets up a new window, Empty, showing `startup_message` if any, then
  /// `failed_run`'s message, carrying on by its rule: after a failed save,
  /// with the script converted again, ready to be saved.
  void FormCreate(const std::optional<FailedRun>& failed_run = std::nullopt, std::string_view startup_message = {});

  /// "...": asks for a script and opens it in place of the one held.
  void Button1Click();

  /// A file dropped on the window: opened as if chosen with "...".
  void FileDropped(const std::string& path);

  /// Start: converts by the check box's rule, the bar at each foreign-key
  /// line, then lists the lines that need a look, if any.
  void btnStartClick();

  /// The check box changed: a conversion since the pick is let go (a script
  /// picked after a conversion saves unconverted, whatever the rule).
  void chkSqlClick();

  /// Save: asks where to, proposing the source's path, and writes there the
  /// open script's conversion, read again.
  void btnEndClick();

  void FormClose();

 private:
  void Run(const std::function<void()>& action);  // shows any error it raises
  void Report(std::string_view message);

  // The handlers' work, which may throw. OpenSource opens SourceFileName, the bar's range its lines.
  void PickPath(const std::string& path);
  void OpenSource();
  void Convert();
  void Save();

  void EnableButtons(bool start, bool save);
  void MoveProgress(std::size_t position);  // unless the bar is there already

  WindowView& view_;
  const WindowWords words_;
  FileSystem& files_;
  // Kept open: Start and Save read it again whatever becomes of its name.
  std::unique_ptr<ScriptFile> script_;
  std::optional<LineRule> converted_rule_;  // what Save converts by: the Start's since the pick, if any
  std::string SourceFileName;  // the script being converted
  std::string last_picked_;    // what the open dialog proposes next
  std::size_t progress_maximum_ = 100;
  std::size_t progress_position_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_LOGIC_H_
