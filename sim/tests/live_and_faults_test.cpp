// Live values that move like a process, and the faults a sensor can be told to have, seen
// through the program's own transport and device layers in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/service_frames.h"
#include "sim/model/live_values.h"
#include "sim_world.h"
#include "transport/codes.h"

namespace sim {
namespace {

using testing::SimWorld;

// AdvanceLive at time 0 sets the starting point, so the counter difference covers exactly one hour
// of virtual time. The expected volume works in cubic metres: the cross-section cell is scaled by
// 1e-6 into m², and velocity × area × the 0.82 profile × 3600 s gives one hour's volume. The 10%
// band absorbs the noise around the nominal velocity.
TEST(LiveValues, CountersCountTheFlowThatPassed) {
  SensorConfig c;
  SensorModel m = MakeSensor(c);
  AdvanceLive(m, 0);
  const uint32_t before = StandardCounter(m);
  AdvanceLive(m, 3600 * 1000);  // one hour at about the nominal velocity
  const double area_m2 = CellFloat(m, device::floatmem::kPipeCrossSection) * 1e-6;
  const double expected_m3 = m.process.nominal_velocity_ms * area_m2 * 0.82 * 3600;
  EXPECT_NEAR(StandardCounter(m) - before, expected_m3, expected_m3 * 0.1);
  // With reverse_flow left off, the reverse counter must still read 12 after the hour.
  EXPECT_EQ(ReverseCounter(m), 12u);  // nothing flowed the other way
  // The hour counter since the last reset has moved by one.
  EXPECT_EQ(device::ReadU32(&m.runtime[device::runtime::kHoursSinceReset.address]), 1u);
}

// Samples every 500 ms over two minutes. Each velocity must stay within 8% of 6.0. The flow must
// match velocity × area × profile × 3600 to 1e-6, so FlowInUnit is derived from the same velocity
// sample and carries no noise of its own.
TEST(LiveValues, FlowFollowsVelocityPipeAndUnitAndStaysNearTheMean) {
  SensorConfig c;
  SensorModel m = MakeSensor(c);
  for (uint64_t t = 0; t <= 120000; t += 500) {
    AdvanceLive(m, t);
    const double v = VelocityInUnit(m);
    EXPECT_NEAR(v, 6.0, 6.0 * 0.08);
    // Norm m3/h: velocity x cross-section x profile x 3600.
    const double area_m2 = CellFloat(m, device::floatmem::kPipeCrossSection) * 1e-6;
    EXPECT_NEAR(FlowInUnit(m), v * area_m2 * 0.82 * 3600, 1e-6);
  }
  // Litres per minute: the same flow, 16.67 times the number.
  const double m3h = FlowInUnit(m);
  // 0x11 in unit flags A is the setting the test uses for litres per minute. 1 m³/h is 1000 l over
  // 60 min, or 16.667 l/min, so a flow of 10 m³/h must now read about 166.7.
  SetCellByte(m, device::param::kUnitFlagsA, 0x11);
  EXPECT_NEAR(FlowInUnit(m), m3h * 16.66666, 0.01);
}

// Seeds 7 and 8 are compared sample by sample.
TEST(LiveValues, SameSeedSameSeriesOtherSeedOtherNoise) {
  SensorConfig c;
  c.seed = 7;
  SensorModel a = MakeSensor(c), b = MakeSensor(c);
  c.seed = 8;
  SensorModel other = MakeSensor(c);
  bool differs = false;
  for (uint64_t t = 0; t < 10000; t += 250) {
    AdvanceLive(a, t);
    AdvanceLive(b, t);
    AdvanceLive(other, t);
    // EXPECT_EQ rather than EXPECT_NEAR: the same seed must give bit-identical velocities at each
    // step, so the series depends only on seed and time.
    EXPECT_EQ(VelocityInUnit(a), VelocityInUnit(b));
    // Over the 40 samples from 0 to 9750 ms, a single unequal value from the seed-8 sensor is
    // enough to set `differs`.
    differs = differs || VelocityInUnit(a) != VelocityInUnit(other);
  }
  EXPECT_TRUE(differs);
}

// Channel 6 maps flow linearly onto 4..20 over 0..scale high. With scale high 100 and a flow of
// 25, it reads 4 + 16 × 25 / 100 = 8.0.
TEST(LiveValues, AnalogOutputFollowsTheScaling) {
  SensorConfig c;
  SensorModel m = MakeSensor(c);
  AdvanceLive(m, 0);
  AdvanceLive(m, 1000);
  const double flow = FlowInUnit(m);
  const ChannelReading out1 = ReadSensorChannel(m, 6);  // output 1 carries flow, 0 to 100
  EXPECT_NEAR(out1.value, 4.0 + 16.0 * flow / 100.0, 1e-3);
  EXPECT_EQ(out1.unit, 44);
  // Halving scale high to 50 doubles the slope, so the same flow of 25 now reads 4 + 16 × 25 / 50
  // = 12.0.
  SetCellFloat(m, device::param::kScaleHigh, 50.0f);
  EXPECT_NEAR(ReadSensorChannel(m, 6).value, 4.0 + 16.0 * flow / 50.0, 1e-3);
}

TEST(LiveValues, PressureOfTheSecondModelHasItsOffsetApplied) {
  SensorConfig c;
  c.device_type = 5;
  c.process.pressure_bar = 1.020;
  SensorModel m = MakeSensor(c);
  EXPECT_NEAR(ReadSensorChannel(m, 18).value, 1.020, 0.001);
  // The offset is subtracted from the configured pressure: 1.020 − 0.007 = 1.013.
  SetCellFloat(m, device::reg::kPressureOffset, 0.007f);
  EXPECT_NEAR(ReadSensorChannel(m, 18).value, 1.013, 0.001);
  // An erased offset cell counts as no offset.
  std::memset(CellBytes(m, device::reg::kPressureOffset), 0xFF, 4);
  EXPECT_NEAR(ReadSensorChannel(m, 0).value, 1.020, 0.001);
}

// The sensor is built by hand instead of through ServiceKitSensor so its config can carry
// reverse_flow. The frontend and serial peer must exist before ConnectServiceKit, which talks
// through them.
TEST(LiveValues, ReverseFlowOnTheSecondModelReadsNegatedThroughThePoll) {
  SimWorld w;
  SensorConfig c;
  c.device_type = 5;
  c.process.reverse_flow = true;
  SimSensor& s = w.AddSensor(c);
  w.frontend = std::make_unique<RawFrontend>(s, "kit");
  w.serial_peer = std::make_unique<SimSerialPeer>(w.com1, *w.frontend);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  device::ChannelValue velocity, flow;
  ASSERT_EQ(device::ReadPollVelocityAndFlow(w.ctx, velocity, flow), device::kOk);
  // Below −5 rather than just below 0: the whole velocity is negated, not merely reduced by noise.
  EXPECT_LT(velocity.AsFloat(), -5.0f);
  EXPECT_LT(flow.AsFloat(), 0.0f);
}

// Quick value 0 is a signal in mV. It must lie strictly between the sensor's U0 and U1
// characteristic points, which are read in the device's own float format.
TEST(LiveValues, ZeroFlowSignalIsBetweenTheCharacteristicPoints) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(4);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  device::ChannelValue signal;
  ASSERT_EQ(device::ReadQuickValue(w.ctx, 0, signal), device::kOk);
  EXPECT_EQ(signal.unit, 40);  // mV
  EXPECT_GT(signal.AsFloat(), CellDeviceFloat(s.model, device::param::kZeroSignalU0));
  EXPECT_LT(signal.AsFloat(), CellDeviceFloat(s.model, device::param::kUpperSignalU1));
}

// Faults on the service kit, each with what the program's layers make of it.
TEST(Faults, SilentSensorIsAskedTwiceThenGivesUp) {
  // A silent sensor makes Identify send its request exactly twice, counted from the cleared write
  // records. More than 1100 ms of virtual time must also pass, so the layer waited out its
  // timeouts instead of failing at once.
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(4);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  s.faults.silent = true;
  w.com1.ClearRecords();
  const uint64_t start = w.clock.Now();
  uint8_t id[7];
  EXPECT_EQ(device::Identify(w.ctx, id), device::kNoReply);
  EXPECT_EQ(w.com1.writes().size(), 2u);
  EXPECT_GT(w.clock.Now() - start, 1100u);
}

TEST(Faults, LateReplyIsTakenAfterTheRepeat) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(4);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  // A 700 ms delay misses the first wait, but the reply is still taken after the repeat. The
  // identification after its first byte must read "LU6.0".
  s.faults.delay_ms = 700;
  uint8_t id[7];
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id) + 1), "LU6.0");
}

