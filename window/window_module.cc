// The window module's entry point, which ibconv-window finds with dlsym.
#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <exception>
#include <memory>
#include <type_traits>

#include "window/window_launch.h"
#include "window/form1.h"

namespace {

const ibconv::WindowLaunch* starting_launch = nullptr;
QtMessageHandler previous_handler = nullptr;

// Qt ends the process with a fatal message when it cannot reach the display:
// while the application starts, ibconv says that its own way, with its status.
void HandleStartupMessage(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  if (type == QtFatalMsg && starting_launch != nullptr) {
    // Qt's first sentence says what failed; the rest is advice for its own users.
    const QString reason = message.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(". "), 0, 0);
    std::_Exit(starting_launch->cannot_open(reason.toStdString()));
  }
  if (previous_handler != nullptr) previous_handler(type, context, message);
}

std::unique_ptr<QApplication> StartApplication(const ibconv::WindowLaunch& launch) {
  starting_launch = &launch;
  previous_handler = qInstallMessageHandler(HandleStartupMessage);
  // QApplication keeps a reference to argc for its whole life.
  static int argc = launch.argc;
  auto application = std::make_unique<QApplication>(argc, launch.argv);
  qInstallMessageHandler(previous_handler);
  starting_launch = nullptr;

  QApplication::setApplicationName(QStringLiteral("ibconv"));
  // Desktops match the window to the installed desktop entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("ibconv"));
  QApplication::setWindowIcon(ibconv::ProgramIcon());
  // Qt's own dialogs and buttons in the desktop's language, where installed.
  auto* translator = new QTranslator(application.get());
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
  return application;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ibconv_window_main_v9(const ibconv::WindowLaunch& launch) {
  static_assert(std::is_same_v<decltype(&ibconv_window_main_v9), ibconv::WindowEntry>);
  try {
    // The window's saves say their warnings among the run's messages.
    ibconv::ReportSaveWarningsTo(launch.say_save_warning);
    // A process that runs Qt already (a test) keeps its own application.
    std::unique_ptr<QApplication> application;
    if (QApplication::instance() == nullptr) application = StartApplication(launch);

    ibconv::TForm1 form(launch.words, launch.failed_run, launch.startup_message);
    form.show();
    QEventLoop until_closed;
    QObject::connect(&form, &ibconv::TForm1::closed, &until_closed, &QEventLoop::quit);
    until_closed.exec();
    return launch.failed_run ? 1 : 0;
  } catch (const std::exception& error) {
    return launch.cannot_open(error.what());
  } catch (...) {
    // Nothing is to cross back into ibconv-window unasked.
    return launch.cannot_open(launch.words.unexpected_error);
  }
}
