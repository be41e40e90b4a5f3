#include "calibration/temp_cal_dlg.h"

#include <cmath>
#include <cstdio>

#include "areas/zero_point_area.h"
#include "calibration/calibration_codes.h"
#include "calibration/zero_point_write.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "history/entry_text.h"
#include "resources/dialogs.h"
#include "resources/progress_ids.h"
#include "resources/strings.h"
#include "resources/zero_flow_ids.h"
#include "transport/countdown.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/progress_dialog.h"

namespace calibration {

using namespace res::zero_flow;
using platform::MbAnswer;
using platform::MbButtons;
using platform::MbIcon;

namespace {

// A tick that does not come within this long means the timer has stopped: the measurement
// ends with what it has rather than waiting for ever.
constexpr int kTickLimitMs = 10 * CTempCal::kTimerPeriodMs;
// ReadQuickValue selector of the sensor signal in mV.
constexpr int kQuickSensorSignal = 0;

// Runs `work` in the progress window under the dialog's caption, its line saying what is read or
// written.
void InProgressWindow(ui::Dialog& dialog, bool writing, const std::function<void()>& work) {
  ui::RunWithProgress(dialog.toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      dialog.Caption(), [&](ui::ProgressDialog& window) {
                        window.Report(history::AreaProgressText("zero_flow", writing, 1, 1), 0, 1);
                        work();
                      });
}

std::string Format3(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

CTempCal::CTempCal(ui::Toolkit& toolkit, device::DeviceContext& device, ZeroFlowSamples& samples,
                   transport::CommMode channel_mode, int device_type,
                   history::JournalTarget journal)
    : ui::Dialog(toolkit, res::ZeroFlowDialog()),
      device_(device),
      samples_(samples),
      journal_(std::move(journal)),
      channel_mode_(channel_mode),
      device_type_(device_type) {}

int CTempCal::ProgramChannel() const {
  switch (device_type_) {
    case device::kDeviceTypeSecond:
      return device::channel::kAmbientTemperature;
    case device::kDeviceTypeStructured:
      return device::channel::kZeroCalibrationStructured;
    default:
      return device::channel::kSensorOutput;
  }
}

bool CTempCal::OnInitDialog() {
  if (device_type_ == device::kDeviceTypeSecond) {
    float zero = 0.0f;
    device::Result read = device::kOk;
    InProgressWindow(*this, false, [&] {
      read = device::ReadFloatCell(device_, device::reg::kUserZeroPoint, zero);
    });
    if (read != device::kOk) {
      // Calibrate still works without the stored value; only the live output stays empty.
      MessageBox("Communicating with DP flow sensor failed!");
      return true;
    }
    SetText(kUserZeroPoint, Format3(zero));
    stored_zero_ = zero;
  }
  SetProgressRange(kProgress, 0, kProgressMax);
  SetProgressStep(kProgress, 1);
  SetTimer(kPollTimer, kTimerPeriodMs);
  tick_count_ = 0;
  progress_running_ = false;
  polling_ = true;
  return true;
}

void CTempCal::OnTimer(int timer_id) {
  if (timer_id != kPollTimer || closing_) return;
  if (progress_running_) {
    ++tick_count_;
    StepProgress(kProgress);
  }
  if (!polling_) return;
  polling_ = false;
  tick_reading_ = true;
  device::ChannelValue value;
  const auto result = device::ReadChannel(device_, ProgramChannel(), value);
  tick_reading_ = false;
  if (closing_) return;
  if (result != device::kOk) {
    // The count survives the dialog: a sensor that is gone closes the next opening at once.
    if (++samples_.failures > kMaxFailures) {
      MessageBox("No communication with device!");
      CloseAsCancel();
      return;
    }
  } else {
    StoreSample(value.AsFloat());
  }
  // A calibration started meanwhile keeps the sensor to itself.
  if (!calibrating_) polling_ = true;
}

void CTempCal::StoreSample(float value) {
  samples_.slots[samples_.fill] = value;
  double sum = 0.0;
  for (int i = 0; i <= samples_.fill; ++i) sum += samples_.slots[i];
  current_value_ = static_cast<float>(sum / (samples_.fill + 1));
  SetText(kSensorOutput, Format3(current_value_));
  samples_.failures = 0;
  samples_.fill = (samples_.fill + 1) % ZeroFlowSamples::kSlots;
}

std::string CTempCal::ConfirmationText() const {
  // The question as it always was, then what the technician must be sure of before answering.
  return res::LoadString(res::kIdsReallyCalibrate) +
         "\n\nThe pipe must have no flow: the signal measured now becomes the zero point.\n"
         "Last velocity read: " +
         (last_velocity_.empty() ? std::string("none yet (switch the online values on to see it)")
                                 : last_velocity_) +
         ".";
}

bool CTempCal::HeartbeatOk() {
  if (channel_mode_ != transport::kModeBluetooth) return true;
  if (device::SendHeartbeat(device_) == device::kOk) return true;
  MessageBox(res::LoadString(res::kIdsHeartBeatFailed), MbIcon::kWarning, MbButtons::kOkCancel);
  return false;
}

void CTempCal::OnOK() {
  // A click that arrives while the sensor is busy (messages are dispatched during every
  // exchange) must not start a second exchange.
  if (calibrating_ || tick_reading_ || closing_) return;
  if (!HeartbeatOk()) {
    Finish(ui::kIdCancel);
    return;
  }
  if (MessageBox(ConfirmationText(), MbIcon::kWarning, MbButtons::kOkCancel) != MbAnswer::kOk) {
    HeartbeatOk();
    Finish(ui::kIdCancel);
    return;
  }
  calibrating_ = true;
  cancel_requested_ = false;
  if (device_type_ == device::kDeviceTypeSecond || device_type_ == device::kDeviceTypeStructured) {
    CalibrateBySensor();
    calibrating_ = false;
    if (cancel_requested_) CloseAsCancel();
    return;
  }
  CalibrateMainModel();
  calibrating_ = false;
}

void CTempCal::CalibrateBySensor() {
  polling_ = false;
  device_.transport.clock.SleepMs(kBeforeCalibrationMs);
  // The sensor takes its zero point itself: the entry holds what it had and what it showed.
  history::Values before = history::Values::object();
  if (stored_zero_) before["user_zero_point"] = history::FloatValue(*stored_zero_);
  const int64_t entry =
      journal_.Begin("zero_flow", before,
                     {{"command", "zero point calibration by the sensor"},
                      {"sensor_output_shown", history::FloatValue(current_value_)}});
  areas::RunResult run;
  InProgressWindow(*this, true, [&] {
    run = areas::RunSteps(device_, channel_mode_, areas::SensorZeroCalibrationSteps(device_));
  });
  const device::Result result = run.report.steps.empty() ? device::kOk : run.report.steps[0].code;
  if (run.report.ok()) {
    journal_.Complete(entry, history::Outcome::kWritten, 0, "");
  } else {
    journal_.Complete(entry, history::FailureOutcome(device::IsRefusal(result)), 1,
                      "the sensor keeps its zero point");
  }
  if (!run.report.ok()) {
    MessageBox("Communication error!\nThe sensor keeps its zero point.");
  } else {
    SetText(kUserZeroPoint, Format3(current_value_));
    MessageBox("Succeed!");
  }
  polling_ = true;
}

void CTempCal::CalibrateMainModel() {
  polling_ = false;
  device_.transport.clock.SleepMs(kBeforeCalibrationMs);
  progress_running_ = true;
  Measurement m;
  CalibrationResult code = kNoSamples;
  {
    ui::BusyScope busy(*this);
    m = Measure();
    // The bar shows the measurement only: it stops where the measurement stopped.
    progress_running_ = false;
    measured_samples_ = m.count;
  }
  if (m.aborted) {
    Finish(ui::kIdCancel);
    return;
  }
  device::WriteReport report;
  if (m.count > 0) {
    InProgressWindow(*this, true, [&] {
      code = WriteZeroPoint(device_, device_.transport.clock, static_cast<float>(m.sum / m.count),
                            journal_, &report);
    });
  }
  if (code == kCharacteristicInconsistent) {
    MessageBox(res::LoadString(res::kIdsCharacteristicInconsistent), MbIcon::kWarning);
  } else if (code != kCalibrationOk) {
    // What went out, where a write was begun at all.
    const std::string what =
        code == kCommunicationFailed && report.stopped ? "\n" + device::WrittenAndNot(report) : "";
    MessageBox(res::LoadString(res::kIdsCalibrationFailed) + what, MbIcon::kWarning,
               MbButtons::kOkCancel);
  } else {
    // Done: the bar is full and the new zero point (the mean signal measured) is shown before
    // the success is told.
    SetProgressPos(kProgress, kProgressMax);
    SetText(kUserZeroPoint, Format3(static_cast<float>(m.sum / m.count)));
    MessageBox("Successful!");
  }
  HeartbeatOk();
  Finish(code == kCalibrationOk ? ui::kIdOk : ui::kIdCancel);
}

CTempCal::Measurement CTempCal::Measure() {
  Measurement m;
  int seen = tick_count_;
  for (;;) {
    const transport::PumpUntilResult waited = transport::PumpUntil(
        device_.transport.clock, toolkit().Pump(),
        [&] { return tick_count_ != seen || cancel_requested_; }, kTickLimitMs);
    if (waited == transport::PumpUntilResult::kQuit || cancel_requested_) {
      m.aborted = true;
      return m;
    }
    if (waited == transport::PumpUntilResult::kTimedOut) return m;
    seen = tick_count_;
    if (tick_count_ >= kMeasurementTicks) return m;
    device::ChannelValue value;
    // A failed read gives no sample: a zero or stale value would move the zero point.
    if (device::ReadQuickValue(device_, kQuickSensorSignal, value) != device::kOk) continue;
    const float signal = value.AsFloat();
    if (!std::isfinite(signal)) continue;
    SetText(kSensorOutput, Format3(signal));
    m.sum += signal;
    ++m.count;
  }
}

void CTempCal::OnCancel() {
  if (calibrating_) {
    cancel_requested_ = true;
    return;
  }
  if (closing_) return;
  CloseAsCancel();
}

void CTempCal::CloseAsCancel() {
  polling_ = false;
  device_.transport.clock.SleepMs(kCancelPauseMs);
  Finish(ui::kIdCancel);
}

void CTempCal::Finish(int result) {
  polling_ = false;
  closing_ = true;
  KillTimer(kPollTimer);
  EndDialog(result);
}

}  // namespace calibration
