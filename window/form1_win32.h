// The main window in plain Win32: its controls, dialogs and their wiring.
// What the window does lives in WindowLogic; this class only shows it, as
// the Qt window (form1.h) does on Linux.
#ifndef IBCONV_WINDOW_FORM1_WIN32_H_
#define IBCONV_WINDOW_FORM1_WIN32_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "window/window_launch.h"
#include "window/window_logic.h"
#include "window/window_view.h"

namespace ibconv {

/// The registered class of the main window, as its tests find it.
inline constexpr wchar_t kForm1ClassName[] = L"TForm1";

/// The controls' IDs, in their tab order: also what WM_COMMAND reports.
enum Form1Control : int { kBtnStart = 100, kEdit1, kButton1, kBtnEnd, kPB, kChkSql };

/// The controls' IDs in the box of the lines that need a look; its Close
/// button is IDOK.
enum FindingsControl : int { kFindingsIcon = 200, kFindingsHeading, kFindingsList, kFindingsCopy };

/// The box of the lines that need a look as one text, for a plain message
/// box: the heading, the findings' rows, then the "more" row after a blank line.
std::string FindingsBoxText(const FindingList& findings, const WindowWords& words);

/// The main window, Form1: a read-only path box with "..." to pick a script,
/// Start to convert it with a progress bar, Save to write the result, and a
/// check box that has Start mend the SQL too.
class TForm1 : private WindowView {
 public:
  /// Creates the window, hidden, with its controls at their designed places
  /// scaled to its monitor's DPI, and sets it up as WindowLogic::FormCreate
  /// does. Throws std::runtime_error when Windows gives no window.
  explicit TForm1(WindowWords words, const std::optional<FailedRun>& failed_run = std::nullopt,
                  std::string_view startup_message = {});
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  /// Shows the window and runs its messages until it is closed.
  void ShowUntilClosed();

  HWND handle() const { return Form1; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  /// Places the controls and sets the font for `dpi` dots per inch.
  void Layout(UINT dpi);
  /// The window is closing: releases the script.
  void FormClose();
  /// Enables or disables `control`, moving the focus on when it had it.
  void Enable(HWND control, bool enabled);

  std::optional<std::string> AskSourcePath(const std::string& proposed) override;
  std::optional<std::string> AskTargetPath(const std::string& proposed) override;
  void ShowSourcePath(const std::string& path) override;
  void EnableStart(bool enabled) override;
  void EnableSave(bool enabled) override;
  void SetProgressMaximum(std::size_t maximum) override;
  void SetProgressPosition(std::size_t position) override;
  std::size_t ProgressWidth() const override;
  bool MendsSql() const override;
  void SetMendsSql(bool mends) override;
  void ShowError(const std::string& text) override;
  void ShowFindings(const FindingsBox& box) override;

  HWND Form1 = nullptr;
  HWND btnStart = nullptr;
  HWND Edit1 = nullptr;
  HWND Button1 = nullptr;
  HWND btnEnd = nullptr;
  HWND PB = nullptr;
  HWND chkSql = nullptr;
  HFONT font_ = nullptr;
  HWND focused_ = nullptr;  // the control to give the focus back to
  WindowLogic logic_;
};

/// Shows the window for `launch` until the user closes it; returns the exit
/// status: 1 after a failed run, else 0. Throws std::runtime_error when no
/// window can be made.
int RunWindow(const WindowLaunch& launch);

}  // namespace ibconv

#endif  // IBCONV_WINDOW_FORM1_WIN32_H_
