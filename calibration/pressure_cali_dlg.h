#pragma once
// The pressure calibration dialog (dialog 183) of the second model: aligns the measured pressure
// with the ambient pressure the technician enters, or removes the stored offset.
#include "calibration/calibration_state.h"
#include "device/device_context.h"
#include "ui/dialog.h"

namespace calibration {

class CPressureCali : public ui::Dialog {
 public:
  // `samples` outlives the dialog (the main window owns it).
  CPressureCali(ui::Toolkit& toolkit, device::DeviceContext& device, PressureSamples& samples);

  bool OnInitDialog() override;
  void OnTimer(int timer_id) override;
  void OnClicked(int id) override;
  void OnOK() override;  // "Calibrate"
  void OnCancel() override;

  bool polling() const { return polling_; }
  // The mean of the samples taken so far (at most the last six), hPa.
  float MeanHpa() const;
  // Empties the sample buffer: what was measured under another offset is not used again.
  void ForgetSamples();

  static constexpr int kTimerPeriodMs = 500;
  static constexpr int kAfterRemoveMs = 200;

 private:
  void RemoveOffset();
  void Close(int result);

  device::DeviceContext& device_;
  PressureSamples& samples_;
  bool polling_ = false;
  bool busy_ = false;  // an exchange of a button runs; dispatched clicks are ignored
  bool closing_ = false;
};

}  // namespace calibration
