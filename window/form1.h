// The main window in Qt: what it does lives in WindowLogic; this only shows it.
#ifndef IBCONV_WINDOW_FORM1_H_
#define IBCONV_WINDOW_FORM1_H_

#include <QIcon>
#include <QWidget>

#include <optional>
#include <string_view>

#include "window/window_logic.h"
#include "window/window_view.h"

class QCheckBox;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ibconv {

/// The program's icon, at every size it is drawn in.
QIcon ProgramIcon();

/// The main window, Form1: a read-only path box with "..." to pick a script,
/// Start to convert it with a progress bar, Save to write the result, and a
/// check box that has Start mend the SQL too.
class TForm1 : public QWidget, private WindowView {
  Q_OBJECT

 public:
  /// The window, not shown yet, set up as WindowLogic::FormCreate does.
  explicit TForm1(WindowWords words, const std::optional<FailedRun>& failed_run = std::nullopt,
                  std::string_view startup_message = {});

  // The components, owned by the window; the controls in their tab order.
  QFileDialog* OpenDialog;
  QPushButton* btnStart;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QFileDialog* SaveDialog;
  QPushButton* btnEnd;
  QProgressBar* PB;
  QCheckBox* chkSql;

 signals:
  /// The window has closed, its script released.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;  // releases the script first
  void dragEnterEvent(QDragEnterEvent* event) override;  // takes a local file's
  void dropEvent(QDropEvent* event) override;  // picks the file as "..." would

 private:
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

  WindowLogic logic_;
};

}  // namespace ibconv

#endif  // IBCONV_WINDOW_FORM1_H_
