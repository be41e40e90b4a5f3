// The pressure calibration dialog against a virtual second-model sensor, in virtual time.
#include <gtest/gtest.h>

#include <cstring>

#include "calibration/pressure_cali_dlg.h"
#include "calibration/tests/calibration_world.h"
#include "device/memory_map.h"
#include "resources/pressure_ids.h"
#include "ui/number_text.h"

namespace calibration {
namespace {

using namespace res::pressure;
namespace reg = device::reg;

// Fixture over CalibrationWorld. Each Dialog() call makes a new dialog over the same
// state.pressure, so a second opening in one test sees the samples and offset the first one left.
struct PressureTest : CalibrationWorld {
  // The cell's bytes as the sensor holds them.
  std::vector<uint8_t> Bytes(const device::MemoryCell& cell) {
    // Copies the bytes instead of keeping the pointer, so a snapshot taken before the dialog runs
    // can later be compared with the cell to show nothing was written.
    const uint8_t* p = sim::CellBytes(model(), cell);
    return std::vector<uint8_t>(p, p + cell.length);
  }
  std::unique_ptr<CPressureCali> Dialog() {
    return std::make_unique<CPressureCali>(w.toolkit, w.device, state.pressure);
  }
  // Types the ambient pressure and presses Calibrate; `mean` receives the mean it calibrated
  // from.
  Step Calibrate(CPressureCali& dlg, const std::string& ambient, float* mean = nullptr) {
    // The step captures the dialog by reference, so the dialog must outlive the Run that executes
    // it.
    return [&dlg, ambient, mean](ui::HeadlessToolkit&) {
      EXPECT_TRUE(dlg.UserType(kAmbientPressure, ambient));
      // Read after typing and before OK, so `mean` is the mean the click calibrates from; a
      // calibration leaves state.pressure.filled at 0.
      if (mean) *mean = dlg.MeanHpa();
      EXPECT_TRUE(dlg.UserClick(ui::kIdOk));
    };
  }
};

TEST_F(PressureTest, OpensWithTheStoredValuesAndAveragesTheMeasuredPressure) {
  Connect(5);
  // 0.005 bar, which the dialog shows in hPa with one decimal: 0.005 × 1000 = 5.0.
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.005f);
  auto dlg = Dialog();
  Run(*dlg, {Wait(3100), Do([&] {
               EXPECT_NEAR(ui::LenientDouble(dlg->GetText(kAmbientPressure)), 1013.25, 0.06);
               EXPECT_EQ(dlg->GetText(kOffsetPressure), "5.0");
               // 3.1 s of virtual time leaves six samples in the shared buffer.
               EXPECT_EQ(state.pressure.filled, 6);
               // 1.019 bar in the line, 0.005 taken off by the sensor, a little noise.
               EXPECT_NEAR(ui::LenientDouble(dlg->GetText(kMeasuredPressure)), 1014.0, 1.0);
             })});
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PressureTest, CalibrateWritesTheAmbientPressureAndTheOffsetThatMakesTheMeanReadIt) {
  Connect(5);
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.005f);
  auto dlg = Dialog();
  float mean = 0.0f;
  EXPECT_EQ(Run(*dlg, {Wait(3100), Calibrate(*dlg, "1013", &mean)}), ui::kIdOk);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OK!"}));
  EXPECT_NEAR(sim::CellFloat(model(), reg::kAmbientPressure), 1.013f, 1e-6f);
  // The mean was measured with the old offset already taken off, so it is added back before the
  // ambient is subtracted: a mean near 1014 hPa gives 1.014 + 0.005 − 1.013 = 0.006 bar.
  const float expected = mean / 1000.0f + 0.005f - 1.013f;
  EXPECT_NEAR(sim::CellFloat(model(), reg::kPressureOffset), expected, 1e-6f);
  EXPECT_NEAR(expected, 0.006f, 0.001f);
  // Exact equality: the shared state holds the very float written to the cell.
  EXPECT_EQ(state.pressure.offset_bar, sim::CellFloat(model(), reg::kPressureOffset));
  EXPECT_FALSE(model().update_mode);
}

