#pragma once
// The output dialogs in virtual time against virtual sensors: a channel opened the way the
// connect sequence opens it, and a dialog run with the steps a user would take.
#include <gtest/gtest.h>

#include <functional>

#include "device/identification.h"
#include "device/service_frames.h"
#include "sim/model/sensor_model.h"
#include "testing/virtual_sensors.h"
#include "transport/hart_frame.h"
#include "transport/transport.h"

namespace outputs::test {

inline constexpr uint64_t kBtAddress = 0x00802512ABCDull;

// Requests or their data, one entry each, in the order sent.
using Frames = std::vector<std::vector<uint8_t>>;

struct OutputsTest : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  sim::SimSensor* sensor = nullptr;

  // The open port refers to a fake device of `sensors`, which goes first.
  ~OutputsTest() override { w.transport.state.port.reset(); }

  static sim::SensorConfig WithOption(int option) {
    sim::SensorConfig c;
    c.option_identifier = option;
    return c;
  }

  void ServiceKit(int type, int option = -1) {
    sensor = &sensors.ServiceKit(type, 1, WithOption(option));
    transport::Transport& t = w.transport;
    transport::SelectServiceKit(t);
    t.state.port_a = t.state.port_b = 0;
    t.state.port_selector = 0;
    ASSERT_EQ(transport::SwitchServiceLine(t, 2), 0);
    ASSERT_EQ(device::DetectDeviceType(w.device), 0);
  }

  void Bluetooth(int type, int option = -1) {
    sensor = &sensors.Bluetooth(type, kBtAddress, WithOption(option));
    ASSERT_NE(transport::ConnectBluetooth(w.transport, kBtAddress), platform::kInvalidBtSocket);
    ASSERT_EQ(device::DetectDeviceType(w.device), 0);
  }

  void Hart(uint8_t polling_address, int preambles = 5) {
    sim::HartFrontend& line = sensors.HartLine(1);
    sensor = &sensors.OnHart(line, polling_address);
    transport::Transport& t = w.transport;
    ASSERT_EQ(transport::OpenComPort(t, "COM1:1200,o,8,1"), 0);
    t.state.hart_preambles = preambles;
    uint8_t identity[12];
    ASSERT_EQ(transport::ReadHartIdentity(t, identity, polling_address, preambles), 0);
    uint8_t address[5];
    transport::HartLongAddressFromCommand0(identity, address);
    transport::SelectHart(t, address);
    ASSERT_TRUE(device::SetHartDeviceType(w.device, identity[2]));
  }

  void Modbus(int type, uint8_t slave) {
    sim::ModbusFrontend& line = sensors.ModbusLine(1);
    sensor = &sensors.OnModbus(line, type, slave);
    transport::SelectModbus(w.transport, slave);
    w.device.structured.unit_address = slave;
    ASSERT_EQ(transport::OpenComPort(w.transport, "COM1:9600,E,8,1"), 0);
    ASSERT_EQ(device::DetectDeviceType(w.device), 0);
  }

  uint8_t* Cell(const device::MemoryCell& cell) { return sim::CellBytes(sensor->model, cell); }

  // Runs `dlg` modally; `steps` act on it once it is open (not when it closed while opening).
  // Afterwards the dialog is closed with its close box unless a step closed it. Returns the
  // dialog's result.
  template <class D>
  int Run(D& dlg, const std::function<void(D&)>& steps = {}) {
    opened = false;
    w.Step([&](ui::HeadlessToolkit& t) {
      if (t.Topmost() != &dlg) return;
      opened = true;
      if (steps) steps(dlg);
    });
    int result = dlg.DoModal();
    if (steps) {
      EXPECT_TRUE(opened) << "the dialog closed while it opened";
    }
    EXPECT_TRUE(dlg.missing_ids().empty());
    EXPECT_FALSE(w.toolkit.wait_cursor());
    EXPECT_EQ(w.toolkit.capture(), nullptr);
    return result;
  }
  bool opened = false;

  std::vector<std::string> Messages() const { return w.toolkit.MessageTexts(); }
  // Requests the program wrote on COM1 from write `from` on.
  size_t ComWrites() { return sensors.Com(1).writes().size(); }

  // The requests written on COM1 (the service kit's raw frames) from number `from` on.
  std::vector<std::vector<uint8_t>> Requests(size_t from = 0) {
    std::vector<std::vector<uint8_t>> out;
    const auto& writes = sensors.Com(1).writes();
    for (size_t i = from; i < writes.size(); ++i) out.push_back(writes[i].bytes);
    return out;
  }
  // The data of each register write to `cell` on the service kit, in the order sent.
  std::vector<std::vector<uint8_t>> RegisterWrites(const device::MemoryCell& cell,
                                                   size_t from = 0) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& r : Requests(from)) {
      if (r.size() > 6 && r[0] == device::kCmdWrite && r[1] == device::kWriteRegisters &&
          r[2] == cell.address && r[3] == cell.bank) {
        out.emplace_back(r.begin() + 5, r.begin() + 5 + r[4]);
      }
    }
    return out;
  }
  // The commands (first bytes) of the requests from number `from` on, e.g. to see that the
  // last one left update mode.
  std::vector<uint8_t> Commands(size_t from = 0) {
    std::vector<uint8_t> out;
    for (const auto& r : Requests(from)) out.push_back(r.empty() ? 0 : r[0]);
    return out;
  }
};

}  // namespace outputs::test
