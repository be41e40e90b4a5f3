#pragma once
// The "M-Bus Settings" dialog: the M-Bus module's 22-byte settings block, read when the dialog
// opens and written on OK, with a copy of the last block written kept in lumenmbusconfig.dat.
// The sensor stays in update mode while the dialog is open (not the structured model).
#include <string>

#include "device/device_context.h"
#include "history/journal_target.h"
#include "outputs/settings/bus_blocks.h"
#include "ui/dialog.h"
#include "ui/number_text.h"

namespace outputs {

class CMBusSettingDlg : public ui::Dialog {
 public:
  // `config_file`: lumenmbusconfig.dat in the run's state folder.
  CMBusSettingDlg(ui::Toolkit& toolkit, device::DeviceContext& device, std::string config_file);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnOK() override;
  void OnCancel() override;

  // The service history the write is journaled in (none by default).
  void UseJournal(history::JournalTarget journal) { journal_ = std::move(journal); }

 private:
  void ShowBlock(const Block& block);
  void LoadLastConfig();
  enum class Collected { kOk, kPrimaryRefused, kFieldRefused };
  // Builds the block from the fields: an untouched field keeps the shown block's value, a
  // changed one must be a number its field can hold. A refused field other than the primary
  // address has had its message.
  Collected CollectBlock(Block& block);
  // Every way out leaves update mode, so that the sensor never stays in it once the dialog is
  // gone.
  void Close(int result);
  // The message that the sensor does not answer, with `what_was_written` after it, and the close.
  void NoCommunication(const std::string& what_was_written = {});

  device::DeviceContext& device_;
  std::string config_file_;
  history::JournalTarget journal_;
  // The block as read when the dialog opened.
  Block read_{};
  // The block the fields were last filled from; a baud rate the list does not hold is kept
  // from it.
  Block shown_{};
  // The texts the fields were filled with from shown_, and the values behind them.
  ui::ShownValues shown_texts_;
};

}  // namespace outputs