TEST_F(PressureTest, AmbientPressuresOutsideTheirBoundsAreRefusedTheBoundsAccepted) {
  Connect(5);
  const auto ambient = Bytes(reg::kAmbientPressure);
  auto dlg = Dialog();
  // The 1.1 s wait gathers samples first, so the three refusals come from the bounds check and not
  // from an empty buffer; both 600 and 1100 are accepted.
  Run(*dlg, {Wait(1100), Calibrate(*dlg, "599.9"), Calibrate(*dlg, "1100.1"),
             Calibrate(*dlg, "abc"), Do([&] {
               EXPECT_TRUE(dlg->IsOpen());
               EXPECT_TRUE(dlg->polling());
               // After three refusals the ambient cell is byte for byte as before, and the dialog
               // keeps polling.
               EXPECT_EQ(Bytes(reg::kAmbientPressure), ambient);
             }),
             Calibrate(*dlg, "1100")});
  const std::string refused =
      "Ambient pressure is wrong!\nAmbient pressure: please enter a number from 600 to 1100 hPa.";
  EXPECT_EQ(Messages(), (std::vector<std::string>{refused, refused, refused, "OK!"}));
  EXPECT_NEAR(sim::CellFloat(model(), reg::kAmbientPressure), 1.1f, 1e-6f);

  // Cleared so the second opening's messages are compared alone.
  w.toolkit.ClearMessages();
  auto again = Dialog();
  // A calibration empties the buffer, so this opening waits 0.6 s for a first new sample before
  // calibrating at the lower bound.
  Run(*again, {Wait(600), Calibrate(*again, "600")});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OK!"}));
  EXPECT_NEAR(sim::CellFloat(model(), reg::kAmbientPressure), 0.6f, 1e-6f);
}

TEST_F(PressureTest, AnErasedOffsetShowsZeroAndCalibratesFromNoOffset) {
  Connect(5);
  // All four bytes of the offset cell set to 0xFF, as an erased cell.
  std::memset(sim::CellBytes(model(), reg::kPressureOffset), 0xFF, 4);
  state.pressure.offset_bar = 0.5f;  // from an earlier opening: re-read when the dialog opens
  auto dlg = Dialog();
  float mean = 0.0f;
  // Checked before any wait, so the offset text comes from the read done on opening.
  Run(*dlg, {Do([&] { EXPECT_EQ(dlg->GetText(kOffsetPressure), "0.0"); }), Wait(3100),
             Calibrate(*dlg, "1013", &mean)});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OK!"}));
  // There is no old offset to add back because the erased cell counts as 0. The offset is
  // therefore just mean / 1000 − 1.013.
  EXPECT_NEAR(sim::CellFloat(model(), reg::kPressureOffset), mean / 1000.0f - 1.013f, 1e-6f);
}

// Samples measured under the old offset must not enter the next calibration: reopened at once
// after a calibration, the dialog waits for new samples, and the second calibration leaves the
// offset where the first put it.
TEST_F(PressureTest, ACalibrationStartsTheNextOneWithoutSamples) {
  Connect(5);
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.005f);
  auto first = Dialog();
  EXPECT_EQ(Run(*first, {Wait(3100), Calibrate(*first, "1000")}), ui::kIdOk);
  const float calibrated = sim::CellFloat(model(), reg::kPressureOffset);
  // Ambient 1000 hPa and a mean near 1014 hPa: 1.014 + 0.005 − 1.000 ≈ 0.019 bar.
  EXPECT_NEAR(calibrated, 0.019f, 0.001f);
  EXPECT_EQ(state.pressure.filled, 0);

  auto second = Dialog();
  size_t writes_before = 0;
  // With the buffer empty, this first Calibrate is refused with the stable-value message before
  // any request goes out.
  Run(*second, {Do([&] { writes_before = sensors.Com(1).writes().size(); }),
                Calibrate(*second, "1000"), Do([&] {
                  EXPECT_TRUE(second->IsOpen());
                  // The refused calibration sent no request at all.
                  EXPECT_EQ(sensors.Com(1).writes().size(), writes_before);
                }),
                Wait(600), Calibrate(*second, "1000")});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OK!", "Wait until value is stable", "OK!"}));
  // One new sample, about 1 hPa of noise; the five old ones (about 14 hPa higher) would have
  // moved the offset by some 12 hPa once more.
  EXPECT_NEAR(sim::CellFloat(model(), reg::kPressureOffset), calibrated, 0.003f);
}

