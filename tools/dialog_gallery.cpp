// Renders every dialog of the resource tables with the Qt toolkit, as it looks when it opens
// (before any code fills it), into DIR/dialog_<id>.png: a quick look at every layout. The
// properties dialog is rendered again with search results in its list
// (dialog_180_bluetooth.png, dialog_180_hart.png), as the longest result lines look, and the
// progress window with its longest caption and line (dialog_240_reading.png), and the history
// window with the longest detail line (dialog_220_made_by.png).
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
#include <functional>
#include <string>
#include <vector>

#include "connection/search_result_text.h"
#include "platform/clock.h"
#include "resources/dialogs.h"
#include "resources/history_ids.h"
#include "resources/progress_ids.h"
#include "resources/properties_ids.h"
#include "resources/zero_flow_ids.h"
#include "ui/dialog.h"
#include "ui/qt/qt_toolkit.h"

namespace {

class Snapshot : public ui::Dialog {
 public:
  Snapshot(ui::QtToolkit& tk, const ui::DialogLayout& layout, std::string path,
           std::function<void(ui::Dialog&)> fill = {})
      : ui::Dialog(tk, layout), tk_(tk), path_(std::move(path)), fill_(std::move(fill)) {}
  bool OnInitDialog() override {
    if (fill_) fill_(*this);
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
  std::function<void(ui::Dialog&)> fill_;
  bool ok_ = false;
};

// The properties dialog after a search on `channel`, with `lines` in the result list.
std::function<void(ui::Dialog&)> SearchResults(int channel, std::vector<std::string> lines) {
  return [channel, lines](ui::Dialog& d) {
    using namespace res::properties;
    d.SetCheck(channel, true);
    d.SetText(kResultCaption, channel == kHart ? "Hart device" : "Bluetooth device");
    d.Enable(kResult);
    d.Enable(kSearch);
    for (const std::string& line : lines) d.AddItem(kResult, line);
    d.SetCurSel(kResult, 0);
  };
}

// The widest lines a search gives in practice: a 15-character device name, and a two-digit
// polling address.
std::vector<std::string> WideBluetoothLines() {
  return {connection::BluetoothResultLine(
              {0x001A7DDA7113ull, connection::MakeNameEntry("LUMEN_23051234Compressor hall")}),
          connection::BluetoothResultLine(
              {0x001A7DDA7114ull, connection::MakeNameEntry("LUMEN_23051235Tank B")})};
}

std::vector<std::string> WideHartLines() {
  connection::HartSensor a, b;
  a.polling_address = 12;
  const uint8_t long_a[5] = {0x26, 0x06, 0xBC, 0x61, 0x4E};
  std::copy(long_a, long_a + 5, a.long_address);
  b.polling_address = 15;
  const uint8_t long_b[5] = {0x26, 0x06, 0xBC, 0x61, 0x4F};
  std::copy(long_b, long_b + 5, b.long_address);
  return {connection::HartResultLine(a), connection::HartResultLine(b)};
}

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
  const struct {
    const char* name;
    int channel;
    std::vector<std::string> lines;
  } kFilled[] = {{"dialog_180_bluetooth", res::properties::kBluetooth, WideBluetoothLines()},
                 {"dialog_180_hart", res::properties::kHart, WideHartLines()}};
  for (const auto& f : kFilled) {
    std::string path = std::string(argv[1]) + "/" + f.name + ".png";
    Snapshot s(tk, res::PropertiesDialog(), path, SearchResults(f.channel, f.lines));
    s.DoModal();
    std::printf("%s %s\n", s.ok() ? "wrote" : "FAILED", path.c_str());
    if (!s.ok()) ++failures;
  }
  {
    std::string path = std::string(argv[1]) + "/dialog_240_reading.png";
    Snapshot s(tk, res::WorkProgressDialog(), path, [](ui::Dialog& d) {
      d.SetCaption("Analogue output / Alarm");
      d.SetText(res::progress::kText, "Reading the cut-off and the calibration (3 of 5)...");
      d.SetProgressRange(res::progress::kProgress, 0, 5);
      d.SetProgressPos(res::progress::kProgress, 2);
    });
    s.DoModal();
    std::printf("%s %s\n", s.ok() ? "wrote" : "FAILED", path.c_str());
    if (!s.ok()) ++failures;
  }
  {
    // The zero flow calibration as it ends: the bar full, the new zero point shown; then the
    // write's progress window over it.
    using namespace res::zero_flow;
    std::string path = std::string(argv[1]) + "/dialog_134_done.png";
    Snapshot s(tk, res::ZeroFlowDialog(), path, [](ui::Dialog& d) {
      d.SetText(kSensorOutput, "312.406");
      d.SetText(kUserZeroPoint, "312.406");
      d.SetProgressRange(kProgress, 0, 28);
      d.SetProgressPos(kProgress, 28);
    });
    s.DoModal();
    std::printf("%s %s\n", s.ok() ? "wrote" : "FAILED", path.c_str());
    if (!s.ok()) ++failures;
    path = std::string(argv[1]) + "/dialog_240_zero_flow.png";
    Snapshot p(tk, res::WorkProgressDialog(), path, [](ui::Dialog& d) {
      d.SetCaption("Zero point calibration");
      d.SetText(res::progress::kText, "Writing the zero flow calibration (1 of 1)...");
      d.SetProgressRange(res::progress::kProgress, 0, 1);
      d.SetProgressPos(res::progress::kProgress, 0);
    });
    p.DoModal();
    std::printf("%s %s\n", p.ok() ? "wrote" : "FAILED", path.c_str());
    if (!p.ok()) ++failures;
  }
  {
    // The history's detail line with an entry another laptop made, as a team's history has them.
    std::string path = std::string(argv[1]) + "/dialog_220_made_by.png";
    Snapshot s(tk, res::HistoryDialog(), path, [](ui::Dialog& d) {
      d.SetText(res::history_window::kDetail,
                "Analog outputs on Service kit: refused at step 3 - the sensor refused output 2 "
                "(made by Alexandra Vandenberghe-Smith on service-laptop-17)");
    });
    s.DoModal();
    std::printf("%s %s\n", s.ok() ? "wrote" : "FAILED", path.c_str());
    if (!s.ok()) ++failures;
  }
  return failures ? 1 : 0;
}
