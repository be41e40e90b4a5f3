#pragma once
// The pressure calibration dialog (dialog 183) of the second model: aligns the measured pressure
// with the ambient pressure the technician enters, or removes the stored offset.
#include <array>

#include "calibration/calibration_state.h"
#include "device/device_context.h"
#include "history/journal_target.h"
#include "ui/dialog.h"

namespace calibration {

class CPressureCali : public ui::Dialog {
 public:
  // `samples` outlives the dialog (the main window owns it). Every write is journaled in `journal`.
  CPressureCali(ui::Toolkit& toolkit, device::DeviceContext& device, PressureSamples& samples,
                history::JournalTarget journal = {});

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
  // The entry of a write of the ambient pressure (when given) and the offset.
  int64_t BeginEntry(const float* ambient_hpa, float offset_bar);
  void Close(int result);

  device::DeviceContext& device_;
  PressureSamples& samples_;
  history::JournalTarget journal_;
  // What the sensor held at the opening: ambient pressure (bar) and the offset cell.
  float ambient_read_bar_ = 0.0f;
  std::array<uint8_t, 4> offset_cell_{};
  bool polling_ = false;
  bool busy_ = false;  // an exchange of a button runs; dispatched clicks are ignored
  bool closing_ = false;
};

}  // namespace calibration
