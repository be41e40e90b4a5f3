/*
 * Checks the channel and counter readers of the device types. The cases cover which sensor channel
 * each program channel reads, whether the value is decoded as an integer or a float, when the unit
 * word is asked for and when the reader supplies it, range checks, structured reads for type 6,
 * quick values, units decoded from flag bytes, the scale, the flow direction, and the order and
 * result of the poll readers. The fixture gives each sensor channel a value, status and unit word
 * that identify it.
 */
#include "device/measured_values.h"

#include <bit>

#include "device/device_float.h"
#include "device/result_codes.h"
#include "device/service_frames.h"
#include "device/tests/device_fixture.h"

namespace device {
namespace {

using testing::Bytes;
using testing::DeviceTest;

std::array<uint8_t, 4> Device(float v) {
  return PackDeviceFloat(v);
}
// Integer channels hold a little-endian count rather than a device float.
std::array<uint8_t, 4> Le(uint32_t v) {
  std::array<uint8_t, 4> b;
  WriteU32(b.data(), v);
  return b;
}

class MeasuredValues : public DeviceTest {
 protected:
  MeasuredValues() {
    // Every sensor channel holds 100 + its number, as a device float, and a unit word that
    // names it: unit = channel + 10, two decimals.
    for (int c = 0; c < 20; ++c) {
      // Channel 3, for example, holds 103.0, status 0x43 and unit word 0x020D, which means 2
      // decimals and unit 13.
      sensor.channel_values[c] = Device(100.0f + c);
      sensor.channel_status[c] = static_cast<uint8_t>(0x40 + c);
      sensor.unit_words[c] = static_cast<uint16_t>(0x0200 | (c + 10));
    }
  }
};

struct Type5Case {
  int program;
  int sensor_channel;
  bool counter;
  // Other values are the decimals (high byte) and unit (low byte) the reader supplies with no
  // second request.
  int unit_word;  // -1: asked for (0x02xx)
};

// The second model: program channel -> sensor channel, integer or float, and the unit word.
TEST_F(MeasuredValues, SecondModelChannelTable) {
  const Type5Case cases[] = {
      {0, 0, false, -1},      {1, 1, false, -1},      {2, 2, false, -1},  {3, 3, true, -1},
      {4, 7, true, 0},        {5, 4, false, 0x0101},  {6, 12, false, 0},  {7, 12, false, 0},
      {8, 14, false, 0},      {9, 15, false, 0},      {10, 16, false, 0}, {11, 17, false, 0},
      {12, 4, false, 0x0101}, {13, 5, false, 0x0101}, {14, 6, false, 0},  {18, 18, false, 0},
  };
  SetType(5);
  // Sensor channels 3 and 7 are the integer counters, so they hold little-endian counts.
  sensor.channel_values[3] = Le(123456);
  sensor.channel_values[7] = Le(654321);
  for (const Type5Case& c : cases) {
    sensor.requests.clear();
    ChannelValue v;
    ASSERT_EQ(ReadChannel(ctx, c.program, v), kOk) << c.program;
    // Built with the frame builder, so the first request must match it byte for byte.
    const std::string value_request = testing::ToHex(
        BuildReadChannelValue(static_cast<uint8_t>(c.sensor_channel)).bytes.data(), 6);
    ASSERT_GE(sensor.requests.size(), 1u);
    EXPECT_EQ(Sent()[0], value_request) << c.program;
    if (c.counter) {
      EXPECT_EQ(v.AsCounter(), c.sensor_channel == 3 ? 123456u : 654321u);
    } else {
      EXPECT_EQ(v.AsFloat(), 100.0f + c.sensor_channel) << c.program;
    }
    EXPECT_EQ(v.status, 0x40 + c.sensor_channel);
    if (c.unit_word < 0) {
      ASSERT_EQ(sensor.requests.size(), 2u) << c.program;
      EXPECT_EQ(v.decimals, 2);
      EXPECT_EQ(v.unit, c.sensor_channel + 10);
    } else {
      EXPECT_EQ(sensor.requests.size(), 1u) << c.program;
      EXPECT_EQ(v.decimals, c.unit_word >> 8) << c.program;
      EXPECT_EQ(v.unit, c.unit_word & 0xFF) << c.program;
    }
  }
}

TEST_F(MeasuredValues, ChannelRanges) {
  ChannelValue v;
  SetType(4);
  // The checks stop before sending anything, so these calls leave the request list empty.
  EXPECT_EQ(ReadChannel(ctx, 13, v), kOutOfRange);
  EXPECT_EQ(ReadChannel(ctx, -1, v), kOutOfRange);
  SetType(5);
  // Type 5 has no program channels 15 and 17, nor anything past 18.
  EXPECT_EQ(ReadChannel(ctx, 15, v), kOutOfRange);
  EXPECT_EQ(ReadChannel(ctx, 17, v), kOutOfRange);
  EXPECT_EQ(ReadChannel(ctx, 19, v), kOutOfRange);
  SetType(6);
  EXPECT_EQ(ReadChannel(ctx, 13, v), kOutOfRange);
  SetType(0);
  EXPECT_EQ(ReadChannel(ctx, 2, v), kNoDeviceType);
  EXPECT_TRUE(sensor.requests.empty());
}

TEST_F(MeasuredValues, MainModelChannels) {
  SetType(4);
  sensor.channel_values[4] = Le(777);
  struct Case {
    int channel;
    bool asked;
    int decimals, unit;
  } cases[] = {{0, true, 2, 10}, {2, true, 2, 12},   {4, false, 1, 1},
               {5, false, 1, 1}, {6, false, 1, 44},  {7, false, 1, 44},
               {8, false, 1, 1}, {12, false, 1, 44}, {9, true, 2, 19}};
  for (const auto& c : cases) {
    sensor.requests.clear();
    ChannelValue v;
    ASSERT_EQ(ReadChannel(ctx, c.channel, v), kOk);
    EXPECT_EQ(sensor.requests.size(), c.asked ? 2u : 1u) << c.channel;
    EXPECT_EQ(v.decimals, c.decimals) << c.channel;
    EXPECT_EQ(v.unit, c.unit) << c.channel;
  }
  ChannelValue counter;
  ASSERT_EQ(ReadChannel(ctx, 4, counter), kOk);
  EXPECT_EQ(counter.AsCounter(), 777u);
}

TEST_F(MeasuredValues, FailedValueReadLeavesTheValue) {
  SetType(4);
  ChannelValue v;
  v.bits = 0x12345678;
  v.status = 9;
  sensor.bad_checksum = {0};
  // A checksum mismatch is not repeated: one request, and the value and status are left as they
  // were.
  EXPECT_EQ(ReadChannel(ctx, 2, v), kChecksumMismatch);
  EXPECT_EQ(v.bits, 0x12345678u);
  EXPECT_EQ(v.status, 9);
  EXPECT_EQ(sensor.requests.size(), 1u);
}

TEST_F(MeasuredValues, StructuredChannel) {
  SetType(6);
  uint8_t value[4];
  WriteFloatLE(value, 12.5f);
  // Seven bytes: the little-endian float, decimals 3, unit 19, status 5. The request checksum is
  // 0x100 - 0x13 = 0xED.
  sensor.structured_channels[2] = {value[0], value[1], value[2], value[3], 3, 19, 0x05};
  ChannelValue v;
  ASSERT_EQ(ReadChannel(ctx, 2, v), kOk);
  EXPECT_EQ(Sent(), std::vector<std::string>{"01 09 04 01 01 02 01 ED 00"});
  EXPECT_EQ(v.AsFloat(), 12.5f);
  EXPECT_EQ(v.decimals, 3);
  EXPECT_EQ(v.unit, 19);
  EXPECT_EQ(v.status, 5);
}

TEST_F(MeasuredValues, Consumption) {
  sensor.channel_values[3] = Le(1000);
  sensor.channel_values[4] = Le(44);
  sensor.channel_values[7] = Le(77);
  sensor.unit_words[3] = 0x0018;
  CounterValue c;
  SetType(4);
  ASSERT_EQ(ReadConsumption(ctx, 3, c), kOk);
  EXPECT_EQ(c.value, 1000u);
  EXPECT_EQ(c.unit_word, 0x0018);
  // Selector 3 reads channel 3's value and then its unit word, 0x0018.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"4A 02 03 00 01 B0", "4A 01 03 00 01 B1"}));
  ASSERT_EQ(ReadConsumption(ctx, 4, c), kOk);
  EXPECT_EQ(c.value, 44u);
  // Selector 5 is rejected because only 3 and 4 are counters here.
  EXPECT_EQ(ReadConsumption(ctx, 5, c), kBadCounterSelector);
  SetType(5);
  ASSERT_EQ(ReadConsumption(ctx, 4, c), kOk);
  // On type 5, selector 4 reads sensor channel 7.
  EXPECT_EQ(c.value, 77u);
  SetType(6);
  // 0x2710 little-endian = 10000. The unit byte 24 becomes the unit word and the status byte the
  // status, all in one request.
  sensor.structured_channels[3] = {0x10, 0x27, 0, 0, 0, 24, 1};
  sensor.requests.clear();
  ASSERT_EQ(ReadConsumption(ctx, 3, c), kOk);
  EXPECT_EQ(c.value, 10000u);
  EXPECT_EQ(c.unit_word, 24);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(sensor.requests.size(), 1u);
}

TEST_F(MeasuredValues, QuickValues) {
  sensor.quick_values[0] = Device(512.25f);
  sensor.quick_values[1] = Device(3.5f);
  sensor.quick_values[2] = Device(7.0f);
  sensor.quick_values[3] = Le(4321);
  // Quick values take their units from ctx.units, not from the sensor.
  ctx.units = {46, 12, 27};  // flow kg/s, velocity Nm/s, consumption Nm3
  SetType(4);
  ChannelValue v;
  ASSERT_EQ(ReadQuickValue(ctx, 0, v), kOk);
  EXPECT_EQ(v.AsFloat(), 512.25f);
  EXPECT_EQ(v.decimals, 2);
  EXPECT_EQ(v.unit, 40);
  ASSERT_EQ(ReadQuickValue(ctx, 1, v), kOk);
  EXPECT_EQ(v.AsFloat(), 3.5f);
  EXPECT_EQ(v.decimals, 1);
  EXPECT_EQ(v.unit, 12);
  ASSERT_EQ(ReadQuickValue(ctx, 2, v), kOk);
  // The decimals of quick value 2 depend on the flow unit: 46 gives 3, 53 gives 2 and 14 gives 1.
  EXPECT_EQ(v.decimals, 3);
  EXPECT_EQ(v.unit, 46);
  ctx.units.flow = 53;
  ASSERT_EQ(ReadQuickValue(ctx, 2, v), kOk);
  EXPECT_EQ(v.decimals, 2);
  ctx.units.flow = 14;
  ASSERT_EQ(ReadQuickValue(ctx, 2, v), kOk);
  EXPECT_EQ(v.decimals, 1);
  ASSERT_EQ(ReadQuickValue(ctx, 3, v), kOk);
  // The integer count 4321 is shown as a float with no decimals.
  EXPECT_EQ(v.AsFloat(), 4321.0f);
  EXPECT_EQ(v.decimals, 0);
  EXPECT_EQ(v.unit, 27);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(ReadQuickValue(ctx, 4, v), kOutOfRange);
  // The last request is still selector 3's, so selector 4 sent nothing.
  EXPECT_EQ(Sent().back(), "35 03");
}

struct UnitCase {
  // The bytes at parameters 59, 177 and 24 respectively.
  uint8_t a, b, o;
  int velocity, flow, consumption, output;
};

TEST_F(MeasuredValues, OutputUnitsFromTheFlagBytes) {
  const UnitCase cases[] = {
      {0x10, 0x08, 0x00, 12, 21, 28, 21},  // l/min with Norm
      {0x18, 0x00, 0x00, 10, 16, 25, 16},  // l/min tested before l/s
      {0x21, 0x00, 0x01, 10, 14, 24, 10},  // output follows the velocity
      {0x81, 0x02, 0x02, 10, 117, 119, 117},
  };
  for (int type : {4, 5}) {
    SetType(type);
    for (const UnitCase& c : cases) {
      sensor.params[59] = c.a;
      sensor.params[177] = c.b;
      sensor.params[24] = c.o;
      int output = -1;
      ASSERT_EQ(ReadOutputUnits(ctx, output), kOk);
      int v, f, k;
      GetUnitSelection(ctx, v, f, k);
      EXPECT_EQ(v, c.velocity);
      EXPECT_EQ(f, c.flow);
      EXPECT_EQ(k, c.consumption);
      EXPECT_EQ(output, c.output);
    }
  }
  sensor.requests.clear();
  int output = 0;
  ReadOutputUnits(ctx, output);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"32 01 3B", "32 01 B1", "32 01 18"}));
}