TEST(Faults, RefusedCommandAndWrongChecksum) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(4);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  // The parsed refusal set covers the 16-byte read of bank 4. The channel-unit read goes through
  // the same command letter and must still be served.
  ASSERT_TRUE(ParseRefusals("4A03", s.faults.refuse));
  uint8_t name[16];
  EXPECT_EQ(device::ReadRegisters(w.ctx, 4, 0, 16, name), device::kRefused);
  uint16_t unit = 0;
  EXPECT_EQ(device::ReadChannelUnit(w.ctx, 2, unit), device::kOk);  // other 'J' reads still served
  s.faults.refuse.clear();
  // With refusals cleared, a bad checksum shows up as kChecksumMismatch, a code distinct from
  // kRefused.
  s.faults.bad_checksum = true;
  EXPECT_EQ(device::ReadRegisters(w.ctx, 4, 0, 16, name), device::kChecksumMismatch);
}

TEST(Faults, NoiseAheadOfHartRepliesIsSkipped) {
  SimWorld w;
  HartFrontend& line = w.HartLine();
  SimSensor& s = w.HartSensor(line, 1);
  // Three noise bytes precede each HART reply, yet Identify succeeds, so the transport skips them
  // before the frame.
  s.faults.noise_bytes = 3;
  ASSERT_EQ(w.ConnectHart(1), 0);
  uint8_t id[7];
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);
}

