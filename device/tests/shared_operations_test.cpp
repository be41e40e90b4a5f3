// Which frames each shared operation sends for each device type, or which code it returns.
#include "device/shared_operations.h"

#include <functional>

#include "device/device_float.h"
#include "device/result_codes.h"
#include "device/tests/device_fixture.h"
#include "transport/codes.h"

namespace device {
namespace {

using testing::Bytes;
using testing::DeviceTest;
using testing::Hex;
using testing::ToHex;

// Frame texts built here from their fields, with the checksum added by plain addition.
std::string WithSum(Bytes b, int from = 0) {
  // The appended byte is 0x100 minus the 8-bit sum, so all bytes of the frame add up to zero
  // modulo 256; a sum of zero gives 0x100, which the cast turns into 0x00. Example: 49 01 28 04 04
  // 00 00 00 00 sums to 0x7A, so 0x86 is appended, giving the ClearErrorCode frame in the table.
  uint8_t sum = 0;
  for (size_t i = from; i < b.size(); ++i) sum = static_cast<uint8_t>(sum + b[i]);
  b.push_back(static_cast<uint8_t>(0x100 - sum));
  return ToHex(b);
}
// Register read frame: 0x4A, 0x03, then the address before the bank, the byte count and the
// checksum. Jr(8, 48, 2) gives 4A 03 30 08 02 79, since the first five bytes sum to 0x87.
std::string Jr(int bank, int address, int n) {
  return WithSum({0x4A, 0x03, uint8_t(address), uint8_t(bank), uint8_t(n)});
}
// Register write frame: 0x49, 0x01, address, bank, data length, the data, then the checksum. The
// length byte comes from the parsed data, so Iw(8, 141, "03") carries length 1.
std::string Iw(int bank, int address, const std::string& data) {
  Bytes d = Hex(data);
  Bytes b = {0x49, 0x01, uint8_t(address), uint8_t(bank), uint8_t(d.size())};
  b.insert(b.end(), d.begin(), d.end());
  return WithSum(b);
}
// The address byte is fixed at 0x01 and the length is the body plus 4 (address, length, checksum
// and closing byte); the closing 00 is added after the sum. Env("09 03 73") is 01 07 09 03 73 79
// 00, since 01+07+09+03+73 = 0x87.
std::string Env(const std::string& body) {
  Bytes d = Hex(body);
  Bytes b = {0x01, uint8_t(d.size() + 4)};
  b.insert(b.end(), d.begin(), d.end());
  return WithSum(b) + " 00";
}
// The same envelope behind a single 0x56 byte, expected as one frame.
std::string Fwd(const std::string& body) {
  return "56 " + Env(body);
}
// n "00" bytes separated by spaces; n = 0 gives an empty string.
std::string Zeros(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " 00" : "00";
  return s;
}

// The result one device type should give, and the hex frames it should have put on the line, in
// order.
struct Expect {
  Result code;
  std::vector<std::string> frames;
};
// Success with these frames.
Expect Sends(std::vector<std::string> frames) {
  return {kOk, std::move(frames)};
}
// This code with nothing sent.
Expect Gives(Result code) {
  return {code, {}};
}

// One shared operation with its expectations for device types 4 (main), 5 (second) and 6
// (structured), as the test below pairs them.
struct DispatchCase {
  const char* operation;
  std::function<Result(DeviceContext&)> run;
  Expect main, second, structured;
};

// A 16-byte name with only the first three bytes set; the rest are zero, which is why the name
// frames end in 13 zero bytes.
const uint8_t kName[16] = {'A', 'B', 'C'};
const uint8_t kZero22[22] = {};
const uint8_t kZero10[10] = {};
const uint8_t kZero4[4] = {};

std::vector<DispatchCase> Cases() {
  // Outputs the lambdas write into; their copies live in each lambda.
  uint8_t b[32] = {};
  uint16_t id = 0;
  float f = 0.0f;
  bool flag = false;
  uint8_t u1 = 0, u2 = 0;
  // 1000 is E8 03 00 00 in little-endian order; the second frame writes one byte at 228, directly
  // after the four preset bytes at 224.
  const std::string reverse_preset = Iw(3, 224, "E8 03 00 00");
  const std::string reverse_checksum = Iw(3, 228, "15");
  // Where the types differ, the table shows it: the cut-off lives at bank 3 cell 220 on type 4 but
  // at bank 8 cell 10 on type 5, and type 5 sends a lone 56 before the zero-calibration envelope.
  // The display write exists only on type 4 and writes cell 2 before cell 1. The second
  // calibration gas name exists only on type 6, and the Modbus info block read on type 6 returns
  // kOk without sending anything.
  return {
      {"SetConsumptionCounter reverse",
       [](DeviceContext& c) { return SetConsumptionCounter(c, Counter::kReverse, 1000); },
       Sends({reverse_preset, reverse_checksum}), Sends({reverse_preset, reverse_checksum}),
       Sends({Env("09 03 0D 01 E8 03 00 00")})},
      {"SetConsumptionCounter standard",
       [](DeviceContext& c) { return SetConsumptionCounter(c, Counter::kStandard, 1000); },
       Sends({"42 E8 03 00 00"}), Sends({"42 E8 03 00 00"}),
       Sends({Env("09 03 0D 00 E8 03 00 00")})},
      {"WriteDeviceName", [](DeviceContext& c) { return WriteDeviceName(c, kName); },
       Sends({"37 A5 5A", Iw(4, 0, "41 42 43 " + Zeros(13))}),
       Sends({"37 A5 5A", Iw(4, 0, "41 42 43 " + Zeros(13))}),
       Sends({Env("09 03 52 41 42 43 " + Zeros(13))})},
      {"ClearErrorCode", [](DeviceContext& c) { return ClearErrorCode(c, kZero4); },
       Sends({"37 A5 5A", "49 01 28 04 04 00 00 00 00 86"}),
       Sends({"37 A5 5A", "49 01 28 04 04 00 00 00 00 86"}), Sends({Env("09 03 58 " + Zeros(4))})},
      {"ReadOptionModuleId", [=](DeviceContext& c) mutable { return ReadOptionModuleId(c, id); },
       Sends({Jr(8, 48, 2)}), Sends({Jr(0, 5, 2)}), Sends({Jr(8, 48, 2)})},
      {"ReadMBusBlock", [=](DeviceContext& c) mutable { return ReadMBusBlock(c, b); },
       Sends({Jr(8, 100, 22)}), Sends({Jr(8, 102, 22)}), Sends({Env("09 01 09")})},
      {"WriteMBusBlock", [](DeviceContext& c) { return WriteMBusBlock(c, kZero22); },
       Sends({Iw(8, 100, Zeros(22))}), Sends({Iw(8, 102, Zeros(22))}),
       Sends({Env("09 01 0A " + Zeros(22))})},
      {"ReadModbusBlock", [=](DeviceContext& c) mutable { return ReadModbusBlock(c, b); },
       Sends({Jr(8, 102, 22)}), Sends({Jr(8, 102, 22)}), Sends({Env("02 06 02")})},
      {"WriteModbusBlock", [](DeviceContext& c) { return WriteModbusBlock(c, kZero22); },
       Sends({Iw(8, 102, Zeros(22))}), Sends({Iw(8, 102, Zeros(22))}),
       Sends({Env("02 06 01 " + Zeros(22))})},
      {"ReadModbusInfoBlock", [=](DeviceContext& c) mutable { return ReadModbusInfoBlock(c, b); },
       Sends({Jr(8, 124, 26)}), Sends({Jr(8, 124, 26)}), Gives(kOk)},
      {"ReadHartModuleIdentity",
       [=](DeviceContext& c) mutable { return ReadHartModuleIdentity(c, b); },
       Sends({Jr(8, 120, 12)}), Sends({Jr(8, 120, 12)}), Sends({Jr(8, 120, 12)})},
      {"ReadHartPollingAddress",
       [=](DeviceContext& c) mutable { return ReadHartPollingAddress(c, u1); },
       Sends({Jr(8, 141, 1)}), Sends({Jr(8, 141, 1)}), Sends({Jr(8, 141, 1)})},
      {"WriteHartPollingAddress", [](DeviceContext& c) { return WriteHartPollingAddress(c, 3); },
       Sends({Iw(8, 141, "03")}), Sends({Iw(8, 141, "03")}), Sends({Iw(8, 141, "03")})},
      {"WriteHartPreambles", [](DeviceContext& c) { return WriteHartPreambles(c, 5); },
       Sends({Iw(8, 123, "05")}), Sends({Iw(8, 123, "05")}), Sends({Iw(8, 123, "05")})},
      {"ReadDisplaySettings",
       [=](DeviceContext& c) mutable { return ReadDisplaySettings(c, u1, u2); },
       Sends({Jr(8, 1, 1), Jr(8, 2, 1)}), Sends({Jr(8, 1, 1), Jr(8, 2, 1)}),
       Sends({Jr(8, 1, 1), Jr(8, 2, 1)})},
      {"WriteDisplaySettings", [](DeviceContext& c) { return WriteDisplaySettings(c, 1, 20); },
       Sends({Iw(8, 2, "14"), Iw(8, 1, "01")}), Gives(kNoDeviceType), Gives(kNoDeviceType)},
      {"ReadInsertionDepth", [=](DeviceContext& c) mutable { return ReadInsertionDepth(c, f); },
       Sends({Fwd("09 03 1A")}), Sends({Fwd("09 03 1A")}), Sends({Fwd("09 03 1A")})},
      {"WriteInsertionDepth", [](DeviceContext& c) { return WriteInsertionDepth(c, 100.0f); },
       Sends({Fwd("09 03 1B 00 00 C8 42")}), Sends({Fwd("09 03 1B 00 00 C8 42")}),
       Sends({Fwd("09 03 1B 00 00 C8 42")})},
      {"ReadNonCenterInstallation",
       [=](DeviceContext& c) mutable { return ReadNonCenterInstallation(c, flag); },
       Sends({Fwd("09 03 1D")}), Sends({Fwd("09 03 1D")}), Gives(kNotForDeviceType)},
      {"WriteNonCenterInstallation",
       [](DeviceContext& c) { return WriteNonCenterInstallation(c, true); },
       Sends({Fwd("09 03 1C 01")}), Sends({Fwd("09 03 1C 01")}), Gives(kNotForDeviceType)},
      {"ReadCutOff", [=](DeviceContext& c) mutable { return ReadCutOff(c, f); },
       Sends({Jr(3, 220, 4)}), Sends({Jr(8, 10, 4)}), Sends({Env("09 03 4D")})},
      {"WriteCutOff", [](DeviceContext& c) { return WriteCutOff(c, 1.5f); },
       Sends({Iw(3, 220, "00 00 C0 3F")}), Sends({Iw(8, 10, "00 00 C0 3F")}),
       Sends({Env("09 03 4E 00 00 C0 3F")})},
      {"ReadMaximumVelocity", [=](DeviceContext& c) mutable { return ReadMaximumVelocity(c, f); },
       Sends({"46 04 78"}), Sends({"46 04 78"}), Sends({Env("09 03 71"), Env("09 03 2C 00")})},
      {"ReadGasTypeName", [=](DeviceContext& c) mutable { return ReadGasTypeName(c, b); },
       Sends({Jr(4, 90, 10)}), Sends({Jr(4, 90, 10)}), Sends({Env("09 03 5F")})},
      {"WriteGasTypeName", [](DeviceContext& c) { return WriteGasTypeName(c, kZero10); },
       Sends({Iw(4, 90, Zeros(10))}), Sends({Iw(4, 90, Zeros(10))}),
       Sends({Env("09 03 60 " + Zeros(10))})},
      {"ReadCalibrationGasName 0",
       [=](DeviceContext& c) mutable { return ReadCalibrationGasName(c, 0, b); },
       Sends({Jr(4, 80, 10)}), Sends({Jr(4, 80, 10)}), Sends({Env("09 03 5D 00")})},
      {"ReadCalibrationGasName 1",
       [=](DeviceContext& c) mutable { return ReadCalibrationGasName(c, 1, b); },
       Gives(kNotForDeviceType), Gives(kNotForDeviceType), Sends({Env("09 03 5D 01")})},
      {"ReadTwoDirectionFlag",
       [=](DeviceContext& c) mutable { return ReadTwoDirectionFlag(c, flag); },
       Sends({Jr(2, 0, 1)}), Sends({Jr(2, 0, 1)}), Sends({Env("09 03 11")})},
      {"WriteAmbientPressure", [](DeviceContext& c) { return WriteAmbientPressure(c, 1.0f); },
       Sends({Iw(8, 6, "00 00 80 3F")}), Sends({Iw(8, 6, "00 00 80 3F")}),
       Sends({Iw(8, 6, "00 00 80 3F")})},
      {"WritePressureOffset", [](DeviceContext& c) { return WritePressureOffset(c, 0.0f); },
       Sends({Iw(8, 14, Zeros(4))}), Sends({Iw(8, 14, Zeros(4))}), Sends({Iw(8, 14, Zeros(4))})},
      {"StartZeroCalibration", [](DeviceContext& c) { return StartZeroCalibration(c); },
       Sends({Env("09 03 73")}), Sends({"56", Env("09 03 73")}), Sends({Env("09 03 73")})},
  };
}

// A fixture only; the sensor, context, port and helpers come from DeviceTest.
class SharedOperations : public DeviceTest {};

TEST_F(SharedOperations, DispatchByDeviceType) {
  for (const DispatchCase& c : Cases()) {
    // Pairs each expectation with the device type it is meant for.
    const std::pair<int, const Expect*> types[] = {
        {4, &c.main}, {5, &c.second}, {6, &c.structured}};
    for (const auto& [type, expect] : types) {
      // Clearing first makes Sent() hold only this run's frames.
      sensor.requests.clear();
      SetType(type);
      EXPECT_EQ(c.run(ctx), expect->code) << c.operation << ", type " << type;
      EXPECT_EQ(Sent(), expect->frames) << c.operation << ", type " << type;
    }
    // Nothing identified: no route at all.
    sensor.requests.clear();
    // Type 0 is the unidentified case: every operation must give kNoDeviceType before anything is
    // sent.
    SetType(0);
    EXPECT_EQ(c.run(ctx), kNoDeviceType) << c.operation;
    EXPECT_TRUE(sensor.requests.empty()) << c.operation;
  }
}

TEST_F(SharedOperations, ReverseCounterChecksumCell) {
  SetType(4);
  // First call: the preset and checksum writes are requests 0 and 1, and they leave bank 3 cell
  // 228 at 0x15.
  ASSERT_EQ(SetConsumptionCounter(ctx, Counter::kReverse, 1000), kOk);
  EXPECT_EQ(sensor.banks[3][228], 0x15);
  // The preset's own reply does not matter; the checksum write decides.
  sensor.refuse = {2};
  // The refuse indices are positions in sensor.requests, which this test never clears. The second
  // call sends requests 2 and 3, so {2} refuses its preset and the call still succeeds. The third
  // call sends 4 and 5, so {5} refuses its checksum write and the call gives kRefused.
  EXPECT_EQ(SetConsumptionCounter(ctx, Counter::kReverse, 1000), kOk);
  sensor.refuse = {5};
  EXPECT_EQ(SetConsumptionCounter(ctx, Counter::kReverse, 1000), kRefused);
}

TEST_F(SharedOperations, OptionModuleOfTheSecondModelFromTheHeaderByte) {
  SetType(5);
  // Type 5 takes the id from the header byte alone; these five header values pin the mapping, and
  // 0xFC is expected to give the same id as 0x00.
  const std::pair<uint8_t, uint16_t> cases[] = {
      {0x03, 0x8002}, {0x02, 0x8001}, {0x00, 0x8000}, {0x01, 0x8002}, {0xFC, 0x8000}};
  for (const auto& [header, expected] : cases) {
    sensor.header = header;
    uint16_t id = 0;
    ASSERT_EQ(ReadOptionModuleId(ctx, id), kOk);
    EXPECT_EQ(id, expected) << int(header);
  }
  // Type 4 reads two bytes at bank 8 cell 48 instead, low byte first: 0x03 then 0x80 give 0x8003.
  SetType(4);
  sensor.banks[8][48] = 0x03;
  sensor.banks[8][49] = 0x80;
  uint16_t id = 0;
  ASSERT_EQ(ReadOptionModuleId(ctx, id), kOk);
  EXPECT_EQ(id, 0x8003);
}

TEST_F(SharedOperations, CutOffOfTheStructuredModelComesFromItsNeighbouringRead) {
  SetType(6);
  // Key(0x0309, 0x4D) is the same command and operation as the 09 03 4D body sent for type 6; 00
  // 00 C0 3F is 1.5f as a little-endian IEEE float.
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x4D)] = {0x00, 0x00, 0xC0, 0x3F};
  float value = 7.0f;
  EXPECT_EQ(ReadCutOff(ctx, value), kOk);
  EXPECT_EQ(value, 1.5f);
  // With a structured error the read fails and the output keeps its earlier 7.0.
  sensor.structured_error = 2;
  value = 7.0f;
  EXPECT_NE(ReadCutOff(ctx, value), kOk);
  EXPECT_EQ(value, 7.0f);
}

