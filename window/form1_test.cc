// Drives the real window and Qt's own (non-native) dialogs on the offscreen
// platform, the way a user would: clicks, dialog answers, error boxes.
#include "window/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <signal.h>
#include <sys/resource.h>

#include <deque>
#include <functional>
#include <memory>

#include "app/command_line.h"
#include "app/output_stream.h"
#include "app/window_opening.h"
#include "files/convert_file.h"
#include "window/window_texts.h"
#include "tests/sample_script.h"
#include "tests/string_output.h"

namespace ibconv {
namespace {

// Answers the modal dialogs as they come up, one queued action each, from
// inside their own event loops. A dialog nobody expected is rejected and
// remembered, so a test can never hang on one.
class ModalDriver : public QObject {
 public:
  using Action = std::function<void(QWidget* modal)>;

  ModalDriver() {
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
    timer_.start(10);
  }

  /// Queues `action` for the next modal dialog.
  void Then(Action action) { actions_.push_back(std::move(action)); }

  /// Actions still waiting for their dialog.
  int pending() const { return static_cast<int>(actions_.size()); }

  /// Titles of the dialogs that came up with no action queued.
  const QStringList& unexpected() const { return unexpected_; }

 private:
  // Acts on the modal dialog showing now, if any, and makes sure it closes.
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A user answers a dialog once it has come up and has the focus.
    if (modal == nullptr || !modal->isActiveWindow()) return;
    if (actions_.empty()) {
      unexpected_.append(modal->windowTitle() + QStringLiteral(": ") +
                         (qobject_cast<QMessageBox*>(modal)
                              ? qobject_cast<QMessageBox*>(modal)->text()
                              : QString()));
    } else {
      Action action = std::move(actions_.front());
      actions_.pop_front();
      action(modal);
    }
    if (modal->isVisible()) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  QTimer timer_;
  std::deque<Action> actions_;
  QStringList unexpected_;
};

// What an error box showed.
struct ErrorBox {
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  QImage picture;
};

// Reads the error box into `seen` and clicks its OK button.
ModalDriver::Action ReadErrorBox(ErrorBox* seen) {
  return [seen](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    QVERIFY2(box != nullptr, qPrintable(modal->metaObject()->className()));
    seen->text = box->text();
    seen->caption = box->windowTitle();
    seen->icon = box->icon();
    seen->buttons = static_cast<int>(box->buttons().size());
    seen->picture = box->grab().toImage();
    box->button(QMessageBox::Ok)->click();
  };
}

// What the box of the lines that need a look showed.
struct FindingsSeen {
  QString caption;
  QString heading;
  QStringList rows;
  QSize size;
  QImage picture;
};

// The parts of the box of the lines that need a look.
struct FindingsParts {
  QDialog* box = nullptr;
  QListWidget* list = nullptr;
  QPushButton* copy = nullptr;
  QPushButton* close = nullptr;
};

FindingsParts PartsOf(QWidget* modal) {
  FindingsParts parts;
  if (modal->objectName() != QLatin1String("FindingsBox")) return parts;
  parts.box = qobject_cast<QDialog*>(modal);
  parts.list = modal->findChild<QListWidget*>(QStringLiteral("FindingsList"));
  parts.copy = modal->findChild<QPushButton*>(QStringLiteral("Copy"));
  parts.close = modal->findChild<QPushButton*>(QStringLiteral("Close"));
  return parts;
}

// Reads the box of the lines that need a look into `seen`, runs `then` on
// it (when given) and leaves it to be closed.
ModalDriver::Action ReadFindingsBox(FindingsSeen* seen, std::function<void(const FindingsParts&)> then = {}) {
  return [seen, then](QWidget* modal) {
    const FindingsParts parts = PartsOf(modal);
    QVERIFY2(parts.box != nullptr && parts.list != nullptr && parts.copy != nullptr && parts.close != nullptr,
             qPrintable(modal->metaObject()->className() + QStringLiteral(" ") + modal->objectName()));
    seen->caption = modal->windowTitle();
    if (auto* heading = modal->findChild<QLabel*>(QStringLiteral("FindingsHeading"))) seen->heading = heading->text();
    for (int row = 0; row < parts.list->count(); ++row) seen->rows.append(parts.list->item(row)->text());
    seen->size = modal->size();
    seen->picture = modal->grab().toImage();
    if (then) then(parts);
  };
}

// A script of `count` lines that each need a look (a RESTRICT left).
QByteArray ScriptOfFindings(int count) {
  QByteArray script;
  for (int i = 0; i < count; ++i) script += "alter table T add B integer references P (ID) on delete restrict;\n";
  return script;
}

// Clicks row `row` of `list` with `modifiers`, as the mouse selects.
void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QListWidgetItem* item = list->item(row);
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(item).center());
}

// Types `name` into a file dialog's name box and accepts it; when `proposed`
// is given, first stores what the dialog proposed there.
ModalDriver::Action ChooseFile(const QString& name, QString* proposed = nullptr) {
  return [name, proposed](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY2(dialog != nullptr, qPrintable(modal->metaObject()->className()));
    if (proposed != nullptr) *proposed = dialog->selectedFiles().value(0);
    if (!name.isEmpty()) {
      auto* name_box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      QVERIFY(name_box != nullptr);
      // Typed, as the dialog takes it: with the focus in the name box, what
      // is typed replaces the file selected in the list.
      name_box->setFocus();
      QVERIFY(name_box->hasFocus());
      name_box->setText(name);
    }
    static_cast<QDialog*>(dialog)->accept();  // as the Open or Save button does
  };
}

