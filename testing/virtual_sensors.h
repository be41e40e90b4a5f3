/*
 * Owns the virtual sensors of a test and wires them to the AppWorld. Each COM port gets a fake
 * serial device on first use, registered with the world's serial ports as "COMn". Each kit or line
 * attaches a serial peer that joins that device to a frontend for its protocol. Sensors are made
 * by Add from a config and then joined to a frontend, a line or the Bluetooth peer; sensors,
 * frontends and peers all live as long as this object, so the references it returns stay valid.
 */
#pragma once
// Virtual sensors attached to an AppWorld in virtual time: on the service kit, a HART line or a
// Modbus line of a COM port, or as Bluetooth devices of the fake Bluetooth stack.
#include <memory>
#include <string>
#include <vector>

#include "device/memory_map.h"
#include "sim/frontends/hart_frontend.h"
#include "sim/frontends/modbus_frontend.h"
#include "sim/frontends/raw_frontend.h"
#include "sim/inprocess/bluetooth_peer.h"
#include "sim/inprocess/serial_peer.h"
#include "sim/model/factory_contents.h"
#include "testing/app_world.h"

namespace vtest {

class VirtualSensors {
 public:
  explicit VirtualSensors(AppWorld& world) : w_(world) {}

  // The fake serial device behind COMn, created on first use.
  platform::FakeSerialPort& Com(int n) {
    // n indexes a ten-slot array, so only ports 0 to 9 can be used.
    auto& port = ports_[n];
    if (!port) {
      port = std::make_unique<platform::FakeSerialPort>(w_.clock);
      w_.serial.Attach("COM" + std::to_string(n), port.get());
    }
    return *port;
  }

  sim::SimSensor& Add(const sim::SensorConfig& config) {
    // Each sensor is held by unique_ptr, so it keeps its address while the vector grows and
    // earlier references stay good.
    sensors_.push_back(std::make_unique<sim::SimSensor>());
    sensors_.back()->model = sim::MakeSensor(config);
    return *sensors_.back();
  }

  sim::SimSensor& ServiceKit(int type, int com = 1, sim::SensorConfig config = {}) {
    config.device_type = type;
    sim::SimSensor& s = Add(config);
    auto frontend = std::make_unique<sim::RawFrontend>(s, "kit");
    Attach(com, *frontend);
    // Moving the unique_ptr leaves the frontend object where it is, so the peer attached to it
    // just before keeps a valid reference.
    frontends_.push_back(std::move(frontend));
    return s;
  }

  sim::HartFrontend& HartLine(int com = 1) {
    auto line = std::make_unique<sim::HartFrontend>();
    sim::HartFrontend& ref = *line;
    Attach(com, ref);
    frontends_.push_back(std::move(line));
    return ref;
  }

  sim::SimSensor& OnHart(sim::HartFrontend& line, uint8_t polling_address,
                         int option = device::kOptionHart) {
    sim::SensorConfig c;
    c.device_type = 4;
    c.option_identifier = option;
    c.hart_polling_address = polling_address;
    sim::SimSensor& s = Add(c);
    line.AddSensor(s);
    return s;
  }

  sim::ModbusFrontend& ModbusLine(int com = 1) {
    auto line = std::make_unique<sim::ModbusFrontend>();
    sim::ModbusFrontend& ref = *line;
    Attach(com, ref);
    frontends_.push_back(std::move(line));
    return ref;
  }

  sim::SimSensor& OnModbus(sim::ModbusFrontend& line, int type, uint8_t slave) {
    sim::SensorConfig c;
    c.device_type = type;
    c.option_identifier = device::kOptionModbus;
    c.modbus_slave = slave;
    sim::SimSensor& s = Add(c);
    line.AddSensor(s);
    return s;
  }

  // The line of the sensor or modem attached last.
  sim::SimSerialPeer& LastLine() { return *peers_.back(); }

  sim::SimSensor& Bluetooth(int type, uint64_t address, sim::SensorConfig config = {}) {
    config.device_type = type;
    sim::SimSensor& s = Add(config);
    // The Bluetooth peer is made with the first Bluetooth sensor and shared by all later ones.
    if (!bt_peer_) bt_peer_ = std::make_unique<sim::SimBluetoothPeer>(w_.bluetooth);
    bt_peer_->AddDevice(s, address);
    return s;
  }

 private:
  void Attach(int com, sim::Frontend& frontend) {
    // Only ServiceKit, HartLine and ModbusLine come here, so LastLine is the peer of the latest of
    // those calls; OnHart and OnModbus add no peer.
    peers_.push_back(std::make_unique<sim::SimSerialPeer>(Com(com), frontend));
  }

  AppWorld& w_;
  std::unique_ptr<platform::FakeSerialPort> ports_[10];
  std::vector<std::unique_ptr<sim::SimSensor>> sensors_;
  std::vector<std::unique_ptr<sim::Frontend>> frontends_;
  std::vector<std::unique_ptr<sim::SimSerialPeer>> peers_;
  std::unique_ptr<sim::SimBluetoothPeer> bt_peer_;
};

}  // namespace vtest