TEST_F(MeasuredValues, OutputUnitsOfTheStructuredModel) {
  SetType(6);
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x09)] = {20, 0, 0, 0};
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x65)] = {12, 0, 0, 0};
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x67)] = {27, 0, 0, 0};
  int output = -5;
  ASSERT_EQ(ReadOutputUnits(ctx, output), kOk);
  // Type 6 leaves the output unit untouched and stores the three units in ctx.units.
  EXPECT_EQ(output, -5);
  EXPECT_EQ(ctx.units.flow, 20);
  EXPECT_EQ(ctx.units.velocity, 12);
  EXPECT_EQ(ctx.units.consumption, 27);
  SetType(0);
  EXPECT_EQ(ReadOutputUnits(ctx, output), kNoDeviceType);
}

TEST_F(MeasuredValues, FlowDirectionAndRefresh) {
  SetType(4);
  sensor.runtime[2] = 0x01;
  uint8_t direction = 0;
  ASSERT_EQ(ReadFlowDirection(ctx, direction), kOk);
  EXPECT_EQ(direction, 1);
  // The direction is one runtime byte at address 2.
  EXPECT_EQ(Sent().back(), "4A 05 02 00 01 AE");
  sensor.requests.clear();
  EXPECT_EQ(RefreshOutputUnits(ctx), kOk);
  // RefreshOutputUnits sends four requests.
  EXPECT_EQ(sensor.requests.size(), 4u);
  for (int type : {0, 5, 6}) {
    SetType(type);
    sensor.requests.clear();
    EXPECT_EQ(ReadFlowDirection(ctx, direction), kNoDeviceType);
    EXPECT_TRUE(sensor.requests.empty());
  }
}

