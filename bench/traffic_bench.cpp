// The traffic log and window:
//   1. the cost of one line: formatting a request or reply as --traffic prints it and keeping it
//      in the ring (and writing it to a --traffic-file);
//   2. the heap a full ring takes (5,000 lines) with lines of a real session and with the longest
//      replies;
//   3. CPU per poll against an in-process virtual sensor in virtual time: without the log, with
//      the log collecting (as the program always does), with the traffic window open;
//   4. the Qt view: one refresh of a full list (new lines in, as many old out), and a rebuild.
// The CPU figures include the virtual sensor, which runs in the same process.
//
//   traffic_bench [POLLS] [--png FILE]   (QT_QPA_PLATFORM=offscreen unless a display is chosen)
//                                        FILE: a picture of the window over the session's lines
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/traffic_dlg.h"
#include "app/velmor_dlg.h"
#include "bench/bench_measure.h"
#include "recording/traffic_file.h"
#include "recording/traffic_log.h"
#include "resources/dialogs.h"
#include "resources/main_window_ids.h"
#include "resources/traffic_ids.h"
#include "testing/virtual_sensors.h"
#include "transport/traffic.h"
#include "transport/transport.h"
#include "ui/qt/qt_toolkit.h"

namespace {

using bench::CpuSeconds;

size_t HeapBytes() {
  return mallinfo2().uordblks;
}

double NowNs() {
  return std::chrono::duration<double, std::nano>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

transport::TrafficRecord Record(size_t bytes, bool sent) {
  transport::TrafficRecord r{sent ? transport::TrafficRecord::Direction::kSent
                                  : transport::TrafficRecord::Direction::kReceived,
                             transport::CommMode::ServiceKit, 123456789u, {}};
  for (size_t i = 0; i < bytes; ++i) r.bytes.push_back(static_cast<uint8_t>(i * 37));
  return r;
}

// Nanoseconds a line for `n` lines of `bytes` bytes each: formatted, kept, and written.
void LineCost(size_t bytes) {
  const int n = 200000;
  const transport::TrafficRecord r = Record(bytes, false);
  recording::TrafficLog log;
  double t0 = NowNs();
  for (int i = 0; i < n; ++i) log.Append(transport::FormatTraffic(r));
  const double kept = (NowNs() - t0) / n;
  recording::TrafficFile file;
  std::string error;
  const std::string path = "/tmp/velmor-traffic-bench-" + std::to_string(getpid()) + ".txt";
  file.Open(path, error);
  const int m = 20000;
  t0 = NowNs();
  for (int i = 0; i < m; ++i) file.Write(transport::FormatTraffic(r));
  const double written = (NowNs() - t0) / m;
  std::remove(path.c_str());
  std::printf("  %4zu-byte chunk (%4zu characters): formatted and kept %7.0f ns, formatted and "
              "written to a file %7.0f ns\n",
              bytes, transport::FormatTraffic(r).size(), kept, written);
}

size_t RingHeap(const std::vector<std::string>& lines) {
  const size_t before = HeapBytes();
  auto* log = new recording::TrafficLog;
  for (size_t i = 0; i < 3 * log->capacity(); ++i) log->Append(lines[i % lines.size()]);
  const size_t after = HeapBytes();
  delete log;
  return after - before;
}

// The Qt view: a window over a full ring; refreshes of `batch` new lines, and a rebuild.
void QtView(const std::vector<std::string>& lines, const char* png) {
  platform::RealClock clock;
  ui::QtToolkit tk(clock);
  recording::TrafficLog log;
  for (size_t i = 0; i < log.capacity(); ++i) log.Append(lines[i % lines.size()]);
  app::CTrafficDlg window(tk, log, [] { return false; });
  struct Owner : ui::Dialog {
    Owner(ui::Toolkit& tk, std::function<void()> run)
        : ui::Dialog(tk, res::MainWindowDialog()), run_(std::move(run)) {}
    bool OnInitDialog() override {
      QTimer::singleShot(0, [this] {
        run_();
        EndDialog(ui::kIdCancel);
      });
      return true;
    }
    std::function<void()> run_;
  };
  Owner owner(tk, [&] {
    QElapsedTimer open;
    open.start();
    window.ShowModeless(owner);
    QCoreApplication::processEvents();
    std::printf("  opening the window over a full ring: %.1f ms\n", open.nsecsElapsed() / 1e6);
    for (int batch : {1, 10, 50}) {
      const int rounds = 200;
      QElapsedTimer t;
      t.start();
      for (int k = 0; k < rounds; ++k) {
        for (int i = 0; i < batch; ++i) log.Append(lines[(k * batch + i) % lines.size()]);
        window.LinesAdded();
        window.OnTimer(res::traffic_window::kRefreshTimer);
        tk.WindowOf(window)->repaint();
      }
      std::printf("  one refresh of a full view, %2d new lines in and %2d old out, repainted: "
                  "%.3f ms\n",
                  batch, batch, t.nsecsElapsed() / 1e6 / rounds);
    }
    // Paused past the whole ring: the view is built again.
    QElapsedTimer t;
    const int rounds = 10;
    t.start();
    for (int k = 0; k < rounds; ++k) {
      window.UserClick(res::traffic_window::kPause);
      for (size_t i = 0; i < log.capacity(); ++i) log.Append(lines[(i + k) % lines.size()]);
      window.UserClick(res::traffic_window::kPause);
      tk.WindowOf(window)->repaint();
    }
    std::printf("  rebuilding the view of 5,000 lines: %.2f ms\n", t.nsecsElapsed() / 1e6 / rounds);
    if (png) {
      window.UserClick(res::traffic_window::kPause);
      for (int i = 0; i < 7; ++i) log.Append(lines[i % lines.size()]);
      window.LinesAdded();
      window.OnTimer(res::traffic_window::kRefreshTimer);
      QCoreApplication::processEvents();
      const bool ok = tk.WindowOf(window)->grab().save(png);
      std::printf("  %s %s\n", ok ? "wrote" : "COULD NOT WRITE", png);
    }
    window.EndDialog(ui::kIdCancel);
  });
  owner.DoModal();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace res::main_window;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int polls = 1800;
  const char* png = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--png" && i + 1 < argc) {
      png = argv[++i];
    } else {
      polls = std::atoi(argv[i]);
    }
  }
  QApplication qapp(argc, argv);

