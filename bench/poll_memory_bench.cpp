// Memory of the main window while it polls, in virtual time: an hour of polling a virtual sensor
// (1800 polls) runs in seconds, and the resident set is sampled every ten virtual minutes. A leak
// of even a few bytes a poll shows as a rising column.
//
//   poll_memory_bench [virtual minutes, default 60]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/velmor_dlg.h"
#include "bench/bench_measure.h"
#include "resources/main_window_ids.h"
#include "testing/virtual_sensors.h"

namespace {

using bench::ResidentKiB;

}  // namespace

int main(int argc, char** argv) {
  using namespace res::main_window;
  const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
  vtest::AppWorld w;
  vtest::VirtualSensors sensors(w);
  sensors.ServiceKit(4, 1);
  vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {1});
  vtest::TempWorkingDir::Write(app::kCommParameterIni, vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));

  app::CVelmorDlg dlg(w.context);
  long first = 0, last = 0;
  w.Step([&](ui::HeadlessToolkit& t) { t.Topmost()->UserClick(kConnect); });
  w.Step([](ui::HeadlessToolkit& t) { t.Wait(20000); });
  w.Step([&](ui::HeadlessToolkit& t) {
    t.Topmost()->UserClick(kOnOff);
    std::printf("virtual minute  resident KiB  requests  failed polls\n");
    for (int m = 0; m <= minutes; m += 10) {
      if (m > 0) t.Wait(10 * 60 * 1000);
      // The fake line keeps a record of every write for tests; that record is not the program's.
      size_t requests = sensors.Com(1).writes().size();
      sensors.Com(1).ClearRecords();
      long kib = ResidentKiB();
      if (m == 10) first = kib;
      last = kib;
      std::printf("%14d  %12ld  %8zu  %d\n", m, kib, requests, dlg.failure_count());
    }
    t.Topmost()->UserClick(kOnOff);
  });
  w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
  dlg.DoModal();
  std::printf("growth after the first ten minutes: %ld KiB; messages shown: %zu\n", last - first,
              w.toolkit.messages().size());
  return 0;
}
