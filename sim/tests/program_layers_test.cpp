// The program's transport and device layers connect to virtual sensors in virtual time, on every
// channel and for every device type, and read what the connect sequence reads.
#include <gtest/gtest.h>

#include <cstring>

#include "device/device_float.h"
#include "device/device_info.h"
#include "device/measured_values.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "sim/model/live_values.h"
#include "sim_world.h"

namespace sim {
namespace {

using testing::SimWorld;

// Compares what ReadDeviceInfo decoded against the model's own cells. Identification byte 0 is
// skipped, and five bytes from offset 1 are compared. The dates, maximum medium temperature and
// scale high are fixed values of a default sensor. name_read is false where the name does not come
// from the name cell.
void ExpectInfoMatches(SensorModel& m, const device::DeviceInfo& info, bool name_read) {
  EXPECT_EQ(std::memcmp(info.identification + 1, m.identification.data(), 5), 0);
  EXPECT_EQ(static_cast<uint32_t>(info.serial_number), CellU32(m, device::param::kSerialNumber));
  EXPECT_EQ(static_cast<uint32_t>(info.item_number), CellU32(m, device::param::kItemNumber));
  EXPECT_DOUBLE_EQ(info.production_date, DateSerial(2023, 3, 14));
  EXPECT_DOUBLE_EQ(info.last_calibration_date, DateSerial(2024, 5, 6));
  EXPECT_EQ(info.option_identifier, OptionIdentifier(m));
  EXPECT_EQ(info.operating_hours, CellU32(m, device::reg::kOperatingHours));
  EXPECT_FLOAT_EQ(info.max_medium_temperature, 61.2f);
  if (name_read) {
    EXPECT_STREQ(info.device_name, CellText(m, device::reg::kDeviceName).c_str());
  }
  EXPECT_FLOAT_EQ(info.scale_high, 100.0f);
  // The ambient temperature channel reads a plausible value in C.
  EXPECT_NEAR(info.ambient_temperature.AsFloat(), m.process.ambient_c, 1.0);
}

// Run for device types 4, 5 and 6 through the INSTANTIATE line.
class ServiceKitConnect : public ::testing::TestWithParam<int> {};

TEST_P(ServiceKitConnect, IdentifiesAndReadsTheDeviceInformation) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(GetParam());
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  EXPECT_EQ(w.ctx.device_type, GetParam());
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), device::kOk)
      << (w.boxes.shown.empty() ? "" : w.boxes.shown.back().text);
  ExpectInfoMatches(s.model, info, true);
  // No message box may be shown: connecting and reading went through without any warning.
  EXPECT_TRUE(w.boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryType, ServiceKitConnect, ::testing::Values(4, 5, 6));

class BluetoothConnect : public ::testing::TestWithParam<int> {};

TEST_P(BluetoothConnect, HeartbeatIdentificationAndDeviceInformation) {
  SimWorld w;
  SimSensor& s = w.BluetoothSensor(GetParam());
  ASSERT_EQ(w.ConnectBluetooth(), 0);
  // The heartbeat must answer before the device information is read over Bluetooth.
  EXPECT_EQ(device::SendHeartbeat(w.ctx), device::kOk);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Bluetooth), device::kOk);
  ExpectInfoMatches(s.model, info, true);
}

INSTANTIATE_TEST_SUITE_P(EveryType, BluetoothConnect, ::testing::Values(4, 5, 6));

class ModbusConnect : public ::testing::TestWithParam<int> {};

TEST_P(ModbusConnect, IdentifiesAndReadsTheDeviceInformation) {
  SimWorld w;
  ModbusFrontend& line = w.ModbusLine();
  // Slave address 17 is used both for the sensor and for the connect call.
  SimSensor& s = w.ModbusSensor(line, GetParam(), 17);
  ASSERT_EQ(w.ConnectModbus(17), 0);
  EXPECT_EQ(w.ctx.device_type, GetParam());
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Modbus), device::kOk)
      << (w.boxes.shown.empty() ? "" : w.boxes.shown.back().text);
  ExpectInfoMatches(s.model, info, true);
}

