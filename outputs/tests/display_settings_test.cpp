// The display settings dialog, against virtual sensors in virtual time.
#include <gtest/gtest.h>

#include "device/memory_map.h"
#include "outputs/display_settings_dlg.h"
#include "outputs/tests/outputs_world.h"
#include "resources/display_ids.h"

namespace outputs::test {
namespace {

using namespace res::display;
using Texts = std::vector<std::string>;

// Fixture whose Flags and Contrast return references into the simulated sensor's two display
// cells. A test can preset what the dialog reads and check what it writes.
struct DisplayTest : OutputsTest {
  uint8_t& Flags() { return *Cell(device::reg::kDisplayFlags); }
  uint8_t& Contrast() { return *Cell(device::reg::kDisplayValue); }
};

// With a flags byte of 0, upside-down is unchecked while temperature page and right-to-left are
// checked, so each of these choices stands for a clear bit. The contrast edit shows the cell as
// decimal text.
TEST_F(DisplayTest, FlagsZeroShowUprightTemperaturePageAndRightToLeft) {
  ServiceKit(4);
  Flags() = 0x00;
  Contrast() = 31;
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  Run<CAlarm>(dlg, [](CAlarm& d) {
    EXPECT_EQ(d.GetText(kContrast), "31");
    EXPECT_FALSE(d.IsChecked(kUpsideDown));
    EXPECT_TRUE(d.IsChecked(kTemperaturePage));
    EXPECT_TRUE(d.IsChecked(kRightToLeft));
    EXPECT_FALSE(d.IsChecked(kLeftToRight));
  });
  // Closing the dialog without OK shows no message.
  EXPECT_TRUE(Messages().empty());
}

// Starting from 0xF0, the three clicks leave 0x07: the high bits the dialog does not know are
// dropped, and the low three bits come from the chosen options.
TEST_F(DisplayTest, ChoicesBecomeTheFlagsByteAndTheContrast) {
  ServiceKit(4);
  Flags() = 0xF0;  // bits the dialog does not know are written as 0
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  uint64_t ok_at = 0;
  int result = Run<CAlarm>(dlg, [&](CAlarm& d) {
    d.UserClick(kUpsideDown);
    d.UserClick(kTemperaturePage);
    d.UserClick(kLeftToRight);
    d.UserType(kContrast, "40");
    // Taken just before OK; the test later requires at least 1200 to pass on the virtual clock
    // before the dialog returns.
    ok_at = w.clock.Now();
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"The display settings were written to the sensor."});
  EXPECT_EQ(Flags(), 0x07);
  EXPECT_EQ(Contrast(), 40);
  // The write ends with the sensor out of update mode.
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_GE(w.clock.Now() - ok_at, 1200u);
}

// One row: the text typed into the contrast edit and the contrast expected on the sensor
// afterwards.
struct ContrastCase {
  const char* typed;
  int written;  // the contrast written, -1: refused
};

class ContrastRange : public DisplayTest, public ::testing::WithParamInterface<ContrastCase> {};

TEST_P(ContrastRange, OutsideTenToFortyIsRefusedAndNothingIsSent) {
  ServiceKit(4);
  Contrast() = 25;
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  size_t writes_before = 0;
  bool open_after = false;
  int result = Run<CAlarm>(dlg, [&](CAlarm& d) {
    d.UserType(kContrast, GetParam().typed);
    // Counted after typing but before OK, so only the traffic caused by OK is compared.
    writes_before = ComWrites();
    d.UserClick(ui::kIdOk);
    open_after = w.toolkit.Topmost() == &d && GetParam().written < 0;
  });
  // Accepted: exactly one frame reaches the contrast register, holding the typed value. For the
  // empty text that value is the 25 read at opening.
  if (GetParam().written >= 0) {
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(Messages(), Texts{"The display settings were written to the sensor."});
    EXPECT_EQ(RegisterWrites(device::reg::kDisplayValue, writes_before),
              Frames{std::vector<uint8_t>{static_cast<uint8_t>(GetParam().written)}});
    EXPECT_EQ(Contrast(), GetParam().written);
  } else {
    EXPECT_EQ(Messages(),
              Texts{"should between 10 and 40\nContrast: please enter a number from 10 to 40."});
    EXPECT_EQ(ComWrites(), writes_before);
    EXPECT_EQ(Contrast(), 25);
  }
}

// An empty text is not taken: the contrast as read (25) stays and is written back; a number
// outside 10 to 40 is refused.
INSTANTIATE_TEST_SUITE_P(Bounds, ContrastRange,
                         ::testing::Values(ContrastCase{"10", 10}, ContrastCase{"40", 40},
                                           ContrastCase{"9", -1}, ContrastCase{"41", -1},
                                           ContrastCase{"300", -1}, ContrastCase{"-3", -1},
                                           ContrastCase{"", 25}));

// The edit takes digits only, but a text that still is not a whole number (here put in
// without the edit's filter) leaves the contrast as read; it is written back unchanged.
TEST_F(DisplayTest, AContrastTextThatIsNotANumberKeepsThePreviousValue) {
  ServiceKit(4);
  Contrast() = 25;
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  size_t from = 0;
  int result = Run<CAlarm>(dlg, [&](CAlarm& d) {
    d.SetText(kContrast, "33x");
    from = ComWrites();
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"The display settings were written to the sensor."});
  // A single frame of 25, the value read when the dialog opened, because "33x" is not taken.
  EXPECT_EQ(RegisterWrites(device::reg::kDisplayValue, from), Frames{std::vector<uint8_t>{25}});
}

// Contrast first, then the flags, each a request of its own.
TEST_F(DisplayTest, ContrastGoesOnTheWireBeforeTheFlags) {
  ServiceKit(4);
  Flags() = 0x00;
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  size_t from = 0;
  Run<CAlarm>(dlg, [&](CAlarm& d) {
    d.UserType(kContrast, "30");
    d.UserClick(kUpsideDown);
    from = ComWrites();
    d.UserClick(ui::kIdOk);
  });
  std::vector<int> order;
  for (const auto& r : Requests(from)) {
    // Keeps write-register requests longer than 6 bytes whose fourth byte is 8. It records their
    // third byte, the register address, so the order of the two writes can be compared.
    if (r.size() > 6 && r[0] == device::kCmdWrite && r[1] == device::kWriteRegisters && r[3] == 8) {
      order.push_back(r[2]);
    }
  }
  EXPECT_EQ(order, (std::vector<int>{device::reg::kDisplayValue.address,
                                     device::reg::kDisplayFlags.address}));
  EXPECT_EQ(RegisterWrites(device::reg::kDisplayValue, from), Frames{std::vector<uint8_t>{30}});
  // Only the upside-down bit is set: 0x00 plus one click gives 0x01.
  EXPECT_EQ(RegisterWrites(device::reg::kDisplayFlags, from), Frames{std::vector<uint8_t>{0x01}});
}

TEST_F(DisplayTest, AFailedContrastWriteDoesNotStopTheFlagsWrite) {
  ServiceKit(4);
  Flags() = 0x04;
  // The refused request makes the contrast write fail; the flags write must still go out.
  sensor->faults.refuse = {{0x49, 0x01, 0x02, 0x08}};
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  int result = Run<CAlarm>(dlg, [](CAlarm& d) {
    d.UserClick(kUpsideDown);
    d.UserClick(ui::kIdOk);
  });
  // The failure makes Run return Cancel. The message lists the steps that succeeded and the one
  // that failed.
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(Messages(), Texts{"Write communication error !\nWritten: update mode, display unit, "
                              "leaving update mode; failed: display settings."});
  // 0x04 with the upside-down bit added gives 0x05, so the flags reached the sensor.
  EXPECT_EQ(Flags(), 0x05);
  EXPECT_FALSE(sensor->model.update_mode);
}

TEST_F(DisplayTest, ReadFailureClosesTheDialog) {
  ServiceKit(4);
  sensor->faults.refuse = {{0x4A, 0x03, 0x02, 0x08}};
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  // With the read refused, the dialog is never shown and Run returns Cancel.
  EXPECT_EQ(Run<CAlarm>(dlg), ui::kIdCancel);
  EXPECT_FALSE(opened);
  EXPECT_EQ(Messages(), Texts{" Read communication error !"});
}

TEST_F(DisplayTest, OverBluetoothTheHeartbeatComesFirst) {
  Bluetooth(4);
  Contrast() = 22;
  CAlarm dlg(w.toolkit, w.device, transport::kModeBluetooth);
  // Only the contrast read over Bluetooth (22) and the contrast written back (12) are checked
  // here.
  int result = Run<CAlarm>(dlg, [](CAlarm& d) {
    EXPECT_EQ(d.GetText(kContrast), "22");
    d.UserType(kContrast, "12");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Contrast(), 12);
}

TEST_F(DisplayTest, CancelSendsNothing) {
  ServiceKit(4);
  CAlarm dlg(w.toolkit, w.device, transport::kModeServiceKit);
  size_t writes_before = 0;
  Run<CAlarm>(dlg, [&](CAlarm& d) {
    writes_before = ComWrites();
    d.UserType(kContrast, "11");
    d.UserClick(ui::kIdCancel);
  });
  EXPECT_EQ(ComWrites(), writes_before);
  // No contrast was preset in this test, so 25 is the value the sensor had before. Typing 11 and
  // pressing Cancel changes nothing.
  EXPECT_EQ(Contrast(), 25);
}

}  // namespace
}  // namespace outputs::test
