// window_timing SCRIPT OUTPUT: times the window's three steps on SCRIPT, as a
// user takes them: "..." picking it, Start converting it, Save writing the
// result to OUTPUT. Prints each step's seconds and how often the progress bar
// was drawn during Start. Runs on Qt's offscreen platform unless another is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string>

#include "window/form1.h"

namespace {

// Answers the next file dialog that comes up with `path`, from inside its own
// event loop, the way a user types a name and presses Open or Save. A dialog
// that would not take the name is cancelled, so nothing is written elsewhere.
void AnswerNextFileDialog(const QString& path) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // A user answers once the dialog is up and has the focus.
    if (dialog == nullptr || !dialog->isActiveWindow()) return;
    poll->stop();
    poll->deleteLater();
    auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name_box != nullptr) {
      // With the focus in the name box, what is typed replaces the file the
      // dialog proposed.
      name_box->setFocus();
      name_box->setText(path);
    }
    if (name_box == nullptr || !name_box->hasFocus() || dialog->selectedFiles().value(0) != path) {
      std::fprintf(stderr, "window_timing: the file dialog did not take %s\n", qPrintable(path));
      dialog->reject();
      return;
    }
    static_cast<QDialog*>(dialog)->accept();
  });
  poll->start(1);
}

// Closes the box that lists the lines that need a look, when one comes up
// after Start, as a user who has read it does; says whether one did.
class FindingsBoxCloser {
 public:
  FindingsBoxCloser() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      // The box of lines that need a look is a dialog of its own, an error a
      // message box: either is closed as a user would close it.
      QWidget* modal = QApplication::activeModalWidget();
      auto* box = qobject_cast<QDialog*>(modal);
      if (box != nullptr && qobject_cast<QFileDialog*>(modal) == nullptr) {
        shown_ = true;
        box->accept();
      }
    });
    poll_.start(1);
  }
  bool shown() const { return shown_; }

 private:
  QTimer poll_;
  bool shown_ = false;
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// Seconds that `click` of `button` takes, the dialog it may open included.
double TimeClick(QPushButton* button) {
  QElapsedTimer timer;
  timer.start();
  button->click();
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_timing SCRIPT OUTPUT\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication application(argc, argv);
  // Whole paths, as the dialogs give them back.
  const QString script = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString output = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();

  ibconv::TForm1 form(ibconv::WindowWords{});
  form.show();
  QApplication::processEvents();

  AnswerNextFileDialog(script);
  const double pick = TimeClick(form.Button1);
  const int lines = form.PB->maximum();

  PaintCounter counter;
  form.PB->installEventFilter(&counter);
  double start = 0;
  bool findings_box = false;
  {
    const FindingsBoxCloser closer;
    start = TimeClick(form.btnStart);
    findings_box = closer.shown();
  }
  form.PB->removeEventFilter(&counter);

  AnswerNextFileDialog(output);
  const double save = TimeClick(form.btnEnd);

  const bool converted = !form.btnStart->isEnabled() && form.btnEnd->isEnabled();
  std::printf("pick %.2f s, Start %.2f s, Save %.2f s; %d lines, the bar drawn %d times during Start%s%s\n",
              pick, start, save, lines, counter.paints,
              findings_box ? " (the box of lines that need a look closed at once)" : "",
              converted ? "" : " (the conversion did not complete)");
  return converted ? 0 : 1;
}
