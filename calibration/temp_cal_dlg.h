#pragma once
// The zero point calibration dialog (dialog 134): shows the sensor output while it settles and
// teaches the sensor its zero-flow signal. The main model is measured and rewritten by the
// program; the other two models calibrate themselves on one command.
#include <optional>
#include <string>

#include "calibration/calibration_state.h"
#include "device/device_context.h"
#include "history/journal_target.h"
#include "ui/dialog.h"

namespace calibration {

class CTempCal : public ui::Dialog {
 public:
  // `samples` outlives the dialog (the main window owns it); `channel_mode` is the channel in use
  // and `device_type` the identified model. Every calibration is journaled in `journal`.
  CTempCal(ui::Toolkit& toolkit, device::DeviceContext& device, ZeroFlowSamples& samples,
           transport::CommMode channel_mode, int device_type, history::JournalTarget journal = {});

  // The last velocity the main window read, with its unit ("0.12 Nm/s"); empty when it read none.
  // The confirmation shows it beside the reminder that the pipe must have no flow.
  void SetLastVelocity(std::string text) { last_velocity_ = std::move(text); }

  bool OnInitDialog() override;
  void OnTimer(int timer_id) override;
  void OnOK() override;  // "Calibrate"
  void OnCancel() override;

  // --- state, readable by tests ---------------------------------------------------------
  bool polling() const { return polling_; }
  int tick_count() const { return tick_count_; }
  float current_value() const { return current_value_; }
  // Samples that entered the mean of the last main-model measurement.
  int measured_samples() const { return measured_samples_; }

  static constexpr int kTimerPeriodMs = 500;
  static constexpr int kProgressMax = 28;
  // The measurement ends at this tick: about ten seconds, one sample a tick before it.
  static constexpr int kMeasurementTicks = 20;
  static constexpr int kMaxFailures = 4;
  static constexpr int kBeforeCalibrationMs = 1200;
  static constexpr int kCancelPauseMs = 1000;

 private:
  struct Measurement {
    double sum = 0.0;
    int count = 0;
    bool aborted = false;
  };

  int ProgramChannel() const;
  void StoreSample(float value);
  bool HeartbeatOk();
  std::string ConfirmationText() const;
  void CalibrateBySensor();
  void CalibrateMainModel();
  Measurement Measure();
  void CloseAsCancel();
  void Finish(int result);

  device::DeviceContext& device_;
  ZeroFlowSamples& samples_;
  history::JournalTarget journal_;
  // The second model's stored zero point as read at the opening.
  std::optional<float> stored_zero_;
  std::string last_velocity_;
  const transport::CommMode channel_mode_;
  const int device_type_;
  bool polling_ = false;
  bool progress_running_ = false;
  int tick_count_ = 0;
  float current_value_ = 0.0f;
  int measured_samples_ = 0;
  // Guards against the handlers that messages dispatched during an exchange can start.
  bool calibrating_ = false;
  bool tick_reading_ = false;
  bool cancel_requested_ = false;
  bool closing_ = false;
};

}  // namespace calibration
