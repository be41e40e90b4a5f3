// `velmor line` in virtual time against a line of 32 virtual sensors with a gap: the clone with
// a refusal on the fifth sensor, going on and stopping, with each sensor's memory looked at
// afterwards; the re-addressing through Comm. setting and its refusal of a taken address; the kept
// list.
#include "app/line_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/line_list.h"
#include "device/memory_map.h"
#include "state/state_files.h"
#include "testing/virtual_sensors.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct LineCommandTest : ::testing::Test {
  vtest::AppWorld w;
  vtest::VirtualSensors sensors{w};
  sim::ModbusFrontend& line = sensors.ModbusLine(2);
  std::map<int, sim::SimSensor*> on_line;  // by slave address
  std::vector<int> addresses;
  Options options;
  std::ostringstream out, err;

  // 32 sensors at slave addresses 1 to 20 and 40 to 51 of COM2, serial numbers 30000000 plus the
  // address; the fifth refuses the update mode, so that nothing can be written to it. The stored
  // channel is Modbus on COM2 at slave address 1.
  void SetUp() override {
    for (int a = 1; a <= 51; a = a == 20 ? 40 : a + 1) {
      sim::SensorConfig c;
      c.device_type = 4;
      c.option_identifier = device::kOptionModbus;
      c.modbus_slave = static_cast<uint8_t>(a);
      c.serial_number = 30000000 + a;
      sim::SimSensor& s = sensors.Add(c);
      line.AddSensor(s);
      on_line[a] = &s;
      addresses.push_back(a);
    }
    on_line[5]->faults.refuse = {{0x37}};
    ASSERT_TRUE(WriteCommunicationMode(
        w.dir.path() + "/" + kCommunicationModeIni,
        static_cast<uint8_t>(transport::NumberOfChannel(transport::kModeModbus))));
    CommParameters p;
    p.mode = transport::NumberOfChannel(transport::kModeModbus);
    p.port_index = 1;
    p.address = 1;
    p.baud_index = 3;  // 9600
    ASSERT_TRUE(WriteCommParameters(w.dir.path() + "/" + kCommParameterIni, p));
    w.context.line_folder = w.dir.path() + "/state";
  }

  int Run(const std::string& command, std::vector<std::string> operands) {
    out.str("");
    err.str("");
    options.line_command = command;
    options.line_operands = std::move(operands);
    w.toolkit.Resume();
    return RunLineCommand(options, w.context, w.toolkit, out, err);
  }

  uint8_t Contrast(int address) {
    return *sim::CellBytes(on_line.at(address)->model, device::reg::kDisplayValue);
  }

  // Sensor 1's settings with the display contrast `contrast`.
  std::string Reference(uint8_t contrast) {
    options.line_sensors = {1};
    EXPECT_EQ(Run("save", {w.dir.path() + "/saved"}), 0) << err.str();
    options.line_sensors.clear();
    std::ifstream in(w.dir.path() + "/saved/30000001.json");
    Json doc = Json::parse(in);
    doc["areas"]["display"]["fields"]["contrast"] = contrast;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", contrast);
    doc["areas"]["display"]["raw"]["contrast"]["hex"] = hex;
    const std::string path = w.dir.path() + "/reference.json";
    std::ofstream(path) << doc.dump(2);
    return path;
  }
};

