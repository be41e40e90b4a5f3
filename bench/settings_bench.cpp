// What saving a sensor's settings costs beyond the waits its sequences prescribe. Against the
// in-process virtual sensor on the service kit, in virtual time: the virtual time a save takes
// is the sum of its waits (send pauses, settle times, the drain of the line before each area as
// its dialog does it, and the sensor's answer time), and the real time it takes is what the
// program itself adds. The ratio (waits + own time) / waits is what a technician would see
// beyond the waits.
//
//   settings_bench [ROUNDS, default 20]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "configuration/sensor_areas.h"
#include "configuration/settings_document.h"
#include "device/memory_map.h"
#include "testing/open_channel.h"
#include "testing/virtual_sensors.h"

namespace {

using WallClock = std::chrono::steady_clock;

struct Case {
  const char* name;
  int type;
  int option;  // -1: the analog module
};

const Case kCases[] = {
    {"main model, analog module", 4, -1},
    {"main model, Modbus module", 4, device::kOptionModbus},
    {"main model, HART module", 4, device::kOptionHart},
    {"main model, M-Bus module", 4, device::kOptionMBus},
    {"second model, analog module", 5, -1},
    {"second model, M-Bus module", 5, device::kOptionMBus},
    {"structured model, Modbus module", 6, device::kOptionModbus},
};

struct Figures {
  uint64_t waits_ms = 0;   // virtual time of one save
  double own_ms = 0;       // real time of one save (median over the rounds)
  size_t requests = 0;     // requests sent by one save
  std::string areas;
  bool ok = true;
};

Figures Measure(const Case& c, int rounds) {
  Figures f;
  std::vector<double> own;
  for (int round = 0; round < rounds; ++round) {
    vtest::AppWorld w;
    vtest::VirtualSensors sensors(w);
    sim::SensorConfig config;
    config.option_identifier = c.option;
    sensors.ServiceKit(c.type, 1, config);
    if (vtest::OpenServiceKit(w.transport, w.device) != 0) {
      f.ok = false;
      return f;
    }
    const uint16_t option =
        static_cast<uint16_t>(c.option < 0 ? device::kOptionAnalog : c.option);
    configuration::SensorLink link{w.device, transport::kModeServiceKit, option};
    const size_t sent_before = sensors.Com(1).writes().size();
    const uint64_t v0 = w.clock.Now();
    const auto t0 = WallClock::now();
    // What `velmor save-settings` does once connected: read every area, write the document.
    configuration::SettingsDocument d;
    d.program_version = "bench";
    d.saved_utc = configuration::UtcNow();
    d.channel = "Service kit";
    std::string failed, error;
    const auto rc = configuration::ReadAllAreas(link, d.areas, failed);
    const bool written =
        rc == device::kOk && configuration::WriteTextFile(w.dir.path() + "/settings.json",
                                                configuration::ToText(d), error);
    own.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - t0).count());
    f.waits_ms = w.clock.Now() - v0;
    f.requests = sensors.Com(1).writes().size() - sent_before;
    if (!written) {
      std::fprintf(stderr, "%s: %s %s\n", c.name, failed.c_str(), error.c_str());
      f.ok = false;
      return f;
    }
    f.areas.clear();
    for (const auto& a : d.areas) f.areas += (f.areas.empty() ? "" : "+") + a.name;
  }
  f.own_ms = bench::Median(own);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::printf("save-settings on the service kit, %d rounds each (own time: median)\n", rounds);
  std::printf("%-34s %-38s %8s %9s %9s %7s\n", "sensor", "areas", "requests", "waits ms",
              "own ms", "ratio");
  double worst = 0;
  for (const Case& c : kCases) {
    const Figures f = Measure(c, rounds);
    if (!f.ok) {
      std::printf("%-34s failed\n", c.name);
      return 1;
    }
    const double ratio = (static_cast<double>(f.waits_ms) + f.own_ms) / f.waits_ms;
    worst = std::max(worst, ratio);
    std::printf("%-34s %-38s %8zu %9llu %9.2f %7.4f\n", c.name, f.areas.c_str(), f.requests,
                static_cast<unsigned long long>(f.waits_ms), f.own_ms, ratio);
  }
  std::printf("worst ratio (waits + own time) / waits: %.4f (target <= 1.05)\n", worst);
  return 0;
}
