#pragma once
// The "TENOR Insertion depth" dialog: how deep the tip of a second-model sensor that is not
// installed at the pipe's centre reaches into the pipe.
#include "device/device_context.h"
#include "history/journal_target.h"
#include "ui/dialog.h"
#include "ui/number_text.h"

namespace flow {

inline constexpr float kMinInsertionDepthMm = 20.0f;
inline constexpr float kMaxInsertionDepthMm = 150.0f;
inline constexpr float kDefaultInsertionDepthMm = 100.0f;

class CInsertionDepth : public ui::Dialog {
 public:
  // Every write is journaled in `journal` (area "insertion_depth").
  CInsertionDepth(ui::Toolkit& toolkit, device::DeviceContext& device,
                  history::JournalTarget journal = {});

  bool OnInitDialog() override;
  void OnOK() override;

  // True when the sensor did not tell its depth; the dialog then closed without writing.
  bool read_failed() const { return read_failed_; }

 private:
  device::DeviceContext& device_;
  history::JournalTarget journal_;
  float depth_read_ = 0.0f;  // as the sensor told it
  bool read_failed_ = false;
  ui::ShownValues shown_;
};

}  // namespace flow