TEST_F(SharedOperations, ValuesComeBack) {
  SetType(4);
  // Each value is seeded where the type-4 route reads it: the cut-off at bank 3 cell 220, the
  // display settings at bank 8 cells 1 and 2, the two-direction flag at bank 2 cell 0, the maximum
  // velocity at float 120, and forwarded structured replies for operations 0x1A and 0x1D.
  WriteFloatLE(&sensor.banks[3][220], 0.25f);
  sensor.banks[8][1] = 0x05;
  sensor.banks[8][2] = 30;
  sensor.banks[2][0] = 0x03;
  sensor.floats[120] = 0;
  WriteFloatLE(&sensor.floats[120], 92.5f);
  // 00 00 20 42 is 40.0f in little-endian order.
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x1A)] = {0x00, 0x00, 0x20, 0x42};
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x1D)] = {0x01, 0, 0, 0};
  float f = 0;
  uint8_t flags = 0, value = 0;
  bool set = false;
  ASSERT_EQ(ReadCutOff(ctx, f), kOk);
  EXPECT_EQ(f, 0.25f);
  ASSERT_EQ(ReadDisplaySettings(ctx, flags, value), kOk);
  EXPECT_EQ(flags, 5);
  EXPECT_EQ(value, 30);
  ASSERT_EQ(ReadTwoDirectionFlag(ctx, set), kOk);
  EXPECT_TRUE(set);
  ASSERT_EQ(ReadMaximumVelocity(ctx, f), kOk);
  EXPECT_EQ(f, 92.5f);
  ASSERT_EQ(ReadInsertionDepth(ctx, f), kOk);
  EXPECT_EQ(f, 40.0f);
  ASSERT_EQ(ReadNonCenterInstallation(ctx, set), kOk);
  EXPECT_TRUE(set);
  // The write lands in the same two cells the read used.
  ASSERT_EQ(WriteDisplaySettings(ctx, 0x02, 25), kOk);
  EXPECT_EQ(sensor.banks[8][1], 0x02);
  EXPECT_EQ(sensor.banks[8][2], 25);
}

