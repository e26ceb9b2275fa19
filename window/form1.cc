#include "window/form1.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "window/form_layout.h"
#include "window/window_texts.h"

namespace ibconv {
namespace {

using namespace form_layout;

// A progress bar that draws an empty range as an empty bar; Qt's own would
// draw it as "busy", which an empty script is not.
class ProgressBar : public QProgressBar {
 public:
  using QProgressBar::QProgressBar;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (minimum() != maximum()) return QProgressBar::paintEvent(event);
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.maximum = 1;
    option.progress = 0;
    painter.drawControl(QStyle::CE_ProgressBar, option);
  }
};

// A file path or message for showing: the file system's bytes decoded.
QString Decoded(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The first path a dialog chose, as the file system's bytes, if any.
std::optional<std::string> ChosenPath(QFileDialog* dialog, const std::string& proposed) {
  if (!proposed.empty()) dialog->selectFile(Decoded(proposed));
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QFile::encodeName(chosen.first()).toStdString();
}

// The first local file a drag carries, as the file system's bytes; nothing
// for a drag of text or of remote addresses only.
std::optional<std::string> DraggedFile(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile()).toStdString();
  }
  return std::nullopt;
}

// The box of the lines that need a look (WindowView::ShowFindings).
class FindingsDialog : public QDialog {
 public:
  FindingsDialog(const FindingsBox& box, QWidget* parent) : QDialog(parent), box_(box) {
    setObjectName(QStringLiteral("FindingsBox"));
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowIcon(ProgramIcon());
    setFixedSize(kFindingsClientWidth, kFindingsClientHeight);

    auto* icon = new QLabel(this);
    const int icon_size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(icon_size));
    auto* heading = new QLabel(QString::fromUtf8(kFindingsBoxHeading), this);
    heading->setObjectName(QStringLiteral("FindingsHeading"));
    heading->setTextFormat(Qt::PlainText);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(heading, 1);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FindingsList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    for (const std::string& row : box.rows()) list_->addItem(QString::fromUtf8(row));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("Copy"));
    copy->setAutoDefault(false);  // Enter closes the box wherever the focus is
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("Close"));
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this, &FindingsDialog::Copy);
    // Wherever the focus is; in the list, all its selection, not its current row.
    connect(new QShortcut(QKeySequence::Copy, this), &QShortcut::activated, this, &FindingsDialog::Copy);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    list_->setFocus();
  }

 private:
  void Copy() {
    std::vector<std::size_t> selected;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
      selected.push_back(static_cast<std::size_t>(index.row()));
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(box_.CopyText(selected, "\n")));
  }

  const FindingsBox& box_;
  QListWidget* list_ = nullptr;
};

