// The M-Bus settings dialog and lumenmbusconfig.dat, against virtual sensors in virtual time.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/memory_map.h"
#include "outputs/mbus_config_file.h"
#include "outputs/mbus_settings_dlg.h"
#include "outputs/messages.h"
#include "outputs/tests/outputs_world.h"
#include "resources/mbus_ids.h"

namespace outputs::test {
namespace {

using namespace res::mbus;
using Texts = std::vector<std::string>;
using vtest::TempWorkingDir;

// Warning text expected when the dialog's read or write of the block fails.
constexpr char kNoCommunication[] = "No communication, please check cable and COM port!";

struct MBusTest : OutputsTest {
  // Type 5 keeps its M-Bus block in the second cell and every other type in the main cell. The
  // helpers follow the type that ServiceKit set.
  const device::MemoryCell& BlockCell() {
    return w.device.device_type == 5 ? device::reg::kMBusBlockSecond : device::reg::kMBusBlockMain;
  }
  // Decodes the sensor's current block bytes into settings so single fields can be compared.
  MBusSettings SensorBlock() { return DecodeMBusBlock(Cell(BlockCell())); }
  void SetSensorBlock(const MBusSettings& s) {
    // Encodes the settings and copies the bytes over the cell, as if the sensor had stored them.
    const Block b = EncodeMBusBlock(s);
    std::copy(b.begin(), b.end(), Cell(BlockCell()));
  }
  // A block with every field set. 0x12345678 shows as 305419896 in decimal, and 3000000000 lies
  // above the signed 32-bit maximum, so the fabrication number must be handled as unsigned.
  MBusSettings Sample() {
    MBusSettings s;
    s.primary_address = 12;
    s.secondary_address = 0x12345678;
    s.manufacturer = 0x15C4;
    s.version = 1;
    s.baud_rate = 2400;
    s.fabrication_number = 3000000000u;
    s.response_delay = 20;
    s.response_timeout = 500;
    s.receive_timeout = 100;
    return s;
  }
};

TEST_F(MBusTest, OpeningShowsTheBlockAndKeepsTheSensorInUpdateMode) {
  ServiceKit(4, device::kOptionMBus);
  SetSensorBlock(Sample());
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
    // The dialog holds the sensor in update mode for as long as it is open.
    EXPECT_TRUE(sensor->model.update_mode);
    EXPECT_EQ(d.GetText(kPrimaryAddress), "12");
    EXPECT_EQ(d.GetText(kSecondaryAddress), "305419896");
    EXPECT_EQ(d.GetText(kManufacturerCode), "0x15C4");
    EXPECT_EQ(d.GetText(kVersion), "1");
    EXPECT_EQ(d.GetText(kBaudRate), "2400");
    EXPECT_EQ(d.GetText(kFabricationNumber), "3000000000");
    EXPECT_EQ(d.GetText(kResponseDelay), "20");
    EXPECT_EQ(d.GetText(kResponseTimeout), "500");
    EXPECT_EQ(d.GetText(kReceiveTimeout), "100");
    // The rate list offers six entries.
    EXPECT_EQ(d.ItemCount(kBaudRate), 6);
  });
  // The close box is Cancel: update mode ends, nothing is written.
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(TempWorkingDir::Exists(kMBusConfigFile));
}

