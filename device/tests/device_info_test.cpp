/*
 * Runs ReadDeviceInfo for device types 4, 5 and 6 against the fake sensor and checks two things:
 * the exact list of requests it sends, and the DeviceInfo fields it decodes. Each memory location
 * the sequence reads holds a distinct value, so a wrong address or decode shows up as a wrong
 * field. Other cases cover the Hart mode, a refusal at each step (one message box, the step's
 * result code, how many requests went out), a silent reply, and a device type the reader does not
 * support.
 */
#include "device/device_info.h"

#include <cstring>

#include "device/device_float.h"
#include "device/result_codes.h"
#include "device/tests/device_fixture.h"

namespace device {
namespace {

using testing::Bytes;
using testing::DeviceTest;
using testing::FakeSensor;

class DeviceInfoTest : public DeviceTest {
 protected:
  // Loads the fake sensor's memories at the exact addresses the type 4/5 sequence reads. In each
  // 'J' request, byte 2 is the address, byte 3 the bank and byte 4 the count; in each '2' request,
  // byte 1 is the count and byte 2 the address.
  void FillServiceModel() {
    sensor.params[59] = 0x21;  // m3/h, m3
    sensor.params[24] = 0x02;  // output follows the flow
    WriteU32(&sensor.params[236], 123456);
    WriteU32(&sensor.params[240], 7654321);
    // Stored as the raw 8 bytes of a native double at parameter 244, which is read as "32 08 F4"
    // (0xF4 = 244).
    const double date = 45000.0;
    std::memcpy(&sensor.params[244], &date, 8);
    // Decoded as: bytes 0-1 little-endian give the main identifier 0x1234, byte 9 the main
    // hardware version, bytes 10-11 the option identifier 0x8001, and bytes 12 and 13 the option
    // software and hardware versions.
    sensor.info_block = {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 21, 0x01, 0x80, 15, 11};
    // Bank 4 address 0x28 = 40, read with "4A 03 28 04 04".
    sensor.banks[4][40] = 0xE1;
    sensor.banks[4][18] = 0x01;
    sensor.banks[2][0] = 0x01;
    WriteU32(&sensor.banks[4][60], 9999);
    // Addresses 44, 48, 52 and 56 hold max ambient, min ambient, max medium and min medium, read
    // as 0x2C to 0x38.
    WriteFloatLE(&sensor.banks[4][44], 50.5f);
    WriteFloatLE(&sensor.banks[4][48], -10.0f);
    WriteFloatLE(&sensor.banks[4][52], 80.0f);
    WriteFloatLE(&sensor.banks[4][56], 2.0f);
    // Runtime memory, read with sub-command 05 at address 3 for four bytes.
    WriteU32(&sensor.runtime[3], 321);
    std::memcpy(&sensor.banks[4][0], "Hall 7", 6);
    WriteU32(sensor.channel_values[7].data(), 4242);
    sensor.channel_values[8] = PackDeviceFloat(21.5f);
    sensor.channel_values[0] = PackDeviceFloat(700.0f);
    // The high byte gives the decimals and the low byte the unit: 0x0228 means 2 decimals and unit
    // 0x28 = 40.
    sensor.unit_words[0] = 0x0228;
    WriteFloatLE(&sensor.params[29], 300.0f);
    const double cal = 45100.5;
    // Float memory at 0xCA = 202, read as "46 08 CA".
    std::memcpy(&sensor.floats[202], &cal, 8);
  }
  DeviceInfo info;
};

TEST_F(DeviceInfoTest, MainModelReadsEveryStep) {
  SetType(4);
  FillServiceModel();
  ASSERT_EQ(ReadDeviceInfo(ctx, info, transport::CommMode::ServiceKit), kOk);
  EXPECT_TRUE(Boxes().empty());
  // The first three requests each read one byte, at 0x3B = 59, 0xB1 = 177 and 0x18 = 24. Each 'J'
  // frame ends in its checksum, for example 0x100 - 0x4A = 0xB6.
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "32 01 3B",
                        "32 01 B1",
                        "32 01 18",  // 1: unit flags, output flags
                        "39",        // 3: identification
                        "32 08 F4",
                        "32 04 EC",
                        "32 04 F0",           // 4-6: date, serial, item
                        "4A 00 00 00 00 B6",  // 7: information block
                        "4A 03 28 04 04 83",  // 8: error code
                        "4A 03 12 04 01 9C",  // 9: Ex approval
                        "4A 03 00 02 01 B0",  // 10: two-direction
                        "4A 03 3C 04 04 6F",  // 11: operating hours
                        "4A 03 2C 04 04 7F",
                        "4A 03 30 04 04 7B",
                        "4A 03 34 04 04 77",
                        "4A 03 38 04 04 73",  // 12: temperatures
                        "4A 05 03 00 04 AA",  // 13: hours since reset
                        "4A 03 00 04 10 9F",  // 14: device name
                        "4A 02 04 00 01 AF",
                        "4A 01 04 00 01 B0",  // 15: reverse counter
                        "4A 02 08 00 01 AB",  // 16: channel 8
                        "4A 02 05 00 01 AE",  // 17: channel 5
                        "4A 02 06 00 01 AD",  // 18: channel 6
                        "4A 02 07 00 01 AC",  // 19: channel 7
                        "4A 02 00 00 01 B3",
                        "4A 01 00 00 01 B4",  // 20: channel 0
                        "32 04 19",
                        "32 04 1D",
                        "32 01 18",  // 21: scale
                        "46 08 CA",  // 22: calibration date
                    }));
  // Units come from the flag bytes: 0x21 at parameter 59 gives flow 14, velocity 10 and
  // consumption 24. The output flag 0x02 makes the output unit follow the flow unit.
  EXPECT_EQ(info.flow_unit, 14);
  EXPECT_EQ(info.velocity_unit, 10);
  EXPECT_EQ(info.consumption_unit, 24);
  EXPECT_EQ(info.output_unit, 14);
  EXPECT_STREQ(reinterpret_cast<char*>(info.identification), ">LU6.0");
  // Taken from the digits around the dot in ">LU6.0".
  EXPECT_EQ(info.firmware_version, 60);
  EXPECT_EQ(info.production_date, 45000.0);
  EXPECT_EQ(info.serial_number, 123456);
  EXPECT_EQ(info.item_number, 7654321);
  EXPECT_EQ(info.main_identifier, 0x1234);
  EXPECT_EQ(info.main_hardware_version, 21);
  EXPECT_EQ(info.option_identifier, 0x8001);
  EXPECT_EQ(info.option_software_version, 15);
  EXPECT_EQ(info.option_hardware_version, 11);
  EXPECT_EQ(info.error_code[0], 0xE1);
  EXPECT_EQ(info.ex_approval, 1);
  EXPECT_EQ(info.two_direction, 1);
  EXPECT_EQ(info.operating_hours, 9999u);
  EXPECT_EQ(info.max_ambient_temperature, 50.5f);
  EXPECT_EQ(info.min_ambient_temperature, -10.0f);
  EXPECT_EQ(info.max_medium_temperature, 80.0f);
  EXPECT_EQ(info.min_medium_temperature, 2.0f);
  EXPECT_EQ(info.hours_since_reset, 321u);
  EXPECT_EQ(std::string(info.device_name, 6), "Hall 7");
  EXPECT_EQ(info.ambient_temperature.AsFloat(), 21.5f);
  // Channel 8 gets no unit-word request in the list above, so unit 1 is supplied by the reader
  // itself.
  EXPECT_EQ(info.ambient_temperature.unit, 1);
  EXPECT_EQ(info.sensor_output.AsFloat(), 700.0f);
  EXPECT_EQ(info.sensor_output.unit, 40);
  EXPECT_EQ(info.sensor_output.decimals, 2);
  EXPECT_EQ(info.scale_high, 300.0f);
  EXPECT_EQ(info.last_calibration_date, 45100.5);
}