INSTANTIATE_TEST_SUITE_P(EveryType, ModbusConnect, ::testing::Values(4, 5, 6));

TEST(HartConnect, TwoSensorsOnOneLineAnswerAtTheirOwnPollingAddresses) {
  SimWorld w;
  HartFrontend& line = w.HartLine();
  SimSensor& a = w.HartSensor(line, 2, 23051001);
  SimSensor& b = w.HartSensor(line, 5, 23051002);
  // Connecting at address 5 must reach sensor b and not sensor a on the same line.
  ASSERT_EQ(w.ConnectHart(5), 0);
  EXPECT_EQ(w.ctx.device_type, 4);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Hart), device::kOk)
      << (w.boxes.shown.empty() ? "" : w.boxes.shown.back().text);
  ExpectInfoMatches(b.model, info, false);
  // Over HART the name reads "LUMEN", not the model's name cell, which is why name_read is false
  // here.
  EXPECT_STREQ(info.device_name, "LUMEN");

  // The other sensor answers at its own address; an empty address stays silent.
  ASSERT_EQ(w.ConnectHart(2), 0);
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Hart), device::kOk);
  EXPECT_EQ(static_cast<uint32_t>(info.serial_number), 23051001u);
  uint8_t identity[12];
  // Address 7 holds no sensor, so the identity read returns a negative code.
  EXPECT_LT(transport::Code(transport::ReadHartIdentity(w.transport, identity, 7, 5)), 0);
  (void)a;
}

TEST(HartConnect, EchoingModemStillGivesCompleteReplies) {
  SimWorld w;
  HartFrontend& line = w.HartLine();
  line.SetEcho(true);
  w.HartSensor(line, 0);
  // Without preambles the echoed request is short enough for the reply's delimiter to stand
  // within the first 26 bytes the program searches.
  ASSERT_EQ(w.ConnectHart(0, 2), 0);
  // Preambles are set to zero only after connecting, so the following Identify's echoed request
  // stays short enough.
  w.transport.state.hart_preambles = 0;
  uint8_t id[7];
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id) + 1), "LU6.0");
}

TEST(UpdateMode, DeviceNameWriteAndErrorClearThroughTheSharedOperations) {
  for (int type : {4, 5, 6}) {
    SCOPED_TRACE(type);
    SimWorld w;
    SimSensor& s = w.ServiceKitSensor(type);
    // An error code is preset before connecting, so ClearErrorCode has something to clear.
    SetCellU32(s.model, device::reg::kErrorCode, 0x00100000);
    ASSERT_EQ(w.ConnectServiceKit(), 0);
    uint8_t name[16] = "Tank";
    EXPECT_EQ(device::WriteDeviceName(w.ctx, name), device::kOk);
    const uint8_t zero[4] = {};
    EXPECT_EQ(device::ClearErrorCode(w.ctx, zero), device::kOk);
    EXPECT_EQ(device::LeaveUpdateMode(w.ctx), device::kOk);
    // Both writes must be in the cells and update mode must be off after LeaveUpdateMode, for each
    // of the three types.
    EXPECT_EQ(CellText(s.model, device::reg::kDeviceName), "Tank");
    EXPECT_EQ(CellU32(s.model, device::reg::kErrorCode), 0u);
    EXPECT_FALSE(s.model.update_mode);
  }
}

