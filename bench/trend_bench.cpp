// The trend window and the recording against an in-process virtual sensor in virtual time, with
// the real Qt plot (offscreen unless a display is chosen):
//   1. CPU per poll: polling alone, with the trend window open (repainted after every poll), and
//      with the trend open and a recording running (averaging, a row every 2 s);
//   2. resident memory while the buffer fills over HOURS virtual hours (default 26) with the
//      trend open;
//   3. redraw time of the full plot (24 hours, 43,200 points a series) at several spans.
// The CPU figures include the virtual sensor, which runs in the same process; the ratios are
// what to compare.
//
//   trend_bench [HOURS] [--png FILE]    writes a picture of the window with its day of values
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/velmor_dlg.h"
#include "bench/bench_measure.h"
#include "recording/recorder.h"
#include "resources/main_window_ids.h"
#include "testing/virtual_sensors.h"
#include "ui/qt/trend_window.h"

namespace {

using bench::CpuSeconds;
using bench::ResidentKiB;

}  // namespace

int main(int argc, char** argv) {
  using namespace res::main_window;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int hours = 26;
  const char* png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png = argv[++i];
    } else {
      hours = std::atoi(argv[i]);
    }
  }
  QApplication qapp(argc, argv);
  const long kib_start = ResidentKiB();

  vtest::AppWorld w;
  vtest::VirtualSensors sensors(w);
  sim::SensorConfig config;
  config.serial_number = 20261213;
  config.device_name = "Boiler 3";
  sim::SimSensor& sensor = sensors.ServiceKit(4, 1, config);
  vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {1});
  vtest::TempWorkingDir::Write(app::kCommParameterIni,
                               vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));
  app::CVelmorDlg dlg(w.context);
  std::unique_ptr<ui::TrendWindow> window;

  auto polls = [&](ui::HeadlessToolkit& t, int n, bool repaint) {
    for (int i = 0; i < n; ++i) {
      t.Wait(2000);
      // The fake line keeps every write for tests; the program does not.
      sensors.Com(1).ClearRecords();
      if (window) window->SamplesAdded();
      if (repaint && window) window->plot()->repaint();
      QCoreApplication::processEvents();
    }
  };
  auto cpu_per_poll = [&](ui::HeadlessToolkit& t, int n, bool repaint) {
    double start = CpuSeconds();
    polls(t, n, repaint);
    return (CpuSeconds() - start) / n * 1000.0;
  };

  w.Step([&](ui::HeadlessToolkit& t) { t.Topmost()->UserClick(kConnect); });
  w.Step([](ui::HeadlessToolkit& t) { t.Wait(20000); });
  w.Step([&](ui::HeadlessToolkit& t) {
    t.Topmost()->UserClick(kOnOff);
    t.Wait(4500);
    const long kib_window_closed = ResidentKiB();
    polls(t, 100, false);  // warm up
    const int n = 900;     // half an hour of polls
    double alone = cpu_per_poll(t, n, false);

    window = std::make_unique<ui::TrendWindow>(dlg.trend_buffer(), dlg.TrendSetupNow());
    window->show();
    window->SetSpanSeconds(600);
    for (auto q : {recording::Quantity::kVelocity, recording::Quantity::kMediumTemperature,
                   recording::Quantity::kAnalogOutput1}) {
      window->ShowSeries(q, true);
    }
    QCoreApplication::processEvents();
    double with_trend = cpu_per_poll(t, n, true);

    std::string error;
    std::string path = "/tmp/velmor-trend-bench-" + std::to_string(getpid()) + ".csv";
    recording::CreateNewFile(path, error);
    dlg.StartRecordingFile(path, 2, true, 0, error);
    double with_both = cpu_per_poll(t, n, true);
    dlg.StopRecording("");
    std::remove(path.c_str());

    std::printf(
        "CPU per poll (ms, virtual sensor included): alone %.3f, trend open %.3f (%.2fx), "
        "trend and recording %.3f (%.2fx)\n",
        alone, with_trend, with_trend / alone, with_both, with_both / alone);

    // A day and more: one repaint a virtual minute is enough to see the memory of painting.
    window->SetSpanSeconds(86400);
    std::printf("virtual hour  samples  resident KiB\n");
    const int per_hour = 1800;
    int done = 3 * n / per_hour;
    for (int h = done; h <= hours; ++h) {
      if (h > done) {
        for (int m = 0; m < 60; ++m) polls(t, 30, false), window->plot()->repaint();
      }
      if (h % 2 == 0 || h == hours)
        std::printf("%12d  %7zu  %12ld\n", h, dlg.trend_buffer().size(), ResidentKiB());
      // A failed poll now and then, so that the plot has its gaps.
      if (h == hours - 3) {
        sensor.faults.silent = true;
        polls(t, 1, false);
        sensor.faults.silent = false;
      }
    }
    const long kib_end = ResidentKiB();
    std::printf(
        "resident: at start %ld KiB, window closed %ld KiB, after %d h with the trend "
        "open %ld KiB (+%ld KiB)\n",
        kib_start, kib_window_closed, hours, kib_end, kib_end - kib_window_closed);

    // Redraw of the full buffer.
    for (int span : {120, 3600, 86400}) {
      window->SetSpanSeconds(span);
      QElapsedTimer timer;
      const int repeats = 50;
      window->plot()->repaint();
      timer.start();
      for (int i = 0; i < repeats; ++i) window->plot()->repaint();
      std::printf("redraw, span %6d s, %zu samples in the buffer, %zu series: %.2f ms\n", span,
                  dlg.trend_buffer().size(), dlg.TrendSetupNow().series.size(),
                  timer.nsecsElapsed() / 1e6 / repeats);
    }
    if (png) {
      window->SetSpanSeconds(3600);
      window->resize(1000, 480);
      QCoreApplication::processEvents();
      std::printf("picture: %s %s\n", png, window->grab().save(png) ? "written" : "NOT written");
    }
    t.Topmost()->UserClick(kOnOff);
  });
  w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
  dlg.DoModal();
  window.reset();
  std::printf("messages shown: %zu\n", w.toolkit.messages().size());
  return 0;
}
