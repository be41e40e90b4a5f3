#pragma once
// A recording's CSV file read back, so the trend can show it: its header lines, its value columns
// with their captions and units, and its rows as trend points. Whatever the bytes, the result is
// the recording or a sentence for the user; rows that cannot be read are left out and counted.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recording/live_sample.h"
#include "recording/trend_buffer.h"

namespace recording {

struct RecordingFile {
  // The header lines before the column names ("Description", "Serial number", ...), in order.
  std::vector<std::pair<std::string, std::string>> header;
  // The value columns, in the file's order, with their captions and units from the file: each
  // has a place in the trend's points of its own, that of the live value it was recorded from
  // where the caption names one, else the first place left.
  std::vector<Column> columns;
  // The time between rows: the file's interval, else the shortest step between its rows.
  int interval_ms = 2000;
  std::vector<TrendPoint> points;  // oldest first
  int skipped_rows = 0;            // rows that could not be read, left out
  int skipped_columns = 0;         // value columns beyond the trend's places, left out

  // The value of header line `name`; "" when there is none.
  std::string HeaderValue(std::string_view name) const;
  // The points in a buffer of their own size, for the trend window.
  TrendBuffer Buffer() const;
};

// A recording is read whole; a day at the shortest interval takes about 6 MB.
inline constexpr size_t kMaxRecordingBytes = size_t{256} << 20;

// The recording in `text`; nullopt with `error` for a text that is not one of this program's
// recordings or holds no row that can be read. `name` names the file in the messages.
std::optional<RecordingFile> ParseRecording(std::string_view text, const std::string& name,
                                            std::string& error);
// The same for the file `path` (following a link: the user names it).
std::optional<RecordingFile> ReadRecording(const std::string& path, std::string& error);

}  // namespace recording
