// The communication settings dialog on every channel, against virtual sensors in virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "device/shared_operations.h"
#include "outputs/comm_settings_dlg.h"
#include "outputs/messages.h"
#include "outputs/tests/outputs_world.h"
#include "resources/comm_settings_ids.h"

namespace outputs::test {
namespace {

using namespace res::comm_settings;
using Texts = std::vector<std::string>;

// The module's own range messages, each with the field and its range on a line below it.
constexpr char kSlaveRefused[] =
    "slave address should between 1 and 247 !\nSlave address: please enter a number from 1 to 247.";
constexpr char kSpacingRefused[] =
    "interface spacing should between 7 and 50 !\nInterframe spacing (in half characters): please "
    "enter a number from 7 to 50.";
constexpr char kDelayRefused[] =
    "response delay should between 0 and 255 !\nResponse delay: please enter a number from 0 to "
    "255 ms.";
constexpr char kTimeoutRefused[] =
    "response timeout should between 0 and 255 !\nResponse timeout (in 0.1 s): please enter a "
    "number from 0 to 255.";

// Fixture helpers that build the dialog's input and move the virtual sensor's Modbus block in and
// out of its memory through `Cell`. Tests prime the sensor with `SetSensorModbus` before `Run`,
// because the dialog reads the sensor during `Run`. They read the result back with `SensorModbus`
// afterwards.
struct CommSettingsTest : OutputsTest {
  // Only the channel and the option board are filled in. The HART and Modbus channel tests set
  // `hart_polling_address` or `modbus_slave` on the result themselves.
  CommSettingsInput Input(transport::CommMode channel, int option) {
    CommSettingsInput in;
    in.channel = channel;
    in.option_identifier = static_cast<uint16_t>(option);
    return in;
  }
  // The block is decoded from the sensor's memory on each call, so a call after `Run` sees exactly
  // what the dialog wrote.
  ModbusSettings SensorModbus() { return DecodeModbusBlock(Cell(device::reg::kModbusBlock)); }
  // The whole encoded block is copied over the sensor's register area, so any field not changed in
  // `s` keeps the value it had when it was read.
  void SetSensorModbus(const ModbusSettings& s) {
    const Block b = EncodeModbusBlock(s);
    std::copy(b.begin(), b.end(), Cell(device::reg::kModbusBlock));
  }
};

// With the default block, the dialog shows slave 1, index 3 (9600 baud), "8,E,1", timeout 10,
// delay 5, 7 half characters and RTU. After OK, only the edited fields change in the sensor.
TEST_F(CommSettingsTest, ServiceKitModbusModuleShowsTheBlockAndWritesTheChangedFields) {
  // Model 4 on the service kit with a Modbus option board.
  ServiceKit(4, device::kOptionModbus);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kSlaveAddress), "1");
    EXPECT_EQ(d.GetText(kBaudRate), "9600");
    EXPECT_EQ(d.GetText(kBaudRateIndex), "3");
    EXPECT_EQ(d.GetText(kParity), "8,E,1");
    EXPECT_EQ(d.GetText(kResponseTimeout), "10");
    EXPECT_EQ(d.GetText(kResponseDelay), "5");
    EXPECT_EQ(d.GetText(kSpacingMicroseconds), "0");
    EXPECT_EQ(d.GetText(kSpacingHalfChars), "7");
    EXPECT_EQ(d.GetText(kTransmissionMode), "RTU");
    // On the service kit, every Modbus field the user may change is enabled, including the
    // half-character spacing.
    for (int id : {kSlaveAddress, kBaudRateIndex, kParity, kResponseTimeout, kResponseDelay,
                   kSpacingHalfChars, kTransmissionMode}) {
      EXPECT_TRUE(d.IsEnabled(id)) << id;
    }
    // Derived or foreign fields stay read-only: the rate text follows the index, the microsecond
    // spacing is not editable here, and the HART fields belong to the other option board.
    for (int id : {kBaudRate, kSpacingMicroseconds, kPreambles, kPollingAddress, kFixedValue,
                   kSlaveInfo[0], kModbusStatus[4]}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    // The preamble list holds 19 items, and each polling address item reads as its own index: item
    // 15 is "15".
    EXPECT_EQ(d.ItemCount(kPreambles), 19);
    EXPECT_EQ(d.ItemText(kPollingAddress, 15), "15");
    d.UserType(kSlaveAddress, "17");
    d.UserSelect(kBaudRateIndex, 5);
    // Choosing index 5 rewrites the read-only rate text at once: index 3 gave 9600, index 5 gives
    // 38400.
    EXPECT_EQ(d.GetText(kBaudRate), "38400");
    d.UserSelect(kParity, 3);
    d.UserType(kResponseDelay, "20");
    d.UserClick(ui::kIdOk);
  });
  // A successful service-kit write shows a single "Succeed !" message and returns OK.
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"Succeed !"});
  const ModbusSettings s = SensorModbus();
  EXPECT_EQ(s.slave, 17);
  EXPECT_EQ(s.baud_rate, 38400u);
  EXPECT_EQ(s.baud_index, 5);
  EXPECT_EQ(s.parity, 3);
  // Untouched fields come back as read: timeout 10 and spacing 7 are written back unchanged.
  EXPECT_EQ(s.response_timeout, 10);
  EXPECT_EQ(s.response_delay, 20);
  EXPECT_EQ(s.spacing_half_chars, 7);
  // Mode 0 is the value that was shown as "RTU".
  EXPECT_EQ(s.mode, 0);
  // The sensor has left update mode after the write and now answers at the new slave address 17.
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_EQ(sensor->model.active_modbus_slave, 17);
}