TEST_F(SharedOperations, StructuredMaximumVelocityUsesTheSelectorRead) {
  SetType(6);
  // The selector reply's first byte, 0x02, must come back as the payload of the 2C request; in the
  // dispatch table the selector reply is all zero, so the payload there is 00. 00 00 C8 42 is
  // 100.0f.
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x71)] = {0x02, 0, 0, 0};
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x2C)] = {0x00, 0x00, 0xC8, 0x42};
  float f = 0;
  ASSERT_EQ(ReadMaximumVelocity(ctx, f), kOk);
  EXPECT_EQ(f, 100.0f);
  EXPECT_EQ(Sent()[1], Env("09 03 2C 02"));
  // A structured error on these reads gives kStepFailed rather than a transport code.
  sensor.structured_error = 0x55;
  EXPECT_EQ(ReadMaximumVelocity(ctx, f), kStepFailed);
}

TEST_F(SharedOperations, UpdateModeFailureStopsTheNameWrite) {
  SetType(4);
  // Refusing request 0, the update-mode entry, stops the operation before the name frame is sent.
  sensor.refuse = {0};
  EXPECT_EQ(WriteDeviceName(ctx, kName), kStepFailed);
  EXPECT_EQ(sensor.requests.size(), 1u);
  // The second call's entry is request 1 and its name write is request 2, so here the write itself
  // is refused.
  sensor.refuse = {2};
  EXPECT_EQ(WriteDeviceName(ctx, kName), kStepFailed);
}

