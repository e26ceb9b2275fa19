// The window as its behaviour (WindowLogic) sees it: a toolkit's controls and
// dialogs. Paths are bytes, as the file system takes them.
#ifndef IBCONV_WINDOW_WINDOW_VIEW_H_
#define IBCONV_WINDOW_WINDOW_VIEW_H_

#include <cstddef>
#include <optional>
#include <string>

namespace ibconv {

class FindingsBox;

class WindowView {
 public:
  virtual ~WindowView() = default;

  /// Shows the open, or the save, dialog proposing `proposed`; the chosen
  /// path, or nothing when the user cancels.
  virtual std::optional<std::string> AskSourcePath(const std::string& proposed) = 0;
  virtual std::optional<std::string> AskTargetPath(const std::string& proposed) = 0;

  virtual void ShowSourcePath(const std::string& path) = 0;

  virtual void EnableStart(bool enabled) = 0;
  virtual void EnableSave(bool enabled) = 0;

  /// The progress bar: its maximum (its minimum stays 0), its position,
  /// shown at once while a pass runs, and how many pixels wide its fill is.
  virtual void SetProgressMaximum(std::size_t maximum) = 0;
  virtual void SetProgressPosition(std::size_t position) = 0;
  virtual std::size_t ProgressWidth() const = 0;

  /// Whether the check box asks for the SQL to be mended; ticks or clears it
  /// as the user would.
  virtual bool MendsSql() const = 0;
  virtual void SetMendsSql(bool mends) = 0;

  /// Shows `text` in the modal error box; returns once the user has closed it.
  virtual void ShowError(const std::string& text) = 0;

  /// Shows `box` in a modal box of a fixed size, captioned with the application
  /// title: its heading over its rows, which scroll and can be selected and copied.
  virtual void ShowFindings(const FindingsBox& box) = 0;
};

}  // namespace ibconv

#endif  // IBCONV_WINDOW_WINDOW_VIEW_H_
