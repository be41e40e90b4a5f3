// A Modbus line scan of all 247 slave addresses against velmor-sim in real time, against its
// floor: per address the frame gap the transport keeps before every request, the request's wire
// time and the probe's time-out. A pseudo-terminal moves bytes at once, so the floor there has no
// wire time of the request; the floor of a real line at the same rate is printed beside it.
// The line with sensors adds, per sensor that answers, the reads of its identity (their answers
// are the sensor's, not a time-out); the silent line is the scan's own cost.
//
//   scan_bench [ROUNDS, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_measure.h"
#include "connection/modbus_scan.h"
#include "device/transport_notices.h"
#include "testing/child_process.h"
#include "transport/channel_io.h"
#include "ui/headless/headless_toolkit.h"

namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::steady_clock;
constexpr int kSimAnswerMs = 15;  // velmor-sim's --answer-ms default

struct Run {
  double ms = 0;
  int found = 0;
  int requests = 0;
};

Run Scan(app::HostServices& host) {
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  transport::Transport t(host.clock, toolkit.Pump(), toolkit, *host.serial, *host.bluetooth);
  device::DeviceContext device(t);
  device::ShowTransportNotices(t);
  int requests = 0;
  t.traffic = [&requests](const transport::TrafficRecord& r) {
    requests += r.direction == transport::TrafficRecord::Direction::kSent;
  };
  connection::ScanRequest request;
  request.port_index = 1;
  const auto start = WallClock::now();
  const connection::ScanResult r = connection::ScanModbusLine(device, request);
  Run run;
  run.ms = std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
  run.found = static_cast<int>(r.sensors.size());
  run.requests = requests;
  return run;
}

int Bench(const char* name, const std::vector<std::string>& sensors, int rounds) {
  char tmpl[] = "/tmp/velmor-scan-bench-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  vtest::SimProcess sim(VELMOR_SIM_BIN, dir, sensors);
  if (!sim.ready()) {
    std::fprintf(stderr, "velmor-sim did not start: %s\n", sim.err().c_str());
    return 1;
  }
  app::HostServices host;
  if (!bench::HostForPortDir(dir.string(), host)) return 1;
  const connection::LineSetting setting;  // 9600 baud, 8,E,1
  const int addresses = connection::kLastModbusSlave;
  const int gap = static_cast<int>(transport::detail::kSendPauseMs);
  const int timeout = connection::ProbeTimeoutMs(setting);
  const int request_wire = connection::WireTimeMs(setting, connection::ProbeRequestBytes());
  std::vector<double> times;
  Run last;
  for (int i = 0; i < rounds; ++i) {
    last = Scan(host);
    times.push_back(last.ms);
  }
  // The addresses that answered cost their exchanges' frame gaps and the sensor's answer time
  // (velmor-sim: 15 ms) instead of a time-out.
  const int silent = addresses - last.found;
  const int answered_exchanges = last.requests - silent;
  const double floor_pty = silent * (gap + timeout) + answered_exchanges * (gap + kSimAnswerMs);
  const double floor_line = floor_pty + last.requests * request_wire;
  const double median = bench::Percentile(times, 0.5);
  std::printf("%s: %d found, %d requests; 247 addresses in %.0f ms (median of %d, worst %.0f)\n",
              name, last.found, last.requests, median, rounds, bench::Percentile(times, 1.0));
  std::printf("  probe time-out %d ms, frame gap %d ms, request %d ms on a real line\n", timeout,
              gap, request_wire);
  std::printf(
      "  floor on the pseudo-terminal %.0f ms: ratio %.3f; floor of a real 9600 line "
      "%.0f ms\n",
      floor_pty, median / floor_pty, floor_line);
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (Bench("silent line", {"modbus=COM2,slave=1,silent"}, rounds) != 0) return 1;
  return Bench("line of 32 sensors", {"modbus=COM2,slaves=1-32,type=4"}, rounds);
}