TEST_F(SharedOperations, ErrorCodeClearIsRetriedOnce) {
  SetType(5);
  // Request 1 is the first clear frame; refusing it makes the operation send the same frame once
  // more, and that attempt succeeds.
  sensor.refuse = {1};
  EXPECT_EQ(ClearErrorCode(ctx, kZero4), kOk);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"37 A5 5A", "49 01 28 04 04 00 00 00 00 86",
                                              "49 01 28 04 04 00 00 00 00 86"}));
  sensor.requests.clear();
  // After clearing, refusing both the clear and its repeat ends in kStepFailed with three
  // requests: entry, clear, repeat.
  sensor.refuse = {1, 2};
  EXPECT_EQ(ClearErrorCode(ctx, kZero4), kStepFailed);
  EXPECT_EQ(sensor.requests.size(), 3u);
}

TEST_F(SharedOperations, PressureWritesAreRetriedOnce) {
  SetType(5);
  // Refusing request 0 costs one repeat. The second write sends requests 2 and 3, both refused,
  // and gives kRefused, not the kStepFailed the error-code clear gives.
  sensor.refuse = {0};
  EXPECT_EQ(WriteAmbientPressure(ctx, 1.0f), kOk);
  EXPECT_EQ(sensor.requests.size(), 2u);
  sensor.refuse = {2, 3};
  EXPECT_EQ(WritePressureOffset(ctx, 0.0f), kRefused);
  EXPECT_EQ(sensor.requests.size(), 4u);
}

