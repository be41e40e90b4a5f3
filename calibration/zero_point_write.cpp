/*
 * Runs the zero-point write through areas::RunSteps and turns what the steps leave in an
 * areas::ZeroPointWrite into one CalibrationResult. The fit callback computes the line from the
 * cells the steps read. The before-first-write callback opens the journal entry with the old and
 * new values, so an entry exists only once writing is about to begin; this function then completes
 * that entry as written or failed.
 */
#include "calibration/zero_point_write.h"

#include "areas/zero_point_area.h"
#include "calibration/calibration_codes.h"
#include "calibration/zero_characteristic.h"
#include "device/device_float.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "transport/transport.h"

namespace calibration {

namespace {

// The old values, both as floats and as the raw hex bytes of the three cells.
history::Values CharacteristicValues(const areas::ZeroPointCells& c) {
  return {{"zero_signal_u0_mv", history::FloatValue(device::UnpackDeviceFloat(c.u0.data()))},
          {"zero_slope", history::FloatValue(device::UnpackDeviceFloat(c.slope.data()))},
          {"zero_intercept", history::FloatValue(device::UnpackDeviceFloat(c.intercept.data()))},
          {"cells",
           {{"u0", history::HexBytes(c.u0.data(), 4)},
            {"slope", history::HexBytes(c.slope.data(), 4)},
            {"intercept", history::HexBytes(c.intercept.data(), 4)}}}};
}

}  // namespace

CalibrationResult WriteZeroPoint(device::DeviceContext& ctx, platform::Clock& clock, float x,
                                 const history::JournalTarget& journal,
                                 device::WriteReport* report) {
  areas::ZeroPointWrite w;
  w.zero_signal_mv = x;
  CalibrationResult fit_code = kCalibrationOk;
  // fit_code lives outside the callback because the steps see only its bool result.
  w.fit = [&](const areas::ZeroPointCells& c, float& slope, float& intercept) {
    const ZeroPointLine line =
        FitZeroPointLine(x, device::UnpackDeviceFloat(c.u1.data()), c.v0, c.v1);
    fit_code = line.code;
    slope = line.slope;
    intercept = line.intercept;
    return line.code == kCalibrationOk;
  };
  int64_t entry = 0;
  w.before_first_write = [&](const areas::ZeroPointCells& c, float slope, float intercept) {
    entry = journal.Begin("zero_flow", CharacteristicValues(c),
                          {{"zero_signal_u0_mv", history::FloatValue(x)},
                           {"zero_slope", history::FloatValue(slope)},
                           {"zero_intercept", history::FloatValue(intercept)}});
  };
  // No entry is made for a write that never began: update mode refused, the characteristic not
  // read or no line through the zero signal.
  const areas::RunResult run =
      areas::RunSteps(ctx, transport::kModeNone, areas::ZeroPointSteps(ctx, w));
  if (report) *report = run.report;
  // The pause after leaving update mode, before the sensor is talked to again.
  clock.SleepMs(kAfterZeroPointWriteMs);
  // Checked in the order the steps run: update mode and the read, then the fit, then the writes.
  if (run.update_mode_refused || !w.read_ok) return kCommunicationFailed;
  if (!w.fitted) return fit_code;
  if (w.failed_write != 0) {
    journal.Complete(entry, history::FailureOutcome(device::IsRefusal(w.failed_code)),
                     w.failed_write,
                     w.put_back ? "the cells were put back as they were"
                                : "putting the cells back failed: zero signal, slope and intercept "
                                  "may not belong together");
    // A communication error when the cells were put back; an inconsistent characteristic when the
    // put-back failed.
    return w.put_back ? kCommunicationFailed : kCharacteristicInconsistent;
  }
  journal.Complete(entry, history::Outcome::kWritten, 0, "");
  return kCalibrationOk;
}

}  // namespace calibration
