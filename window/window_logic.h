// The main window's behaviour, apart from any toolkit: its states, what each
// handler does and what it asks the dialogs.
//
// The enabled states of Start and Save carry the window's state: Empty (both
// disabled), Loaded (Start enabled, after a pick that loaded), Converted
// (Start disabled, Save enabled, after a pass). A pick whose loading fails
// leaves nothing to convert or save, so it disables both. The check box
// "Mend the SQL" picks the rule Start converts by; changed in Converted, it
// leads back to Loaded, so that Save never writes another rule than it shows.
#ifndef IBCONV_WINDOW_WINDOW_LOGIC_H_
#define IBCONV_WINDOW_WINDOW_LOGIC_H_

#include <cstddef>
#include <exception>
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
#include "window/window_words.h"

namespace ibconv {

/// The error box's text for `message`: the message, with a full stop added
/// when its last character is greater than '.' (so "...(5)" stays as it is and
/// a message ending in a path's last letter gets one).
std::string ErrorBoxText(std::string_view message);

/// How many of a bar's `width` pixels it fills at `position` of 0..`maximum`:
/// none for an empty range, all of them at or past the end.
std::size_t BarFill(std::size_t position, std::size_t maximum, std::size_t width);

/// How many lines that need a look the window keeps to list; the rest it
/// only counts, so a script of any size lists in bounded memory.
inline constexpr std::size_t kWindowFindingsKept = 1000;

/// The box that lists the lines of a converted script that need a look: its
/// heading, then a row a finding kept ("line N: TEXT"), then, when some were
/// only counted, a row that says how many more there are; the rows in
/// `words`.
class FindingsBox {
 public:
  explicit FindingsBox(const FindingList& findings, const WindowWords& words = LentWords());

  const std::string& heading() const { return heading_; }
  const std::vector<std::string>& rows() const { return rows_; }
  /// How many of the rows are findings (the rest is the "more" row).
  std::size_t finding_rows() const { return finding_rows_; }

  /// What Copy puts on the clipboard: the rows numbered `selected` (from 0,
  /// in any order; a number past the rows is passed over), in the list's
  /// order, each ended by `line_end`; the whole list when none is selected.
  std::string CopyText(const std::vector<std::size_t>& selected, std::string_view line_end) const;

 private:
  std::string heading_;
  std::vector<std::string> rows_;
  std::size_t finding_rows_ = 0;
};

/// The same list as one text, for a plain message box: the heading, the
/// findings' rows, then the "more" row after a blank line.
std::string FindingsBoxText(const FindingList& findings, const WindowWords& words = LentWords());

/// What the window does, driving a WindowView. Every handler runs through one
/// place that turns an error into the error box, so none ever throws.
class WindowLogic {
 public:
  /// Behaviour for `view`, reading and saving through `files`; both must
  /// outlive it.
  explicit WindowLogic(WindowView& view, FileSystem& files = SystemFileSystem());

  /// Sets up a new window: no script, Start and Save disabled. Shows
  /// `startup_message` in the error box when there is one. When `failed_run`
  /// is given, shows its message in the error box and carries on in the state
  /// of the step that failed: after a failed save, with the script opened
  /// again and converted, ready to be saved elsewhere. A run that was to mend
  /// the SQL ticks the check box first, so that is the rule converted by.
  void FormCreate(const FailedRun* failed_run = nullptr, std::string_view startup_message = {});

  /// "...": asks for a script and opens it in place of the one held, counting
  /// its lines for the bar.
  void Button1Click();

  /// A file dropped on the window: opened as if chosen with "...".
  void FileDropped(const std::string& path);

  /// Start: runs the conversion over the script, by the rule the check box
  /// shows, moving the progress bar to each foreign-key line; then lists the
  /// lines that need a look, if any.
  void btnStartClick();

  /// The check box changed. After a Start since the pick, its conversion,
  /// by the other rule, is let go: Start enabled again, Save disabled.
  /// Otherwise nothing changes (a script picked after a conversion still
  /// saves unconverted, which no rule touches).
  void chkSqlClick();

  /// Save: asks where to, proposing the source's own path, and writes the
  /// conversion there, read once more from the open script.
  void btnEndClick();

  /// The window closes: closes the script.
  void FormClose();

  /// The rule of the Start since the pick, which Save converts by; nothing
  /// when Save would write the script unconverted.
  std::optional<LineRule> converted_rule() const { return converted_rule_; }

 private:
  /// Runs `action`, showing any error it raises in the error box.
  void Run(const std::function<void()>& action);
  void Report(std::string_view message);

  /// Takes `path` as the script, as a pick does: may throw.
  void PickPath(const std::string& path);
  /// Opens SourceFileName as the script and sets the bar's range to its
  /// lines; on failure holds no script, with Start and Save disabled.
  void OpenSource();
  /// btnStartClick's work: may throw.
  void Convert();
  /// btnEndClick's work: may throw.
  void Save();

  void EnableButtons(bool start, bool save);
  /// Sets the bar's range to 0..`maximum`, keeping its position inside it.
  void SetProgressMaximum(std::size_t maximum);
  /// Moves the bar to `position` unless it is there already.
  void MoveProgress(std::size_t position);

  WindowView& view_;
  FileSystem& files_;
  // The script picked, kept open: Start and Save read it again from its start,
  // whatever becomes of its name meanwhile.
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