TEST_F(SharedOperations, HartPollingAddressPassesReceiveCodesThrough) {
  SetType(4);
  // Each failure passes the receive code through as is and leaves the address at 9.
  uint8_t address = 9;
  sensor.refuse = {0};
  EXPECT_EQ(ReadHartPollingAddress(ctx, address), kTransportRefusalReply);
  // Each call adds one request, so positions 1, then 2 and 3, hit the second and third calls;
  // silence needs both the send and its single repeat to go unanswered.
  sensor.bad_checksum = {1};
  EXPECT_EQ(ReadHartPollingAddress(ctx, address), kChecksumMismatch);
  sensor.silent = {2, 3};
  EXPECT_EQ(ReadHartPollingAddress(ctx, address), kNoReply);
  EXPECT_EQ(address, 9);
  // Once the port is released, the read gives kPortNotOpen.
  transport::ReleaseComPort(t);
  EXPECT_EQ(ReadHartPollingAddress(ctx, address), kPortNotOpen);
}

// Over Modbus the lone prefix byte is not transmitted: the envelope goes with function 0x46.
TEST_F(SharedOperations, ZeroCalibrationOfTheSecondModelOverModbus) {
  SetType(5);
  // Selects Modbus with unit 1, which appears as the first byte written.
  transport::SelectModbus(t, 1);
  StartZeroCalibration(ctx);
  ASSERT_FALSE(com1.writes().empty());
  const Bytes& first = com1.writes()[0].bytes;
  ASSERT_GE(first.size(), 10u);
  // Only the first 10 bytes are compared: unit, function 0x46, the envelope length 07, then the
  // seven envelope bytes. Bytes after them are not checked.
  EXPECT_EQ(ToHex(first.data(), 10), "01 46 07 " + Env("09 03 73"));
}

}  // namespace
}  // namespace device
