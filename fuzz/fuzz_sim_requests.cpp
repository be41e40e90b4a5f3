// The virtual sensor's request parsers: the byte stream of a service-kit line, a HART line and a
// Modbus line, cut into chunks at chosen times, for each model; and velmor-sim's sensor
// descriptions. Whatever arrives, the sensor answers or stays silent, and never fails.
#include <string>

#include "device/memory_map.h"
#include "fuzz/fuzz_input.h"
#include "sim/frontends/hart_frontend.h"
#include "sim/frontends/modbus_frontend.h"
#include "sim/frontends/raw_frontend.h"
#include "sim/model/factory_contents.h"
#include "sim/process/sim_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t setup = in.Byte();
  if (setup % 4 == 3) {
    const std::vector<uint8_t> rest = in.Rest();
    sim::SensorSetup out;
    std::string error;
    sim::ParseSensorSetup(std::string(rest.begin(), rest.end()), out, error);
    return 0;
  }
  sim::SensorConfig config;
  config.device_type = 4 + (setup >> 2) % 3;
  config.hart_polling_address = 5;
  config.modbus_slave = 17;
  if (setup % 4 == 1) config.option_identifier = device::kOptionHart;
  if (setup % 4 == 2) config.option_identifier = device::kOptionModbus;
  sim::SimSensor sensor;
  sensor.model = sim::MakeSensor(config);
  sim::RawFrontend raw(sensor, "kit");
  sim::HartFrontend hart;
  hart.AddSensor(sensor);
  sim::ModbusFrontend modbus;
  modbus.AddSensor(sensor);
  sim::Frontend* frontends[] = {&raw, &hart, &modbus};
  sim::Frontend& line = *frontends[setup % 4];

  uint64_t now = 1000;
  while (!in.empty()) {
    now += in.Byte() * 4u;
    const std::vector<uint8_t> chunk = in.Bytes(1 + in.Byte() % 64);
    line.OnBytes(chunk.data(), static_cast<int>(chunk.size()), now);
  }
  return 0;
}
