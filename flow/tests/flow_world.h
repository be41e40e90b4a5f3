#pragma once
// The flow settings in virtual time against a virtual sensor on the service kit of COM1, with
// every request the program sends kept for inspection.
#include "device/identification.h"
#include "testing/dialog_world.h"

namespace flow {

using vtest::Click;
using vtest::Do;
using vtest::Select;
using vtest::Step;
using vtest::Type;
using vtest::Wait;

struct FlowWorld : vtest::DialogWorld {
  // A sensor of `type` whose process holds still, so that every reading is the same.
  void Connect(int type, sim::SensorConfig config = {}) {
    config.process.swing_fraction = 0.0;
    config.process.noise_ms = 0.0;
    ConnectServiceKit(type, config);
  }
};

}  // namespace flow