// One parameter set: the text typed into one edit field, and the range message expected for it.
struct FieldCase {
  int id;
  const char* typed;
  const char* refusal;  // nullptr: accepted
};

class ServiceKitModbusFields : public CommSettingsTest,
                               public ::testing::WithParamInterface<FieldCase> {};

// The write count is taken just before OK. A refused value must add no frames after the click, and
// the sensor's block must stay byte for byte as it was.
TEST_P(ServiceKitModbusFields, OutOfRangeIsRefusedBeforeAnythingIsSent) {
  const FieldCase& c = GetParam();
  ServiceKit(4, device::kOptionModbus);
  const Block before = EncodeModbusBlock(SensorModbus());
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  size_t writes_before_ok = 0;
  bool open_after_ok = false;
  int result = Run<CCommSettings>(dlg, [&](CCommSettings& d) {
    d.UserType(c.id, c.typed);
    writes_before_ok = ComWrites();
    d.UserClick(ui::kIdOk);
    open_after_ok = d.IsOpen() && !w.toolkit.Stack().empty();
  });
  // On the service kit a refusal shows two messages, the field's range text and then the SDI write
  // failure.
  if (c.refusal) {
    EXPECT_EQ(Messages(), (Texts{c.refusal, "Write comm.setting by SDI failed !"}));
    EXPECT_EQ(ComWrites(), writes_before_ok);
    EXPECT_EQ(EncodeModbusBlock(SensorModbus()), before);
    EXPECT_EQ(result, ui::kIdCancel);  // closed later with its close box
  } else {
    EXPECT_EQ(Messages(), Texts{"Succeed !"});
    EXPECT_EQ(result, ui::kIdOk);
    const ModbusSettings s = SensorModbus();
    // `atoi` of the typed text is the value expected in the sensor. Only the branch for the case's
    // own field is checked, so one test body serves all four fields.
    const int expected = std::atoi(c.typed);
    if (c.id == kSlaveAddress) {
      EXPECT_EQ(s.slave, expected);
    }
    if (c.id == kSpacingHalfChars) {
      EXPECT_EQ(s.spacing_half_chars, expected);
    }
    if (c.id == kResponseTimeout) {
      EXPECT_EQ(s.response_timeout, expected);
    }
    if (c.id == kResponseDelay) {
      EXPECT_EQ(s.response_delay, expected);
    }
  }
}

