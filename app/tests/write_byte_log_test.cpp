// Every request the settings dialogs, the restore and the calibrations send, kept as a golden
// byte log: a session of the whole main window in virtual time against a virtual sensor, each
// request as hexadecimal between the transcript's lines (dialogs opened and closed, messages).
// A change that moves a byte, drops or adds a request or changes a message fails here.
//
// VELMOR_UPDATE_GOLDEN=1 writes the logs anew (only after a change meant to alter the wire).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "resources/analog_output_ids.h"
#include "resources/comm_settings_ids.h"
#include "resources/display_ids.h"
#include "resources/flow_settings_ids.h"
#include "resources/mbus_ids.h"
#include "ui/headless/script.h"

namespace app {
namespace {

// How the session reaches its sensor.
enum class Line { kKit, kBluetooth, kHart, kModbus };

struct Session {
  const char* name;  // the golden file's name
  int type;
  int option;  // -1: the analog module
  Line line;
  const char* script;  // $DIR: the test's working directory
};

// Save the sensor's settings, change every area through its dialog, then restore the file.
constexpr char kSaveFirst[] = R"(
file $DIR/before.json
click 1095
)";
constexpr char kRestoreLast[] = R"(
file $DIR/before.json
answer Yes
click 1097
)";

const Session kSessions[] = {
    {"kit_main_modbus", 4, 0x8001, Line::kKit,
     R"(
# Flow Settings: another pipe diameter and cut-off
click 1036
type 1022 150
type 1052 0.15
answer Yes
click 1
# Analog output: other 4 and 20 mA values
click 1011
type 1002 1
type 1003 80
click 1
# Display: another contrast
click 1012
type 1004 30
click 1
# Comm. setting: another slave address
click 1074
type 1002 7
click 1
# Set name
type 1054 Golden
click 1060
# Zero flow calibration
click 1008
type 1002 pavo
click 1
wait 1100
click 1
)"},
    {"kit_second_analog", 5, -1, Line::kKit,
     R"(
click 1036
type 1022 150
type 1105 40
answer Yes
click 1
click 1011
type 1003 80
click 1
# Zero pressure calibration
click 1070
wait 3100
click 1
)"},
    {"kit_structured", 6, -1, Line::kKit,
     R"(
click 1036
type 1022 150
answer Yes
click 1
click 1011
type 1003 80
click 1
)"},
    {"kit_main_mbus", 4, 0x8002, Line::kKit,
     R"(
click 1074
type 1058 9
click 1
)"},
    {"kit_main_hart", 4, 0x8003, Line::kKit,
     R"(
# the module's fields are read-only on the service kit: OK writes them back
click 1074
click 1
)"},
    // The sensor's own commands and calibrations: insertion depth, pressure offset removal,
    // the name, the error code, and the zero point taken by the sensor itself.
    {"kit_second_commands", 5, -1, Line::kKit,
     R"(
click 1036
click 1115
type 1116 100
click 1
click 2
click 1070
wait 3100
click 1131
click 2
type 1054 Golden
click 1060
click 1013
click 1008
type 1002 pavo
click 1
wait 3100
click 1
click 2
)"},
    {"kit_structured_commands", 6, -1, Line::kKit,
     R"(
type 1054 Golden
click 1060
click 1013
click 1008
type 1002 pavo
click 1
wait 3100
click 1
click 2
)"},
    {"bluetooth_main_modbus", 4, 0x8001, Line::kBluetooth,
     R"(
click 1036
type 1022 150
answer Yes
click 1
click 1011
type 1003 80
click 1
click 1012
type 1004 30
click 1
click 1074
type 1002 7
click 1
)"},
    // The output and bus dialogs on every channel and option module whose write differs.
    {"kit_main_outputs", 4, 0x8006, Line::kKit,
     R"(
# Analog output: output 2 on temperature, output 1 passive, a pulse output per 10 units of the
# reverse counter
click 1011
select 1046 2
click 1001
click 1049
select 1047 1
click 1030
click 1
# then an alarm on the velocity, downwards, with its threshold and hysteresis
click 1011
click 1048
select 1047 4
click 1015
type 1012 3.5
type 1013 0.5
click 1
# then an alarm on the standard counter
click 1011
click 1048
select 1047 1
type 1012 1200
click 1
# Display: upside down, no temperature page, arrows left to right, another contrast
click 1012
click 1063
click 1064
click 1006
type 1004 22
click 1
)"},
    {"bluetooth_main_hart", 4, 0x8003, Line::kBluetooth,
     R"(
click 1074
select 1099 5
select 1100 3
click 1
)"},
    {"kit_second_modbus", 5, 0x8001, Line::kKit,
     R"(
click 1074
type 1002 9
type 1017 5
type 1019 9
click 1
)"},
    {"kit_structured_modbus", 6, 0x8001, Line::kKit,
     R"(
click 1074
type 1002 9
click 1
)"},
    {"kit_structured_mbus", 6, 0x8002, Line::kKit,
     R"(
click 1074
type 1058 9
click 1
)"},
    {"kit_main_mbus_pivot", 4, 0x8008, Line::kKit,
     R"(
click 1011
type 1003 80
click 1
click 1074
type 1058 11
type 1011 30
click 1
)"},
    {"modbus_main", 4, 0x8001, Line::kModbus,
     R"(
click 1011
type 1003 80
click 1
click 1012
type 1004 30
click 1
# the slave address stays: the line keeps reaching the sensor
click 1074
type 1017 5
click 1
)"},
    {"hart_main", 4, 0x8003, Line::kHart,
     R"(
# output 1 is the HART loop at a polling address other than 0: output 2 is scaled
click 1011
type 1006 1
click 1
click 1012
type 1004 30
click 1
# the preambles change, the polling address stays
click 1074
select 1099 3
click 1
)"},
};

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string GoldenPath(const std::string& name) {
  return std::string(VELMOR_GOLDEN_DIR) + "/" + name + ".txt";
}