TEST_F(LineCommandTest, ClonesOntoEverySensorGoingOnOrStoppingAfterTheFifthRefuses) {
  const uint8_t before = Contrast(2);
  const uint8_t wanted = before == 33 ? 34 : 33;
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stop on failure" : "go on");
    const std::string reference = Reference(wanted);
    // Not confirmed: what would change, nothing written.
    options.line_yes = false;
    EXPECT_EQ(Run("clone", {reference}), 1);
    EXPECT_EQ(Lines(out.str()).at(1),
              "Address 2, S/N 30000002: would change display.contrast from " +
                  std::to_string(Contrast(2)) + " to " + std::to_string(wanted));
    EXPECT_NE(Contrast(2), wanted);

    options.line_yes = true;
    options.line_stop_on_failure = stop;
    const uint64_t start = w.clock.Now();
    EXPECT_EQ(Run("clone", {reference}), 1);
    std::cout << "clone onto 32 sensors: " << (w.clock.Now() - start) / 1000.0
              << " s in virtual time\n";
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 32u) << out.str();
    EXPECT_EQ(lines[0], "Address 1, S/N 30000001: the file's own sensor, left as it is");
    EXPECT_EQ(lines[4].rfind("Address 5, S/N 30000005: failed: ", 0), 0u) << lines[4];
    for (size_t i = 1; i < addresses.size(); ++i) {
      const int a = addresses[i];
      const bool written = a < 5 || (a > 5 && !stop);
      EXPECT_EQ(Contrast(a), written ? wanted : before) << "address " << a;
      if (a > 5)
        EXPECT_EQ(lines[i].find("not tried (stopped after a failure)") != std::string::npos, stop)
            << lines[i];
    }
    EXPECT_NE(err.str().find(stop ? "4 of 32 sensors done" : "31 of 32 sensors done"),
              std::string::npos)
        << err.str();
    // The second round starts again from the factory's contrast.
    for (const int a : addresses)
      *sim::CellBytes(on_line.at(a)->model, device::reg::kDisplayValue) = before;
  }
}

TEST_F(LineCommandTest, ReaddressesThroughCommSettingOntoAFreeAddressOnly) {
  options.line_rescan = true;
  // Taken by another sensor of the list: refused before a byte is sent.
  EXPECT_EQ(Run("readdress", {"3", "7"}), 1);
  EXPECT_NE(err.str().find("address 7 is taken by Address 7, S/N 30000007"), std::string::npos)
      << err.str();
  EXPECT_EQ(out.str(), "");
  options.line_rescan = false;  // the list the refusal's scan kept
  EXPECT_EQ(Run("readdress", {"3", "30"}), 0) << err.str();
  EXPECT_EQ(out.str(), "Address 3, S/N 30000003: now at address 30\n");
  EXPECT_EQ(on_line[3]->model.active_modbus_slave, 30);
  EXPECT_EQ(sim::StoredModbusSlave(on_line[3]->model), 30);
  // The kept list follows; the stored channel keeps its own sensor.
  std::string error;
  const auto kept = RememberedScan(w.context.line_folder, 1, error);
  ASSERT_TRUE(kept) << error;
  ASSERT_EQ(kept->size(), 32u);
  EXPECT_EQ(kept->at(19).address, 30);
  EXPECT_EQ(kept->at(19).serial_number, 30000003);
  EXPECT_EQ(ReadCommParameters(w.dir.path() + "/" + kCommParameterIni)->address, 1);
}

// The kept list is read from a file a user or another program may have changed: whatever it
// holds, the program takes the whole sensors and leaves the rest.
TEST(LineList, TakesTheWholeSensorsOfAKeptListAndNothingElse) {
  std::string error;
  const auto list = ParseScanJson(
      R"({"sensors": [{"address": 9, "status": "ok", "device_type": 4, "serial_number": 9},
        {"address": 3, "status": "ok", "device_type": 4, "serial_number": 3, "device_name": "A"},
        {"address": "4", "status": "ok", "device_type": 4},
        {"address": 5, "status": "collision"}, {"address": 6, "status": 1},
        {"address": 300, "status": "ok", "device_type": 4}, 7, null]})",
      error);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list->front().address, 3);
  EXPECT_EQ(list->front().device_name, "A");
  EXPECT_EQ(list->back().address, 9);
  for (const char* bad : {"", "[]", "{\"sensors\": 3}", "{\"sensors\": [", "\xff"})
    EXPECT_FALSE(ParseScanJson(bad, error)) << bad;
}

}  // namespace
}  // namespace app