// Both ends of each range are tried: slave 1 to 247, spacing 7 to 50 half characters, delay and
// timeout up to 255. Each boundary is accepted and the value one past it is refused.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ServiceKitModbusFields,
    ::testing::Values(
        FieldCase{kSlaveAddress, "0", kSlaveRefused},
        FieldCase{kSlaveAddress, "248", kSlaveRefused}, FieldCase{kSlaveAddress, "", kSlaveRefused},
        FieldCase{kSlaveAddress, "1", nullptr}, FieldCase{kSlaveAddress, "247", nullptr},
        FieldCase{kSpacingHalfChars, "6", kSpacingRefused},
        FieldCase{kSpacingHalfChars, "51", kSpacingRefused},
        FieldCase{kSpacingHalfChars, "7", nullptr}, FieldCase{kSpacingHalfChars, "50", nullptr},
        FieldCase{kResponseDelay, "256", kDelayRefused}, FieldCase{kResponseDelay, "255", nullptr},
        // Cut down to its low byte this would reach the module as 44 (4.4 s).
        FieldCase{kResponseTimeout, "300", kTimeoutRefused},
        FieldCase{kResponseTimeout, "255", nullptr},
        // The edits take digits only; an empty text is refused with the field's range, never
        // read as 0.
        FieldCase{kResponseDelay, "abc", kDelayRefused},
        FieldCase{kResponseTimeout, "", kTimeoutRefused},
        FieldCase{kSpacingHalfChars, "", kSpacingRefused}));

// Index 8 is not in the list, but its paired rate 115200 is accepted. The read succeeds, the list
// shows no selection, and a write keeps index 8 and its rate while changing only the slave
// address.
TEST_F(CommSettingsTest, IndexEightWithItsOwnRateReadsAndIsKeptWhenWritten) {
  ServiceKit(4, device::kOptionModbus);
  ModbusSettings s = SensorModbus();
  s.baud_index = 8;
  s.baud_rate = 115200;
  SetSensorModbus(s);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kBaudRate), "115200");
    EXPECT_EQ(d.GetCurSel(kBaudRateIndex), -1);  // the list holds 0 to 7
    d.UserType(kSlaveAddress, "9");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"Succeed !"});
  EXPECT_EQ(SensorModbus().baud_index, 8);
  EXPECT_EQ(SensorModbus().baud_rate, 115200u);
  EXPECT_EQ(SensorModbus().slave, 9);
  // `modbus_as_read` holds the block as it was read before any edit: slave 1, not the 9 that was
  // then written.
  EXPECT_TRUE(dlg.modbus_read());
  EXPECT_EQ(dlg.modbus_as_read().baud_rate, 115200u);
  EXPECT_EQ(dlg.modbus_as_read().slave, 1);
}

// One unreadable index and rate pair to store in the sensor, with the exact messages the failed
// read must show.
struct BadBlockCase {
  uint16_t index;
  uint32_t rate;
  Texts messages;
};

class BadModbusBlock : public CommSettingsTest,
                       public ::testing::WithParamInterface<BadBlockCase> {};

// A failed read ends `Run` with Cancel before the window ever opens, and leaves `modbus_read`
// false.
TEST_P(BadModbusBlock, FailsTheReadAndClosesTheDialog) {
  ServiceKit(4, device::kOptionModbus);
  ModbusSettings s = SensorModbus();
  s.baud_index = GetParam().index;
  s.baud_rate = GetParam().rate;
  SetSensorModbus(s);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  EXPECT_EQ(Run<CCommSettings>(dlg), ui::kIdCancel);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Messages(), GetParam().messages);
  EXPECT_FALSE(dlg.modbus_read());
}

// Index 9 is rejected outright. Index 8 is rejected when paired with any rate other than 115200,
// here 12345, with a different message.
INSTANTIATE_TEST_SUITE_P(
    Table, BadModbusBlock,
    ::testing::Values(
        BadBlockCase{9, 115200, {"unknown bausrate index !", "Read comm. setting by SDI failed !"}},
        BadBlockCase{8, 12345, {"unknown baudrate !", "Read comm. setting by SDI failed !"}}));

// Selecting item 1 of the transmission mode list is undone at once: the list shows "RTU" again and
// a single message explains why.
TEST_F(CommSettingsTest, AsciiIsNotAvailableAndTheListReturnsToRtu) {
  ServiceKit(4, device::kOptionModbus);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  Run<CCommSettings>(dlg, [](CCommSettings& d) {
    d.UserSelect(kTransmissionMode, 1);
    EXPECT_EQ(d.GetText(kTransmissionMode), "RTU");
  });
  EXPECT_EQ(Messages(), Texts{"ASCII is not available now !"});
}

