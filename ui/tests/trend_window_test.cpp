// The Qt trend window: opened through the toolkit beside its owner, painted with gaps, exported.
#include "ui/qt/trend_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "recording/csv_text.h"
#include "recording/trend_buffer.h"
#include "testing/file_faults.h"
#include "testing/temp_dir.h"

namespace ui {
namespace {

using recording::Quantity;

TrendSetup SampleSetup() {
  TrendSetup s;
  s.title = "Trend - test";
  s.series = {{Quantity::kFlow, "Flow rate", "m3/h", 2},
              {Quantity::kMediumTemperature, "Medium temperature", "C", 1},
              {Quantity::kAnalogOutput1, "Analog Output 1", "mA", 3}};
  return s;
}

// Counts pixels of roughly the flow's colour in the plot.
int BluePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 80 && c.green() < 140) ++n;
    }
  }
  return n;
}

TEST(TrendWindow, DrawsADayOfSamplesWithGapsAndExportsIt) {
  recording::TrendBuffer buffer;
  const int64_t start = 1797123723000;
  for (int i = 0; i < 50000; ++i) {
    recording::LiveSample s;
    s.ok = i % 5000 != 0;
    s.Set(Quantity::kFlow, 100 + 20 * std::sin(i / 500.0));
    s.Set(Quantity::kMediumTemperature, 20 + i / 10000.0);
    s.Set(Quantity::kAnalogOutput1, 4 + 16 * (i % 100) / 100.0);
    buffer.Add(start + 2000LL * i, s);
  }
  TrendWindow window(buffer, SampleSetup());
  window.resize(900, 440);
  window.show();
  window.SetSpanSeconds(86400);
  window.ShowSeries(Quantity::kMediumTemperature, true);
  QApplication::processEvents();
  QImage image = window.plot()->grab().toImage();
  EXPECT_GT(BluePixels(image), 500);

  // The cursor readout names the values at the pointer.
  QMouseEvent move(QEvent::MouseMove, QPointF(400, 100), QPointF(400, 100), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window.plot(), &move);
  QImage with_cursor = window.plot()->grab().toImage();
  EXPECT_NE(image, with_cursor);

  std::string path = std::filesystem::temp_directory_path() / "velmor-trend-test.png";
  ASSERT_TRUE(window.ExportPng(QString::fromStdString(path)));
  QImage saved(QString::fromStdString(path));
  EXPECT_EQ(saved.size(), window.plot()->size());
  std::filesystem::remove(path);

  // A series switched off leaves the plot.
  window.ShowSeries(Quantity::kFlow, false);
  QApplication::processEvents();
  EXPECT_LT(BluePixels(window.plot()->grab().toImage()), 50);
}

// The first values replace "No values yet" at once, not when the newest reaches the next pixel
// column (about 100 s at a span of 24 hours).
TEST(TrendWindow, TheFirstValuesArePaintedAtOnce) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  recording::TrendBuffer buffer(100);
  TrendWindow window(buffer, SampleSetup());
  window.show();
  window.SetSpanSeconds(86400);
  QApplication::processEvents();
  window.plot()->installEventFilter(&counter);
  recording::LiveSample s;
  s.ok = true;
  s.Set(Quantity::kFlow, 5);
  buffer.Add(QDateTime::currentMSecsSinceEpoch(), s);
  window.SamplesAdded();
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
}

