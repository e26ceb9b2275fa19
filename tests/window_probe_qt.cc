// Preloaded into ibconv-window by the launcher tests (LD_PRELOAD passes
// through ibconv's execv): once the window has been up a while with no box
// open, writes what it shows to the file named by IBCONV_WINDOW_PROBE (each
// box it closed first), grabs it to IBCONV_WINDOW_PROBE_PNG, and closes it.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

void ProbeTheWindow() {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer] {
    static QString seen;
    static int quiet_ticks = 0;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen += QStringLiteral("box: ") + box->text() + QLatin1Char('\n');
      box->accept();
      quiet_ticks = 0;
      return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->objectName() != QLatin1String("Form1") || ++quiet_ticks < 20) continue;
      timer->stop();
      const auto enabled = [window](const char* name) {
        return window->findChild<QPushButton*>(QLatin1String(name))->isEnabled() ? "1" : "0";
      };
      seen += QStringLiteral("path: ") + window->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text() +
              QStringLiteral("\nsql: ") + (window->findChild<QCheckBox*>(QStringLiteral("chkSql"))->isChecked() ? "1" : "0") +
              QStringLiteral("\nstart: ") + enabled("btnStart") + QStringLiteral("\nsave: ") + enabled("btnEnd") +
              QLatin1Char('\n');
      QFile report(qEnvironmentVariable("IBCONV_WINDOW_PROBE"));
      if (report.open(QIODevice::WriteOnly)) report.write(seen.toUtf8());
      window->grab().save(qEnvironmentVariable("IBCONV_WINDOW_PROBE_PNG"));
      window->close();
      return;
    }
  });
  timer->start(25);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(ProbeTheWindow)
