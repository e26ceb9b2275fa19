// drag_source FILE...: a small X window, captioned "drag source", that drags
// FILE... as a file manager does (their file URLs, over XDND) when the mouse
// is pressed on it, and prints the drop's outcome ("dropped" or "refused").
// For the window's drive under Wine (tests/window_drive.sh), which moves the
// pointer with xdotool from here onto the window.
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <cstdio>

namespace {

class DragSource : public QLabel {
 public:
  explicit DragSource(QList<QUrl> files) : QLabel(QStringLiteral("drag")), files_(std::move(files)) {}

 protected:
  void mousePressEvent(QMouseEvent* /*event*/) override {
    auto* data = new QMimeData;
    data->setUrls(files_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(Qt::CopyAction);
    std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "dropped");
    std::fflush(stdout);
  }

 private:
  QList<QUrl> files_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> files;
  for (int i = 1; i < argc; ++i) files.append(QUrl::fromLocalFile(QFile::decodeName(argv[i])));
  DragSource source(files);
  source.setWindowTitle(QStringLiteral("drag source"));
  source.setGeometry(600, 500, 150, 80);  // clear of the window at 200, 108
  source.show();
  return application.exec();
}