std::string ReadGolden(const std::string& name) {
  std::ifstream in(GoldenPath(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct WriteByteLog : MainWindowTest, ::testing::WithParamInterface<Session> {
  // The session's transcript with every request sent, in order.
  std::string Record(const Session& s) {
    sim::SensorConfig config;
    config.option_identifier = s.option;
    config.process.swing_fraction = 0.0;
    config.process.noise_ms = 0.0;
    std::string connect;
    switch (s.line) {
      case Line::kBluetooth:
        sensors.Bluetooth(s.type, kBtAddress, config);
        connect = "click 1027\nclick 1005\nclick 1006\nclick 1\n";
        break;
      case Line::kKit:
        sensors.ServiceKit(s.type, 1, config);
        UseServiceKit(0);
        break;
      case Line::kHart: {
        sim::HartFrontend& line = sensors.HartLine(1);
        sensors.OnHart(line, 5);
        UseHart(0, 5, 5);
        break;
      }
      case Line::kModbus: {
        sim::ModbusFrontend& line = sensors.ModbusLine(1);
        sensors.OnModbus(line, s.type, 17);
        // Properties: Modbus on COM1, 9600 baud, slave 17, 8,E,1, RTU.
        connect =
            "click 1027\nclick 1009\nselect 1045 0\nselect 1046 3\ntype 1002 17\n"
            "select 1047 0\nselect 1099 0\nclick 1\n";
        break;
      }
    }
    connect += "click 1007\nwait 120000\n";
    const std::string script =
        Replace(connect + kSaveFirst + s.script + kRestoreLast + "click 1007\nwait 10000\n", "$DIR",
                w.dir.path());
    const ui::ParseResult parsed = ui::ParseScript(script);
    EXPECT_TRUE(parsed.errors.empty());
    std::ostringstream& log = w.transcript;
    w.transport.traffic = [&log](const transport::TrafficRecord& r) {
      if (r.direction == transport::TrafficRecord::Direction::kSent)
        log << "> " << Hex(r.bytes) << "\n";
    };
    ui::ScriptRunner runner(parsed.steps, log);
    w.toolkit.SetStepSource(&runner);
    {
      CVelmorDlg dlg(w.context);
      dlg.DoModal();
    }
    EXPECT_FALSE(runner.failed()) << log.str();
    return Replace(log.str(), w.dir.path(), "$DIR");
  }
};

TEST_P(WriteByteLog, TheSessionSendsTheBytesAndMessagesOfItsGoldenLog) {
  const Session& s = GetParam();
  const std::string log = Record(s);
  const std::string path = GoldenPath(s.name);
  if (const char* update = std::getenv("VELMOR_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << log;
    GTEST_SKIP() << "written " << path;
  }
  const std::string golden = ReadGolden(s.name);
  ASSERT_FALSE(golden.empty()) << "no golden log " << path;
  if (log == golden) return;
  // The first line that differs, to find the request that moved.
  std::istringstream a(golden), b(log);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) break;
    if (la != lb || more_a != more_b) {
      ADD_FAILURE() << s.name << " line " << line << ": golden \"" << (more_a ? la : "(end)")
                    << "\", now \"" << (more_b ? lb : "(end)") << "\"";
      break;
    }
  }
}

// Every memory cell a settings dialog's OK writes belongs to a settings area: the restore at the
// end of the session writes every area back, and each byte a dialog wrote is among its bytes.
// Left out on purpose: the consumption counters (running values, not settings) and what the Flow
// Settings write with the outputs' rescaling on the second model: the first output's measurement
// and the inlet conditions (no area holds the inlet conditions yet).
using Place = std::tuple<char, int, int>;  // memory, bank, address

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The memory places the service-kit write requests of `lines` put bytes into.
std::set<Place> WrittenPlaces(const std::vector<std::string>& lines) {
  std::set<Place> out;
  for (const std::string& line : lines) {
    if (line.rfind("> ", 0) != 0) continue;
    const std::vector<uint8_t> s = FromHex(line.substr(2));
    auto put = [&](char memory, int bank, int address, int n) {
      for (int i = 0; i < n; ++i) out.insert({memory, bank, address + i});
    };
    if (s.size() >= 3 && s[0] == device::kCmdWriteParameters && s.size() >= 3u + s[1]) {
      put('P', 0, s[2], s[1]);
    } else if (s.size() >= 3 && s[0] == device::kCmdWriteFloatMemory && s.size() >= 3u + s[1]) {
      put('F', 0, s[2], s[1]);
    } else if (s.size() >= 5 && s[0] == device::kCmdWrite && s[1] == device::kWriteRegisters &&
               s.size() >= 5u + s[4]) {
      put('R', s[3], s[2], s[4]);
    }
  }
  return out;
}

// The log's lines from the first that starts with `from` to the next that starts with `to`.
std::vector<std::string> Between(const std::string& log, const std::string& from,
                                 const std::string& to) {
  std::vector<std::string> out;
  std::istringstream in(log);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.rfind(from, 0) == 0) {
      inside = true;
    } else if (inside && line.rfind(to, 0) == 0) {
      break;
    }
    if (inside) out.push_back(line);
  }
  return out;
}

