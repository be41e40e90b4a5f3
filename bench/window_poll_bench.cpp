// CPU and wake-ups of the program while it polls velmor-sim over a pseudo-terminal, in real
// time: the same main window on the headless toolkit (as `velmor --script` runs it) and on the
// Qt toolkit (the window, offscreen unless a display is chosen), in alternating runs so that
// load from elsewhere on the machine falls on both alike. Each run connects, switches the poll
// on, lets it settle, measures SECONDS of polling, switches it off and closes the window.
//
// Measured on the main thread, where the program does its work: CPU time per second of
// polling, and wake-ups per second (the thread's voluntary context switches: each time it
// blocked and was woken again).
//
//   window_poll_bench [SECONDS per run, default 60] [RUNS per toolkit, default 2]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/velmor_dlg.h"
#include "bench/bench_host.h"
#include "device/device_context.h"
#include "device/transport_notices.h"
#include "resources/main_window_ids.h"
#include "testing/child_process.h"
#include "testing/stored_channel.h"
#include "transport/transport.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/qt/qt_toolkit.h"

namespace {

namespace fs = std::filesystem;
using namespace res::main_window;

constexpr int kAfterConnectMs = 1000;
constexpr int kSettleMs = 3000;
constexpr int kAfterOffMs = 2000;

struct ThreadUse {
  double cpu_s = 0;
  long wakeups = 0;
};

ThreadUse Now() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          u.ru_nvcsw};
}

struct Figures {
  double cpu_ms_per_s = 0;
  double wakeups_per_s = 0;
};

// The program's world for one run on `toolkit`, as the program builds it (no service history).
struct Session {
  Session(ui::Toolkit& toolkit, app::HostServices& host)
      : transport(host.clock, toolkit.Pump(), toolkit, *host.serial, *host.bluetooth),
        device(transport),
        context{toolkit,
                transport,
                device,
                host.shell,
                "",
                fs::current_path().string(),
                "",
                host.serial_devices.get(),
                &host.port_map,
                nullptr},
        window(context) {
    device::AttachDeviceTypeReset(device);
    device::ShowTransportNotices(transport);
  }
  transport::Transport transport;
  device::DeviceContext device;
  app::AppContext context;
  app::CVelmorDlg window;
};

// The steps of a run, one after the other, each when the one before has returned.
class Steps : public ui::StepSource {
 public:
  explicit Steps(std::vector<std::function<void(ui::HeadlessToolkit&)>> steps)
      : steps_(std::move(steps)) {}
  bool RunNext(ui::HeadlessToolkit& toolkit) override {
    if (next_ >= steps_.size()) return false;
    steps_[next_++](toolkit);
    return true;
  }

 private:
  std::vector<std::function<void(ui::HeadlessToolkit&)>> steps_;
  size_t next_ = 0;
};

Figures Measured(const ThreadUse& start, const ThreadUse& end, int seconds) {
  return {(end.cpu_s - start.cpu_s) * 1000.0 / seconds,
          static_cast<double>(end.wakeups - start.wakeups) / seconds};
}

Figures RunHeadless(app::HostServices& host, int seconds) {
  std::ostringstream transcript;
  ui::HeadlessToolkit toolkit(host.clock, &transcript);
  Session s(toolkit, host);
  ThreadUse start, end;
  Steps steps({
      [&](ui::HeadlessToolkit&) { s.window.UserClick(kConnect); },
      [](ui::HeadlessToolkit& t) { t.Wait(kAfterConnectMs); },
      [&](ui::HeadlessToolkit&) { s.window.UserClick(kOnOff); },
      [](ui::HeadlessToolkit& t) { t.Wait(kSettleMs); },
      [&](ui::HeadlessToolkit&) { start = Now(); },
      [&](ui::HeadlessToolkit& t) { t.Wait(seconds * 1000); },
      [&](ui::HeadlessToolkit&) { end = Now(); },
      [&](ui::HeadlessToolkit&) { s.window.UserClick(kOnOff); },
      [](ui::HeadlessToolkit& t) { t.Wait(kAfterOffMs); },
      [&](ui::HeadlessToolkit&) { s.window.EndDialog(ui::kIdCancel); },
  });
  toolkit.SetStepSource(&steps);
  s.window.DoModal();
  if (transcript.str().find("message") != std::string::npos)
    std::fprintf(stderr, "headless run:\n%s", transcript.str().c_str());
  return Measured(start, end, seconds);
}

