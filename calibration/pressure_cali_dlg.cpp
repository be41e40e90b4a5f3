/*
 * Runs the pressure calibration dialog: on opening it reads the ambient pressure and stored
 * offset, then a timer polls the pressure channel into the shared ring of six samples, whose mean
 * is shown. Calibrate writes the ambient pressure and an offset computed from that mean, and
 * Remove offset writes a zero offset, each as a journaled run of steps inside the progress window.
 * The first failed step decides whether the kept samples still match the sensor's offset. The
 * flags polling_, busy_ and closing_ keep timer ticks and clicks out of a running exchange or a
 * closed dialog.
 */
#include "calibration/pressure_cali_dlg.h"

#include <algorithm>
#include <cstdio>

#include "areas/pressure_area.h"
#include "calibration/pressure_arithmetic.h"
#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "history/entry_text.h"
#include "resources/dialogs.h"
#include "resources/pressure_ids.h"
#include "resources/progress_ids.h"
#include "transport/transport.h"
#include "ui/number_text.h"
#include "ui/progress_dialog.h"

namespace calibration {

using namespace res::pressure;

namespace {

constexpr float kHpaPerBar = 1000.0f;

// Runs `work` in the progress window under the dialog's caption, its line saying what is read or
// written.
void InProgressWindow(ui::Dialog& dialog, bool writing, const std::function<void()>& work) {
  // The progress line is reported once, as step 1 of 1, before `work` runs.
  ui::RunWithProgress(dialog.toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      dialog.Caption(), [&](ui::ProgressDialog& window) {
                        window.Report(history::AreaProgressText("zero_pressure", writing, 1, 1), 0,
                                      1);
                        work();
                      });
}

std::string FormatHpa(float hpa) {
  char text[48];
  std::snprintf(text, sizeof text, "%0.1f", hpa);
  return text;
}

}  // namespace

CPressureCali::CPressureCali(ui::Toolkit& toolkit, device::DeviceContext& device,
                             PressureSamples& samples, history::JournalTarget journal)
    : ui::Dialog(toolkit, res::PressureDialog()),
      device_(device),
      samples_(samples),
      journal_(std::move(journal)) {}

// The "before" values are those read at the opening and the last known offset; "after" leaves out
// the ambient pressure when none is written, as for offset removal.
int64_t CPressureCali::BeginEntry(const float* ambient_hpa, float offset_bar) {
  history::Values before = {
      {"ambient_pressure_hpa", history::FloatValue(ambient_read_bar_ * kHpaPerBar)},
      {"pressure_offset_hpa", history::FloatValue(samples_.offset_bar * kHpaPerBar)},
      {"cells", {{"pressure_offset", history::HexBytes(offset_cell_.data(), 4)}}}};
  history::Values after = history::Values::object();
  if (ambient_hpa) after["ambient_pressure_hpa"] = history::FloatValue(*ambient_hpa);
  after["pressure_offset_hpa"] = history::FloatValue(offset_bar * kHpaPerBar);
  return journal_.Begin("zero_pressure", before, after);
}

bool CPressureCali::OnInitDialog() {
  SetTimer(kPollTimer, kTimerPeriodMs);
  areas::PressureRecord record;
  // A failed read leaves the record's read flags unset, which the checks below catch.
  InProgressWindow(*this, false, [&] { (void)areas::ReadPressureArea(device_, record); });
  if (record.ambient_read) {
    SetText(kAmbientPressure, FormatHpa(record.ambient_bar * kHpaPerBar));
    ambient_read_bar_ = record.ambient_bar;
  }
  if (record.offset_read) {
    offset_cell_ = record.offset_cell;
    const float stored = record.OffsetBar();
    // Samples measured under another offset would enter the next calibration twice.
    if (stored != samples_.offset_bar) ForgetSamples();
    samples_.offset_bar = stored;
    SetText(kOffsetPressure, FormatHpa(samples_.offset_bar * kHpaPerBar));
  }
  if (!record.ambient_read || !record.offset_read) {
    // Without the stored offset no calibration can be computed; the rest of the program goes on.
    MessageBox("Communication error!");
    Close(ui::kIdCancel);
    return true;
  }
  polling_ = true;
  return true;
}

// Unfilled slots hold zero, so summing every slot works: samples 1000, 1010 and 1020 hPa give 3030
// / 3 = 1010. Once six are in, the oldest is overwritten.
float CPressureCali::MeanHpa() const {
  if (samples_.filled == 0) return 0.0f;
  float sum = 0.0f;
  for (float s : samples_.slots_hpa) sum += s;
  return sum / static_cast<float>(samples_.filled);
}

void CPressureCali::ForgetSamples() {
  samples_.slots_hpa.fill(0.0f);
  samples_.fill = 0;
  samples_.filled = 0;
}

void CPressureCali::OnTimer(int timer_id) {
  if (timer_id != kPollTimer || !polling_ || closing_) return;
  // Cleared during the blocking read so that a tick arriving meanwhile does nothing.
  polling_ = false;
  device::ChannelValue value;
  const auto result = device::ReadChannel(device_, device::channel::kPressure, value);
  // The dialog may have been closed during the exchange; then neither samples nor controls are
  // touched.
  if (closing_) return;
  // A failed read adds nothing: a zero would pull the mean (and the offset) down.
  if (result == device::kOk) {
    samples_.slots_hpa[samples_.fill] = PressureToHpa(value.AsFloat(), value.unit);
    // The slot index wraps from 5 back to 0.
    samples_.fill = (samples_.fill + 1) % PressureSamples::kSlots;
    if (samples_.filled < PressureSamples::kSlots) ++samples_.filled;
    SetText(kMeasuredPressure, FormatHpa(MeanHpa()));
  }
  // A button's exchange begun during the read keeps polling off; the button turns it back on.
  if (!busy_) polling_ = true;
}

void CPressureCali::OnClicked(int id) {
  if (id == kRemoveOffset) RemoveOffset();
}

void CPressureCali::OnOK() {
  if (busy_ || closing_) return;
  polling_ = false;
  const double ambient_hpa = ui::LenientDouble(GetText(kAmbientPressure));
  // Text that does not parse as a number in 600 to 1100 hPa is refused, and polling resumes.
  if (!AmbientPressureAccepted(ambient_hpa)) {
    MessageBox(ui::WithRangeLine("Ambient pressure is wrong!",
                                 {"Ambient pressure", kAmbientMinHpa, kAmbientMaxHpa, "hPa"}));
    polling_ = true;
    return;
  }
  if (samples_.filled == 0) {
    // Nothing measured yet: an offset computed now would be the whole ambient pressure.
    MessageBox("Wait until value is stable");
    polling_ = true;
    return;
  }
  busy_ = true;
  const float ambient = static_cast<float>(ambient_hpa);
  const float offset = NewPressureOffset(MeanHpa(), samples_.offset_bar, ambient);
  areas::RunHooks hooks;
  int64_t entry = 0;
  // The entry is begun only through the hook, so `entry` stays 0 when the hook is not called.
  hooks.before_first_byte = [&] { entry = BeginEntry(&ambient, offset); };
  areas::RunResult run;
  InProgressWindow(*this, true, [&] {
    run = areas::RunSteps(device_, transport::kModeNone,
                          areas::PressureCalibrationSteps(device_, ambient / kHpaPerBar, offset),
                          hooks);
  });
  const device::WriteReport& report = run.report;
  const int failed_step = report.FirstFailedStep();  // 1 update mode, 2 ambient, 3 offset
  // After a failure at step 1 or 2 the offset cell was not written, so the samples keep their
  // base.
  if (failed_step == 0 || failed_step == 3) {
    // Even an unanswered write may have changed the offset: measure afresh next time.
    if (failed_step == 0) samples_.offset_bar = offset;
    ForgetSamples();
  }
  if (report.ok()) {
    journal_.Complete(entry, history::Outcome::kWritten, 0, "");
  } else {
    // Steps count from 1, the report's vector from 0.
    const device::Result code = report.steps[failed_step - 1].code;
    journal_.Complete(entry, history::FailureOutcome(device::IsRefusal(code)), failed_step,
                      failed_step == 3 ? "the ambient pressure was written, the offset not"
                                       : "nothing was written");
  }
  // The timer is stopped before the message box, so no poll runs while it is open.
  KillTimer(kPollTimer);
  busy_ = false;
  MessageBox(report.ok() ? "OK!" : "Failed!\n" + device::WrittenAndNot(report));
  Close(report.ok() ? ui::kIdOk : ui::kIdCancel);
}

void CPressureCali::RemoveOffset() {
  if (busy_ || closing_) return;
  polling_ = false;
  busy_ = true;
  areas::RunHooks hooks;
  int64_t entry = 0;
  hooks.before_first_byte = [&] { entry = BeginEntry(nullptr, 0.0f); };
  areas::RunResult run;
  InProgressWindow(*this, true, [&] {
    run = areas::RunSteps(device_, transport::kModeNone, areas::PressureOffsetRemovalSteps(device_),
                          hooks);
    // The pause runs inside the progress window, before polling resumes.
    device_.transport.clock.SleepMs(kAfterRemoveMs);
  });
  const device::WriteReport& report = run.report;
  const int failed_step = report.FirstFailedStep();  // 1 update mode, 2 the offset
  // Success (0) and a failed offset write (2) both may have changed the offset; a failure at the
  // update mode step leaves it untouched.
  if (failed_step != 1) ForgetSamples();
  if (report.ok()) {
    journal_.Complete(entry, history::Outcome::kWritten, 0, "");
  } else {
    journal_.Complete(
        entry, history::FailureOutcome(device::IsRefusal(report.steps[failed_step - 1].code)),
        failed_step, "the sensor keeps its offset");
  }
  // The offset the sensor still holds stays the base of the next calibration when the write
  // failed.
  if (report.ok()) samples_.offset_bar = 0.0f;
  busy_ = false;
  polling_ = true;
  if (report.ok()) {
    SetText(kOffsetPressure, "0.0");
    MessageBox("OK!");
  } else {
    MessageBox("Failed!\n" + device::WrittenAndNot(report));
  }
}

void CPressureCali::OnCancel() {
  if (busy_) return;
  // Ignored while a button's exchange runs, so that it ends before the dialog does.
  Close(ui::kIdCancel);
}

void CPressureCali::Close(int result) {
  polling_ = false;
  // Set before EndDialog so that a timer read still under way returns without using the result.
  closing_ = true;
  KillTimer(kPollTimer);
  EndDialog(result);
}

}  // namespace calibration