TEST_F(WriteByteLog, EveryCellASettingsDialogWritesIsInTheTableOfAreas) {
  for (const Session& s : kSessions) {
    // The service kit's and Bluetooth's requests are the ones read here; the HART and Modbus
    // lines restore no option module, and the structured model's requests are not memory writes.
    if ((s.line != Line::kKit && s.line != Line::kBluetooth) || s.type == 6) continue;
    SCOPED_TRACE(s.name);
    const std::string log = ReadGolden(s.name);
    // A dialog that wrote back what it read leaves the restore nothing to write.
    if (log.find("message \"Restore finished") == std::string::npos) continue;
    const std::set<Place> restored =
        WrittenPlaces(Between(log, "file dialog \"Restore from file\"", "message \"Restore"));
    for (const char* dialog : {"142", "111", "133", "177", "181"}) {
      const std::string open = std::string("open ") + dialog + " ";
      std::set<Place> written =
          WrittenPlaces(Between(log, open, std::string("close ") + dialog + " "));
      for (const device::MemoryCell& c :
           {device::reg::kReverseCounterPreset, device::reg::kReverseCounterChecksum,
            device::param::kOutput1Measurement, device::reg::kAmbientPressure,
            device::reg::kInletTemperature, device::reg::kInletHumidity}) {
        const char memory = c.memory == device::Memory::kParameters ? 'P' : 'R';
        for (int i = 0; i < c.length; ++i) written.erase({memory, c.bank, c.address + i});
      }
      for (const auto& [memory, bank, address] : written) {
        EXPECT_TRUE(restored.count({memory, bank, address}))
            << "dialog " << dialog << " writes " << memory << " bank " << bank << " address "
            << address << ", no area holds it";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, WriteByteLog, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app