// The export is written as every file is: a FIFO in its place is never waited on, and on a full
// disk the old picture stays whole.
TEST(TrendWindow, TheExportNeverWaitsOnAFifoNorLeavesHalfAPicture) {
  vtest::TempWorkingDir dir;
  recording::TrendBuffer buffer(100);
  TrendWindow window(buffer, SampleSetup());
  window.resize(600, 300);
  window.show();
  QApplication::processEvents();
  ASSERT_EQ(::mkfifo("fifo.png", 0644), 0);
  EXPECT_FALSE(window.ExportPng("fifo.png"));
  vtest::TempWorkingDir::Write("old.png", {'o', 'l', 'd'});
  {
    vtest::FullDisk full;
    EXPECT_FALSE(window.ExportPng("old.png"));
  }
  EXPECT_EQ(vtest::TempWorkingDir::Read("old.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(window.ExportPng("old.png"));
  EXPECT_FALSE(QImage("old.png").isNull());
}

TEST(TrendWindow, ItOpensBesideTheOwnerAndTheUserMayCloseAndReopenIt) {
  recording::TrendBuffer buffer(100);
  QWidget owner;
  owner.setGeometry(100, 100, 300, 200);
  owner.show();
  QtTrendView view(buffer, SampleSetup(), &owner);
  ASSERT_TRUE(view.window());
  EXPECT_TRUE(view.IsOpen());
  // No room beside the owner on this 800-pixel screen: over it, whole on the screen.
  const QRect free = owner.screen()->availableGeometry();
  EXPECT_TRUE(free.contains(view.window()->frameGeometry()));
  EXPECT_TRUE(view.window()->frameGeometry().intersects(owner.frameGeometry()));
  // A window of the owner's family: the owner's modal loop does not block it.
  EXPECT_EQ(view.window()->parentWidget(), &owner);
  EXPECT_TRUE(view.window()->isWindow());
  view.window()->close();
  EXPECT_FALSE(view.IsOpen());
  view.SamplesAdded();  // harmless while hidden
  view.Raise();
  EXPECT_TRUE(view.IsOpen());
}

// A recording opened from its CSV file: a window of its own, drawn from the file the same way,
// the whole recording in view; a file that is not a recording gives a sentence and no window.
TEST(TrendWindow, ARecordingOpensFromItsFileInAWindowOfItsOwn) {
  vtest::TempWorkingDir dir;
  std::string csv =
      "Description,night\r\nSerial number,123456\r\nDevice name,Boiler\r\nInterval,00:00:10\r\n"
      "Local time,Seconds since start,Flow rate [m3/h],Velocity [m/s],Medium temperature [C],"
      "Flow direction,Status\r\n";
  const int64_t start = 1797123723000;
  for (int i = 0; i < 360; ++i) {
    const bool failed = i == 100;
    csv += recording::LocalIso8601(start + 10000LL * i) + "," + std::to_string(i * 10) + ".0," +
           (failed ? ",,,,poll failed" : std::to_string(100 + i % 7) + ".00,3.5,21.0,Standard,ok") +
           "\r\n";
  }
  csv += "garbled,row\r\n";
  {
    std::ofstream out("night.csv", std::ios::binary);
    out << csv;
  }
  std::string error;
  TrendWindow* w = OpenRecordingTrend(dir.path() + "/night.csv", nullptr, error);
  ASSERT_NE(w, nullptr) << error;
  QPointer<TrendWindow> alive(w);
  EXPECT_EQ(w->windowTitle(),
            "Recording night.csv - Boiler (serial no. 123456) - 1 damaged row left out");
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
  QCoreApplication::processEvents();
  // An hour of rows: the one-hour span, the whole hour drawn in the flow's colour.
  const QImage picture = w->plot()->grab().toImage();
  EXPECT_GT(BluePixels(picture), picture.width() / 2);
  const auto boxes = w->findChildren<QCheckBox*>();
  std::vector<std::string> captions;
  for (QCheckBox* b : boxes) captions.push_back(b->text().toStdString());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Velocity [m/s]"), captions.end());
  // The window has its own Open recording button.
  bool open_button = false;
  for (QPushButton* b : w->findChildren<QPushButton*>())
    open_button = open_button || b->text() == "&Open recording...";
  EXPECT_TRUE(open_button);
  w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());

  {
    std::ofstream out("other.csv", std::ios::binary);
    out << "a,b,c\r\n1,2,3\r\n";
  }
  EXPECT_EQ(OpenRecordingTrend(dir.path() + "/other.csv", nullptr, error), nullptr);
  EXPECT_EQ(error.rfind(dir.path() + "/other.csv is not a recording of this program", 0), 0u)
      << error;
  EXPECT_EQ(OpenRecordingTrend(dir.path() + "/none.csv", nullptr, error), nullptr);
  EXPECT_EQ(error, "Cannot read " + dir.path() + "/none.csv: there is no such file.");
}

}  // namespace
}  // namespace ui