TEST_F(MeasuredValues, Scale) {
  WriteFloatLE(&sensor.params[25], 0.0f);
  WriteFloatLE(&sensor.params[29], 250.0f);
  float low = -1, high = -1;
  SetType(5);
  ASSERT_EQ(ReadScale(ctx, low, high), kOk);
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 250.0f);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"32 04 19", "32 04 1D", "32 01 18"}));
  sensor.refuse = {5};
  // This call's requests are numbers 3, 4 and 5, so its third, the flag byte, is the refused one.
  EXPECT_EQ(ReadScale(ctx, low, high), kStepFailed);
  SetType(6);
  // The structured scale reply has a byte before the low float, which sits at offset 1, and the
  // high float at offset 5.
  Bytes data(9);
  WriteFloatLE(&data[1], 2.0f);
  WriteFloatLE(&data[5], 80.0f);
  sensor.structured[testing::FakeSensor::Key(0x0309, 0x18)] = data;
  ASSERT_EQ(ReadScale(ctx, low, high), kOk);
  EXPECT_EQ(low, 2.0f);
  EXPECT_EQ(high, 80.0f);
}

// The second model shows the reverse direction when its channel 13 is not above zero.
TEST_F(MeasuredValues, SecondModelPollByDirection) {
  SetType(5);
  ChannelValue velocity, flow;
  sensor.channel_values[13] = Device(1.0f);
  ASSERT_EQ(ReadPollVelocityAndFlow(ctx, velocity, flow), kOk);
  EXPECT_EQ(velocity.AsFloat(), 101.0f);
  EXPECT_EQ(flow.AsFloat(), 102.0f);
  EXPECT_EQ(Sent()[0], "4A 02 0D 00 01 A6");

  sensor.channel_values[13] = Device(0.0f);
  sensor.requests.clear();
  // Channel 13 reads 0.0, so velocity and flow come from sensor channels 5 and 6 and are negated:
  // 105 becomes -105.
  ASSERT_EQ(ReadPollVelocityAndFlow(ctx, velocity, flow), kOk);
  // Program channels 13 and 14 are sensor channels 5 and 6.
  EXPECT_EQ(Sent()[1], "4A 02 05 00 01 AE");
  EXPECT_EQ(velocity.AsFloat(), -105.0f);
  EXPECT_EQ(flow.AsFloat(), -106.0f);
}