TEST_F(MBusTest, OkWritesTheBlockAndTheFileThenLeavesAndReentersUpdateMode) {
  // Type 5, so the block lives in the second cell.
  ServiceKit(5, device::kOptionMBus);
  SetSensorBlock(Sample());
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  uint64_t ok_at = 0;
  size_t from = 0;
  int result = Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
    d.UserType(kPrimaryAddress, "250");
    d.UserType(kManufacturerCode, "15C5");
    // Index 5 of the rate list is 9600, as the expected block shows.
    d.UserSelect(kBaudRate, 5);
    d.UserType(kResponseTimeout, "65535");
    ok_at = w.clock.Now();
    from = ComWrites();
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  // The write is confirmed.
  EXPECT_EQ(Messages(), Texts{kMsgMBusWritten});
  // Leaving update mode and entering it again takes at least 3000 on the virtual clock after OK.
  EXPECT_GE(w.clock.Now() - ok_at, 3000u);
  MBusSettings expected = Sample();
  expected.primary_address = 250;
  expected.manufacturer = 0x15C5;
  expected.baud_rate = 9600;
  expected.response_timeout = 65535;
  // Compared as encoded bytes, so every field must match and not only the edited ones.
  EXPECT_EQ(EncodeMBusBlock(SensorBlock()), EncodeMBusBlock(expected));
  auto file = ReadMBusConfig(kMBusConfigFile);
  ASSERT_TRUE(file.has_value());
  // The file holds the same bytes as the block written to the sensor.
  EXPECT_EQ(*file, EncodeMBusBlock(expected));
  // Enter, the block, leave (the module restarts with it), and after 3 s enter again: the
  // sensor stays in update mode once the dialog has closed.
  EXPECT_EQ(Commands(from),
            (std::vector<uint8_t>{device::kCmdEnterUpdateMode, device::kCmdWrite,
                                  device::kCmdLeaveUpdateMode, device::kCmdEnterUpdateMode}));
  EXPECT_EQ(sensor->model.module_restarts, 1);
  EXPECT_TRUE(sensor->model.update_mode);
}

TEST_F(MBusTest, UntouchedFieldsGoBackAsRead) {
  ServiceKit(4, device::kOptionMBus);
  MBusSettings s = Sample();
  // -1, 0xFFFFFFFF and 0x000A are edge values; left untouched, they must reach the sensor exactly
  // as read.
  s.secondary_address = -1;
  s.fabrication_number = 0xFFFFFFFF;
  s.manufacturer = 0x000A;
  SetSensorBlock(s);
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  size_t from = 0;
  Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
    from = ComWrites();
    d.UserClick(ui::kIdOk);
  });
  // The write is confirmed.
  EXPECT_EQ(Messages(), Texts{kMsgMBusWritten});
  const Block expected = EncodeMBusBlock(s);
  // Exactly one frame goes to the main block, and it matches the read block byte for byte.
  EXPECT_EQ(RegisterWrites(device::reg::kMBusBlockMain, from),
            Frames{std::vector<uint8_t>(expected.begin(), expected.end())});
}

// One row: the field, the text typed into it, and the expected warning, or nullptr when the value
// is accepted.
struct RangeCase {
  int id;
  const char* typed;
  const char* refusal;  // nullptr: accepted
};

class MBusFieldRanges : public MBusTest, public ::testing::WithParamInterface<RangeCase> {};

// Every typed number is checked before anything is sent. The primary address keeps its own
// message and closes the dialog; any other field names itself and its range and the dialog
// stays open for a correction.
TEST_P(MBusFieldRanges, ANumberItsFieldCannotHoldIsRefusedBeforeAnythingIsSent) {
  const RangeCase& c = GetParam();
  ServiceKit(4, device::kOptionMBus);
  SetSensorBlock(Sample());
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  size_t from = 0;
  std::vector<uint8_t> after_refusal;
  int result = Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
    // Kept so that after a refusal the field can be restored and the second OK sends the original
    // block.
    const std::string shown = d.GetText(c.id);
    d.UserType(c.id, c.typed);
    from = ComWrites();
    d.UserClick(ui::kIdOk);
    // Commands sent by the first OK only, before any correction.
    after_refusal = Commands(from);
    // A primary address refusal closes the dialog, so only the other fields get a second OK.
    if (c.refusal && c.id != kPrimaryAddress) {
      // Still open: put the shown value back and the block goes out as it was.
      d.UserType(c.id, shown);
      d.UserClick(ui::kIdOk);
    }
  });
  if (!c.refusal) {
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(Messages(), Texts{kMsgMBusWritten});
    EXPECT_TRUE(TempWorkingDir::Exists(kMBusConfigFile));
    return;
  }
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages()[0], c.refusal);
  // Refusals are shown with the warning icon.
  EXPECT_EQ(w.toolkit.messages()[0].icon, platform::MbIcon::kWarning);
  // The sensor's block is unchanged by the refused OK, whichever field was refused.
  EXPECT_EQ(EncodeMBusBlock(SensorBlock()), EncodeMBusBlock(Sample()));
  if (c.id == kPrimaryAddress) {
    // Closed at once; the only request is the leave of update mode.
    EXPECT_EQ(result, ui::kIdCancel);
    EXPECT_EQ(after_refusal, std::vector<uint8_t>{device::kCmdLeaveUpdateMode});
    EXPECT_FALSE(sensor->model.update_mode);
    EXPECT_FALSE(TempWorkingDir::Exists(kMBusConfigFile));
  } else {
    // Nothing at all was sent for the refused OK; the corrected one wrote the block.
    EXPECT_TRUE(after_refusal.empty());
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(Messages(), (Texts{c.refusal, kMsgMBusWritten}));
  }
}