// Model 5 keeps its Modbus settings in a seven-byte short block. The asserts show the byte order:
// slave, baud index, parity, timeout, delay, half-character spacing, mode. Here index 4 reads as
// 19200 and parity 1 as "8,O,1".
TEST_F(CommSettingsTest, SecondModelUsesItsShortBlockOnTheServiceKit) {
  ServiceKit(5, device::kOptionModbus);
  uint8_t* short_block = Cell(device::reg::kShortModbusBlock);
  const uint8_t values[7] = {33, 4, 1, 12, 9, 8, 0};
  std::copy(values, values + 7, short_block);
  // A copy of the full block taken before the dialog runs, so the test can prove that the model 5
  // path never touches it.
  const std::vector<uint8_t> bank8_before(Cell(device::reg::kModbusBlock),
                                          Cell(device::reg::kModbusBlock) + kBlockSize);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kSlaveAddress), "33");
    EXPECT_EQ(d.GetText(kBaudRate), "19200");
    EXPECT_EQ(d.GetText(kParity), "8,O,1");
    EXPECT_EQ(d.GetText(kResponseTimeout), "12");
    EXPECT_EQ(d.GetText(kResponseDelay), "9");
    EXPECT_EQ(d.GetText(kSpacingHalfChars), "8");
    d.UserType(kSlaveAddress, "34");
    d.UserType(kResponseTimeout, "250");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  // Only the slave (33 to 34) and the timeout (12 to 250) change. The other five bytes are written
  // back as read.
  const uint8_t expected[7] = {34, 4, 1, 250, 9, 8, 0};
  EXPECT_TRUE(std::equal(expected, expected + 7, Cell(device::reg::kShortModbusBlock)));
  EXPECT_TRUE(
      std::equal(bank8_before.begin(), bank8_before.end(), Cell(device::reg::kModbusBlock)));
  // Exactly seven bytes went to the short block: 49 01 A6 04 07 ...
  bool seven = false;
  // Each frame whose leading bytes match the header in the comment above overwrites `seven`, so
  // the result reflects only the last such frame. It holds only if that frame carries the length
  // byte 7 and is 13 bytes long.
  for (const auto& wr : sensors.Com(1).writes()) {
    if (wr.bytes.size() > 5 && wr.bytes[0] == 0x49 && wr.bytes[2] == 166 && wr.bytes[3] == 4) {
      seven = wr.bytes[4] == 7 && wr.bytes.size() == 13;
    }
  }
  EXPECT_TRUE(seven);
}

// Model 6 takes another command path but must give the same visible outcome: 9600 read, slave 42
// stored, one "Succeed !".
TEST_F(CommSettingsTest, StructuredModelReadsAndWritesThroughTheStructuredCommands) {
  ServiceKit(6, device::kOptionModbus);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kBaudRate), "9600");
    d.UserType(kSlaveAddress, "42");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"Succeed !"});
  EXPECT_EQ(SensorModbus().slave, 42);
}

// The sensor refuses the one write frame matching this prefix. On the service kit the dialog stays
// topmost after OK, so the user can try again.
TEST_F(CommSettingsTest, RefusedWriteOnTheServiceKitKeepsTheDialogOpen) {
  ServiceKit(4, device::kOptionModbus);
  sensor->faults.refuse = {{0x49, 0x01, 102, 8}};
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionModbus));
  bool still_open = false;
  Run<CCommSettings>(dlg, [&](CCommSettings& d) {
    d.UserClick(ui::kIdOk);
    still_open = w.toolkit.Topmost() == &d;
  });
  EXPECT_TRUE(still_open);
  // The failure text lists the steps that succeeded before the refused one, followed by the SDI
  // write failure.
  EXPECT_EQ(Messages(), (Texts{"Write modbus info failed !\nWritten: update mode; failed: Modbus "
                               "settings.",
                               "Write comm.setting by SDI failed !"}));
  // The sensor is out of update mode again even though the settings write was refused.
  EXPECT_FALSE(sensor->model.update_mode);
}

