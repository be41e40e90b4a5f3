// The Modbus line scan against virtual sensors in virtual time: a line of many sensors with gaps,
// two sensors at one address, a silent line and a line at a rate other than the stored one.
#include "connection/modbus_scan.h"

#include <gtest/gtest.h>

#include <set>

#include "testing/virtual_sensors.h"

namespace connection {
namespace {

struct ScanTest : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};

  // A Modbus sensor of type 4 on `line` with a serial number and a name of its own.
  sim::SimSensor& At(sim::ModbusFrontend& line, int slave, int type = 4) {
    sim::SensorConfig c;
    c.device_type = type;
    c.option_identifier = device::kOptionModbus;
    c.modbus_slave = static_cast<uint8_t>(slave);
    c.serial_number = 24000000u + static_cast<uint32_t>(slave);
    c.device_name = "Line " + std::to_string(slave);
    sim::SimSensor& s = sensors.Add(c);
    line.AddSensor(s);
    return s;
  }

  ScanRequest OnCom2(int first = kFirstModbusSlave, int last = kLastModbusSlave) {
    ScanRequest r;
    r.port_index = 1;
    r.first = first;
    r.last = last;
    return r;
  }
};

TEST_F(ScanTest, ListsEverySensorOfALineOfThirtyTwoWithGapsAndTellsThemApart) {
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  const std::set<int> gaps = {5, 17, 30};
  for (int a = 1; a <= 32; ++a)
    if (!gaps.count(a)) At(line, a, a % 3 == 0 ? 6 : 4);
  At(line, 247, 5);

  const ScanResult r = ScanModbusLine(w.device, OnCom2());
  ASSERT_TRUE(r.port_opened);
  EXPECT_TRUE(r.found());
  EXPECT_EQ(r.probes, 247);
  ASSERT_EQ(r.sensors.size(), 30u);
  std::set<int32_t> serials;
  for (const ScannedSensor& s : r.sensors) {
    SCOPED_TRACE(s.address);
    EXPECT_FALSE(gaps.count(s.address));
    EXPECT_FALSE(s.collision);
    EXPECT_FALSE(s.identity_incomplete);
    EXPECT_EQ(s.device_type, s.address == 247 ? 5 : s.address % 3 == 0 ? 6 : 4);
    EXPECT_EQ(s.serial_number, 24000000 + s.address);
    EXPECT_EQ(s.device_name, "Line " + std::to_string(s.address));
    EXPECT_EQ(s.option_identifier, device::kOptionModbus);
    EXPECT_GT(s.firmware_version, 0);
    serials.insert(s.serial_number);
  }
  EXPECT_EQ(serials.size(), 30u);
  EXPECT_EQ(r.sensors.back().address, 247);
  // The port is closed again and no probe time-out is left behind for the next connection.
  EXPECT_EQ(w.transport.state.port, nullptr);
  EXPECT_EQ(w.transport.state.modbus_probe_window_ms, 0);
}

TEST_F(ScanTest, ASilentLineCostsOneShortTimeOutPerAddress) {
  sensors.ModbusLine(2);
  const uint64_t start = w.clock.Now();
  const ScanResult r = ScanModbusLine(w.device, OnCom2());
  const uint64_t elapsed = w.clock.Now() - start;
  EXPECT_TRUE(r.port_opened);
  EXPECT_FALSE(r.found());
  EXPECT_TRUE(r.sensors.empty());
  EXPECT_EQ(r.probes, 247);
  // Each address: the frame gap before the request and the probe's time-out (35 ms answer time
  // and 13 ms for the 11-byte reply at 9600 baud; a countdown ends after its last millisecond),
  // nothing more: no repeat, no second window.
  EXPECT_EQ(ProbeTimeoutMs(LineSetting{9600, 0}), 48);
  EXPECT_EQ(elapsed, 247u * (10 + 48 + 1));
  // One request per address, never repeated.
  EXPECT_EQ(sensors.Com(2).writes().size(), 247u);
}

TEST_F(ScanTest, TwoSensorsAtOneAddressAreACollisionThereOnly) {
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  At(line, 3);
  At(line, 7);
  At(line, 7);  // left the factory at the same address as the one before
  At(line, 9);
  At(line, 12);
  const ScanResult r = ScanModbusLine(w.device, OnCom2(1, 20));
  ASSERT_EQ(r.sensors.size(), 4u);
  EXPECT_EQ(r.sensors[0].address, 3);
  EXPECT_FALSE(r.sensors[0].collision);
  EXPECT_EQ(r.sensors[1].address, 7);
  EXPECT_TRUE(r.sensors[1].collision);
  EXPECT_EQ(r.sensors[2].address, 9);
  EXPECT_FALSE(r.sensors[2].collision);
  EXPECT_EQ(r.sensors[2].serial_number, 24000009);
  EXPECT_EQ(r.sensors[3].address, 12);
  EXPECT_FALSE(r.sensors[3].collision);
  EXPECT_TRUE(r.found());
}

TEST_F(ScanTest, ACollisionAloneIsNoSensorFound) {
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  At(line, 4);
  At(line, 4);
  const ScanResult r = ScanModbusLine(w.device, OnCom2(1, 8));
  ASSERT_EQ(r.sensors.size(), 1u);
  EXPECT_TRUE(r.sensors[0].collision);
  EXPECT_FALSE(r.found());
}

TEST_F(ScanTest, UnknownSettingsAreTriedUntilTheFirstThatAnswers) {
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  At(line, 2);
  sensors.LastLine().RequireBaud(19200);
  ScanRequest request = OnCom2(1, 3);
  request.settings = AllModbusLineSettings();
  const ScanResult r = ScanModbusLine(w.device, request);
  EXPECT_TRUE(r.found());
  EXPECT_EQ(r.setting.baud_rate, 19200);
  EXPECT_EQ(r.setting.parity_index, 0);
  ASSERT_EQ(r.sensors.size(), 1u);
  EXPECT_EQ(r.sensors[0].address, 2);
  EXPECT_EQ(r.sensors[0].serial_number, 24000002);
  // 9600 with its four parities, then 1200, 2400 and 4800 with theirs, then 19200 even: no
  // setting after the one that answered.
  int configures = 0;
  std::string last;
  for (const std::string& e : sensors.Com(2).events())
    if (e.rfind("configure ", 0) == 0) {
      ++configures;
      last = e;
    }
  EXPECT_EQ(configures, 17);
  EXPECT_EQ(last.rfind("configure 19200,e", 0), 0u) << last;
}

TEST_F(ScanTest, AStoppedScanKeepsWhatItFound) {
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  At(line, 1);
  At(line, 6);
  SearchProgress progress;
  int told = 0;
  progress.step = [&](int, int) { ++told; };
  progress.stop = [&] { return told >= 4; };
  const ScanResult r = ScanModbusLine(w.device, OnCom2(), progress);
  EXPECT_TRUE(r.stopped);
  ASSERT_EQ(r.sensors.size(), 1u);
  EXPECT_EQ(r.sensors[0].address, 1);
  EXPECT_EQ(r.probes, 3);
  EXPECT_EQ(w.transport.state.port, nullptr);
}

}  // namespace
}  // namespace connection