TEST_F(PressureTest, AnOffsetChangedElsewhereDropsTheSamples) {
  Connect(5);
  auto first = Dialog();
  Run(*first, {Wait(3100)});
  EXPECT_EQ(state.pressure.filled, 6);
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.010f);
  auto second = Dialog();
  // Checked before any tick. The second opening finds an offset that differs from the one in
  // state.pressure, so it drops the six samples.
  Run(*second, {Do([&] { EXPECT_EQ(state.pressure.filled, 0); })});
}

TEST_F(PressureTest, CalibrateBeforeTheFirstSampleWritesNothing) {
  Connect(5);
  const auto offset = Bytes(reg::kPressureOffset);
  auto dlg = Dialog();
  Run(*dlg, {Calibrate(*dlg, "1013"), Do([&] { EXPECT_TRUE(dlg->IsOpen()); })});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Wait until value is stable"}));
  EXPECT_EQ(Bytes(reg::kPressureOffset), offset);
}

TEST_F(PressureTest, FailedPressureReadsAddNoSample) {
  Connect(5);
  auto dlg = Dialog();
  // The sensor stops answering before the first tick, so five seconds of polling produce only
  // failed reads.
  Run(*dlg, {Do([&] { sensor->faults.silent = true; }), Wait(5000), Do([&] {
               EXPECT_EQ(state.pressure.filled, 0);
               EXPECT_EQ(dlg->GetText(kMeasuredPressure), "");
             })});
}

TEST_F(PressureTest, RemoveOffsetWritesZeroAndStaysOpen) {
  Connect(5);
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.005f);
  auto dlg = Dialog();
  Run(*dlg, {Wait(600), Click(kRemoveOffset), Do([&] {
               EXPECT_TRUE(dlg->IsOpen());
               EXPECT_TRUE(dlg->polling());
               EXPECT_EQ(dlg->GetText(kOffsetPressure), "0.0");
               // Only what is measured after the removal counts towards a calibration.
               EXPECT_EQ(state.pressure.filled, 0);
             })});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"OK!"}));
  EXPECT_EQ(sim::CellFloat(model(), reg::kPressureOffset), 0.0f);
  EXPECT_EQ(state.pressure.offset_bar, 0.0f);
  EXPECT_FALSE(model().update_mode);
}

TEST_F(PressureTest, ARefusedRemoveKeepsTheOffsetTheNextCalibrationStartsFrom) {
  Connect(5);
  sim::SetCellFloat(model(), reg::kPressureOffset, 0.005f);
  const uint8_t any[4] = {};
  // Refuses any request that starts with the first four bytes of a write to the offset cell; the
  // zero bytes only fill the data argument.
  sensor->faults.refuse = {Prefix(
      device::BuildWriteRegisters(reg::kPressureOffset.bank, reg::kPressureOffset.address, any, 4),
      4)};
  auto dlg = Dialog();
  Run(*dlg, {Wait(600), Click(kRemoveOffset), Do([&] {
               EXPECT_TRUE(dlg->IsOpen());
               // The refused write leaves the shown offset and state.pressure.offset_bar at the
               // old 5 hPa, so the next calibration still adds it back.
               EXPECT_EQ(dlg->GetText(kOffsetPressure), "5.0");
             })});
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"Failed!\nWritten: update mode; failed: pressure offset."}));
  EXPECT_EQ(state.pressure.offset_bar, 0.005f);
  EXPECT_FALSE(model().update_mode);
}

TEST_F(PressureTest, AnUnreadableOffsetClosesTheDialogAndTheProgramGoesOn) {
  Connect(5);
  sensor->faults.refuse = {Prefix(
      device::BuildReadRegisters(reg::kPressureOffset.bank, reg::kPressureOffset.address, 4), 4)};
  auto dlg = Dialog();
  // The read of the offset cell is refused on every try, and the dialog closes itself with Cancel.
  EXPECT_EQ(Run(*dlg, {Wait(5000)}), ui::kIdCancel);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Communication error!"}));
  EXPECT_EQ(state.pressure.filled, 0);
}

}  // namespace
}  // namespace calibration