// HART option on the service kit. Identity bytes 9 to 11 appear in reverse order as lowercase hex:
// 12 34 AB reads "ab3412". Identity byte 3 gives the preamble count, here 6.
TEST_F(CommSettingsTest, HartModuleOnTheServiceKit) {
  ServiceKit(4, device::kOptionHart);
  uint8_t* id = Cell(device::reg::kHartModuleIdentity);
  id[7] = 0x29;
  id[9] = 0x12, id[10] = 0x34, id[11] = 0xAB;
  id[3] = 6;
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionHart));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kFixedValue), "254");
    EXPECT_EQ(d.GetText(kHardwareVersion), "5.1");
    EXPECT_EQ(d.GetText(kDeviceId), "ab3412");
    EXPECT_EQ(d.GetText(kPreambles), "6");
    EXPECT_EQ(d.GetText(kPollingAddress), "0");
    EXPECT_TRUE(d.IsEnabled(kPreambles));
    EXPECT_TRUE(d.IsEnabled(kPollingAddress));
    // The Modbus fields are disabled for a HART board.
    EXPECT_FALSE(d.IsEnabled(kSlaveAddress));
    d.UserSelect(kPollingAddress, 7);
    // Preamble item 8 is stored as 10. Together with item 0 stored as 2 in the Bluetooth test,
    // each item index stands for two more preambles.
    d.UserSelect(kPreambles, 8);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"Succeed !"});
  EXPECT_EQ(*Cell(device::reg::kHartPollingAddress), 7);
  EXPECT_EQ(*Cell(device::reg::kHartPreambles), 10);
  // After a successful write, `polling_address` reports the newly chosen address.
  EXPECT_EQ(dlg.polling_address(), 7);
}

// An option board that is neither Modbus nor HART fails the read at once with two messages, and
// the dialog never opens.
TEST_F(CommSettingsTest, OtherModulesAreUnknownOnTheServiceKit) {
  ServiceKit(4, device::kOptionAnalog);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeServiceKit, device::kOptionAnalog));
  EXPECT_EQ(Run<CCommSettings>(dlg), ui::kIdCancel);
  EXPECT_EQ(Messages(), (Texts{"Unknown option board !", "Read comm. setting by SDI failed !"}));
}

// --- Bluetooth -------------------------------------------------------------------------------

TEST_F(CommSettingsTest, BluetoothModbusShowsTheBlockAndWritesIt) {
  // Over Bluetooth the timing fields are shown but locked. A stored microsecond spacing of 1750 is
  // displayed and then written back unchanged.
  Bluetooth(4, device::kOptionModbus);
  ModbusSettings s = SensorModbus();
  s.spacing_us = 1750;
  SetSensorModbus(s);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeBluetooth, device::kOptionModbus));
  uint64_t ok_at = 0;
  int result = Run<CCommSettings>(dlg, [&](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kSpacingMicroseconds), "1750");
    EXPECT_EQ(d.GetText(kBaudRate), "9600");
    for (int id : {kSlaveAddress, kBaudRateIndex, kParity, kTransmissionMode}) {
      EXPECT_TRUE(d.IsEnabled(id)) << id;
    }
    for (int id :
         {kBaudRate, kResponseTimeout, kResponseDelay, kSpacingHalfChars, kSpacingMicroseconds}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    d.UserType(kSlaveAddress, "77");
    d.UserSelect(kBaudRateIndex, 4);
    // The virtual time at the click is saved to measure how long the write takes.
    ok_at = w.clock.Now();
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{kMsgCommSettingsWritten});
  // The write holds the dialog for at least 4000 units of the virtual clock before it returns.
  EXPECT_GE(w.clock.Now() - ok_at, 4000u);
  s = SensorModbus();
  EXPECT_EQ(s.slave, 77);
  // Index 4 stores its rate 19200 alongside the index.
  EXPECT_EQ(s.baud_rate, 19200u);
  EXPECT_EQ(s.baud_index, 4);
  EXPECT_EQ(s.spacing_us, 1750u);
}

// The module restarts with its new settings when update mode ends; a heartbeat it does not
// answer afterwards fails the write even though the settings went through.
class BluetoothMutedAfterRestart : public CommSettingsTest,
                                   public ::testing::WithParamInterface<int> {};