TEST_F(DeviceInfoTest, SecondModelReadsItsOwnChannels) {
  SetType(5);
  FillServiceModel();
  // This repeats what FillServiceModel already wrote; the reverse counter read of type 5 comes
  // from sensor channel 7.
  WriteU32(sensor.channel_values[7].data(), 4242);
  ASSERT_EQ(ReadDeviceInfo(ctx, info, transport::CommMode::ServiceKit), kOk);
  // Reverse counter from sensor channel 7; channel 8 from 14, 5 from 4, 6 and 7 from 12.
  const auto sent = Sent();
  // Requests 18 and 19 are the value ('J' 02) and then the unit word ('J' 01) of sensor channel 7,
  // where type 4 reads channel 4.
  EXPECT_EQ(sent[18], "4A 02 07 00 01 AC");
  EXPECT_EQ(sent[19], "4A 01 07 00 01 AD");
  EXPECT_EQ(sent[20], "4A 02 0E 00 01 A5");
  EXPECT_EQ(sent[21], "4A 02 04 00 01 AF");
  EXPECT_EQ(sent[22], "4A 02 0C 00 01 A7");
  EXPECT_EQ(sent[23], "4A 02 0C 00 01 A7");
  EXPECT_EQ(info.reverse_counter.value, 4242u);
  // The same 30 requests as type 4, only with other sensor channels.
  EXPECT_EQ(sent.size(), 30u);
}