// The dialog's own message, with the field and its range on a line below it.
constexpr char kPrimaryRefused[] =
    "Number entered is out of range!\nPrimary Address: please enter a number from 0 to 250.";

// The limits 250, 65535, 4294967295 and 2147483647 pass, and one more than a limit is refused.
// Empty texts, letters, and a non-hex digit in the manufacturer code are refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, MBusFieldRanges,
    ::testing::Values(
        RangeCase{kPrimaryAddress, "250", nullptr},
        RangeCase{kPrimaryAddress, "251", kPrimaryRefused},
        RangeCase{kPrimaryAddress, "abc", kPrimaryRefused},
        RangeCase{kPrimaryAddress, "", kPrimaryRefused},
        // Cut down to 16 bits these would reach the module as 4464 ms.
        RangeCase{kResponseTimeout, "70000",
                  "Response Timeout(ms): please enter a number from 0 to 65535."},
        RangeCase{kReceiveTimeout, "65536",
                  "Receive Timeout(ms): please enter a number from 0 to 65535."},
        RangeCase{kResponseDelay, "65535", nullptr},
        RangeCase{kResponseDelay, "", "Response Delay(ms): please enter a number from 0 to 65535."},
        RangeCase{kVersion, "256", "Mbus Version: please enter a number from 0 to 255."},
        RangeCase{kVersion, "", "Mbus Version: please enter a number from 0 to 255."},
        RangeCase{kManufacturerCode, "0x10000",
                  "Manufacture Code: please enter a hexadecimal number from 0x0 to 0xFFFF."},
        RangeCase{kManufacturerCode, "ABCG",
                  "Manufacture Code: please enter a hexadecimal number from 0x0 to 0xFFFF."},
        RangeCase{kFabricationNumber, "4294967295", nullptr},
        RangeCase{kFabricationNumber, "4294967296",
                  "Fabrication Number: please enter a number from 0 to 4294967295."},
        RangeCase{kSecondaryAddress, "2147483647", nullptr},
        RangeCase{kSecondaryAddress, "2147483648",
                  "Secondary Address: please enter a number from -2147483648 to 2147483647."}));

TEST_F(MBusTest, ManufacturerCodeShownWithBlanksReadsBackTheSame) {
  ServiceKit(4, device::kOptionMBus);
  MBusSettings small = Sample();
  small.manufacturer = 0x00AB;
  SetSensorBlock(small);
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  Run<CMBusSettingDlg>(dlg, [](CMBusSettingDlg& d) {
    // "0x%4X" pads with blanks; the text still reads back as the same code.
    EXPECT_EQ(d.GetText(kManufacturerCode), "0x  AB");
    d.UserClick(ui::kIdOk);
  });
  // The blank-padded text parses back to 0x00AB, so OK leaves the code unchanged.
  EXPECT_EQ(SensorBlock().manufacturer, 0x00AB);
}

