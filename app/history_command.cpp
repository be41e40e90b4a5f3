/*
 * Serves the history command. It takes the journal's entries, all of them or those of one serial
 * number, and either writes them whole to a CSV file or prints them as a column-aligned text
 * table. Status and error lines go to the error stream, and the return value is the exit code.
 */
#include "app/history_command.h"

#include <algorithm>
#include <optional>
#include <span>

#include "app/history_fields.h"
#include "history/entry_text.h"
#include "platform/files.h"
#include "platform/sensor_text.h"
#include "recording/count_text.h"
#include "recording/csv_text.h"

namespace app {
namespace {

// The whole history: there is no paging on the command line.
constexpr int kAllEntries = 1 << 30;

// Pads a text to the column width plus a gap of two spaces; a text already that wide gets only the
// two spaces. For example, "abc" at width 5 gets four spaces.
std::string Pad(const std::string& text, size_t width) {
  return text.size() >= width ? text + "  " : text + std::string(width + 2 - text.size(), ' ');
}

}  // namespace

int RunHistoryCommand(const Options& options, history::Journal& journal, std::ostream& out,
                      std::ostream& err) {
  const std::optional<int32_t> serial =
      options.history_serial_given ? std::optional<int32_t>(options.history_serial) : std::nullopt;
  const std::vector<history::Entry> entries = journal.List(serial, kAllEntries);
  // When a CSV path is given, the file is written and the table is not printed.
  if (!options.history_csv.empty()) {
    const std::string text = history::EntriesCsv(entries);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                         text.size());
    if (platform::ReplaceRegularFile(options.history_csv, bytes) != platform::FileStatus::kOk) {
      err << "velmor: cannot write " << options.history_csv << "\n";
      return 1;
    }
    err << "velmor: " << recording::CountText(entries.size(), "entry", "entries") << " written to "
        << options.history_csv << "\n";
    return 0;
  }
  // An empty history is not a failure: the exit code is 0 and a note goes to err.
  if (entries.empty()) {
    err << "velmor: no entries" << (serial ? " for serial no. " + std::to_string(*serial) : "")
        << "\n";
    return 0;
  }
  // Columns as wide as their widest text.
  std::vector<std::vector<std::string>> rows;
  rows.push_back(
      {"Time (local)", "Serial no.", "Area", "Result", "Made by", "Changed (before -> after)"});
  for (const history::Entry& e : entries) {
    std::string result = history::ResultText(e);
    if (!e.detail.empty()) result += " (" + e.detail + ")";
    rows.push_back({EntryLocalTime(e), std::to_string(e.sensor.serial_number),
                    history::AreaTitle(e.area), result, history::MadeByText(e),
                    ChangedFieldsText(e, "->")});
  }
  // Only the first five columns are padded. The sixth, the changed fields, ends each line and is
  // not padded.
  std::vector<size_t> width(5, 0);
  for (const auto& r : rows) {
    for (size_t i = 0; i < width.size(); ++i) width[i] = std::max(width[i], r[i].size());
  }
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < width.size(); ++i) line += Pad(r[i], width[i]);
    out << line << r[5] << "\n";
  }
  return 0;
}

}  // namespace app