// Cancels a file dialog.
ModalDriver::Action Cancel() {
  return [](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    dialog->reject();
  };
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Runs `check` on the first visible window named Form1 other than `except`,
// then closes that window whatever `check` found.
void WhenWindowShows(QWidget* except, std::function<void(QWidget* window)> check) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, except, check] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == except || !window->isVisible() ||
          window->objectName() != QLatin1String("Form1") || QApplication::activeModalWidget()) {
        continue;
      }
      timer->stop();
      timer->deleteLater();
      check(window);
      window->close();
      return;
    }
  });
  timer->start(10);
}

using sample::kConverted;
using sample::kScript;
using sample::kUnconverted;

// The bytes of the file at `path`.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return file.readAll();
}

// Writes `bytes` to `path`.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layoutAsDesigned();
  void resizingMovesNoControl();
  void rendersToPng();
  void checkBoxLetsGoOfAConversionByTheOtherRule();
  void dialogsAsDesigned();
  void pickStartSave();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void droppedFileIsPicked_data();
  void droppedFileIsPicked();
  void cancellingEitherDialogChangesNothing();
  void typedNameGetsTheSqlSuffix();
  void failedPickShowsTheErrorAndDisablesStartAndSave();
  void errorBoxKeepsMessagesEndingInAParenthesis();
  void startListsTheLinesThatNeedALook();
  void findingsBoxScrollsSelectsAndCopies();
  void findingsBoxKeys_data();
  void findingsBoxKeys();
  void pickingAgainDiscardsAnUnsavedConversion();
  void saveOverTheSourceAsksNothing();
  void failedSaveChangesNothing();
  void saveCutShortKeepsTheTargetAndTheState();
  void pickOfAFileThatIsNotTextEnablesNothing_data();
  void pickOfAFileThatIsNotTextEnablesNothing();
  void barMovesWhileALargeScriptConverts();
  void failedBatchRunCarriesOnInTheWindow_data();
  void failedBatchRunCarriesOnInTheWindow();
  void windowRunEndsWithStatus0();

 private:
  /// Picks `name` through "..." and its dialog.
  void Pick(const QString& name) {
    driver_->Then(ChooseFile(name));
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
  }
  /// Saves through Save and its dialog to `name`.
  void SaveTo(const QString& name) {
    driver_->Then(ChooseFile(name));
    QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
  }
  /// Drags `data` over the control `at` and drops it there, as a file
  /// manager does; whether the window took the drag.
  bool Drop(QWidget* at, QMimeData* data) {
    const QPoint point = at->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(at, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(point), enter.dropAction(), data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(at, &drop);
    return drop.isAccepted();
  }
  /// A path in this test's folder.
  QString Path(const QString& name) const { return folder_->filePath(name); }

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<ModalDriver> driver_;
  std::unique_ptr<TForm1> form_;
  QString script_;
};

void Form1Test::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  script_ = Path(QStringLiteral("заказы.sql"));
  WriteFile(script_, kScript);
  driver_ = std::make_unique<ModalDriver>();
  form_ = std::make_unique<TForm1>(AppWindowWords());
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void Form1Test::cleanup() {
  QCOMPARE(driver_->unexpected(), QStringList());
  QCOMPARE(driver_->pending(), 0);
  form_.reset();
  driver_.reset();
  folder_.reset();
}