TEST_F(MBusTest, ManufacturerCodeTypedWithOrWithoutPrefix) {
  ServiceKit(4, device::kOptionMBus);
  SetSensorBlock(Sample());
  // Both passes run against the same sensor, each with a fresh dialog.
  for (const char* typed : {"15C3", "0x15C2"}) {
    CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
    Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
      d.UserType(kManufacturerCode, typed);
      d.UserClick(ui::kIdOk);
    });
    // typed[1] is 'x' only for the prefixed text, which expects 0x15C2; the bare text expects
    // 0x15C3.
    EXPECT_EQ(SensorBlock().manufacturer, typed[1] == 'x' ? 0x15C2 : 0x15C3) << typed;
  }
}

TEST_F(MBusTest, ARateTheListLacksIsShownWithoutAChoiceAndKept) {
  ServiceKit(4, device::kOptionMBus);
  MBusSettings s = Sample();
  s.baud_rate = 19200;
  SetSensorBlock(s);
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  Run<CMBusSettingDlg>(dlg, [](CMBusSettingDlg& d) {
    // 19200 is not in the list, so no item is selected.
    EXPECT_EQ(d.GetCurSel(kBaudRate), -1);
    d.UserType(kPrimaryAddress, "3");
    d.UserClick(ui::kIdOk);
  });
  // The unlisted rate is written back as read, while the edited address goes out.
  EXPECT_EQ(SensorBlock().baud_rate, 19200u);
  EXPECT_EQ(SensorBlock().primary_address, 3);
}

TEST_F(MBusTest, LoadLastConfigFillsTheFieldsAndOkWritesTheLoadedBlock) {
  ServiceKit(4, device::kOptionMBus);
  MBusSettings stored = Sample();
  stored.primary_address = 99;
  stored.baud_rate = 300;
  stored.secondary_address = -5;
  // The file's block differs from the sensor's, so the fields show whether they came from the
  // file.
  ASSERT_TRUE(WriteMBusConfig(EncodeMBusBlock(stored), kMBusConfigFile));
  size_t writes_before_load = 0;
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
    writes_before_load = ComWrites();
    d.UserClick(kLoadLastConfig);
    EXPECT_EQ(ComWrites(), writes_before_load);  // nothing goes to the sensor
    EXPECT_EQ(d.GetText(kPrimaryAddress), "99");
    EXPECT_EQ(d.GetText(kSecondaryAddress), "-5");
    EXPECT_EQ(d.GetText(kBaudRate), "300");
    d.UserClick(ui::kIdOk);
  });
  // OK writes exactly the loaded block.
  EXPECT_EQ(EncodeMBusBlock(SensorBlock()), EncodeMBusBlock(stored));
}

// Parameter: -1 means no file; any other value is the file's length in bytes, filled with 0x77.
class DamagedConfigFile : public MBusTest, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedConfigFile, LoadShowsAMessageAndLeavesTheFields) {
  ServiceKit(4, device::kOptionMBus);
  SetSensorBlock(Sample());
  // 0 and 21 bytes both fall below the 22 bytes a block needs.
  if (GetParam() >= 0) {
    TempWorkingDir::Write(kMBusConfigFile, std::vector<uint8_t>(GetParam(), 0x77));
  }
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  Run<CMBusSettingDlg>(dlg, [](CMBusSettingDlg& d) {
    d.UserClick(kLoadLastConfig);
    // The fields keep the sensor's values (primary address 12), and the dialog stays open.
    EXPECT_EQ(d.GetText(kPrimaryAddress), "12");
    EXPECT_TRUE(d.IsOpen());
  });
  EXPECT_EQ(Messages(),
            Texts{"No last config: lumenmbusconfig.dat is missing or shorter than 22 bytes !"});
}

INSTANTIATE_TEST_SUITE_P(MissingEmptyShort, DamagedConfigFile, ::testing::Values(-1, 0, 21));

