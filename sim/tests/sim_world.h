/*
 * Wires the program's real transport and device context to a fake clock, message pump, message
 * boxes, serial opener and Bluetooth stack, so tests run whole connect sequences in virtual time.
 * A test first places sensors through one of the line or sensor helpers. These also build the
 * front end and the peer that pass bytes between COM1 or the fake Bluetooth stack and the sensor
 * models. The test then calls the matching Connect helper. Sensors are owned by the world, so the
 * references handed out stay valid while more are added. Hex turns spaced hex text into request
 * bytes.
 */
#pragma once
// The program's own transport and device layers against virtual sensors in virtual time: one
// fake serial device on COM1, a fake Bluetooth stack, and helpers that open a channel the way
// the connect sequence does (testing/open_channel.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/identification.h"
#include "device/transport_notices.h"
#include "platform/bluetooth_fake.h"
#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/message_pump.h"
#include "platform/serial_fake.h"
#include "sim/frontends/hart_frontend.h"
#include "sim/frontends/modbus_frontend.h"
#include "sim/frontends/raw_frontend.h"
#include "sim/inprocess/bluetooth_peer.h"
#include "sim/inprocess/serial_peer.h"
#include "sim/model/factory_contents.h"
#include "testing/open_channel.h"
#include "transport/hart_frame.h"
#include "transport/transport.h"

namespace sim::testing {

// The single Bluetooth address used both when placing Bluetooth sensors and when connecting to
// them.
inline constexpr uint64_t kBtAddress = 0x0080251A2B3Cull;

// Members are built in declaration order. The clock must come before com1 and bluetooth, and all
// the fakes before transport, and transport before ctx, or constructors would receive objects not
// yet built.
struct SimWorld {
  platform::FakeClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialOpener opener;
  platform::FakeSerialPort com1{clock};
  platform::FakeBluetoothStack bluetooth{clock};
  transport::Transport transport{clock, pump, boxes, opener, bluetooth};
  device::DeviceContext ctx{transport};
  // Each sensor sits in its own allocation, so growing the vector never moves a sensor and the
  // references returned by AddSensor stay valid.
  std::vector<std::unique_ptr<SimSensor>> sensors;
  // Only one front end and one serial peer exist at a time; each line helper replaces both.
  std::unique_ptr<Frontend> frontend;
  std::unique_ptr<SimSerialPeer> serial_peer;
  std::unique_ptr<SimBluetoothPeer> bt_peer;

  SimWorld() {
    // Registers the fake port under COM1, so the transport's open of COM1 reaches com1.
    opener.Attach("COM1", &com1);
    com1.no_modem_lines = false;
    device::AttachDeviceTypeReset(ctx);
    device::ShowTransportNotices(transport);
  }

  SimSensor& AddSensor(const SensorConfig& config) {
    sensors.push_back(std::make_unique<SimSensor>());
    sensors.back()->model = MakeSensor(config);
    return *sensors.back();
  }

  // A sensor on the service kit's line of COM1.
  SimSensor& ServiceKitSensor(int type) {
    SensorConfig c;
    c.device_type = type;
    SimSensor& s = AddSensor(c);
    frontend = std::make_unique<RawFrontend>(s, "kit");
    // The peer is built after the front end it passes COM1's bytes to.
    serial_peer = std::make_unique<SimSerialPeer>(com1, *frontend);
    return s;
  }

  // Opens line 2 of the service kit on COM1 and identifies the sensor.
  int ConnectServiceKit() { return vtest::OpenServiceKit(transport, ctx); }

  // Returns the new line so HART sensors can be added to it; call this before HartSensor.
  HartFrontend& HartLine() {
    auto hart = std::make_unique<HartFrontend>();
    HartFrontend& ref = *hart;
    frontend = std::move(hart);
    serial_peer = std::make_unique<SimSerialPeer>(com1, *frontend);
    return ref;
  }

  // Always a type 4 with the HART option. The serial defaults to 0 when a test does not need to
  // tell sensors apart.
  SimSensor& HartSensor(HartFrontend& line, uint8_t polling_address, uint32_t serial = 0) {
    SensorConfig c;
    c.device_type = 4;
    c.option_identifier = device::kOptionHart;
    c.hart_polling_address = polling_address;
    c.serial_number = serial;
    SimSensor& s = AddSensor(c);
    line.AddSensor(s);
    return s;
  }

  // Opens COM1 for HART, reads the identity at `polling_address` and selects the sensor.
  int ConnectHart(int polling_address, int preambles = 5) {
    return vtest::OpenHart(transport, ctx, polling_address, preambles);
  }

  ModbusFrontend& ModbusLine() {
    auto modbus = std::make_unique<ModbusFrontend>();
    ModbusFrontend& ref = *modbus;
    frontend = std::move(modbus);
    serial_peer = std::make_unique<SimSerialPeer>(com1, *frontend);
    return ref;
  }

  SimSensor& ModbusSensor(ModbusFrontend& line, int type, uint8_t slave) {
    SensorConfig c;
    c.device_type = type;
    c.option_identifier = device::kOptionModbus;
    c.modbus_slave = slave;
    SimSensor& s = AddSensor(c);
    line.AddSensor(s);
    return s;
  }

  int ConnectModbus(uint8_t slave) { return vtest::OpenModbus(transport, ctx, slave); }

  // The Bluetooth peer is created on first use and then shared. Every Bluetooth sensor is
  // registered under the same kBtAddress.
  SimSensor& BluetoothSensor(int type) {
    SensorConfig c;
    c.device_type = type;
    SimSensor& s = AddSensor(c);
    if (!bt_peer) bt_peer = std::make_unique<SimBluetoothPeer>(bluetooth);
    bt_peer->AddDevice(s, kBtAddress);
    return s;
  }

  int ConnectBluetooth() { return vtest::OpenBluetooth(transport, ctx, kBtAddress); }
};

// Any character that is not a hex digit is skipped, so spaces are allowed anywhere. Digits pair up
// high then low, and a trailing unpaired digit is dropped.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      // For example, '4' then 'A' gives 4 * 16 + 10 = 74, which is 0x4A.
      out.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  return out;
}

}  // namespace sim::testing