void Form1Test::layoutAsDesigned() {
  struct Control {
    QWidget* widget;
    const char* name;
    QRect geometry;
    bool enabled;
  };
  const Control controls[] = {
      {form_->Edit1, "Edit1", QRect(0, 8, 433, 21), true},
      {form_->Button1, "Button1", QRect(440, 8, 25, 25), true},
      {form_->btnStart, "btnStart", QRect(8, 40, 75, 25), false},
      {form_->btnEnd, "btnEnd", QRect(96, 40, 75, 25), false},
      {form_->PB, "PB", QRect(184, 40, 345, 25), true},
      {form_->chkSql, "chkSql", QRect(8, 72, 165, 17), true},
  };
  for (const Control& control : controls) {
    QCOMPARE(control.widget->objectName(), QLatin1String(control.name));
    QCOMPARE(control.widget->geometry(), control.geometry);
    QCOMPARE(control.widget->isEnabled(), control.enabled);
    // Every control fits inside the window.
    QVERIFY(form_->rect().contains(control.widget->geometry()));
  }
  QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
  QCOMPARE(form_->windowTitle(), QString::fromUtf8(kWindowCaption));
  QCOMPARE(form_->pos(), QPoint(200, 108));
  // The designed client area, with the check box's row under the buttons.
  QCOMPARE(form_->size(), QSize(536, 99));
  QVERIFY(!form_->windowIcon().isNull());
  QCOMPARE(form_->font().family(), QStringLiteral("MS Sans Serif"));
  QCOMPARE(form_->font().pointSize(), 8);
  QCOMPARE(QFontInfo(form_->Button1->font()).pointSize(), 8);

  QCOMPARE(form_->Button1->text(), QStringLiteral("..."));
  QCOMPARE(form_->btnStart->text(), QStringLiteral("Start"));
  QCOMPARE(form_->btnEnd->text(), QStringLiteral("Save"));
  QVERIFY(form_->Edit1->isReadOnly());
  QCOMPARE(form_->Edit1->text(), QString());
  QCOMPARE(form_->PB->minimum(), 0);
  QCOMPARE(form_->PB->maximum(), 100);
  QCOMPARE(form_->PB->value(), 0);
  QVERIFY(!form_->PB->isTextVisible());
  QCOMPARE(form_->chkSql->text(), QStringLiteral("Mend the SQL for IB 5.11"));
  QVERIFY(!form_->chkSql->isChecked());
  QVERIFY(!form_->chkSql->isTristate());
  QVERIFY(form_->chkSql->focusPolicy() & Qt::TabFocus);
  // Its caption is drawn whole, not cut.
  QVERIFY2(form_->chkSql->sizeHint().width() <= form_->chkSql->width(),
           qPrintable(QString::number(form_->chkSql->sizeHint().width())));

  // Tab order: Start, the path box, "...", Save, the check box.
  const QList<QWidget*> expected{form_->btnStart, form_->Edit1, form_->Button1, form_->btnEnd, form_->chkSql};
  QList<QWidget*> order;
  QWidget* widget = form_->btnStart;
  do {
    if (expected.contains(widget)) order.append(widget);
    widget = widget->nextInFocusChain();
  } while (widget != form_->btnStart);
  QCOMPARE(order, expected);
}

void Form1Test::resizingMovesNoControl() {
  const QRect before = form_->PB->geometry();
  form_->resize(800, 300);
  QCOMPARE(form_->PB->geometry(), before);
  QCOMPARE(form_->Button1->geometry(), QRect(440, 8, 25, 25));
  QCOMPARE(form_->chkSql->geometry(), QRect(8, 72, 165, 17));
  form_->resize(300, 50);
  QCOMPARE(form_->PB->geometry(), before);
  QCOMPARE(form_->chkSql->geometry(), QRect(8, 72, 165, 17));
}