// The same bad_checksum fault shows differently per line. Each block builds its own SimWorld, so
// no state carries from the Modbus case into the HART case.
TEST(Faults, WrongCrcOnModbusAndWrongChecksumOnHart) {
  {
    SimWorld w;
    ModbusFrontend& line = w.ModbusLine();
    SimSensor& s = w.ModbusSensor(line, 4, 2);
    ASSERT_EQ(w.ConnectModbus(2), 0);
    s.faults.bad_checksum = true;
    uint8_t id[7];
    EXPECT_EQ(device::Identify(w.ctx, id), device::kRefused);  // the transport's -12
  }
  {
    SimWorld w;
    HartFrontend& line = w.HartLine();
    SimSensor& s = w.HartSensor(line, 0);
    ASSERT_EQ(w.ConnectHart(0), 0);
    s.faults.bad_checksum = true;
    uint8_t id[7];
    // On HART, any failing result is accepted here; the fixed message box text is what identifies
    // the checksum fault.
    EXPECT_NE(device::Identify(w.ctx, id), device::kOk);
    ASSERT_FALSE(w.boxes.shown.empty());
    EXPECT_EQ(w.boxes.shown.back().text, "received checksum is not equal !");
  }
}

TEST(Faults, SplitBluetoothReplyArrivesWhole) {
  SimWorld w;
  SimSensor& s = w.BluetoothSensor(4);
  ASSERT_EQ(w.ConnectBluetooth(), 0);
  // The reply arrives in three parts 40 ms apart. The 16-byte name still comes through whole, so
  // the Bluetooth receive keeps reading until the reply is complete.
  s.faults.split_parts = 3;
  s.faults.split_gap_ms = 40;
  uint8_t name[16];
  EXPECT_EQ(device::ReadRegisters(w.ctx, 4, 0, 16, name), device::kOk);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "Compressor 2");
}