TEST(UpdateMode, WriteOutsideUpdateModeIsRefused) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(5);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  const uint8_t contrast = 33;
  // One byte to bank 8 offset 2 is refused outside update mode, and the display cell keeps 25.
  // After EnterUpdateMode the same write lands.
  EXPECT_EQ(device::WriteRegisters(w.ctx, 8, 2, &contrast, 1), device::kRefused);
  EXPECT_EQ(CellByte(s.model, device::reg::kDisplayValue), 25);
  ASSERT_EQ(device::EnterUpdateMode(w.ctx), device::kOk);
  EXPECT_EQ(device::WriteRegisters(w.ctx, 8, 2, &contrast, 1), device::kOk);
  EXPECT_EQ(CellByte(s.model, device::reg::kDisplayValue), 33);
}

// Only types 4 and 5 are looped, as the forward path serves those models.
TEST(Forwarded, InsertionDepthAndNonCenterFlagOfTheFirstTwoModels) {
  for (int type : {4, 5}) {
    SCOPED_TRACE(type);
    SimWorld w;
    SimSensor& s = w.ServiceKitSensor(type);
    ASSERT_EQ(w.ConnectServiceKit(), 0);
    ASSERT_EQ(device::EnterUpdateMode(w.ctx), device::kOk);
    EXPECT_EQ(device::WriteInsertionDepth(w.ctx, 120.5f), device::kOk);
    EXPECT_EQ(device::WriteNonCenterInstallation(w.ctx, true), device::kOk);
    float depth = 0;
    bool flag = false;
    EXPECT_EQ(device::ReadInsertionDepth(w.ctx, depth), device::kOk);
    EXPECT_EQ(device::ReadNonCenterInstallation(w.ctx, flag), device::kOk);
    EXPECT_FLOAT_EQ(depth, 120.5f);
    EXPECT_TRUE(flag);
    // The model's own insertion_depth_mm also holds the value, not only the reply of the read.
    EXPECT_FLOAT_EQ(s.model.insertion_depth_mm, 120.5f);
  }
}

TEST(Forwarded, ZeroCalibrationStartOfTheSecondModelOverModbus) {
  SimWorld w;
  ModbusFrontend& line = w.ModbusLine();
  SimSensor& s = w.ModbusSensor(line, 5, 3);
  ASSERT_EQ(w.ConnectModbus(3), 0);
  // The zero point is cleared first, so a value above 300 can only come from the calibration that
  // was started.
  SetCellFloat(s.model, device::reg::kUserZeroPoint, 0.0f);
  EXPECT_EQ(device::StartZeroCalibration(w.ctx), device::kOk);
  EXPECT_GT(CellFloat(s.model, device::reg::kUserZeroPoint), 300.0f);
}

// Sends every command of the table with a zeroed payload. The listed operations get values the
// sensor accepts instead of the zeros.
TEST(Structured, EveryCommandOfTheTableIsAnsweredWithItsLength) {
  SimWorld w;
  w.ServiceKitSensor(6);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  for (const device::StructuredCommand& c : device::structured::kCommandsUsed) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.command << "/" << int(c.operation));
    device::StructuredRequest r = device::MakeStructuredRequest(c);
    // Payloads the sensor takes as valid values.
    if (c.payload_length > 0) r.payload.fill(0);
    if (c.command == device::structured::kReadChannels.command &&
        c.operation == device::structured::kReadChannels.operation) {
      r = device::MakeReadChannelsRequest(2, 1);
    } else if (c.operation == device::structured::kWriteModbusBlock.operation &&
               c.command == device::structured::kModbusModule) {
      r.payload[0] = 17;
    } else if (c.command == device::structured::kParameters && c.operation == 0x05) {
      device::WriteFloatLE(r.payload.data(), 53.1f);
    } else if (c.command == device::structured::kParameters && c.operation == 0x07) {
      device::WriteFloatLE(r.payload.data() + 1, 287.1f);
    } else if (c.command == device::structured::kParameters && c.operation == 0x19) {
      r.payload[0] = 2;
    } else if (c.command == device::structured::kParameters && c.operation == 0x21) {
      r.payload[0] = 10;
    } else if (c.command == device::structured::kParameters && c.operation == 0x1B) {
      device::WriteFloatLE(r.payload.data(), 100.0f);
    }
    // One byte more than the reply data, filled with 0xEE, so any byte written past the data
    // changes the guard.
    std::vector<uint8_t> out(r.reply_data + 1, 0xEE);
    EXPECT_EQ(device::StructuredTransaction(w.ctx, r, out.data(), r.reply_data), device::kOk);
    EXPECT_EQ(out[r.reply_data], 0xEE);  // nothing beyond the data
  }
}

