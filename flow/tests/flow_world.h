#pragma once
// The flow settings in virtual time against a virtual sensor on the service kit of COM1, with
// every request the program sends kept for inspection.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "device/identification.h"
#include "device/service_frames.h"
#include "sim/model/sensor_model.h"
#include "testing/user_steps.h"
#include "testing/virtual_sensors.h"
#include "transport/transport.h"

namespace flow {

using vtest::Click;
using vtest::Do;
using vtest::Select;
using vtest::Step;
using vtest::Type;
using vtest::Wait;

struct FlowWorld : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  sim::SimSensor* sensor = nullptr;
  std::vector<std::vector<uint8_t>> sent;

  void Connect(int type, sim::SensorConfig config = {}) {
    config.process.swing_fraction = 0.0;
    config.process.noise_ms = 0.0;
    sensor = &sensors.ServiceKit(type, 1, config);
    transport::SelectServiceKit(w.transport);
    w.transport.state.port_a = w.transport.state.port_b = 0;
    w.transport.state.port_selector = 0;
    ASSERT_EQ(transport::SwitchServiceLine(w.transport, 2), 0);
    ASSERT_EQ(device::DetectDeviceType(w.device), 0);
    ASSERT_EQ(w.device.device_type, type);
    w.transport.traffic = [this](const transport::TrafficRecord& r) {
      if (r.direction == transport::TrafficRecord::Direction::kSent) sent.push_back(r.bytes);
    };
  }
  void TearDown() override { transport::CloseServiceLine(w.transport); }
  sim::SensorModel& model() { return sensor->model; }

  // Sent requests that begin with `prefix`.
  int CountSent(const std::vector<uint8_t>& prefix) const {
    int n = 0;
    for (const auto& s : sent)
      if (s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin())) ++n;
    return n;
  }
  // Index of the first sent request equal to `bytes` from `from` on; -1 when none.
  int IndexOfSent(const std::vector<uint8_t>& prefix, int from = 0) const {
    for (int i = from; i < static_cast<int>(sent.size()); ++i) {
      const auto& s = sent[i];
      if (s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin()))
        return i;
    }
    return -1;
  }
  static std::vector<uint8_t> Bytes(const device::ServiceRequest& r, int n = -1) {
    const int len = n < 0 ? r.length : n;
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + len);
  }

  int Run(ui::Dialog& dialog, const std::vector<Step>& steps) {
    return vtest::RunDialog(w, dialog, steps);
  }
  std::vector<std::string> Messages() const { return w.toolkit.MessageTexts(); }
};

}  // namespace flow