TEST_F(DeviceInfoTest, StructuredModelReadsEveryStep) {
  SetType(6);
  // Structured entries are keyed by command and operation; entries not set up are answered with
  // zero data of the expected length.
  auto key = FakeSensor::Key;
  // Operations 0x09, 0x65 and 0x67 of command 0x0309 give the flow, velocity and consumption
  // units.
  sensor.structured[key(0x0309, 0x09)] = {19, 0, 0, 0};
  sensor.structured[key(0x0309, 0x65)] = {12, 0, 0, 0};
  sensor.structured[key(0x0309, 0x67)] = {27, 0, 0, 0};
  sensor.identification = ">LK1.2";
  // 0x0001E240 little-endian = 123456, the serial number.
  sensor.structured[key(0xFF01, 0x03)] = {0x40, 0xE2, 0x01, 0x00};
  // Only the low 16 bits, 0x5678, become the main identifier.
  sensor.structured[key(0xFF01, 0x07)] = {0x78, 0x56, 0xFF, 0xFF};
  // Bytes 0-1 give option identifier 0x8006, then software version 12 and hardware version 34.
  sensor.structured[key(0x0309, 0x16)] = {0x06, 0x80, 12, 34};
  sensor.structured[key(0xFF01, 0x09)] = {110, 0, 0, 0};
  // This model orders them min ambient, max ambient, min medium, max medium, unlike the max-first
  // order of type 4.
  Bytes temps(16);
  WriteFloatLE(&temps[0], -5.0f);
  WriteFloatLE(&temps[4], 45.0f);
  WriteFloatLE(&temps[8], 1.0f);
  WriteFloatLE(&temps[12], 60.0f);
  sensor.structured[key(0x0309, 0x59)] = temps;
  sensor.structured[key(0x0309, 0x51)] = {'L', 'i', 'n', 'e', ' ', '2'};
  // Seven bytes: little-endian float 0x41B40000 = 22.5, then decimals 1, unit 1, status 0.
  sensor.structured_channels[8] = {0, 0, 0xB4, 0x41, 1, 1, 0};  // 22.5 C, one decimal
  // Preset so the test can show that the value bits survive while format and status are filled in.
  info.medium_temperature.bits = 0x42C80000;                    // 100.0, kept
  ASSERT_EQ(ReadDeviceInfo(ctx, info, transport::CommMode::ServiceKit), kOk);
  EXPECT_TRUE(Boxes().empty());
  // Envelope layout: address 01, total length including the trailing zero, command little-endian
  // (09 03 is 0x0309), operation, payload, checksum, 00. For example, 01+07+09+03+09 = 0x1D and
  // 0x100 - 0x1D = 0xE3.
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "01 07 09 03 09 E3 00",       "01 07 09 03 65 87 00",
                        "01 07 09 03 67 85 00",       "39",
                        "01 07 01 FF 26 D2 00",       "01 07 01 FF 03 F5 00",
                        "01 07 01 FF 24 D4 00",       "01 07 01 FF 07 F1 00",
                        "01 07 09 03 16 D6 00",       "01 07 01 FF 09 EF 00",
                        "01 07 09 03 57 95 00",        // error code
                        "01 08 09 03 5B 01 8F 00",     // operating hours
                        "01 07 09 03 59 93 00",        // temperatures
                        "01 08 09 03 5B 00 90 00",     // since reset
                        "01 07 09 03 51 9B 00",        // device name
                        "01 09 04 01 01 08 01 E7 00",  // channel 8
                        "01 09 04 01 01 06 01 E9 00",  // channel 6
                        "01 09 04 01 01 07 01 E8 00",  // channel 7
                        "01 09 04 01 01 00 01 EF 00",  // channel 0
                        "01 07 09 03 18 D4 00",        // scale
                        "01 08 09 01 0B 00 E2 00",     // calibration date
                    }));
  EXPECT_EQ(info.flow_unit, 19);
  EXPECT_EQ(info.velocity_unit, 12);
  EXPECT_EQ(info.consumption_unit, 27);
  EXPECT_EQ(info.serial_number, 123456);
  EXPECT_EQ(info.main_identifier, 0x5678);
  EXPECT_EQ(info.option_identifier, 0x8006);
  EXPECT_EQ(info.option_software_version, 12);
  EXPECT_EQ(info.option_hardware_version, 34);
  EXPECT_EQ(info.main_hardware_version, 110);
  EXPECT_EQ(info.min_ambient_temperature, -5.0f);
  EXPECT_EQ(info.max_ambient_temperature, 45.0f);
  EXPECT_EQ(info.min_medium_temperature, 1.0f);
  EXPECT_EQ(info.max_medium_temperature, 60.0f);
  // No request in the list reads these, so both stay zero.
  EXPECT_EQ(info.ex_approval, 0);
  EXPECT_EQ(info.two_direction, 0);
  EXPECT_EQ(std::string(info.device_name), "Line 2");
  EXPECT_EQ(info.ambient_temperature.AsFloat(), 22.5f);
  // Channel 5 is not read: it takes channel 8's format and status 4.
  EXPECT_EQ(info.medium_temperature.decimals, 1);
  EXPECT_EQ(info.medium_temperature.unit, 1);
  EXPECT_EQ(info.medium_temperature.status, 4);
  EXPECT_EQ(info.medium_temperature.bits, 0x42C80000u);
}