TEST_F(MeasuredValues, PollCounters) {
  sensor.channel_values[3] = Le(5);
  sensor.channel_values[4] = Le(6);
  CounterValue standard, reverse;
  SetType(4);
  ASSERT_EQ(ReadPollCounters(ctx, standard, reverse), kOk);
  EXPECT_EQ(standard.value, 5u);
  EXPECT_EQ(reverse.value, 6u);
  SetType(6);
  sensor.structured_channels[3] = {9, 0, 0, 0, 0, 24, 0};
  // The structured model reads only the standard counter, so the reverse value is kept as set.
  reverse.value = 1234;
  ASSERT_EQ(ReadPollCounters(ctx, standard, reverse), kOk);
  EXPECT_EQ(standard.value, 9u);
  EXPECT_EQ(reverse.value, 1234u);
}

// Two reads of one poll go out in the order written, and the poll's result is the first failure
// (not a blend of both codes).
TEST_F(MeasuredValues, PollReadsGoOutInOrderAndKeepTheFirstFailure) {
  // Returns the number of the first request starting with the prefix, or -1.
  auto index_of = [this](const std::string& prefix) {
    const auto sent = Sent();
    for (size_t i = 0; i < sent.size(); ++i)
      if (sent[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  CounterValue standard, reverse;
  SetType(4);
  ASSERT_EQ(ReadPollCounters(ctx, standard, reverse), kOk);
  ASSERT_GE(index_of("4A 02 03"), 0);
  EXPECT_LT(index_of("4A 02 03"), index_of("4A 02 04"));

  SetType(5);
  sensor.channel_values[13] = Device(1.0f);
  sensor.requests.clear();
  ChannelValue velocity, flow;
  ASSERT_EQ(ReadPollVelocityAndFlow(ctx, velocity, flow), kOk);
  // Sensor channel 13 decides the direction; then velocity (1), then flow (2).
  EXPECT_EQ(index_of("4A 02 0D"), 0);
  ASSERT_GE(index_of("4A 02 01"), 0);
  EXPECT_LT(index_of("4A 02 01"), index_of("4A 02 02"));

  // Standard counter silent (request and its repeat), reverse counter refused.
  SetType(4);
  sensor.requests.clear();
  // Requests 0 and 1 are the standard counter and its repeat, 2 the reverse counter, so kNoReply
  // shows that the first failure decides the result.
  sensor.silent = {0, 1};
  sensor.refuse = {2};
  EXPECT_EQ(ReadPollCounters(ctx, standard, reverse), kNoReply);
}

}  // namespace
}  // namespace device
