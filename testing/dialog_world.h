#pragma once
// A settings dialog's test world: the whole program in virtual time (AppWorld) with a virtual
// sensor behind the channel the connect sequence would have opened, every request sent after the
// identification kept for inspection, and dialogs run with a user's steps. The sensor's model,
// options and faults are the test's own: passed in when connecting or set on `model()`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "device/service_frames.h"
#include "sim/model/sensor_model.h"
#include "testing/open_channel.h"
#include "testing/user_steps.h"
#include "testing/virtual_sensors.h"
#include "transport/transport.h"

namespace vtest {

inline constexpr uint64_t kDialogBtAddress = 0x00802512ABCDull;

struct DialogWorld : ::testing::Test {
  AppWorld w;
  VirtualSensors sensors{w};
  sim::SimSensor* sensor = nullptr;
  // Every request sent since the sensor was identified, in the order sent.
  std::vector<std::vector<uint8_t>> sent;

  // The open port or socket refers to a fake device of `sensors`, which goes first.
  ~DialogWorld() override { w.transport.state.port.reset(); }

  // A sensor of `type` on line 2 of the service kit of COM1.
  void ConnectServiceKit(int type, sim::SensorConfig config = {}) {
    sensor = &sensors.ServiceKit(type, 1, config);
    ASSERT_EQ(OpenServiceKit(w.transport, w.device), 0);
    ASSERT_EQ(w.device.device_type, type);
    RecordSent();
  }
  // A sensor of `type` as the Bluetooth device at `address`.
  void ConnectBluetooth(int type, sim::SensorConfig config = {},
                        uint64_t address = kDialogBtAddress) {
    sensor = &sensors.Bluetooth(type, address, config);
    ASSERT_EQ(OpenBluetooth(w.transport, w.device, address), 0);
    ASSERT_EQ(w.device.device_type, type);
    RecordSent();
  }
  // A HART sensor at `polling_address` on the HART line of COM1.
  void ConnectHart(uint8_t polling_address, int preambles = 5) {
    sim::HartFrontend& line = sensors.HartLine(1);
    sensor = &sensors.OnHart(line, polling_address);
    ASSERT_EQ(OpenHart(w.transport, w.device, polling_address, preambles), 0);
    RecordSent();
  }
  // A sensor of `type` as Modbus slave `slave` on the line of COM1.
  void ConnectModbus(int type, uint8_t slave) {
    sim::ModbusFrontend& line = sensors.ModbusLine(1);
    sensor = &sensors.OnModbus(line, type, slave);
    ASSERT_EQ(OpenModbus(w.transport, w.device, slave), 0);
    ASSERT_EQ(w.device.device_type, type);
    RecordSent();
  }

  sim::SensorModel& model() { return sensor->model; }
  uint8_t* Cell(const device::MemoryCell& cell) { return sim::CellBytes(sensor->model, cell); }

  // Sent requests that begin with `prefix`.
  int CountSent(const std::vector<uint8_t>& prefix) const {
    return static_cast<int>(std::count_if(sent.begin(), sent.end(),
                                          [&](const auto& s) { return StartsWith(s, prefix); }));
  }
  // Index of the first sent request that begins with `prefix`, from `from` on; -1 when none.
  int IndexOfSent(const std::vector<uint8_t>& prefix, int from = 0) const {
    for (int i = from; i < static_cast<int>(sent.size()); ++i)
      if (StartsWith(sent[i], prefix)) return i;
    return -1;
  }
  // The first `n` bytes of a request (all of them when `n` < 0).
  static std::vector<uint8_t> Bytes(const device::ServiceRequest& r, int n = -1) {
    const int len = n < 0 ? r.length : n;
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + len);
  }

  // Runs `dialog` modally through `steps` (see RunDialog).
  int Run(ui::Dialog& dialog, const Steps& steps) { return RunDialog(w, dialog, steps); }
  std::vector<std::string> Messages() const { return w.toolkit.MessageTexts(); }

 private:
  void RecordSent() {
    sent.clear();
    w.transport.traffic = [this](const transport::TrafficRecord& r) {
      if (r.direction == transport::TrafficRecord::Direction::kSent) sent.push_back(r.bytes);
    };
  }
  static bool StartsWith(const std::vector<uint8_t>& s, const std::vector<uint8_t>& prefix) {
    return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin());
  }
};

}  // namespace vtest