TEST(Structured, SettingsReadBackAsTheyWereWritten) {
  SimWorld w;
  SimSensor& s = w.ServiceKitSensor(6);
  ASSERT_EQ(w.ConnectServiceKit(), 0);
  namespace st = device::structured;
  uint8_t payload[16] = {};
  uint8_t out[16] = {};

  device::WriteFloatLE(payload, 80.0f);
  ASSERT_EQ(device::StructuredWrite(w.ctx, st::kWritePipeDiameter, payload), device::kOk);
  ASSERT_EQ(device::StructuredRead(w.ctx, st::kReadPipeDiameter, out, 4), device::kOk);
  EXPECT_NEAR(device::ReadFloatLE(out), 80.0f, 1e-3);

  device::WriteFloatLE(payload, 20.0f);
  ASSERT_EQ(device::StructuredWrite(w.ctx, st::kWriteReferenceTemperature, payload), device::kOk);
  // 20 degrees is stored as 293.15, which is 20 + 273.15, and reads back as 20.
  EXPECT_NEAR(CellFloat(s.model, device::floatmem::kReferenceTemperature), 293.15f, 1e-3);
  ASSERT_EQ(device::StructuredRead(w.ctx, st::kReadReferenceTemperature, out, 4), device::kOk);
  EXPECT_NEAR(device::ReadFloatLE(out), 20.0f, 1e-3);

  payload[0] = 16;  // l/min
  // The flow unit written here must reach both ctx.units.flow and the unit of channel 2.
  ASSERT_EQ(device::StructuredWrite(w.ctx, st::kWriteFlowUnit, payload), device::kOk);
  int output_unit = 0;
  ASSERT_EQ(device::ReadOutputUnits(w.ctx, output_unit), device::kOk);
  EXPECT_EQ(w.ctx.units.flow, 16);
  device::ChannelValue flow;
  ASSERT_EQ(device::ReadChannel(w.ctx, 2, flow), device::kOk);
  EXPECT_EQ(flow.unit, 16);

  // 13 bytes: twelve characters and the terminator.
  std::memcpy(payload, "Boiler house", 13);
  ASSERT_EQ(device::StructuredWrite(w.ctx, st::kWriteDeviceName, payload), device::kOk);
  ASSERT_EQ(device::StructuredRead(w.ctx, st::kReadDeviceName, out, 16), device::kOk);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "Boiler house");
  // The same cell as the service commands reach.
  uint8_t name[16];
  ASSERT_EQ(device::ReadRegisters(w.ctx, 4, 0, 16, name), device::kOk);
  EXPECT_STREQ(reinterpret_cast<char*>(name), "Boiler house");
}

TEST(Modbus, NewSlaveAddressAnswersOnceUpdateModeEnds) {
  SimWorld w;
  ModbusFrontend& line = w.ModbusLine();
  SimSensor& s = w.ModbusSensor(line, 4, 1);
  ASSERT_EQ(w.ConnectModbus(1), 0);
  uint8_t block[22];
  ASSERT_EQ(device::ReadModbusBlock(w.ctx, block), device::kOk);
  EXPECT_EQ(block[0], 1);
  // The slave address sits in block byte 0; 9 replaces 1.
  block[0] = 9;
  ASSERT_EQ(device::EnterUpdateMode(w.ctx), device::kOk);
  ASSERT_EQ(device::WriteModbusBlock(w.ctx, block), device::kOk);
  EXPECT_EQ(s.model.active_modbus_slave, 1);  // the module runs on until it restarts
  EXPECT_EQ(device::LeaveUpdateMode(w.ctx), device::kOk);
  EXPECT_EQ(s.model.active_modbus_slave, 9);
  // Two seconds pass before trying again, then slave 1 must be silent and only slave 9 answers.
  w.clock.Advance(2000);
  uint8_t id[7];
  EXPECT_EQ(device::Identify(w.ctx, id), device::kNoReply);  // slave 1 is gone
  transport::SelectModbus(w.transport, 9);
  EXPECT_EQ(device::Identify(w.ctx, id), device::kOk);
}

