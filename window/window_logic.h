// The main window's behaviour, apart from any toolkit. Start and Save carry
// its state: Empty (both disabled; also after a pick that failed to load),
// Loaded (Start enabled) and Converted (Save enabled). The check box picks
// the rule Start converts by; changed in Converted, it leads back to Loaded,
// so that Save never writes another rule than it shows.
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

/// The error box's text: `message`, a full stop added when its last
/// character is greater than '.' (so "...(5)" stays as it is and a path's
/// last letter gets one).
std::string ErrorBoxText(std::string_view message);

/// How many of a bar's `width` pixels it fills at `position` of 0..`maximum`:
/// none for an empty range, all of them at or past the end.
std::size_t BarFill(std::size_t position, std::size_t maximum, std::size_t width);

/// How many lines that need a look the window keeps to list; the rest it
/// only counts, so a script of any size lists in bounded memory.
inline constexpr std::size_t kWindowFindingsKept = 1000;

/// The box of the lines that need a look: its heading, a row a finding kept
/// ("line N: TEXT") and, when some were only counted, a row that says how
/// many more; the rows in `words`.
class FindingsBox {
 public:
  FindingsBox(const FindingList& findings, const WindowWords& words);

  const std::string& heading() const { return heading_; }
  const std::vector<std::string>& rows() const { return rows_; }
  /// How many of the rows are findings (the rest is the "more" row).
  std::size_t finding_rows() const { return finding_rows_; }

  /// What Copy puts on the clipboard: the rows numbered `selected` (from 0,
  /// in any order, past the rows passed over) in the list's order, each
  /// ended by `line_end`; the whole list when none is selected.
  std::string CopyText(const std::vector<std::size_t>& selected, std::string_view line_end) const;

 private:
  std::string heading_;
  std::vector<std::string> rows_;
  std::size_t finding_rows_ = 0;
};

/// What the window does, driving a WindowView. No handler throws: an error
/// shows in the error box.
class WindowLogic {
 public:
  /// `view` and `files` must outlive it; its messages are in `words`.
  WindowLogic(WindowView& view, WindowWords words, FileSystem& files = SystemFileSystem());

  /// Sets up a new window, Empty, showing `startup_message` when there is
  /// one. A `failed_run`'s message is shown and the window carries on by its
  /// rule in the state of the step that failed: after a failed save, with the
  /// script opened again and converted, ready to be saved elsewhere.
  void FormCreate(const std::optional<FailedRun>& failed_run = std::nullopt, std::string_view startup_message = {});

  /// "...": asks for a script and opens it in place of the one held.
  void Button1Click();

  /// A file dropped on the window: opened as if chosen with "...".
  void FileDropped(const std::string& path);

  /// Start: converts by the rule the check box shows, moving the bar to each
  /// foreign-key line, then lists the lines that need a look, if any.
  void btnStartClick();

  /// The check box changed: a conversion since the pick, by the other rule,
  /// is let go. Otherwise nothing changes (a script picked after a conversion
  /// still saves unconverted, which no rule touches).
  void chkSqlClick();

  /// Save: asks where to, proposing the source's path, and writes the
  /// conversion there, read once more from the open script.
  void btnEndClick();

  void FormClose();

  /// The rule of the Start since the pick, which Save converts by; nothing
  /// when Save would write the script unconverted.
  std::optional<LineRule> converted_rule() const { return converted_rule_; }

 private:
  /// Runs `action`, showing any error it raises.
  void Run(const std::function<void()>& action);
  void Report(std::string_view message);

  /// Takes `path` as the script, as a pick does: may throw.
  void PickPath(const std::string& path);
  /// Opens SourceFileName as the script, the bar's range its lines; on
  /// failure holds no script, with Start and Save disabled.
  void OpenSource();
  /// The handlers' work: may throw.
  void Convert();
  void Save();

  void EnableButtons(bool start, bool save);
  /// Moves the bar to `position` unless it is there already.
  void MoveProgress(std::size_t position);

  WindowView& view_;
  const WindowWords words_;
  FileSystem& files_;
  // Kept open: Start and Save read it again whatever becomes of its name.
  std::unique_ptr<ScriptFile> script_;
  // Start has run since the pick, by this rule: Save writes its conversion.
  std::optional<LineRule> converted_rule_;
  std::string SourceFileName;  // the script being converted
  std::string last_picked_;    // what the open dialog proposes next
  std::size_t progress_maximum_ = 100;
  std::size_t progress_position_ = 0;
};

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_LOGIC_H_