Figures RunWindow(app::HostServices& host, int seconds) {
  ui::QtToolkit toolkit(host.clock);
  Session s(toolkit, host);
  ThreadUse start, end;
  // Each step is started by a timer of the window's event loop, as a click would be, and
  // schedules the next one when it has returned.
  std::vector<std::pair<int, std::function<void()>>> steps = {
      {0, [&] { s.window.UserClick(kConnect); }},
      {kAfterConnectMs, [&] { s.window.UserClick(kOnOff); }},
      {kSettleMs, [&] { start = Now(); }},
      {seconds * 1000, [&] { end = Now(); }},
      {0, [&] { s.window.UserClick(kOnOff); }},
      {kAfterOffMs, [&] { s.window.EndDialog(ui::kIdCancel); }},
  };
  std::function<void(size_t)> run_from = [&](size_t i) {
    if (i >= steps.size()) return;
    QTimer::singleShot(steps[i].first, [&, i] {
      steps[i].second();
      run_from(i + 1);
    });
  };
  run_from(0);
  // A message box would hold the run up: say what it was and close it.
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "window run, message: %s\n", box->text().toStdString().c_str());
      box->reject();
    }
  });
  boxes.start(500);
  s.window.DoModal();
  return Measured(start, end, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication qapp(argc, argv);

  char tmpl[] = "/tmp/velmor-window-poll-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  vtest::SimProcess sim(VELMOR_SIM_BIN, dir, {"kit=COM1,type=4,serial=12345678,name=Tank"});
  if (!sim.ready()) {
    std::fprintf(stderr, "velmor-sim did not start: %s\n", sim.err().c_str());
    return 1;
  }
  fs::current_path(dir);
  vtest::StoreServiceKitOnCom1(dir);

  app::HostServices host;
  if (!bench::HostForPortDir(dir.string(), host)) return 1;

  std::printf("Polling velmor-sim (service kit, main model) for %d s per run, %d runs each\n",
              seconds, runs);
  std::vector<Figures> headless, window;
  for (int r = 0; r < runs; ++r) {
    headless.push_back(RunHeadless(host, seconds));
    window.push_back(RunWindow(host, seconds));
    std::printf(
        "run %d  headless %6.3f ms CPU per s, %5.2f wake-ups per s   "
        "window %6.3f ms CPU per s, %5.2f wake-ups per s\n",
        r + 1, headless.back().cpu_ms_per_s, headless.back().wakeups_per_s,
        window.back().cpu_ms_per_s, window.back().wakeups_per_s);
  }
  Figures h, w;
  for (int r = 0; r < runs; ++r) {
    h.cpu_ms_per_s += headless[r].cpu_ms_per_s / runs;
    h.wakeups_per_s += headless[r].wakeups_per_s / runs;
    w.cpu_ms_per_s += window[r].cpu_ms_per_s / runs;
    w.wakeups_per_s += window[r].wakeups_per_s / runs;
  }
  std::printf(
      "mean     headless %6.3f ms CPU per s, %5.2f wake-ups per s   "
      "window %6.3f ms CPU per s, %5.2f wake-ups per s\n",
      h.cpu_ms_per_s, h.wakeups_per_s, w.cpu_ms_per_s, w.wakeups_per_s);
  std::printf("window / headless: CPU %.2f, wake-ups %.2f\n", w.cpu_ms_per_s / h.cpu_ms_per_s,
              w.wakeups_per_s / h.wakeups_per_s);
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