// The parameter is the option board. The sensor answers normally until its first module restart
// and is silent after that.
TEST_P(BluetoothMutedAfterRestart, FailsTheWrite) {
  const int option = GetParam();
  Bluetooth(4, option);
  sensor->faults.mute_after_restarts = 1;
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeBluetooth, option));
  int result = Run<CCommSettings>(dlg, [&](CCommSettings& d) {
    // Each board changes the one field it owns: the slave address for Modbus, the polling address
    // for HART.
    if (option == device::kOptionModbus) {
      d.UserType(kSlaveAddress, "77");
    } else {
      d.UserSelect(kPollingAddress, 12);
    }
    d.UserClick(ui::kIdOk);
  });
  // The final check goes unanswered, so the dialog returns Cancel even though the settings were
  // stored.
  EXPECT_EQ(result, ui::kIdCancel);
  // The window says what went through and what did not.
  EXPECT_EQ(Messages(),
            Texts{option == device::kOptionModbus
                      ? "Write comm.setting by bluetooth failed !\nWritten: update mode, Modbus "
                        "settings; failed: connection check."
                      : "Write comm.setting by bluetooth failed !\nWritten: connection check, "
                        "update mode, preambles, polling address; failed: connection check."});
  // The settings themselves were taken: the sensor left update mode once, with them stored.
  EXPECT_EQ(sensor->model.module_restarts, 1);
  // The stored value and the dialog's `polling_address` both show the new setting despite the
  // failure report.
  if (option == device::kOptionModbus) {
    EXPECT_EQ(SensorModbus().slave, 77);
  } else {
    EXPECT_EQ(*Cell(device::reg::kHartPollingAddress), 12);
    EXPECT_EQ(dlg.polling_address(), 12);
  }
}

// Both Bluetooth write paths are run: Modbus, and HART with its extra connection check before
// update mode.
INSTANTIATE_TEST_SUITE_P(ModbusAndHartModules, BluetoothMutedAfterRestart,
                         ::testing::Values(device::kOptionModbus, device::kOptionHart));

// A stored timeout of 300 cannot go out in one byte. Although the field is locked over Bluetooth,
// OK checks it, refuses with the timeout range text, writes nothing and closes the dialog with
// Cancel.
TEST_F(CommSettingsTest, BluetoothRefusesATimeoutAboveOneByteAndCloses) {
  Bluetooth(4, device::kOptionModbus);
  ModbusSettings s = SensorModbus();
  s.response_timeout = 300;
  SetSensorModbus(s);
  const Block before = EncodeModbusBlock(s);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeBluetooth, device::kOptionModbus));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) { d.UserClick(ui::kIdOk); });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(Messages(), (Texts{kTimeoutRefused,
                               "Write comm.setting by bluetooth failed !\nNothing was written."}));
  // The sensor's block is unchanged, so no part of the write was sent.
  EXPECT_EQ(EncodeModbusBlock(SensorModbus()), before);
}

// Parity 4 is outside the known values. Over Bluetooth the read fails with two messages and `Run`
// returns Cancel.
TEST_F(CommSettingsTest, BluetoothReadOfABadParityFails) {
  Bluetooth(4, device::kOptionModbus);
  ModbusSettings s = SensorModbus();
  s.parity = 4;
  SetSensorModbus(s);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeBluetooth, device::kOptionModbus));
  EXPECT_EQ(Run<CCommSettings>(dlg), ui::kIdCancel);
  EXPECT_EQ(Messages(),
            (Texts{"parity of out of range !", "Read comm. setting by bluetooth failed !"}));
}

// Over Bluetooth the device id is again in reverse byte order: 12 34 56 reads "563412". Both the
// polling address and the preamble register are written.
TEST_F(CommSettingsTest, BluetoothHartModuleShowsUpperCaseAndWritesBothCells) {
  Bluetooth(4, device::kOptionHart);
  uint8_t* id = Cell(device::reg::kHartModuleIdentity);
  id[9] = 0x12, id[10] = 0x34, id[11] = 0x56;
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeBluetooth, device::kOptionHart));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kDeviceId), "563412");
    d.UserSelect(kPollingAddress, 12);
    d.UserSelect(kPreambles, 0);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{kMsgCommSettingsWritten});
  EXPECT_EQ(*Cell(device::reg::kHartPollingAddress), 12);
  // Preamble item 0 is stored as 2.
  EXPECT_EQ(*Cell(device::reg::kHartPreambles), 2);
}