TEST_F(DeviceInfoTest, OverHartTheNameIsNotRead) {
  SetType(4);
  FillServiceModel();
  // Filled with 'x' so the test shows the name is overwritten with "LUMEN", not left as it was.
  std::memset(info.device_name, 'x', sizeof info.device_name);
  ASSERT_EQ(ReadDeviceInfo(ctx, info, transport::CommMode::Hart), kOk);
  EXPECT_EQ(std::string(info.device_name), "LUMEN");
  for (const std::string& s : Sent()) EXPECT_NE(s, "4A 03 00 04 10 9F");
  // 29 is the 30 requests of the service-kit sequence without the name read.
  EXPECT_EQ(Sent().size(), 29u);
}

struct FailureCase {
  // Zero-based, counted in the order FakeSensor receives requests.
  int request;  // the request number the sensor refuses
  const char* message;
  Result code;
  int sent;  // requests sent in all
};

// Each step's failure ends the sequence with its own message and code.
TEST_F(DeviceInfoTest, FirstFailingStepEndsTheSequence) {
  // A refused channel read returns the transport's refusal code rather than kRefused.
  const Result kRefusal = kTransportRefusalReply;  // passed through by the channel reads
  // Request numbers follow the type 4 list: 12-15 are the four temperatures, 18-19 the reverse
  // counter, 24-25 channel 0's value and unit word, 26-28 the scale. So a failure inside a
  // multi-read step such as 13 or 27 reports kStepFailed.
  const FailureCase cases[] = {
      {0, "get output unit failed !", kRefused, 3},  // the three flag reads all run
      {3, "get software release failed !", kRefused, 4},
      {4, "read data failed !", kRefused, 5},
      {5, "read serial number failed !", kRefused, 6},
      {6, "read item number failed !", kRefused, 7},
      {7, "read device info failed !", kRefused, 8},
      {8, "get error code failed !", kRefused, 9},
      {9, "get ExApprove model failed !", kRefused, 10},
      {10, "get Control3 failed !", kRefused, 11},
      {11, "get operation hour failed !", kRefused, 12},
      {13, "get temperature failed !", kStepFailed, 14},
      {16, "read last running time failed !", kRefusal, 17},
      {17, "get deivce name failed !", kRefused, 18},
      {18, "get consumption2 failed !", kRefusal, 19},
      {20, "get channel8 failed !", kRefusal, 21},
      {21, "get channel5 failed !", kRefusal, 22},
      {22, "get channel6 failed !", kRefusal, 23},
      {23, "get channel7 failed !", kRefusal, 24},
      {25, "get channel0 failed !", kRefused, 26},  // its unit word
      {27, "get scale failed !", kStepFailed, 28},
      {29, "read calculation data failed !", kRefused, 30},
  };
  for (const FailureCase& c : cases) {
    // FakeSensor numbers requests by the size of `requests`, so clearing it makes the next request
    // number 0 again.
    sensor.requests.clear();
    sensor.refuse = {c.request};
    boxes.shown.clear();
    SetType(4);
    FillServiceModel();
    // A fresh DeviceInfo per case, so fields left by an earlier case cannot hide a missed read.
    DeviceInfo fresh;
    EXPECT_EQ(ReadDeviceInfo(ctx, fresh, transport::CommMode::ServiceKit), c.code) << c.message;
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
    EXPECT_EQ(static_cast<int>(sensor.requests.size()), c.sent) << c.message;
  }
}

// A short reply to the hours-since-reset read fails with the count it got.
TEST_F(DeviceInfoTest, HoursSinceResetSilence) {
  SetType(4);
  FillServiceModel();
  // Request 16 is the hours-since-reset read and 17 its repeat; both must stay silent for the read
  // to fail.
  sensor.silent = {16, 17};
  EXPECT_EQ(ReadDeviceInfo(ctx, info, transport::CommMode::ServiceKit), kTransportNoReply);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"read last running time failed !"});
}

TEST_F(DeviceInfoTest, UnsupportedSensorFailsAtOnce) {
  SetType(0);
  // The type check comes before any request, yet the message is the first step's.
  EXPECT_EQ(ReadDeviceInfo(ctx, info, transport::CommMode::ServiceKit), kNoDeviceType);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"get output unit failed !"});
  EXPECT_TRUE(sensor.requests.empty());
}

}  // namespace
}  // namespace device
