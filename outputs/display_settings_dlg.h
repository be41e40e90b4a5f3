#pragma once
// The "Display setting" dialog of the main model's local display: contrast, upside-down mounting,
// the direction of the forward arrow and the temperature page.
#include <cstdint>

#include "device/device_context.h"
#include "history/journal_target.h"
#include "outputs/settings/display_record.h"
#include "ui/dialog.h"

namespace outputs {

class CAlarm : public ui::Dialog {
 public:
  // `channel`: the channel in use.
  CAlarm(ui::Toolkit& toolkit, device::DeviceContext& device, transport::CommMode channel);

  bool OnInitDialog() override;
  void OnOK() override;

  // The service history the write is journaled in (none by default).
  void UseJournal(history::JournalTarget journal) { journal_ = std::move(journal); }

 private:
  device::DeviceContext& device_;
  transport::CommMode channel_;
  history::JournalTarget journal_;
  DisplayRecord read_;
  // The contrast as read: what a text that is not a whole number leaves in place.
  uint8_t contrast_ = 0;
};

}  // namespace outputs