TEST(Faults, MutedSensorFallsSilentOnceItsModuleRestarted) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(4);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  // With one restart as the limit, the sensor keeps answering inside update mode. LeaveUpdateMode
  // restarts the module (module_restarts becomes 1), and Identify then gets no reply.
  s.faults.mute_after_restarts = 1;
  uint8_t id[7];
  EXPECT_EQ(device::EnterUpdateMode(w.ctx), device::kOk);
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);  // still answering in update mode
  device::LeaveUpdateMode(w.ctx);
  EXPECT_EQ(s.model.module_restarts, 1);
  EXPECT_EQ(device::Identify(w.ctx, id), device::kNoReply);
}

TEST(Faults, DroppedBluetoothLinkServesAgainOnANewConnection) {
  SimWorld w;
  SimSensor& s = w.BluetoothSensor(4);
  ASSERT_EQ(w.ConnectBluetooth(), 0);
  s.faults.drop_link_after = 1;
  // Resetting the reply count makes drop_link_after count from this point. The first socket is
  // kept so the reconnect can be shown to open a new one.
  s.replies = 0;
  const platform::BtSocket first = w.transport.state.socket;
  uint8_t id[7];
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);  // answered, then the link drops
  // The fault is cleared before the second Identify, so its no-reply can only come from the
  // already closed link.
  s.faults.drop_link_after = 0;
  // A closed link reads as no reply; a new connection to the same device serves again, as the
  // poll's restore step makes one.
  EXPECT_EQ(device::Identify(w.ctx, id), device::kNoReply);
  transport::ReconnectBluetooth(w.transport);
  EXPECT_NE(w.transport.state.socket, first);
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);
}

TEST(ServiceKey, GreetingIsHeardOnTheLine) {
  SimWorld w;
  w.ServiceKitSensor(4);
  ASSERT_EQ(transport::SwitchServiceLine(w.transport, 2), transport::kOk);
  // Three greetings are scheduled to start 200 ms from now, well inside the 1500 ms window.
  w.serial_peer->ScheduleGreetings(w.clock.Now() + 200, 3);
  // Listen as the connect sequence does: 1500 ms, every byte kept.
  std::vector<uint8_t> heard;
  const uint64_t until = w.clock.Now() + 1500;
  while (w.clock.Now() < until) {
    uint8_t b;
    if (transport::ReadInputByte(w.transport, &b) == 1)
      heard.push_back(b);
    else
      w.transport.state.port->WaitReadable(static_cast<int>(until - w.clock.Now()));
  }
  bool greeting = false;
  // Matches 'H' with '>' two bytes later, skipping the byte between. The i + 2 bound keeps both
  // reads in range; fewer than three heard bytes run no iteration.
  for (size_t i = 0; i + 2 < heard.size(); ++i) greeting |= heard[i] == 'H' && heard[i + 2] == '>';
  EXPECT_TRUE(greeting);
}

TEST(BluetoothModule, RenameTakesEffectAtReset) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(4);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  auto send_text = [&](const std::string& text) {
    const device::ServiceRequest r =
        device::BuildBluetoothText(text.c_str(), static_cast<int>(text.size()));
    uint8_t reply = 0;
    EXPECT_EQ(device::SendRaw(w.ctx, r.bytes.data(), r.length, &reply), device::kOk);
    EXPECT_EQ(reply, device::kAck);
  };
  // Each text must get kAck. The new name is held back after "SET BT NAME": bluetooth_name keeps
  // its old value until the next SET and RESET pair applies it.
  send_text("SET\r\n");
  send_text("SET BT NAME LUMEN_23051234Tank\r\n");
  EXPECT_EQ(s.model.bluetooth_name, "LUMEN_23051234Compressor 2");
  send_text("SET\r\n");
  send_text("RESET\r\n");
  EXPECT_EQ(s.model.bluetooth_name, "LUMEN_23051234Tank");
}

}  // namespace
}  // namespace sim