TEST_F(MBusTest, ReadFailureShowsText102AndLeavesUpdateMode) {
  ServiceKit(4, device::kOptionMBus);
  // The refused request makes the block read fail.
  sensor->faults.refuse = {{0x4A, 0x03, 100, 8}};
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  // The dialog never opens; the warning appears and update mode is left.
  EXPECT_EQ(Run<CMBusSettingDlg>(dlg), ui::kIdCancel);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Messages(), Texts{kNoCommunication});
  EXPECT_EQ(w.toolkit.messages()[0].icon, platform::MbIcon::kWarning);
  EXPECT_FALSE(sensor->model.update_mode);
}

TEST_F(MBusTest, WriteFailureShowsText102AndKeepsTheFile) {
  ServiceKit(4, device::kOptionMBus);
  // A stored file with primary address 12 lets the test see that a failed write leaves the file
  // alone.
  ASSERT_TRUE(WriteMBusConfig(EncodeMBusBlock(Sample()), kMBusConfigFile));
  sensor->faults.refuse = {{0x49, 0x01, 100, 8}};
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  int result = Run<CMBusSettingDlg>(dlg, [](CMBusSettingDlg& d) {
    d.UserType(kPrimaryAddress, "40");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  // The message says what was and was not written.
  EXPECT_EQ(Messages(), Texts{std::string(kNoCommunication) +
                              "\nWritten: update mode; failed: M-Bus settings."});
  // Byte 0 is still 12, the file's value before the attempt, not the typed 40.
  EXPECT_EQ(ReadMBusConfig(kMBusConfigFile)->at(0), 12);
  EXPECT_FALSE(sensor->model.update_mode);
}

// A link or FIFO named like the file: the sensor is written, the file's name is left alone and
// the user is told the block was not kept; Load Last Config reads nothing through it.
TEST_F(MBusTest, ConfigFileThatIsNotARegularFileIsNeitherReadNorWritten) {
  namespace fs = std::filesystem;
  ServiceKit(4, device::kOptionMBus);
  SetSensorBlock(Sample());
  // The link's target holds 22 bytes, so a read through the link would find a full block.
  const std::vector<uint8_t> target(22, 0x05);
  TempWorkingDir::Write("target", target);
  fs::create_symlink("target", kMBusConfigFile);
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  int result = Run<CMBusSettingDlg>(dlg, [](CMBusSettingDlg& d) {
    d.UserClick(kLoadLastConfig);
    // The load refuses the link, so the primary address still shows 12.
    EXPECT_EQ(d.GetText(kPrimaryAddress), "12");
    d.UserType(kPrimaryAddress, "40");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(SensorBlock().primary_address, 40);
  // Three messages in order: the load's refusal, the notice that the block was not kept, and the
  // write confirmation.
  EXPECT_EQ(Messages(),
            (Texts{"No last config: lumenmbusconfig.dat is missing or shorter than 22 bytes !",
                   kMsgLastConfigNotSaved, kMsgMBusWritten}));
  // The link and its target are both left unchanged.
  EXPECT_TRUE(fs::is_symlink(kMBusConfigFile));
  EXPECT_EQ(TempWorkingDir::Read("target"), target);
}

TEST_F(MBusTest, StructuredModelNeverEntersUpdateMode) {
  // Type 6 keeps update mode off while the dialog is open and still writes the edited address.
  ServiceKit(6, device::kOptionMBus);
  SetSensorBlock(Sample());
  CMBusSettingDlg dlg(w.toolkit, w.device, kMBusConfigFile);
  int result = Run<CMBusSettingDlg>(dlg, [&](CMBusSettingDlg& d) {
    EXPECT_FALSE(sensor->model.update_mode);
    EXPECT_EQ(d.GetText(kPrimaryAddress), "12");
    d.UserType(kPrimaryAddress, "13");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(SensorBlock().primary_address, 13);
  for (const auto& wr : sensors.Com(1).writes()) EXPECT_NE(wr.bytes[0], 0x37);
}

}  // namespace
}  // namespace outputs::test
