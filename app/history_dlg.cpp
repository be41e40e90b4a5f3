/*
 * Fills the history dialog from the journal once at start, then redraws the before/after list
 * whenever the selection or the show-all box changes. The entries are kept in entries_ in list
 * order, so the list's selection index addresses them directly. Saving an entry's before values
 * and exporting the list both go through WriteChosenFile, which tells the user the outcome.
 */
#include "app/history_dlg.h"

#include "app/chosen_file.h"
#include "app/history_fields.h"
#include "app/settings_file_dlg.h"
#include "history/entry_text.h"
#include "platform/sensor_text.h"
#include "recording/count_text.h"
#include "recording/csv_text.h"
#include "resources/dialogs.h"
#include "resources/history_ids.h"
#include "velmor_version.h"

namespace app {

using namespace res::history_window;

namespace {

// A text for one column of a list: tabs would split it.
std::string Cell(std::string text) {
  // Carriage returns and line breaks are replaced too, and the result then goes through
  // SensorText.
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return platform::SensorText(text);
}

}  // namespace

CHistoryDlg::CHistoryDlg(ui::Toolkit& toolkit, history::Journal* journal,
                         std::optional<int32_t> serial_number)
    : ui::Dialog(toolkit, res::HistoryDialog()), journal_(journal), serial_number_(serial_number) {}

bool CHistoryDlg::OnInitDialog() {
  // A null journal leaves the list empty; at most kMaxEntries entries are fetched.
  if (journal_) entries_ = journal_->List(serial_number_, kMaxEntries);
  std::string who = serial_number_ ? "Sensor serial no. " + std::to_string(*serial_number_)
                                   : std::string("All sensors");
  if (!journal_) {
    SetText(kSensor, "No service history in this run (started with --no-history).");
  } else if (entries_.empty()) {
    SetText(kSensor, who + ": no entries.");
  } else {
    SetText(kSensor, who + ": " + recording::CountText(entries_.size(), "entry", "entries") +
                         ", newest first.");
  }
  ClearList(kEntries);
  for (const history::Entry& e : entries_) {
    std::string area = history::AreaTitle(e.area);
    // When all sensors are listed, each area also names its sensor's serial number, so rows of
    // different sensors can be told apart.
    if (!serial_number_) area += " (serial no. " + std::to_string(e.sensor.serial_number) + ")";
    AddItem(kEntries,
            Cell(EntryLocalTime(e)) + "\t" + Cell(area) + "\t" + Cell(history::ResultText(e)));
  }
  // Export is offered only when there are entries to export.
  Enable(kExportCsv, !entries_.empty());
  if (!entries_.empty()) {
    SetCurSel(kEntries, 0);
    // The first, newest entry is selected and shown, so the fields list is filled whenever there
    // are entries.
    ShowEntry(0);
  }
  return true;
}

void CHistoryDlg::OnSelChange(int id) {
  if (id == kEntries) ShowEntry(GetCurSel(kEntries));
}

void CHistoryDlg::ShowEntry(int index) {
  ClearList(kFields);
  // Both no selection (-1) and an index out of range clear the detail and disable Save before.
  const bool valid = index >= 0 && index < static_cast<int>(entries_.size());
  Enable(kSaveBefore, valid);
  if (!valid) {
    SetText(kDetail, "");
    SetText(kFieldsTitle, "Before and after the selected entry:");
    return;
  }
  const history::Entry& e = entries_[index];
  const bool all = IsChecked(kShowAll);
  int changed = 0, unchanged = 0;
  // HistoryFields puts changed fields first. Unchanged fields are counted even when hidden, for
  // the title: with 3 changed, 5 unchanged and Show all off, the title reads "3 changed, 5
  // unchanged not shown."
  for (const HistoryField& f : HistoryFields(e)) {
    (f.changed ? changed : unchanged) += 1;
    if (!f.changed && !all) continue;
    AddItem(kFields,
            Cell((f.changed ? "* " : "") + f.label) + "\t" + Cell(f.before) + "\t" + Cell(f.after));
  }
  std::string title =
      "Before and after the selected entry: " + std::to_string(changed) + " changed";
  if (unchanged > 0)
    title += ", " + std::to_string(unchanged) + (all ? " unchanged" : " unchanged not shown");
  SetText(kFieldsTitle, title + ".");
  std::string detail =
      history::AreaTitle(e.area) + " on " + e.channel + ": " + history::ResultText(e);
  if (!e.detail.empty()) detail += " - " + e.detail;
  // Entries pulled from the team's server were made on other laptops.
  const std::string made_by = history::MadeByText(e);
  if (!made_by.empty()) detail += " (made by " + made_by + ")";
  SetText(kDetail, platform::SensorText(detail));
}

void CHistoryDlg::OnClicked(int id) {
  // Toggling show-all redraws the selected entry with or without its unchanged fields.
  if (id == kShowAll) ShowEntry(GetCurSel(kEntries));
  if (id == kSaveBefore) SaveBefore();
  if (id == kExportCsv) ExportCsv();
}

void CHistoryDlg::SaveBefore() {
  const int index = GetCurSel(kEntries);
  // Checks the selection as ShowEntry does, since no entry may be selected.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  const history::Entry& e = entries_[index];
  ui::FileChoice choice;
  choice.title = "Save before as settings file";
  // The first ten characters of the UTC time, the date part of the ISO 8601 stamp, go into the
  // suggested file name.
  std::string stamp = e.time_utc.substr(0, 10);
  choice.suggested_name = SettingsFolder() + "/" + std::to_string(e.sensor.serial_number) +
                          "-before-" + e.area + "-" + stamp + ".json";
  choice.filter = kSettingsFileFilter;
  // The result is not needed here because WriteChosenFile has already told the user the outcome.
  WriteChosenFile(*this, choice, history::BeforeAsSettingsDocument(e, VELMOR_VERSION),
                  "The values before this entry were saved to ");
}

void CHistoryDlg::ExportCsv() {
  ui::FileChoice choice;
  choice.title = "Export history as CSV";
  choice.suggested_name =
      serial_number_ ? "history-" + std::to_string(*serial_number_) + ".csv" : "history.csv";
  choice.filter = "CSV files (*.csv)";
  WriteChosenFile(*this, choice, history::EntriesCsv(entries_), "The list was exported to ");
}

}  // namespace app