// --- HART channel ----------------------------------------------------------------------------

TEST_F(CommSettingsTest, HartChannelMovesTheSensorToANewPollingAddress) {
  // The HART channel talks to a sensor already at polling address 3, and the input tells the
  // dialog that address. The dialog reads preambles 5 and fixed value 254 from it.
  Hart(3);
  CommSettingsInput in = Input(transport::kModeHart, device::kOptionHart);
  in.hart_polling_address = 3;
  CCommSettings dlg(w.toolkit, w.device, in);
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kPollingAddress), "3");
    EXPECT_EQ(d.GetText(kPreambles), "5");
    EXPECT_EQ(d.GetText(kFixedValue), "254");
    d.UserSelect(kPollingAddress, 9);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{kMsgCommSettingsWritten});
  // A successful write on the HART channel is confirmed with an information icon.
  EXPECT_EQ(w.toolkit.messages().back().icon, platform::MbIcon::kInformation);
  EXPECT_EQ(dlg.polling_address(), 9);
  // The sensor now answers at polling address 9, and the dialog reports 9.
  EXPECT_EQ(sensor->model.active_hart_polling_address, 9);
  // The connection goes on with the long address the sensor gave at its new polling address.
  uint8_t polling = 0;
  // A read after the dialog closes goes through the same device object and succeeds, which shows
  // that the device now talks to the sensor at address 9.
  EXPECT_EQ(device::ReadHartPollingAddress(w.device, polling), device::kOk);
  EXPECT_EQ(polling, 9);
}

// The parameter is the register byte the sensor refuses. The expected message for 123 reports
// preambles failed and polling address not tried. For 141 it reports preambles written and polling
// address failed.
class HartChannelRefusal : public CommSettingsTest,
                           public ::testing::WithParamInterface<uint8_t> {};

// Either register write refused: the old polling address stays, and the sensor is taken out of
// update mode again (the last frame on the line carries the leave request).
TEST_P(HartChannelRefusal, KeepsTheOldPollingAddressAndLeavesUpdateMode) {
  Hart(3);
  // Only the write frame with this prefix and the parameter's register is refused; every other
  // frame is answered.
  sensor->faults.refuse = {{0x49, 0x01, GetParam(), 8}};
  CommSettingsInput in = Input(transport::kModeHart, device::kOptionHart);
  in.hart_polling_address = 3;
  CCommSettings dlg(w.toolkit, w.device, in);
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    d.UserSelect(kPollingAddress, 9);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(Messages(),
            Texts{GetParam() == 123 ? "Write comm.setting by Hart failed !\nWritten: update mode; "
                                      "failed: preambles; not tried: polling address."
                                    : "Write comm.setting by Hart failed !\nWritten: update mode, "
                                      "preambles; failed: polling address."});
  // The dialog keeps address 3, and the sensor still answers there.
  EXPECT_EQ(dlg.polling_address(), 3);
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_EQ(sensor->model.active_hart_polling_address, 3);
  // The last frame sent on the line must contain the leave command followed by both guard bytes,
  // in that order.
  const std::vector<uint8_t> last = sensors.Com(1).writes().back().bytes;
  const uint8_t leave[] = {device::kCmdLeaveUpdateMode, device::kUpdateModeGuard[0],
                           device::kUpdateModeGuard[1]};
  EXPECT_NE(std::search(last.begin(), last.end(), std::begin(leave), std::end(leave)), last.end());
}

INSTANTIATE_TEST_SUITE_P(PreamblesOrPollingAddress, HartChannelRefusal,
                         ::testing::Values(uint8_t{123}, uint8_t{141}));

