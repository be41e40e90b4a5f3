#pragma once
// The calibration dialogs in virtual time against a virtual sensor on the service kit of COM1.
#include <vector>

#include "calibration/calibration_state.h"
#include "device/service_frames.h"
#include "sim/model/live_values.h"
#include "testing/dialog_world.h"

namespace calibration {

using vtest::Click;
using vtest::Do;
using vtest::Select;
using vtest::Step;
using vtest::Type;
using vtest::Wait;

// A process at rest or at a steady velocity, without swing or noise, so that every reading of
// the sensor signal is the same.
inline sim::SensorConfig SteadyProcess(double velocity_ms) {
  sim::SensorConfig c;
  c.process.nominal_velocity_ms = velocity_ms;
  c.process.swing_fraction = 0.0;
  c.process.noise_ms = 0.0;
  return c;
}

// The first `n` bytes of a request: what the virtual sensor is told to refuse.
inline std::vector<uint8_t> Prefix(const device::ServiceRequest& r, int n) {
  return vtest::DialogWorld::Bytes(r, n);
}

struct CalibrationWorld : vtest::DialogWorld {
  CalibrationState state;

  // A sensor of `type` on line 2 of the service kit, identified as the connect sequence does.
  void Connect(int type, sim::SensorConfig config = SteadyProcess(0.5)) {
    ConnectServiceKit(type, config);
  }
};

}  // namespace calibration