void Form1Test::rendersToPng() {
  const QImage empty = form_->grab().toImage();
  QCOMPARE(empty.size(), form_->size() * empty.devicePixelRatio());
  QVERIFY(empty.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/window.png")));

  // A converted script: full path box, Save enabled, the bar part-way.
  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  const QImage converted = form_->grab().toImage();
  QVERIFY(converted.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/window-converted.png")));
  // The bar's fill ends about 4/6 of the way along it.
  const QRect bar = form_->PB->geometry();
  const QPoint filled(bar.left() + bar.width() / 2, bar.center().y());
  const QPoint unfilled(bar.right() - 10, bar.center().y());
  QVERIFY(converted.pixel(filled) != converted.pixel(unfilled));
  QCOMPARE(empty.pixel(filled), empty.pixel(unfilled));

  // The box ticked: its mark is drawn, in the row under the buttons.
  const QRect box = form_->chkSql->geometry();
  const QImage cleared = form_->chkSql->grab().toImage();
  form_->chkSql->setChecked(true);
  const QImage ticked_box = form_->chkSql->grab().toImage();
  QVERIFY(ticked_box != cleared);
  const QImage ticked = form_->grab().toImage();
  QVERIFY(ticked.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/window-sql-ticked.png")));
  QCOMPARE(ticked.copy(box).convertToFormat(QImage::Format_RGB32), ticked_box.convertToFormat(QImage::Format_RGB32));
}

// The check box, ticked with Space as any check box is, has Start mend the
// SQL; changed after Start it enables Start again and disables Save, so
// that Save writes what it shows. A new pick keeps it; a new window has it
// cleared, as nothing keeps it.
void Form1Test::checkBoxLetsGoOfAConversionByTheOtherRule() {
  const QString mended = Path(QStringLiteral("mended.sql"));
  ConvertFile(QFile::encodeName(script_).toStdString(), QFile::encodeName(mended).toStdString(), SystemFileSystem(),
              LineRule::kSql);
  const QString out = Path(QStringLiteral("out.sql"));

  // Before any pick it changes nothing.
  form_->chkSql->setFocus(Qt::TabFocusReason);
  QVERIFY(form_->chkSql->hasFocus());
  QTest::keyClick(form_->chkSql, Qt::Key_Space);
  QVERIFY(form_->chkSql->isChecked());
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(!form_->btnEnd->isEnabled());

  Pick(script_);
  QVERIFY(form_->chkSql->isChecked());
  QVERIFY(form_->btnStart->isEnabled());
  QVERIFY(!form_->btnEnd->isEnabled());
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  SaveTo(out);
  QCOMPARE(ReadFile(out), ReadFile(mended));

  // Cleared by the mouse, on its mark, after Start and Save.
  QTest::mouseClick(form_->chkSql, Qt::LeftButton, Qt::NoModifier, QPoint(6, form_->chkSql->height() / 2));
  QVERIFY(!form_->chkSql->isChecked());
  QVERIFY(form_->btnStart->isEnabled());
  QVERIFY(!form_->btnEnd->isEnabled());
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  SaveTo(out);
  QCOMPARE(ReadFile(out), QByteArray(kConverted));

  // A pick keeps the box as it is, ticked or not.
  for (const bool ticked : {true, false}) {
    form_->chkSql->setChecked(ticked);
    Pick(script_);
    QCOMPARE(form_->chkSql->isChecked(), ticked);
  }

  form_->chkSql->setChecked(true);
  TForm1 another(AppWindowWords());
  QVERIFY(!another.chkSql->isChecked());
}

void Form1Test::dialogsAsDesigned() {
  driver_->Then([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog, dialog->parentWidget()->findChild<QFileDialog*>(QStringLiteral("OpenDialog")));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Файл для конвертации"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("sql"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("sql (*)")});
    auto* filter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(filter != nullptr);
    QCOMPARE(filter->count(), 1);
    QCOMPARE(filter->currentText(), QStringLiteral("sql"));
    dialog->reject();
  });
  QTest::mouseClick(form_->Button1, Qt::LeftButton);

  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  driver_->Then([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog->defaultSuffix(), QString());
    dialog->reject();
  });
  QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
}

void Form1Test::pickStartSave() {
  Pick(script_);
  QCOMPARE(form_->Edit1->text(), script_);
  QVERIFY(form_->btnStart->isEnabled());
  QVERIFY(!form_->btnEnd->isEnabled());
  QCOMPARE(form_->PB->minimum(), 0);
  QCOMPARE(form_->PB->maximum(), 6);

  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  QCOMPARE(form_->PB->value(), 4);  // the last foreign-key line

  QString proposed;
  driver_->Then(ChooseFile(Path(QStringLiteral("out.sql")), &proposed));
  QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
  QCOMPARE(proposed, script_);
  QCOMPARE(ReadFile(Path(QStringLiteral("out.sql"))), QByteArray(kConverted));
  QCOMPARE(ReadFile(script_), QByteArray(kScript));
  QVERIFY(form_->btnEnd->isEnabled());  // it can be saved again elsewhere

  // The open dialog now proposes the last pick.
  driver_->Then(ChooseFile(QString(), &proposed));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(proposed, script_);
}

void Form1Test::enterPressesTheFocusedButton_data() {
  QTest::addColumn<int>("key");
  QTest::newRow("Return") << int(Qt::Key_Return);
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// Each button, given the focus, is pressed by the key through the window,
// as a user's key reaches it: "...", then Start, then Save.
void Form1Test::enterPressesTheFocusedButton() {
  QFETCH(int, key);
  const auto press = [&](QPushButton* button) {
    // Back from a dialog, the window is the active one again.
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    QTest::keyClick(form_->windowHandle(), Qt::Key(key));
  };
  driver_->Then(ChooseFile(script_));
  press(form_->Button1);
  QCOMPARE(driver_->pending(), 0);
  QCOMPARE(form_->Edit1->text(), script_);
  press(form_->btnStart);
  QVERIFY(form_->btnEnd->isEnabled());
  QCOMPARE(form_->PB->value(), 4);
  driver_->Then(ChooseFile(Path(QStringLiteral("out.sql"))));
  press(form_->btnEnd);
  QCOMPARE(ReadFile(Path(QStringLiteral("out.sql"))), QByteArray(kConverted));
}

void Form1Test::droppedFileIsPicked_data() {
  QTest::addColumn<QString>("dropped");  // file names in the folder, or an address
  QTest::addColumn<bool>("taken");
  QTest::addColumn<QString>("picked");
  QTest::newRow("one script") << QStringLiteral("заказы.sql") << true << QStringLiteral("заказы.sql");
  QTest::newRow("two files: the first") << QStringLiteral("заказы.sql,other.sql") << true
                                        << QStringLiteral("заказы.sql");
  QTest::newRow("a web address") << QStringLiteral("https://example.org/a.sql") << false << QString();
  QTest::newRow("text, no file") << QString() << false << QString();
}

// A file dragged from a file manager onto the window is picked as "..."
// picks it; anything else is refused at the door and changes nothing.
void Form1Test::droppedFileIsPicked() {
  QFETCH(QString, dropped);
  QFETCH(bool, taken);
  QFETCH(QString, picked);
  WriteFile(Path(QStringLiteral("other.sql")), "a\n");
  QList<QUrl> urls;
  for (const QString& name : dropped.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    urls.append(name.contains(QLatin1Char(':')) ? QUrl(name) : QUrl::fromLocalFile(Path(name)));
  }
  // Dropped on the path box, which takes no drop itself, and on the bar.
  for (QWidget* at : {static_cast<QWidget*>(form_->Edit1), static_cast<QWidget*>(form_->PB)}) {
    QMimeData data;
    if (urls.isEmpty()) data.setText(QStringLiteral("foreign key"));
    data.setUrls(urls);
    QCOMPARE(Drop(at, &data), taken);
    if (!taken) {
      QCoreApplication::processEvents();
      QCOMPARE(form_->Edit1->text(), QString());
      QVERIFY(!form_->btnStart->isEnabled());
      continue;
    }
    QTRY_VERIFY(form_->btnStart->isEnabled());  // Start was run the time before
    QCOMPARE(form_->Edit1->text(), Path(picked));
    QCOMPARE(form_->PB->maximum(), 6);
    QTest::mouseClick(form_->btnStart, Qt::LeftButton);
    SaveTo(Path(QStringLiteral("out.sql")));
    QCOMPARE(ReadFile(Path(QStringLiteral("out.sql"))), QByteArray(kConverted));
    QVERIFY(QFile::remove(Path(QStringLiteral("out.sql"))));
  }
  if (!taken) return;
  // The open dialog proposes the dropped file next.
  QString proposed;
  driver_->Then(ChooseFile(QString(), &proposed));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(proposed, Path(picked));
}

void Form1Test::cancellingEitherDialogChangesNothing() {
  driver_->Then(Cancel());
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(form_->Edit1->text(), QString());
  QVERIFY(!form_->btnStart->isEnabled());
  QCOMPARE(form_->PB->maximum(), 100);

  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  driver_->Then(Cancel());
  QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
  QCOMPARE(ReadFile(script_), QByteArray(kScript));
  QCOMPARE(QDir(folder_->path()).entryList(QDir::Files).size(), 1);
  QVERIFY(form_->btnEnd->isEnabled());
  QVERIFY(!form_->btnStart->isEnabled());
}

void Form1Test::typedNameGetsTheSqlSuffix() {
  WriteFile(Path(QStringLiteral("plain.sql")), kScript);
  Pick(Path(QStringLiteral("plain")));
  QCOMPARE(form_->Edit1->text(), Path(QStringLiteral("plain.sql")));
  QVERIFY(form_->btnStart->isEnabled());
  QCOMPARE(form_->PB->maximum(), 6);
}

void Form1Test::failedPickShowsTheErrorAndDisablesStartAndSave() {
  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);  // Save enabled
  const QString missing = Path(QStringLiteral("missing.sql"));
  ErrorBox box;
  driver_->Then(ChooseFile(missing));
  driver_->Then(ReadErrorBox(&box));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  // The system's reason ends the message in ")": no full stop after it.
  QCOMPARE(box.text, QStringLiteral("Cannot open file ") + missing + QStringLiteral(" (No such file or directory)"));
  QCOMPARE(box.caption, QString::fromUtf8(kApplicationTitle));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, 1);
  QVERIFY(box.picture.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/error-box.png")));
  QCOMPARE(form_->Edit1->text(), missing);
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(!form_->btnEnd->isEnabled());
  QCOMPARE(form_->PB->maximum(), 6);  // the bar keeps its range
  QVERIFY(form_->isVisible());         // and the window carries on
}

void Form1Test::startListsTheLinesThatNeedALook() {
  const QString shapes = Path(QStringLiteral("shapes.sql"));
  WriteFile(shapes,
            "create table ORDERS (\n"
            "  ID integer,\n"
            "  foreign key FK_CUST (CUST_ID) references CUSTOMERS (ID)\n"
            "    on delete restrict on update restrict\n"
            ");\n"
            "ALTER TABLE ORDERS ADD foreign key FK_ITEM (ITEM_ID) references ITEMS (ID);\n"
            "ALTER TABLE ORDERS foreign  key FK_PAY (PAY_ID) references PAYMENTS (ID);\n");
  Pick(shapes);
  FindingsSeen box;
  driver_->Then(ReadFindingsBox(&box));
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  QCOMPARE(box.caption, QString::fromUtf8(kApplicationTitle));
  QCOMPARE(box.heading, QStringLiteral("Lines that need a look:"));
  QCOMPARE(box.rows, QStringList({QString::fromUtf8("line 3: clause inside CREATE TABLE: IB 5.11 takes \"Add Constraint\" "
                                                    "only in ALTER TABLE; write \"Constraint NAME Foreign Key (...)\" here"),
                                  QString::fromUtf8("line 6: ADD before the clause: it now reads \"ADD Add Constraint\"; "
                                                    "remove the first ADD"),
                                  QString::fromUtf8("line 7: near miss: \"foreign key\" is converted only with one blank "
                                                    "between the words; write it so, or convert the clause by hand")}));
  QCOMPARE(box.size, QSize(560, 320));
  QVERIFY(box.picture.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/findings-box.png")));
  // The window goes on as after any Start: Save writes the conversion.
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  QVERIFY(form_->grab().save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/window-after-findings.png")));
  SaveTo(QStringLiteral("out.sql"));
  QVERIFY(ReadFile(Path(QStringLiteral("out.sql"))).startsWith("create table ORDERS (\r\n  ID integer,\r\n  Add Constraint"));
}

// 500 lines that need a look, one long: the box keeps its size, its list scrolls both
// ways, rows are selected with Ctrl and Shift, and Ctrl+C and Copy put the
// selection, or with none the whole list, on the clipboard; Esc closes it.
void Form1Test::findingsBoxScrollsSelectsAndCopies() {
  const QString many = Path(QStringLiteral("many.sql"));
  // A near miss first, whose long row scrolls sideways.
  WriteFile(many, "ALTER TABLE ORDERS foreign  key FK_PAY (PAY_ID) references PAYMENTS (ID);\n" + ScriptOfFindings(499));
  Pick(many);
  FindingsSeen box;
  QStringList copied;  // what the clipboard held after each copy
  bool scrolls = false;
  bool closed_by_esc = false;
  driver_->Then(ReadFindingsBox(&box, [&](const FindingsParts& parts) {
    QListWidget* list = parts.list;
    QClipboard* clipboard = QGuiApplication::clipboard();
    scrolls = list->verticalScrollBar()->isVisible() && list->verticalScrollBar()->maximum() > 0 &&
              list->horizontalScrollBar()->isVisible() && list->horizontalScrollBar()->maximum() > 0;
    list->scrollToBottom();
    QVERIFY(list->viewport()->rect().intersects(list->visualItemRect(list->item(499))));

    ClickRow(list, 1);
    ClickRow(list, 3, Qt::ControlModifier);
    clipboard->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    copied.append(clipboard->text());
    ClickRow(list, 5, Qt::ShiftModifier);  // adds rows 4 and 5, on from row 3, the last clicked
    QTest::mouseClick(parts.copy, Qt::LeftButton);
    copied.append(clipboard->text());
    list->clearSelection();
    QTest::mouseClick(parts.copy, Qt::LeftButton);
    copied.append(clipboard->text());

    QTest::keyClick(list, Qt::Key_Escape);
    closed_by_esc = !parts.box->isVisible();
  }));
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  QVERIFY(box.picture.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/findings-box-500.png")));
  QCOMPARE(box.size, QSize(560, 320));
  QCOMPARE(box.rows.size(), 500);
  QVERIFY(box.rows.first().startsWith(QStringLiteral("line 1: near miss: ")));
  QCOMPARE(box.rows.last(), QStringLiteral("line 500: ") + box.rows[1].mid(8));
  QVERIFY(scrolls);
  QCOMPARE(copied.size(), 3);
  QCOMPARE(copied[0], box.rows[1] + QLatin1Char('\n') + box.rows[3] + QLatin1Char('\n'));
  QCOMPARE(copied[1], (QStringList{box.rows[1]} + box.rows.mid(3, 3)).join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QCOMPARE(copied[2], box.rows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QVERIFY(closed_by_esc);
  QVERIFY(form_->btnEnd->isEnabled());
}

void Form1Test::findingsBoxKeys_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::newRow("Enter in the list") << QStringLiteral("FindingsList") << int(Qt::Key_Return);
  QTest::newRow("Enter on Copy") << QStringLiteral("Copy") << int(Qt::Key_Return);
  QTest::newRow("Esc on Close") << QStringLiteral("Close") << int(Qt::Key_Escape);
}

// Five lines that need a look, with the "more" row after 1,000 is another
// test's: Ctrl+C with nothing selected copies the whole list wherever the
// focus is, Tab goes round the list and the buttons, and Enter or Esc closes
// the box.
void Form1Test::findingsBoxKeys() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  const QString five = Path(QStringLiteral("five.sql"));
  WriteFile(five, ScriptOfFindings(5));
  Pick(five);
  FindingsSeen box;
  QString copied;
  QStringList tabbed;
  bool closed = false;
  driver_->Then(ReadFindingsBox(&box, [&](const FindingsParts& parts) {
    for (int i = 0; i < 3; ++i) {
      tabbed.append(QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName() : QString());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    auto* focused = parts.box->findChild<QWidget*>(focus);
    QVERIFY(focused != nullptr);
    focused->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(focused, Qt::Key_C, Qt::ControlModifier);
    copied = QGuiApplication::clipboard()->text();
    QTest::keyClick(focused, static_cast<Qt::Key>(key));
    closed = !parts.box->isVisible();
  }));
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  if (focus == QLatin1String("FindingsList")) {
    QVERIFY(box.picture.save(QStringLiteral(IBCONV_SCREENSHOT_DIR "/findings-box-5.png")));
  }
  QCOMPARE(box.rows.size(), 5);
  QCOMPARE(tabbed, QStringList({QStringLiteral("FindingsList"), QStringLiteral("Copy"), QStringLiteral("Close")}));
  QCOMPARE(copied, box.rows.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  QVERIFY(closed);
}

void Form1Test::errorBoxKeepsMessagesEndingInAParenthesis() {
  const QString binary = Path(QStringLiteral("binary.sql"));
  WriteFile(binary, QByteArray("abc\0def", 7));
  ErrorBox box;
  driver_->Then(ChooseFile(binary));
  driver_->Then(ReadErrorBox(&box));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(box.text, QStringLiteral("File ") + binary +
                         QStringLiteral(" is not a text script (NUL byte at offset 3)"));
}

void Form1Test::pickingAgainDiscardsAnUnsavedConversion() {
  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  Pick(script_);
  QVERIFY(form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  SaveTo(Path(QStringLiteral("out.sql")));
  QCOMPARE(ReadFile(Path(QStringLiteral("out.sql"))), QByteArray(kUnconverted));
}

void Form1Test::saveOverTheSourceAsksNothing() {
  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  driver_->Then(ChooseFile(QString()));  // accepts the proposal as it stands
  QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
  QCOMPARE(ReadFile(script_), QByteArray(kConverted));
}

void Form1Test::failedSaveChangesNothing() {
  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  const QString target = Path(QStringLiteral("no-such-folder/out.sql"));
  ErrorBox box;
  driver_->Then(ChooseFile(target));
  driver_->Then(ReadErrorBox(&box));
  QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
  QCOMPARE(box.text, QStringLiteral("Cannot create file ") + target + QStringLiteral(" (No such file or directory)"));
  QCOMPARE(box.caption, QString::fromUtf8(kApplicationTitle));
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  QVERIFY(!QFile::exists(target));
}

void Form1Test::saveCutShortKeepsTheTargetAndTheState() {
  // A file-size limit stops the write part-way, as a full disk would: the
  // file being replaced must keep its old content.
  QByteArray big;
  for (int i = 0; i < 400; ++i) big += "  foreign key F (A) references T (B)\n    on delete restrict\n";
  const QString source = Path(QStringLiteral("big.sql"));
  WriteFile(source, big);
  const QString target = Path(QStringLiteral("kept.sql"));
  const QByteArray old_content(5000, 'o');
  WriteFile(target, old_content);
  Pick(source);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  const int bar_position = form_->PB->value();

  struct rlimit saved_limit;
  QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  struct rlimit small_limit = saved_limit;
  small_limit.rlim_cur = 10000;  // below the conversion's size, above the old file's
  auto saved_handler = ::signal(SIGXFSZ, SIG_IGN);
  ErrorBox box;
  driver_->Then(ChooseFile(target));
  driver_->Then(ReadErrorBox(&box));
  QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small_limit), 0);
  QTest::mouseClick(form_->btnEnd, Qt::LeftButton);
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  ::signal(SIGXFSZ, saved_handler);

  QCOMPARE(box.text, QStringLiteral("Stream write error."));
  QCOMPARE(ReadFile(target), old_content);
  QCOMPARE(QDir(folder_->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary left
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(form_->btnEnd->isEnabled());
  QCOMPARE(form_->PB->value(), bar_position);
  // The conversion is still there and saves once the disk has room.
  SaveTo(target);
  QVERIFY(ReadFile(target).startsWith("  Add Constraint  F  Foreign Key (A)"));
}

void Form1Test::pickOfAFileThatIsNotTextEnablesNothing_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("offset");
  QTest::newRow("UTF-16 with a byte-order mark") << QByteArray("\xFF\xFE" "c\0r\0", 6) << 3;
  QTest::newRow("UTF-16 without one") << QByteArray("c\0r\0", 4) << 1;
  QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0", 9) << 7;
}

void Form1Test::pickOfAFileThatIsNotTextEnablesNothing() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, offset);
  // After a conversion, so that both buttons have something to lose.
  Pick(script_);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  QVERIFY(form_->btnEnd->isEnabled());
  const QString picked = Path(QStringLiteral("not-text.sql"));
  WriteFile(picked, bytes);
  ErrorBox box;
  driver_->Then(ChooseFile(picked));
  driver_->Then(ReadErrorBox(&box));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(box.text, QStringLiteral("File ") + picked +
                         QStringLiteral(" is not a text script (NUL byte at offset %1)").arg(offset));
  QVERIFY(!form_->btnStart->isEnabled());
  QVERIFY(!form_->btnEnd->isEnabled());
  QCOMPARE(ReadFile(picked), bytes);
}

void Form1Test::barMovesWhileALargeScriptConverts() {
  const int lines = 20000;
  QByteArray big;
  for (int i = 0; i < lines; ++i) big += "foreign key F (A) references T (A)\n";
  WriteFile(Path(QStringLiteral("big.sql")), big);
  Pick(Path(QStringLiteral("big.sql")));
  QCOMPARE(form_->PB->maximum(), lines);

  PaintCounter counter;
  form_->PB->installEventFilter(&counter);
  QTest::mouseClick(form_->btnStart, Qt::LeftButton);
  form_->PB->removeEventFilter(&counter);
  QCOMPARE(form_->PB->value(), lines - 1);
  // Painted while the pass ran, as the fill grew, not once per line.
  QVERIFY2(counter.paints >= 20, qPrintable(QString::number(counter.paints)));
  QVERIFY2(counter.paints <= form_->PB->width() + 2, qPrintable(QString::number(counter.paints)));
}

void Form1Test::failedBatchRunCarriesOnInTheWindow_data() {
  QTest::addColumn<bool>("sql");  // the run was `ibconv --sql`
  QTest::addColumn<QByteArray>("source_bytes");
  QTest::addColumn<QString>("target_name");
  QTest::addColumn<QString>("message");  // %1 the source, %2 the target
  QTest::addColumn<bool>("save_enabled");
  QTest::addColumn<bool>("shows_path");
  QTest::addColumn<QByteArray>("saved");  // what Save writes, when enabled

  // --sql writes this line otherwise than the line rule, which writes
  // "ADD Add Constraint" (and lists the line as one that needs a look).
  const QByteArray foreign_key("ALTER TABLE C ADD foreign key FK1 (P_ID) references P (ID);\n");
  const QByteArray not_text("abc\0def", 7);
  QTest::newRow("save fails") << false << QByteArray(kScript) << QStringLiteral("missing/out.sql")
                              << QStringLiteral("Cannot create file %2 (No such file or directory)") << true << true << QByteArray(kConverted);
  QTest::newRow("save fails, --sql")
      << true << foreign_key << QStringLiteral("missing/out.sql") << QStringLiteral("Cannot create file %2 (No such file or directory)") << true
      << true << QByteArray("ALTER TABLE C ADD Constraint  FK1  Foreign Key (P_ID) references P (ID);\r\n");
  for (const bool sql : {false, true}) {
    QTest::newRow(sql ? "load fails, --sql" : "load fails")
        << sql << not_text << QStringLiteral("out.sql")
        << QStringLiteral("File %1 is not a text script (NUL byte at offset 3)") << false << false << QByteArray();
  }
}

void Form1Test::failedBatchRunCarriesOnInTheWindow() {
  QFETCH(bool, sql);
  QFETCH(QByteArray, source_bytes);
  QFETCH(QString, target_name);
  QFETCH(QString, message);
  QFETCH(bool, save_enabled);
  QFETCH(bool, shows_path);
  QFETCH(QByteArray, saved);
  form_->close();
  WriteFile(script_, source_bytes);
  const QString target = Path(target_name);
  message.replace(QStringLiteral("%1"), script_).replace(QStringLiteral("%2"), target);

  // What ibconv hands ibconv-window for `ibconv [--sql] <source> <target>`
  // failed so, run in this process.
  std::string source = QFile::encodeName(script_).toStdString(), said = message.toStdString();
  std::vector<const char*> words = {"ibconv-window", kWindowProgramMark, "", save_enabled ? "2" : "1",
                                    source.c_str(), said.c_str(), sql ? "1" : "0", "ibconv", nullptr};
  ErrorBox box;
  driver_->Then(ReadErrorBox(&box));
  bool window_checked = false;
  QString proposed;
  WhenWindowShows(form_.get(), [&](QWidget* window) {
    auto* start = window->findChild<QPushButton*>(QStringLiteral("btnStart"));
    auto* save = window->findChild<QPushButton*>(QStringLiteral("btnEnd"));
    auto* path_box = window->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("PB"));
    auto* box = window->findChild<QCheckBox*>(QStringLiteral("chkSql"));
    QVERIFY(start && save && path_box && bar && box);
    QVERIFY(!start->isEnabled());
    QCOMPARE(save->isEnabled(), save_enabled);
    QCOMPARE(path_box->text(), shows_path ? script_ : QString());
    // The window goes on by the run's rule, and shows it.
    QCOMPARE(box->isChecked(), sql);
    if (save_enabled) {
      if (source_bytes == kScript) {
        QCOMPARE(bar->maximum(), 6);
        QCOMPARE(bar->value(), 4);
      }
      // The converted script is still there, to be saved elsewhere.
      driver_->Then(ChooseFile(Path(QStringLiteral("saved.sql")), &proposed));
      QTest::mouseClick(save, Qt::LeftButton);
      QCOMPARE(proposed, script_);
      QCOMPARE(ReadFile(Path(QStringLiteral("saved.sql"))), saved);
    }
    window_checked = true;
  });
  StringOutput errors;
  const int status = RunWindowProgram(static_cast<int>(words.size()) - 1, const_cast<char**>(words.data()), errors);

  QCOMPARE(status, 1);
  QCOMPARE(QString::fromStdString(errors.str()), QString());  // ibconv said the failure
  QCOMPARE(box.text, message.endsWith(QLatin1Char(')')) ? message : message + QLatin1Char('.'));
  QCOMPARE(box.caption, QString::fromUtf8(kApplicationTitle));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QVERIFY(window_checked);
  QCOMPARE(ReadFile(script_), source_bytes);  // the source is never touched
  QVERIFY(!QFile::exists(target));
}

void Form1Test::windowRunEndsWithStatus0() {
  form_->close();
  // A first argument naming no file opens the window, saying why it is empty.
  const QString missing = Path(QStringLiteral("nosuch.sql"));
  const QString said = missing + QStringLiteral(": no such file; opening the window");
  // What ibconv hands ibconv-window for `ibconv <missing>`, run in this process.
  const std::string startup = said.toStdString();
  std::vector<const char*> words = {"ibconv-window", kWindowProgramMark, startup.c_str(), "0", "", "", "0", "ibconv",
                                    nullptr};
  ErrorBox box;
  driver_->Then(ReadErrorBox(&box));
  bool window_checked = false;
  WhenWindowShows(form_.get(), [&](QWidget* window) {
    QVERIFY(!window->findChild<QPushButton*>(QStringLiteral("btnStart"))->isEnabled());
    QCOMPARE(window->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QString());
    window_checked = true;
  });
  StringOutput errors;
  QCOMPARE(RunWindowProgram(static_cast<int>(words.size()) - 1, const_cast<char**>(words.data()), errors), 0);
  QVERIFY(window_checked);
  QCOMPARE(QString::fromStdString(errors.str()), QString());  // ibconv said it
  QCOMPARE(box.text, said + QLatin1Char('.'));
  QCOMPARE(box.caption, QString::fromUtf8(kApplicationTitle));
}

}  // namespace ibconv

int main(int argc, char** argv) {
  // The window is drawn offscreen and its dialogs are Qt's own, so the test
  // needs no display and can reach into every dialog.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication application(argc, argv);
  ibconv::Form1Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "form1_test.moc"
