// The worked request frames of the service protocol, the structured envelope and the channel
// envelopes, sent byte for byte to the virtual sensor; its replies must pass the program's own
// reply checks.
#include <gtest/gtest.h>

#include <cstring>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_frames.h"
#include "device/structured_frames.h"
#include "sim/commands/request_framing.h"
#include "sim/commands/service_handler.h"
#include "sim/frontends/hart_frontend.h"
#include "sim/frontends/modbus_frontend.h"
#include "sim/frontends/raw_frontend.h"
#include "sim/model/factory_contents.h"
#include "sim_world.h"
#include "transport/codes.h"
#include "transport/hart_frame.h"
#include "transport/modbus_frame.h"

namespace sim {
namespace {

using testing::Hex;

// Builds a model from the default configuration, changing only the device type.
SensorModel Sensor(int type) {
  SensorConfig c;
  c.device_type = type;
  return MakeSensor(c);
}

// Converts the hex text and hands it to HandleRequest at time 1000. The reply holds the bytes the
// sensor would send back.
ServiceReply Ask(SensorModel& m, const std::string& hex) {
  const std::vector<uint8_t> r = Hex(hex);
  return HandleRequest(m, r.data(), static_cast<int>(r.size()), 1000);
}

// Parameterised by device type; the suite is run for types 4, 5 and 6.
class WorkedFrames : public ::testing::TestWithParam<int> {};

// Each read must reply with its expected length and pass the program's own CheckChecksummedReply.
// The name read is then checked for content as well as form.
TEST_P(WorkedFrames, ChecksummedReadsPassTheProgramsChecks) {
  SensorModel m = Sensor(GetParam());
  struct Case {
    const char* request;
    int reply_length;
  };
  const Case kCases[] = {
      {"4A 03 00 04 10 9F", 19},  // device name, bank 4 address 0
      {"4A 02 02 00 01 B1", 8},   // channel 2's value
      {"4A 01 02 00 01 B2", 5},   // channel 2's unit word
      {"4A 00 00 00 00 B6", 17},  // information block
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    ServiceReply r = Ask(m, c.request);
    // The length is asserted first, so the checksum check never reads past the end of the reply.
    ASSERT_EQ(static_cast<int>(r.bytes.size()), c.reply_length);
    EXPECT_EQ(device::CheckChecksummedReply(r.bytes.data(), c.reply_length), device::kOk);
  }
  ServiceReply name = Ask(m, "4A 03 00 04 10 9F");
  // The 16 name bytes sit at offset 2 of the 19-byte reply, with two bytes before them and one
  // after. They must equal the model's device-name cell exactly.
  EXPECT_EQ(std::memcmp(name.bytes.data() + 2, CellBytes(m, device::reg::kDeviceName), 16), 0);
}

TEST_P(WorkedFrames, HeartbeatIsAcknowledged) {
  SensorModel m = Sensor(GetParam());
  // A heartbeat is answered by a single ack byte and nothing else.
  ServiceReply r = Ask(m, "49 06 00 00 08 10 11 12 13 14 15 16 17 0D");
  ASSERT_EQ(r.bytes.size(), 1u);
  EXPECT_EQ(r.bytes[0], device::kAck);
}

// On types 4 and 5 a register write is refused outside update mode. Type 6 takes the write at once
// and leaves the test early.
TEST_P(WorkedFrames, RegisterWriteNeedsUpdateModeOnTheFirstTwoModels) {
  SensorModel m = Sensor(GetParam());
  // The error-code cell is preset to a non-zero value. A write of zeros then shows up as 0, and a
  // refusal shows up as the cell keeping 0x01020304.
  SetCellU32(m, device::reg::kErrorCode, 0x01020304);
  const char* kWrite = "49 01 28 04 04 00 00 00 00 86";  // four zero bytes to bank 4 address 40
  ServiceReply outside = Ask(m, kWrite);
  ASSERT_EQ(outside.bytes.size(), 1u);
  if (GetParam() == 6) {
    EXPECT_EQ(outside.bytes[0], device::kAck);
    EXPECT_EQ(CellU32(m, device::reg::kErrorCode), 0u);
    return;
  }
  EXPECT_EQ(outside.bytes[0], device::kRefusal);
  EXPECT_EQ(CellU32(m, device::reg::kErrorCode), 0x01020304u);

  // The request is built by the program's own device layer, so simulator and program must agree on
  // its bytes.
  const device::ServiceRequest enter = device::BuildEnterUpdateMode();
  ServiceReply entered = HandleRequest(m, enter.bytes.data(), enter.length, 1000);
  ASSERT_EQ(entered.bytes, std::vector<uint8_t>{device::kAck});
  EXPECT_EQ(Ask(m, kWrite).bytes, std::vector<uint8_t>{device::kAck});
  EXPECT_EQ(CellU32(m, device::reg::kErrorCode), 0u);

  const device::ServiceRequest leave = device::BuildLeaveUpdateMode();
  // Leaving update mode gets no reply at all. The refused write that follows shows the mode really
  // was left.
  EXPECT_TRUE(HandleRequest(m, leave.bytes.data(), leave.length, 1000).bytes.empty());
  EXPECT_EQ(Ask(m, kWrite).bytes[0], device::kRefusal);
}

// With non_center_installation set, a forwarded read is answered inside an envelope. The reply
// must pass both the forward-reply check and the envelope check for address 0x01.
TEST_P(WorkedFrames, ForwardedNonCenterReadIsAnEnvelopeTheProgramAccepts) {
  SensorModel m = Sensor(GetParam());
  m.non_center_installation = 1;
  ServiceReply r = Ask(m, "56 01 07 09 03 1D CF 00");
  ASSERT_EQ(r.bytes.size(), 9u);  // 4 data bytes + 5
  EXPECT_EQ(device::CheckForwardReply(r.bytes.data(), 4), device::kOk);
  EXPECT_EQ(device::CheckEnvelope(r.bytes.data(), 9, 0x01), device::kOk);
  EXPECT_EQ(r.bytes[2], device::kAck);
  EXPECT_EQ(r.bytes[3] & 0x01, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryType, WorkedFrames, ::testing::Values(4, 5, 6));

// Presets the serial number and reads it through a structured envelope. Only type 6 is tested.
TEST(WorkedFrames, StructuredSerialNumberReadOfTheThirdModel) {
  SensorModel m = Sensor(6);
  SetCellU32(m, device::param::kSerialNumber, 24030917);
  ServiceReply r = Ask(m, "01 07 01 FF 03 F5 00");
  ASSERT_EQ(r.bytes.size(), 9u);
  EXPECT_EQ(device::CheckEnvelope(r.bytes.data(), 9, 0x01), device::kOk);
  EXPECT_EQ(r.bytes[0], 0x01);
  EXPECT_EQ(r.bytes[1], 0x09);
  EXPECT_EQ(r.bytes[2], device::kAck);
  // The value starts at byte 3, after the two header bytes and the ack checked above.
  EXPECT_EQ(device::ReadU32(r.bytes.data() + 3), 24030917u);
}

TEST(WorkedFrames, RefusalOfALongReadFillsTheCountTheProgramWaitsFor) {
  SensorModel m = Sensor(6);
  // The device name read (16 data bytes) refused by a fault: the refusal envelope stands at the
  // start and idle bytes fill up to the 21 bytes awaited.
  const std::vector<uint8_t> body = {0x09, 0x03, 0x51};
  uint8_t env[16];
  // Wraps the three-byte body for address 0x01 into env; n is the resulting frame length.
  const int n = device::BuildEnvelope(0x01, body.data(), 3, env, sizeof env);
  // The refusal entry equals the body bytes. The request is therefore refused by fault injection
  // rather than by the model.
  ServiceReply r = HandleRequest(m, env, n, 1000, RefusalList{{0x09, 0x03, 0x51}});
  // 16 data bytes plus the 5 envelope bytes give 21, the same +5 seen in the forwarded read.
  ASSERT_EQ(r.bytes.size(), 21u);
  EXPECT_EQ(device::CheckEnvelope(r.bytes.data(), 21, 0x01), device::kOk);
  EXPECT_EQ(r.bytes[2], device::kRefusal);
}

// A refused checksummed read still has its full 19-byte length and a valid checksum over its first
// 18 bytes. The program therefore reports kRefused rather than a damaged reply.
TEST(WorkedFrames, RefusedChecksummedReadKeepsACorrectChecksum) {
  SensorModel m = Sensor(4);
  const std::vector<uint8_t> r = Hex("4A 03 00 04 10 9F");
  ServiceReply reply = HandleRequest(m, r.data(), 6, 1000, RefusalList{{0x4A, 0x03}});
  ASSERT_EQ(reply.bytes.size(), 19u);
  EXPECT_EQ(reply.bytes[0], device::kRefusal);
  EXPECT_TRUE(device::ChecksumFollows(reply.bytes.data(), 18));
  EXPECT_EQ(device::CheckChecksummedReply(reply.bytes.data(), 19), device::kRefused);
}

TEST(WorkedFrames, IdentificationPerType) {
  const struct {
    int type;
    const char* text;
  } kCases[] = {{4, "LU6.0"}, {5, "LQ1.3"}, {6, "LK2.1"}};
  for (const auto& c : kCases) {
    SensorModel m = Sensor(c.type);
    // The one-byte request is answered with an ack followed by five text characters that differ by
    // type.
    ServiceReply r = Ask(m, "39");
    ASSERT_EQ(r.bytes.size(), 6u);
    EXPECT_EQ(r.bytes[0], device::kAck);
    EXPECT_EQ(std::string(r.bytes.begin() + 1, r.bytes.end()), c.text);
  }
}

// RequestLength returns one of three kinds of answer. A positive value is the full request length
// worked out from the leading bytes. 0 means more bytes are needed, and -1 means the bytes can
// never start a request. For example, "31" alone gives 0, while "31 04" gives 7.
TEST(RequestFraming, LengthsFromTheFirstBytes) {
  const struct {
    const char* bytes;
    int length;
  } kCases[] = {
      {"39", 1},
      {"32 10", 3},
      {"31 04", 7},
      {"31", 0},  // the count is not there yet
      {"35", 2},
      {"4A", 6},
      {"49 06", 14},
      {"49 01 28 04 04", 10},
      {"49 05 00 00 05", 11},
      {"42", 5},
      {"37", 3},
      {"38", 3},
      {"56 01 07", 8},
      {"56 01", 0},
      {"01 07", 7},
      {"56 01 02", -1},  // an envelope can not be shorter than four bytes
      {"A5", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    const std::vector<uint8_t> b = Hex(c.bytes);
    EXPECT_EQ(RequestLength(b.data(), static_cast<int>(b.size())), c.length);
  }
}

TEST(HartFrames, WorkedLongFrameIsAnsweredWithAReplyTheProgramDecodes) {
  SimSensor s;
  SensorConfig c;
  c.option_identifier = device::kOptionHart;
  s.model = MakeSensor(c);
  // Give the sensor the long address of the worked example: 26 4F 01 02 03.
  uint8_t* id = CellBytes(s.model, device::reg::kHartModuleIdentity);
  // The front end takes its long address from these five identity bytes. The frame below for 26 4F
  // 01 02 03 is therefore answered, and one for 26 4F 01 02 04 is not.
  id[1] = 0x26;
  id[2] = 0x4F;
  id[9] = 0x01;
  id[10] = 0x02;
  id[11] = 0x03;
  HartFrontend line;
  line.AddSensor(s);
  const device::ServiceRequest req = device::BuildReadChannelValue(2);  // 'J' 0x02 ...
  const uint8_t address[5] = {0x26, 0x4F, 0x01, 0x02, 0x03};
  const std::vector<uint8_t> frame =
      transport::EncodeHartLongRequest(address, 5, req.bytes.data(), req.length);
  // Only the first 13 bytes are pinned to the worked example; the request data and checksum that
  // follow are not compared.
  EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 13),
            Hex("FF FF FF FF FF 82 A6 4F 01 02 03 80 06"));

  // Exactly one emission must come back for one complete frame.
  std::vector<Emission> out = line.OnBytes(frame.data(), static_cast<int>(frame.size()), 1000);
  ASSERT_EQ(out.size(), 1u);
  const std::vector<uint8_t>& reply = out[0].bytes;
  transport::HartReply decoded;
  ASSERT_EQ(transport::DecodeHartReply(reply.data(), static_cast<int>(reply.size()),
                                       transport::HartFrameKind::kLong,
                                       transport::kHartLongDelimiterSearchEnd, &decoded),
            transport::kOk);
  EXPECT_EQ(decoded.data_len, 8);
  EXPECT_EQ(decoded.response_code, 0);
  // The 8 data bytes inside the HART reply are the same checksummed reply a raw line would carry,
  // found at data_offset.
  EXPECT_EQ(device::CheckChecksummedReply(reply.data() + decoded.data_offset, 8), device::kOk);
  // The answer is delayed by at least kAnswerDelayMs rather than sent at once.
  EXPECT_GE(out[0].delay_ms, kAnswerDelayMs);

  // A frame for another long address is nobody's on this line.
  const uint8_t other[5] = {0x26, 0x4F, 0x01, 0x02, 0x04};
  const std::vector<uint8_t> f2 =
      transport::EncodeHartLongRequest(other, 5, req.bytes.data(), req.length);
  EXPECT_TRUE(line.OnBytes(f2.data(), static_cast<int>(f2.size()), 2000).empty());
}

TEST(ModbusFrames, WorkedServiceFrameIsAnsweredWithACorrectCrc) {
  SimSensor s;
  SensorConfig c;
  c.option_identifier = device::kOptionModbus;
  c.modbus_slave = 17;
  s.model = MakeSensor(c);
  ModbusFrontend line;
  line.AddSensor(s);
  // Slave 17, parameter memory read of 16 bytes at address 0.
  const std::vector<uint8_t> frame = Hex("11 42 03 32 10 00 D7 1E");
  // All 8 bytes of the frame are given in one call.
  std::vector<Emission> out = line.OnBytes(frame.data(), 8, 1000);
  ASSERT_EQ(out.size(), 1u);
  const std::vector<uint8_t>& reply = out[0].bytes;
  // 17 data bytes: the ack plus the 16 parameter bytes that were asked for.
  ASSERT_EQ(static_cast<int>(reply.size()), transport::ModbusReplyLength(17));
  uint8_t data[17];
  EXPECT_EQ(transport::DecodeModbusReply(reply.data(), 17, data), transport::Received::Bytes(17));
  EXPECT_EQ(data[0], device::kAck);
  // The bytes after the ack must match the first 16 bytes of parameter memory, since the request
  // was for address 0 and length 16.
  EXPECT_EQ(std::memcmp(data + 1, s.model.parameters.data(), 16), 0);

  // Slave 18 is not on the line; a damaged CRC is not answered.
  std::vector<uint8_t> other = Hex("12 42 03 32 10 00");
  // The CRC is computed and appended low byte first, so this frame is valid. Its silence then
  // comes from the slave address alone.
  const uint16_t crc = transport::ModbusCrc16(other.data(), 6);
  other.push_back(static_cast<uint8_t>(crc));
  other.push_back(static_cast<uint8_t>(crc >> 8));
  EXPECT_TRUE(line.OnBytes(other.data(), 8, 2000).empty());
  // Only the last byte differs from the valid frame above, so this silence is caused by the CRC
  // alone.
  const std::vector<uint8_t> damaged = Hex("11 42 03 32 10 00 D7 1F");
  EXPECT_TRUE(line.OnBytes(damaged.data(), 8, 3000).empty());
}

TEST(ModbusFrames, ForwardFunctionCarriesTheEnvelopeWithOrWithoutThePrefixCount) {
  SimSensor s;
  SensorConfig c;
  c.device_type = 5;
  c.option_identifier = device::kOptionModbus;
  s.model = MakeSensor(c);
  // A known depth is set so the forwarded reply can be checked for that exact float.
  s.model.insertion_depth_mm = 85.0f;
  ModbusFrontend line;
  line.AddSensor(s);
  const uint8_t payload[3] = {0x09, 0x03, 0x1A};
  const device::ServiceRequest fwd = device::BuildForwardRequest(payload, 3, 4);
  // With the 0x56 in the request: function 0x46, the count still counting the 0x56.
  const transport::ModbusRequest with_prefix =
      transport::EncodeModbusRequest(1, false, fwd.bytes.data(), fwd.length);
  // Armed by a lone 0x56 before: the envelope goes whole.
  const transport::ModbusRequest armed =
      transport::EncodeModbusRequest(1, true, fwd.bytes.data() + 1, fwd.length - 1);
  uint64_t t = 1000;
  // Both encodings of the same forward request must produce the same 9-byte reply.
  for (const transport::ModbusRequest* r : {&with_prefix, &armed}) {
    std::vector<Emission> out =
        line.OnBytes(r->frame.data(), static_cast<int>(r->frame.size()), t += 1000);
    ASSERT_EQ(out.size(), 1u);
    uint8_t data[9];
    ASSERT_EQ(transport::DecodeModbusReply(out[0].bytes.data(), 9, data),
              transport::Received::Bytes(9));
    EXPECT_EQ(device::CheckForwardReply(data, 4), device::kOk);
    // The float is read little-endian from offset 3 of the decoded data.
    EXPECT_FLOAT_EQ(device::ReadFloatLE(data + 3), 85.0f);
  }
}

}  // namespace
}  // namespace sim
