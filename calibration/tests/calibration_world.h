#pragma once
// The calibration dialogs in virtual time against a virtual sensor on the service kit of COM1.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "calibration/calibration_state.h"
#include "device/identification.h"
#include "device/service_frames.h"
#include "sim/model/live_values.h"
#include "sim/model/sensor_model.h"
#include "testing/user_steps.h"
#include "testing/virtual_sensors.h"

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
  return std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + n);
}

struct CalibrationWorld : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  CalibrationState state;
  sim::SimSensor* sensor = nullptr;

  // A sensor of `type` on line 2 of the service kit, identified as the connect sequence does.
  void Connect(int type, sim::SensorConfig config = SteadyProcess(0.5)) {
    sensor = &sensors.ServiceKit(type, 1, config);
    transport::SelectServiceKit(w.transport);
    w.transport.state.port_a = w.transport.state.port_b = 0;
    w.transport.state.port_selector = 0;
    ASSERT_EQ(transport::SwitchServiceLine(w.transport, 2), 0);
    ASSERT_EQ(device::DetectDeviceType(w.device), 0);
    ASSERT_EQ(w.device.device_type, type);
  }
  // The port goes before the fake device behind it does.
  void TearDown() override { transport::CloseServiceLine(w.transport); }
  sim::SensorModel& model() { return sensor->model; }

  int Run(ui::Dialog& dialog, const std::vector<Step>& steps) {
    return vtest::RunDialog(w, dialog, steps);
  }
  std::vector<std::string> Messages() const { return w.toolkit.MessageTexts(); }
};

}  // namespace calibration
