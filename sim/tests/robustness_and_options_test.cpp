// Whatever arrives on a line, the sensor never crashes and never answers beyond a frame; and the
// command line of velmor-sim.
#include <gtest/gtest.h>

#include <random>

#include "sim/frontends/hart_frontend.h"
#include "sim/frontends/modbus_frontend.h"
#include "sim/frontends/raw_frontend.h"
#include "sim/model/factory_contents.h"
#include "sim/process/bt_server.h"
#include "sim/process/sim_options.h"

namespace sim {
namespace {

// Each of types 4, 5 and 6 gets its own sensor, served at once by the raw, HART and Modbus front
// ends, so one random stream exercises all three parsers against the same model. The only explicit
// check is that no emission exceeds 300 bytes; the test finishing at all is the other half of the
// claim.
TEST(Robustness, RandomBytesOnEveryKindOfLine) {
  for (int type : {4, 5, 6}) {
    SimSensor s;
    SensorConfig c;
    c.device_type = type;
    // Every pass uses the same option identifier, so device_type is the only thing that changes
    // between the three passes.
    c.option_identifier = 0x8003;
    s.model = MakeSensor(c);
    RawFrontend raw(s, "kit");
    HartFrontend hart;
    hart.AddSensor(s);
    ModbusFrontend modbus;
    modbus.AddSensor(s);
    Frontend* lines[] = {&raw, &hart, &modbus};
    // Seeding with 1234 + type makes each pass repeatable and different per type, so a failing
    // burst can be replayed exactly.
    std::mt19937 rng(1234 + type);
    uint64_t t = 0;
    for (int round = 0; round < 3000; ++round) {
      uint8_t burst[96];
      // rng() % 96 yields 0 to 95, and the added one makes it 1 to 96. No burst is ever empty, and
      // none writes past the 96-byte buffer.
      const int n = 1 + static_cast<int>(rng() % sizeof burst);
      for (int i = 0; i < n; ++i) {
        // Mostly command and delimiter bytes, so that many bursts look like requests.
        static const uint8_t kLikely[] = {0x4A, 0x49, 0x56, 0x01, 0x82, 0x02, 0xFF, 0x42,
                                          0x46, 0x31, 0x45, 0x37, 0x38, 0x39, 0x35, 0x00};
        // A coin flip picks between a table byte and a fully random one, so about half the bytes
        // come from kLikely.
        burst[i] = (rng() % 2) ? kLikely[rng() % sizeof kLikely] : static_cast<uint8_t>(rng());
      }
      // Time advances by 0 to 699 per burst. Zero steps deliver bursts at the same instant, while
      // larger steps spread them apart.
      t += rng() % 700;
      // Every front end receives the identical burst at the identical time, so their results
      // differ only by their parsing.
      for (Frontend* line : lines)
        for (const Emission& e : line->OnBytes(burst, n, t)) EXPECT_LE(e.bytes.size(), 300u);
    }
  }
}

// The same setup object is reused across calls, and each block checks only the fields its own
// description sets.
TEST(SimOptions, SensorDescriptions) {
  SensorSetup setup;
  std::string error;
  // The lowercase com1 comes back as COM1, so the parser upper-cases port names.
  ASSERT_TRUE(ParseSensorSetup("kit=com1,type=5,serial=12345678,name=Tank", setup, error)) << error;
  EXPECT_EQ(setup.place, Place::kServiceKit);
  EXPECT_EQ(setup.com_name, "COM1");
  EXPECT_EQ(setup.config.device_type, 5);
  EXPECT_EQ(setup.config.serial_number, 12345678u);
  EXPECT_EQ(setup.config.device_name, "Tank");

  // Bare words such as echo take no value. refuse takes hex byte strings joined by '+', so 39+4A03
  // becomes the two entries {0x39} and {0x4A, 0x03}.
  ASSERT_TRUE(ParseSensorSetup("hart=COM3,poll=7,echo,delay=300,refuse=39+4A03", setup, error));
  EXPECT_EQ(setup.place, Place::kHart);
  EXPECT_EQ(setup.config.option_identifier, 0x8003);  // a HART line needs the HART module
  EXPECT_EQ(setup.config.hart_polling_address, 7);
  EXPECT_TRUE(setup.echo);
  EXPECT_EQ(setup.faults.delay_ms, 300u);
  EXPECT_EQ(setup.faults.refuse, (RefusalList{{0x39}, {0x4A, 0x03}}));

  ASSERT_TRUE(ParseSensorSetup("modbus=COM4,slave=17,option=0x8007,badsum", setup, error));
  EXPECT_EQ(setup.config.option_identifier, 0x8007);
  EXPECT_EQ(setup.config.modbus_slave, 17);
  EXPECT_TRUE(setup.faults.bad_checksum);

  // A bt= place takes its address as 12 hex digits, parsed here to 0x0080251A2B3C.
  ASSERT_TRUE(ParseSensorSetup("bt=0080251A2B3C,type=6,drop=3,split=2,mute=1", setup, error))
      << error;
  EXPECT_EQ(setup.bt_address, 0x0080251A2B3Cull);
  EXPECT_EQ(setup.faults.drop_link_after, 3);
  EXPECT_EQ(setup.faults.mute_after_restarts, 1);
  EXPECT_EQ(setup.faults.split_parts, 2);

  // Every string here must be rejected: empty text, an unknown place, COM0, type 3, slave 0, poll
  // 16, a non-hex refusal digit, an unknown key and an overlong name.
  for (const char* bad :
       {"", "usb=COM1", "kit=COM0", "kit=COM1,type=3", "modbus=COM2,slave=0", "hart=COM2,poll=16",
        "kit=COM1,refuse=4G", "kit=COM1,colour=red", "kit=COM1,name=ThisNameIsFarTooLong"}) {
    // Without the trace, a failure inside the loop would not show which string was wrongly
    // accepted.
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseSensorSetup(bad, setup, error));
  }
}

// Given only --port-dir, the parser still creates one default sensor: a type 4 on the service kit
// of COM1.
TEST(SimOptions, DefaultSensorAndPlaces) {
  SimOptions o;
  std::string error;
  const std::string shared = "/run/user/1000/velmor-sim";
  char a0[] = "velmor-sim", a1[] = "--port-dir", a2[] = "/tmp/x";
  char* argv[] = {a0, a1, a2};
  ASSERT_TRUE(ParseSimOptions(3, argv, o, error, shared)) << error;
  ASSERT_EQ(o.sensors.size(), 1u);
  EXPECT_EQ(o.sensors[0].place, Place::kServiceKit);
  EXPECT_EQ(o.sensors[0].com_name, "COM1");
  EXPECT_EQ(o.sensors[0].config.device_type, 4);
  EXPECT_EQ(o.port_dir, "/tmp/x");
  EXPECT_EQ(o.shared_folder, "") << "places given: the shared folder is not claimed";

  // Places left out go to the shared folder, which is then claimed.
  char b1[] = "--sensor", b2[] = "bt=0080251A2B3C";
  // Only a Bluetooth sensor is described and no socket is named, so the socket path is derived
  // from the shared folder.
  char* no_socket[] = {a0, b1, b2};
  ASSERT_TRUE(ParseSimOptions(3, no_socket, o, error, shared)) << error;
  EXPECT_EQ(o.bt_socket, shared + "/bt.sock");
  EXPECT_EQ(o.port_dir, "");
  EXPECT_EQ(o.shared_folder, shared);
  // With no arguments at all, the default serial place also falls back to the shared folder.
  char* nothing[] = {a0};
  // The same options object is reused across parses, yet port_dir went from "/tmp/x" to "" above.
  // So ParseSimOptions resets its output rather than merging into it.
  ASSERT_TRUE(ParseSimOptions(1, nothing, o, error, shared)) << error;
  EXPECT_EQ(o.port_dir, shared);
  EXPECT_EQ(o.shared_folder, shared);
}

// --help and --version answer without any place to serve on.
TEST(SimOptions, HelpAndVersionNeedNothingElse) {
  SimOptions o;
  std::string error;
  char a0[] = "velmor-sim", help[] = "--help", version[] = "--version";
  char* with_help[] = {a0, help};
  ASSERT_TRUE(ParseSimOptions(2, with_help, o, error, "/tmp/unused")) << error;
  EXPECT_TRUE(o.help);
  char* with_version[] = {a0, version};
  ASSERT_TRUE(ParseSimOptions(2, with_version, o, error, "/tmp/unused")) << error;
  EXPECT_TRUE(o.version);
  // help set by the previous parse is false again, which shows each parse starts from fresh
  // options.
  EXPECT_FALSE(o.help);
}

// LIST answers with one line per device: the address in 12 upper-case hex digits, then the
// sensor's Bluetooth name. An empty line ends the list.
TEST(BtServer, ListAndConnectCommands) {
  SimSensor s;
  s.model = MakeSensor(SensorConfig{});
  std::vector<BtDeviceEntry> devices = {{0x0080251A2B3Cull, &s}};
  SimSensor* to = nullptr;
  EXPECT_EQ(AnswerBtCommand("LIST", devices, &to),
            "0080251A2B3C " + s.model.bluetooth_name + "\n\n");
  // The address is matched regardless of case, and channel 1 is the one channel served.
  EXPECT_EQ(AnswerBtCommand("CONNECT 0080251a2b3c 1", devices, &to), "OK\n");
  EXPECT_EQ(to, &s);
  EXPECT_EQ(AnswerBtCommand("CONNECT 0080251A2B3D 1", devices, &to), "ERR unknown device\n");
  // A failed CONNECT sets the target back to nullptr instead of leaving the previously connected
  // sensor.
  EXPECT_EQ(to, nullptr);
  EXPECT_EQ(AnswerBtCommand("CONNECT 0080251A2B3C 2", devices, &to), "ERR channel not served\n");
  s.faults.silent = true;
  // The silent fault makes a listed device refuse connections as if it were switched off.
  EXPECT_EQ(AnswerBtCommand("CONNECT 0080251A2B3C 1", devices, &to), "ERR device switched off\n");
  EXPECT_EQ(AnswerBtCommand("HELLO", devices, &to), "ERR unknown command\n");
}

}  // namespace
}  // namespace sim