// The bar counts in int; lines past INT_MAX (a script of gigabytes) show at its end.
int BarUnits(std::size_t lines) { return static_cast<int>(std::min<std::size_t>(lines, INT_MAX)); }

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 256}) {
    icon.addFile(QStringLiteral(":/ibconv/ibconv-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

TForm1::TForm1(WindowWords words, const std::optional<FailedRun>& failed_run, std::string_view startup_message)
    : OpenDialog(new QFileDialog(this)),
      btnStart(new QPushButton(QStringLiteral("Start"), this)),
      Edit1(new QLineEdit(this)),
      Button1(new QPushButton(QStringLiteral("..."), this)),
      SaveDialog(new QFileDialog(this)),
      btnEnd(new QPushButton(QStringLiteral("Save"), this)),
      PB(new ProgressBar(this)),
      chkSql(new QCheckBox(QString::fromUtf8(kChkSqlCaption), this)),
      logic_(*this, std::move(words)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(kWindowCaption));
  setWindowIcon(ProgramIcon());
  // Where the font is missing, as on Linux, the desktop's sans-serif stands in.
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  resize(kClientWidth, kClientHeight);
  move(kLeft, kTop);

  // Placed by hand, without a layout, so resizing the window moves nothing.
  struct Placement {
    QWidget* control;
    const char* name;
    Box box;
  };
  const Placement placements[] = {
      {Edit1, "Edit1", kEdit1Box},
      {Button1, "Button1", kButton1Box},
      {btnStart, "btnStart", kBtnStartBox},
      {btnEnd, "btnEnd", kBtnEndBox},
      {PB, "PB", kPBBox},
      {chkSql, "chkSql", kChkSqlBox},
  };
  for (const auto& [control, name, box] : placements) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(box.left, box.top, box.width, box.height);
  }

  // Enter presses the focused button, as Space does and as on Windows.
  for (QPushButton* button : {btnStart, Button1, btnEnd}) button->setAutoDefault(true);
  // A script dropped from a file manager is picked as with "...".
  setAcceptDrops(true);

  Edit1->setReadOnly(true);
  PB->setValue(0);  // in Qt's range of 0 to 100, as the logic starts
  PB->setTextVisible(false);

  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setWindowTitle(QString::fromUtf8(kOpenDialogTitle));
  OpenDialog->setFileMode(QFileDialog::AnyFile);  // a missing file fails at loading
  OpenDialog->setDefaultSuffix(QStringLiteral("sql"));
  OpenDialog->setNameFilter(QStringLiteral("sql (*)"));
  OpenDialog->setOption(QFileDialog::HideNameFilterDetails);

  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);

  connect(Button1, &QPushButton::clicked, this, [this] { logic_.Button1Click(); });
  connect(btnStart, &QPushButton::clicked, this, [this] { logic_.btnStartClick(); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { logic_.btnEndClick(); });
  // Every change, by the mouse, by Space or by code, reaches the behaviour.
  connect(chkSql, &QCheckBox::toggled, this, [this] { logic_.chkSqlClick(); });
  logic_.FormCreate(failed_run, startup_message);
}

void TForm1::closeEvent(QCloseEvent* event) {
  logic_.FormClose();
  event->accept();
  emit closed();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::string> path = DraggedFile(event->mimeData());
  if (!path) return;
  event->acceptProposedAction();
  // Picked once the drop is done, so the file manager does not wait on an error box.
  QMetaObject::invokeMethod(
      this, [this, picked = *path] { logic_.FileDropped(picked); }, Qt::QueuedConnection);
}

std::optional<std::string> TForm1::AskSourcePath(const std::string& proposed) {
  return ChosenPath(OpenDialog, proposed);
}

std::optional<std::string> TForm1::AskTargetPath(const std::string& proposed) {
  return ChosenPath(SaveDialog, proposed);
}

void TForm1::ShowSourcePath(const std::string& path) { Edit1->setText(Decoded(path)); }

void TForm1::EnableStart(bool enabled) { btnStart->setEnabled(enabled); }

void TForm1::EnableSave(bool enabled) { btnEnd->setEnabled(enabled); }

void TForm1::SetProgressMaximum(std::size_t maximum) {
  const int units = BarUnits(maximum);
  const int position = std::min(PB->value(), units);
  PB->setRange(0, units);  // resets the position when it falls outside
  PB->setValue(position);
}

void TForm1::SetProgressPosition(std::size_t position) {
  // Repainted at once when the drawn bar changes: a pass keeps the event loop waiting.
  PB->setValue(BarUnits(position));
}

std::size_t TForm1::ProgressWidth() const { return static_cast<std::size_t>(PB->width()); }

bool TForm1::MendsSql() const { return chkSql->isChecked(); }

void TForm1::SetMendsSql(bool mends) { chkSql->setChecked(mends); }

void TForm1::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), Decoded(text),
                  QMessageBox::Ok, isVisible() ? this : nullptr);
  box.setTextFormat(Qt::PlainText);  // a path is never markup
  box.exec();
}

void TForm1::ShowFindings(const FindingsBox& box) {
  FindingsDialog(box, isVisible() ? this : nullptr).exec();
}

}  // namespace ibconv
