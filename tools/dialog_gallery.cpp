// Renders every dialog of the resource tables with the Qt toolkit, as it looks when it opens
// (before any code fills it), into DIR/dialog_<id>.png: a quick look at every layout.
//
//   dialog_gallery DIR [POINTS]   (QT_QPA_PLATFORM=offscreen works without a display)
//
// POINTS is the dialog font's size (the program's 8 when left out); QT_SCALE_FACTOR and
// QT_FONT_DPI show the dialogs as a HiDPI screen or a larger system font would.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "resources/dialogs.h"
#include "ui/dialog.h"
#include "ui/qt/qt_toolkit.h"

namespace {

class Snapshot : public ui::Dialog {
 public:
  Snapshot(ui::QtToolkit& tk, const ui::DialogLayout& layout, std::string path)
      : ui::Dialog(tk, layout), tk_(tk), path_(std::move(path)) {}
  bool OnInitDialog() override {
    QTimer::singleShot(50, [this] {
      QDialog* w = tk_.WindowOf(*this);
      ok_ = w && w->grab().save(QString::fromStdString(path_));
      EndDialog(ui::kIdCancel);
    });
    return true;
  }
  bool ok() const { return ok_; }

 private:
  ui::QtToolkit& tk_;
  std::string path_;
  bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialog_gallery DIR [POINTS]\n");
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QFont font = QApplication::font();
  font.setPointSize(argc > 2 ? std::atoi(argv[2]) : 8);
  QApplication::setFont(font);
  platform::RealClock clock;
  ui::QtToolkit tk(clock);
  int failures = 0;
  for (int id = 1; id < 1000; ++id) {
    const ui::DialogLayout* layout = res::FindDialog(id);
    if (!layout) continue;
    std::string path = std::string(argv[1]) + "/dialog_" + std::to_string(id) + ".png";
    Snapshot s(tk, *layout, path);
    s.DoModal();
    std::printf("%s %s\n", s.ok() ? "wrote" : "FAILED", path.c_str());
    if (!s.ok()) ++failures;
  }
  return failures ? 1 : 0;
}
