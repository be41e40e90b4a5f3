#pragma once
// The service history dialog (dialog 220, our own): the entries of one sensor (or of all sensors)
// newest first, the values before and after the selected entry side by side, the entry's "before"
// saved as a settings file, and the list exported as CSV.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/journal.h"
#include "ui/dialog.h"

namespace app {

class CHistoryDlg : public ui::Dialog {
 public:
  // `journal` may be null (no history); `serial_number` empty lists every sensor's entries.
  CHistoryDlg(ui::Toolkit& toolkit, history::Journal* journal,
              std::optional<int32_t> serial_number);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnSelChange(int id) override;

  const std::vector<history::Entry>& entries() const { return entries_; }

  // The most entries the dialog lists.
  static constexpr int kMaxEntries = 1000;

 private:
  void ShowEntry(int index);
  void SaveBefore();
  void ExportCsv();

  history::Journal* journal_;
  std::optional<int32_t> serial_number_;
  std::vector<history::Entry> entries_;
};

}  // namespace app