TEST(Hart, OptionModuleSearchFindsHartSensorsOnly) {
  SimWorld w;
  HartFrontend& line = w.HartLine();
  w.HartSensor(line, 2, 23051001);
  w.HartSensor(line, 5, 23051002);
  // Scans HART addresses 0 to 15 on COM1 at 1200 baud, odd parity, with no connect sequence.
  ASSERT_EQ(transport::OpenComPort(w.transport, "COM1:1200,o,8,1"), transport::kOk);
  w.transport.state.hart_preambles = 5;
  std::vector<int> found;
  for (int a = 0; a < 16; ++a) {
    uint8_t identity[12];
    if (transport::ReadHartIdentity(w.transport, identity, a, 5) != transport::kOk) continue;
    uint8_t address[5];
    transport::HartLongAddressFromCommand0(identity, address);
    transport::SelectHart(w.transport, address);
    // device_type is set by hand because no connect sequence ran to detect it.
    w.ctx.device_type = 4;
    uint16_t option = 0;
    if (device::ReadOptionModuleId(w.ctx, option) == device::kOk && option == device::kOptionHart)
      found.push_back(a);
  }
  // Only the two HART sensors are found, at addresses 2 and 5.
  EXPECT_EQ(found, (std::vector<int>{2, 5}));
}

TEST(Hart, NewPollingAddressAfterUpdateMode) {
  SimWorld w;
  HartFrontend& line = w.HartLine();
  w.HartSensor(line, 0);
  ASSERT_EQ(w.ConnectHart(0), 0);
  ASSERT_EQ(device::EnterUpdateMode(w.ctx), device::kOk);
  ASSERT_EQ(device::WriteHartPollingAddress(w.ctx, 4), device::kOk);
  EXPECT_EQ(device::LeaveUpdateMode(w.ctx), device::kOk);
  // The two seconds let the restart finish. The sensor must then answer at 4 and no longer at 0.
  w.clock.Advance(2000);
  uint8_t identity[12];
  EXPECT_EQ(transport::ReadHartIdentity(w.transport, identity, 4, 5), transport::kOk);
  EXPECT_LT(transport::Code(transport::ReadHartIdentity(w.transport, identity, 0, 5)), 0);
}

TEST(OptionModule, SecondModelNamesItsModuleInTheReplyHeader) {
  const struct {
    int option;
    uint16_t expected;
  } kCases[] = {{device::kOptionAnalog, 0x8000},
                {device::kOptionModbus, 0x8001},
                {device::kOptionMBus, 0x8002}};
  // Each case gets a fresh SimWorld with a type 5 sensor of that option. The ID read must give the
  // code listed beside it.
  for (const auto& c : kCases) {
    SimWorld w;
    SensorConfig config;
    config.device_type = 5;
    config.option_identifier = c.option;
    SimSensor& s = w.AddSensor(config);
    w.frontend = std::make_unique<RawFrontend>(s, "kit");
    w.serial_peer = std::make_unique<SimSerialPeer>(w.com1, *w.frontend);
    ASSERT_EQ(w.ConnectServiceKit(), 0);
    uint16_t id = 0;
    ASSERT_EQ(device::ReadOptionModuleId(w.ctx, id), device::kOk);
    EXPECT_EQ(id, c.expected);
  }
}

}  // namespace
}  // namespace sim
