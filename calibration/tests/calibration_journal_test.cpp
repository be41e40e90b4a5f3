// Both calibrations journal what they replace: the values before, the values written, and the
// outcome, refusals included.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "calibration/pressure_cali_dlg.h"
#include "calibration/temp_cal_dlg.h"
#include "calibration/tests/calibration_world.h"
#include "device/device_float.h"
#include "device/memory_map.h"
#include "history/tests/temp_journal.h"
#include "resources/pressure_ids.h"

namespace calibration {
namespace {

namespace param = device::param;
namespace reg = device::reg;
using Json = nlohmann::json;

// Every test writes into a journal inside the world's temporary directory and expects exactly one
// entry, which it reads back with Only().
struct CalibrationJournalTest : CalibrationWorld {
  vtest::TempJournal history{w.dir.path()};
};

// The sensor is of type 4 and the channel is the service kit, so Calibrate passes no heartbeat and
// no confirmation is refused. The before side must keep the old U0 both as a float and as its raw
// cell text, which is 8 characters long. The after side must equal what the virtual sensor now
// holds.
TEST_F(CalibrationJournalTest, TheMainModelsZeroPointIsJournaledWithTheCellsItReplaced) {
  Connect(4);
  const float old_u0 = sim::CellDeviceFloat(model(), param::kZeroSignalU0);
  CTempCal dlg(w.toolkit, w.device, state.zero_flow, transport::kModeServiceKit, 4,
               history.Target(4, 1234));
  // 600 ms covers one 500 ms timer tick, so the dialog has polled a sample before Calibrate is
  // clicked.
  Run(dlg, {Wait(600), Click(ui::kIdOk)});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "zero_flow");
  EXPECT_EQ(e.outcome, history::Outcome::kWritten);
  EXPECT_EQ(e.sensor.serial_number, 1234);
  const Json before = Json::parse(e.before_json), after = Json::parse(e.after_json);
  EXPECT_FLOAT_EQ(before["zero_signal_u0_mv"].get<float>(), old_u0);
  EXPECT_EQ(before["cells"]["u0"].get<std::string>().size(), 8u);
  EXPECT_FLOAT_EQ(after["zero_signal_u0_mv"].get<float>(),
                  sim::CellDeviceFloat(model(), param::kZeroSignalU0));
  EXPECT_FLOAT_EQ(after["zero_slope"].get<float>(),
                  sim::CellDeviceFloat(model(), param::kZeroSlope));
}

// Only the first three bytes of the slope's parameter write are matched, so the data bytes passed
// in play no part. The entry must then name step 2 as the refused one and report that the cells
// were restored.
TEST_F(CalibrationJournalTest, ARefusedSlopeIsJournaledAsRefusedAtItsStep) {
  Connect(4);
  const uint8_t any[4] = {};
  sensor->faults.refuse = {
      Prefix(device::BuildWriteParameters(param::kZeroSlope.address, any, 4), 3)};
  CTempCal dlg(w.toolkit, w.device, state.zero_flow, transport::kModeServiceKit, 4,
               history.Target(4, 1234));
  Run(dlg, {Wait(600), Click(ui::kIdOk)});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, history::Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 2);
  EXPECT_EQ(e.detail, "the cells were put back as they were");
}

// The stored zero point of 1.25 is read when the dialog opens and becomes
// before["user_zero_point"]. The sensor path leaves the dialog open after its success message, so
// the extra Cancel click is what closes it.
TEST_F(CalibrationJournalTest, TheSensorsOwnZeroCalibrationIsJournaledWithItsStoredZeroPoint) {
  Connect(5);
  sim::SetCellFloat(model(), reg::kUserZeroPoint, 1.25f);
  CTempCal dlg(w.toolkit, w.device, state.zero_flow, transport::kModeServiceKit, 5,
               history.Target(5, 99));
  Run(dlg, {Wait(600), Click(ui::kIdOk), Click(ui::kIdCancel)});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "zero_flow");
  EXPECT_EQ(Json::parse(e.before_json)["user_zero_point"], 1.25);
  EXPECT_EQ(e.outcome, history::Outcome::kWritten);
}

// The 3100 ms wait lets the dialog read a pressure before 1013 is typed. The offset cell holds
// 0.005 and is journaled as 5.0 hPa, a factor of 1000. The after side must match the new cell
// scaled the same way.
TEST_F(CalibrationJournalTest, ThePressureCalibrationJournalsAmbientAndOffset) {
  Connect(5);
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.005f);
  CPressureCali dlg(w.toolkit, w.device, state.pressure, history.Target(5, 7));
  Run(dlg, {Wait(3100), [&](ui::HeadlessToolkit&) {
              dlg.UserType(res::pressure::kAmbientPressure, "1013");
              dlg.UserClick(ui::kIdOk);
            }});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "zero_pressure");
  EXPECT_EQ(e.outcome, history::Outcome::kWritten);
  const Json before = Json::parse(e.before_json), after = Json::parse(e.after_json);
  EXPECT_EQ(before["pressure_offset_hpa"], 5.0);
  EXPECT_EQ(after["ambient_pressure_hpa"], 1013.0);
  EXPECT_NEAR(after["pressure_offset_hpa"].get<double>(),
              sim::CellFloat(model(), reg::kPressureOffset) * 1000.0, 1e-3);
}

// The refusal is installed only after the wait, so the reads made during the opening are
// unaffected. It matches four bytes of the register write aimed at the offset's bank and address.
// The message must list the update mode and ambient pressure as written and the offset as failed.
// The offset cell must keep its old value, and the entry must record a final outcome other than
// written at step 3.
TEST_F(CalibrationJournalTest, ARefusedOffsetIsJournaledAsRefusedAfterTheAmbientPressure) {
  Connect(5);
  CPressureCali dlg(w.toolkit, w.device, state.pressure, history.Target(5, 7));
  const float offset_before = sim::CellFloat(model(), reg::kPressureOffset);
  Run(dlg,
      {Wait(3100), [&](ui::HeadlessToolkit&) {
         // Only the offset's register write is refused.
         sensor->faults.refuse = {Prefix(
             device::BuildWriteRegisters(reg::kPressureOffset.bank, reg::kPressureOffset.address,
                                         std::array<uint8_t, 4>{}.data(), 4),
             4)};
         dlg.UserType(res::pressure::kAmbientPressure, "1013");
         dlg.UserClick(ui::kIdOk);
       }});
  EXPECT_EQ(Messages(),
            std::vector<std::string>{
                "Failed!\nWritten: update mode, ambient pressure; failed: pressure offset."});
  EXPECT_EQ(sim::CellFloat(model(), reg::kPressureOffset), offset_before);
  const history::Entry e = history.Only();
  EXPECT_NE(e.outcome, history::Outcome::kWritten);
  EXPECT_NE(e.outcome, history::Outcome::kPending);
  EXPECT_EQ(e.failed_step, 3);
  EXPECT_EQ(e.detail, "the ambient pressure was written, the offset not");
}

}  // namespace
}  // namespace calibration