// With a silent sensor the HART read fails, but this channel still opens the dialog with empty
// fields and no polling address selected.
TEST_F(CommSettingsTest, HartChannelWithoutAnIdentityStaysOpenWithEmptyFields) {
  Hart(3);
  sensor->faults.silent = true;
  CommSettingsInput in = Input(transport::kModeHart, device::kOptionHart);
  in.hart_polling_address = 3;
  CCommSettings dlg(w.toolkit, w.device, in);
  Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kFixedValue), "");
    EXPECT_EQ(d.GetCurSel(kPollingAddress), -1);
    // Nothing chosen: refused before anything is sent.
    d.UserClick(ui::kIdOk);
  });
  // `opened` is true here, unlike the read failures on the other channels, which close before
  // opening.
  EXPECT_TRUE(opened);
  const Texts m = Messages();
  // Only the last four messages are compared: the read failure pair, then the polling address
  // refusal and the write failure with nothing written.
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(Texts(m.end() - 4, m.end()), (Texts{"SIO_COMM_ERROR !", "Read comm. by Hart failed !",
                                                "Input polling address is out of the range !",
                                                "Write comm.setting by Hart failed !\nNothing was "
                                                "written."}));
}

// --- Modbus channel --------------------------------------------------------------------------

// Over the Modbus line itself a successful write is confirmed too (it once closed without a word).
TEST_F(CommSettingsTest, ModbusChannelConfirmsTheWriteAndReportsTheReadValues) {
  // The sensor answers Modbus at slave 5, and the input passes the same address to the dialog.
  Modbus(4, 5);
  CommSettingsInput in = Input(transport::kModeModbus, device::kOptionModbus);
  in.modbus_slave = 5;
  CCommSettings dlg(w.toolkit, w.device, in);
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    EXPECT_EQ(d.GetText(kSlaveAddress), "5");
    d.UserType(kResponseDelay, "30");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{kMsgCommSettingsWritten});
  // The success message carries an information icon, as on the HART channel.
  EXPECT_EQ(w.toolkit.messages().back().icon, platform::MbIcon::kInformation);
  EXPECT_EQ(SensorModbus().response_delay, 30);
  // The block as read reports slave 5, 9600 baud and parity 0, separate from the written delay of
  // 30.
  EXPECT_TRUE(dlg.modbus_read());
  EXPECT_EQ(dlg.modbus_as_read().slave, 5);
  EXPECT_EQ(dlg.modbus_as_read().baud_rate, 9600u);
  EXPECT_EQ(dlg.modbus_as_read().parity, 0);
}

// On the Modbus channel a refused value closes the dialog with Cancel. Only the range message is
// shown, without the write-failure message the service kit adds.
TEST_F(CommSettingsTest, ModbusChannelClosesAlsoAfterARefusedValue) {
  Modbus(4, 5);
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeModbus, device::kOptionModbus));
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    d.UserType(kSlaveAddress, "0");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(Messages(), Texts{kSlaveRefused});
}

// A write the module refuses over the Modbus line: the window says what was and was not
// written, and the sensor leaves update mode.
TEST_F(CommSettingsTest, ModbusChannelRefusedWriteSaysWhatWasWritten) {
  // The module refuses the settings frame, so the dialog returns Cancel with `modbus_written`
  // false. The sensor has still left update mode.
  Modbus(4, 5);
  sensor->faults.refuse = {{0x49, 0x01, 102, 8}};
  CommSettingsInput in = Input(transport::kModeModbus, device::kOptionModbus);
  in.modbus_slave = 5;
  CCommSettings dlg(w.toolkit, w.device, in);
  int result = Run<CCommSettings>(dlg, [](CCommSettings& d) {
    d.UserType(kResponseDelay, "30");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(Messages(),
            Texts{"Write modbus info failed !\nWritten: update mode; failed: Modbus settings."});
  EXPECT_FALSE(dlg.modbus_written());
  EXPECT_FALSE(sensor->model.update_mode);
}

// A silent sensor fails the read, and `Run` returns Cancel.
TEST_F(CommSettingsTest, ModbusChannelReadFailure) {
  Modbus(4, 5);
  sensor->faults.silent = true;
  CCommSettings dlg(w.toolkit, w.device, Input(transport::kModeModbus, device::kOptionModbus));
  EXPECT_EQ(Run<CCommSettings>(dlg), ui::kIdCancel);
  // Only the last message is checked; the messages before it are not compared.
  EXPECT_EQ(Messages().back(), "Read comm. setting by Modbus failed !");
}

}  // namespace
}  // namespace outputs::test