  std::printf("Cost of one line:\n");
  for (size_t bytes : {8, 40, 256}) LineCost(bytes);

  // A session: connect, then poll.
  vtest::AppWorld w;
  vtest::VirtualSensors sensors(w);
  sensors.ServiceKit(4, 1);
  vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {1});
  vtest::TempWorkingDir::Write(app::kCommParameterIni,
                               vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));
  app::CVelmorDlg dlg(w.context);
  std::vector<std::string> session_lines;
  auto run_polls = [&](ui::HeadlessToolkit& t, int n) {
    double start = CpuSeconds();
    for (int i = 0; i < n; ++i) {
      t.Wait(2000);
      sensors.Com(1).ClearRecords();  // the fake line keeps every write for tests
    }
    return (CpuSeconds() - start) / n * 1000.0;
  };
  w.Step([&](ui::HeadlessToolkit& t) { t.Topmost()->UserClick(kConnect); });
  w.Step([](ui::HeadlessToolkit& t) { t.Wait(20000); });
  w.Step([&](ui::HeadlessToolkit& t) {
    t.Topmost()->UserClick(kOnOff);
    t.Wait(4500);
    run_polls(t, 50);  // warm up
    const uint64_t lines_before = dlg.traffic_log().appended();
    const double collecting = run_polls(t, polls);
    const double lines_per_poll =
        static_cast<double>(dlg.traffic_log().appended() - lines_before) / polls;
    for (size_t i = 0; i < dlg.traffic_log().size(); ++i)
      session_lines.push_back(dlg.traffic_log().at(i));

    auto hook = w.transport.traffic;
    w.transport.traffic = nullptr;
    const double without = run_polls(t, polls);
    w.transport.traffic = hook;

    t.Topmost()->UserClick(kTraffic);
    const double window_open = run_polls(t, polls);
    dlg.traffic_window()->EndDialog(ui::kIdCancel);

    double chars = 0;
    for (const auto& l : session_lines) chars += l.size();
    std::printf(
        "\nA session on the service kit, %d polls: %.1f lines a poll, %.0f characters a line on "
        "average\n",
        polls, lines_per_poll, chars / session_lines.size());
    std::printf(
        "CPU per poll (ms, virtual sensor included): without the log %.4f, collecting %.4f "
        "(%.3fx), window open (headless view) %.4f (%.3fx)\n",
        without, collecting, collecting / without, window_open, window_open / without);
    t.Topmost()->UserClick(kOnOff);
    t.Quit();
  });
  dlg.DoModal();

  std::printf("\nHeap of a full ring (%zu lines):\n", recording::kTrafficCapacity);
  const size_t session_heap = RingHeap(session_lines);
  std::printf("  lines of the session: %zu KiB\n", session_heap / 1024);
  const std::vector<std::string> longest{transport::FormatTraffic(Record(256, false))};
  std::printf("  every line a 256-byte reply (%zu characters): %zu KiB\n", longest[0].size(),
              RingHeap(longest) / 1024);

  std::printf("\nThe Qt view (lines of the session):\n");
  QtView(session_lines, png);
  return 0;
}
