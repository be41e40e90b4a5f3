/*
 * Reads a recording file back for the trend. ReadRecording loads the file under a size limit and
 * hands its text to ParseRecording. ParseRecording splits the text with ParseCsv and keeps the
 * lines before the column-name line as header. It maps each value column to a Quantity and turns
 * each data row into a TrendPoint. Rows that cannot be read are counted, not fatal, and the
 * interval comes from the header or else from the shortest step between rows. Buffer replays the
 * points into a TrendBuffer.
 */
#include "recording/recording_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/files.h"
#include "platform/sensor_text.h"
#include "recording/csv_text.h"
#include "recording/recorder.h"
#include "recording/settings_check.h"

namespace recording {
namespace {

constexpr char kTimeColumn[] = "Local time";
constexpr char kSecondsColumn[] = "Seconds since start";
// The columns after the values.
constexpr char kDirectionColumn[] = "Flow direction";
constexpr char kStatusColumn[] = "Status";
// Caps the decimals a column takes from its cells.
constexpr int kMaxDecimals = 5;

// The captions the main window records its values under, so that a recording's values take the
// same places (and colours) in the trend as the live values. A caption not named here takes the
// first place left.
struct KnownCaption {
  const char* caption;
  Quantity quantity;
};
// kVelocity and kSensorOutput have no caption here, so their columns take free places.
constexpr KnownCaption kKnownCaptions[] = {
    {"Flow rate", Quantity::kFlow},
    {"Consumption counter (standard)", Quantity::kCounter},
    {"Consumption counter (reverse)", Quantity::kReverseCounter},
    {"Medium temperature", Quantity::kMediumTemperature},
    {"Ambient temperature", Quantity::kAmbientTemperature},
    {"Analog Output 1", Quantity::kAnalogOutput1},
    {"Analog Output 2", Quantity::kAnalogOutput2},
};

// "Flow rate [m3/h]" as its caption and unit.
Column ColumnOf(const std::string& name) {
  // The quantity stays kFlow until the column is placed, and the decimals stay 0 until the rows
  // are read.
  Column c{Quantity::kFlow, name, "", 0};
  // The last " [" is used: "Flow [a] [m3/h]" gives caption "Flow [a]" and unit "m3/h"; a name
  // without a bracketed unit becomes the whole caption.
  const size_t open = name.rfind(" [");
  if (open != std::string::npos && name.size() > open + 2 && name.back() == ']') {
    c.caption = name.substr(0, open);
    c.unit = name.substr(open + 2, name.size() - open - 3);
  }
  return c;
}

std::optional<double> NumberOf(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  // The whole cell must be a finite number: "1.5x", " 1.5" and "inf" are all refused.
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

int DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  // "12.350" gives 3, "7" gives 0.
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

}  // namespace

std::string RecordingFile::HeaderValue(std::string_view name) const {
  for (const auto& [key, value] : header) {
    if (key == name) return value;
  }
  return "";
}

TrendBuffer RecordingFile::Buffer() const {
  TrendBuffer buffer(std::max<size_t>(points.size(), 1));
  for (const TrendPoint& p : points) {
    LiveSample s;
    s.ok = p.ok;
    for (int i = 0; i < kQuantityCount; ++i) s.values[i] = p.values[i];
    // Values of a point that is not ok are already NaN here.
    buffer.Add(p.wall_ms, s);
  }
  return buffer;
}

std::optional<RecordingFile> ParseRecording(std::string_view text, const std::string& name,
                                            std::string& error) {
  std::vector<std::vector<std::string>> records;
  int bad_line = 0;
  if (!ParseCsv(text, records, bad_line)) {
    error = name + " is damaged: a quoted field that begins on line " + std::to_string(bad_line) +
            " is never closed.";
    return std::nullopt;
  }
  RecordingFile file;
  size_t at = 0;
  // Records of two or more fields before the column-name line become header name and value pairs;
  // shorter ones, such as empty lines, are passed over.
  for (; at < records.size(); ++at) {
    const std::vector<std::string>& r = records[at];
    if (r.size() >= 2 && r[0] == kTimeColumn && r[1] == kSecondsColumn) break;
    if (r.size() >= 2) file.header.emplace_back(platform::SensorText(r[0]), platform::SensorText(r[1]));
  }
  if (at == records.size()) {
    error = name +
            " is not a recording of this program: it has no line of column names beginning "
            "with \"Local time,Seconds since start\".";
    return std::nullopt;
  }
  const std::vector<std::string>& names = records[at];
  // The values lie between the two time columns and the flow direction and status at the end.
  size_t values_end = names.size();
  // Status is taken off before Flow direction, the order HeaderText writes them, and a file with
  // just one of them works too. "Local time,Seconds since start,Flow rate [m3/h],Flow
  // direction,Status" leaves one value column, at index 2.
  if (values_end > 2 && names[values_end - 1] == kStatusColumn) --values_end;
  if (values_end > 2 && names[values_end - 1] == kDirectionColumn) --values_end;
  // A row's last field is read as its status only when the last column name is Status.
  const bool has_status = values_end + 1 <= names.size() && names.back() == kStatusColumn;
  std::array<bool, kQuantityCount> taken{};
  std::vector<bool> placed;
  for (size_t i = 2; i < values_end; ++i) {
    Column c = ColumnOf(platform::SensorText(names[i]));
    bool known = false;
    for (const KnownCaption& k : kKnownCaptions) {
      // Known captions are placed in this first pass, so they keep their places even behind an
      // unknown column. A caption met twice places only its first column; the second waits for a
      // free place.
      if (c.caption == k.caption && !taken[Index(k.quantity)]) {
        c.quantity = k.quantity;
        taken[Index(k.quantity)] = known = true;
      }
    }
    file.columns.push_back(c);
    placed.push_back(known);
  }
  std::vector<Column> columns;
  std::vector<size_t> source;  // the value column each kept column reads
  for (size_t i = 0; i < file.columns.size(); ++i) {
    Column c = file.columns[i];
    if (!placed[i]) {
      // An unplaced column takes the lowest free quantity: "Velocity" next to "Flow rate" gets
      // index 1. Once all nine are taken, further columns are skipped and counted.
      const auto free = std::find(taken.begin(), taken.end(), false);
      if (free == taken.end()) {
        ++file.skipped_columns;
        continue;
      }
      *free = true;
      c.quantity = static_cast<Quantity>(free - taken.begin());
    }
    columns.push_back(c);
    source.push_back(i);
  }
  file.columns = std::move(columns);
  if (file.columns.empty()) {
    error = name + " holds no columns of values.";
    return std::nullopt;
  }

  // Each column shows the most decimals any of its cells had.
  std::vector<int> decimals(file.columns.size(), 0);
  int64_t shortest_step = 0;
  for (size_t k = at + 1; k < records.size(); ++k) {
    const std::vector<std::string>& r = records[k];
    // ParseCsv gives an empty line as one empty field.
    if (r.size() == 1 && r[0].empty()) continue;  // an empty line
    const std::optional<int64_t> time =
        r.size() == names.size() ? ParseIso8601(r[0]) : std::nullopt;
    if (!time || (!file.points.empty() && *time < file.points.back().wall_ms)) {
      ++file.skipped_rows;
      continue;
    }
    TrendPoint p;
    p.wall_ms = *time;
    // "poll failed" marks the point as not ok. An empty cell does too, but the row is still read.
    p.ok = !(has_status && r.back() == kStatusPollFailed);
    bool readable = true;
    // The loop stops at the first cell that is not a number, and the whole row is then skipped.
    for (size_t c = 0; c < file.columns.size() && readable; ++c) {
      const std::string& cell = r[2 + source[c]];
      if (cell.empty()) {
        p.ok = false;
        continue;
      }
      const std::optional<double> v = NumberOf(cell);
      readable = v.has_value();
      if (v) {
        p.values[Index(file.columns[c].quantity)] = static_cast<float>(*v);
        decimals[c] = std::max(decimals[c], std::min(kMaxDecimals, DecimalsOf(cell)));
      }
    }
    if (!readable) {
      ++file.skipped_rows;
      continue;
    }
    // The point's other cells are dropped too, so the trend shows a gap for the whole poll.
    if (!p.ok) p.values.fill(std::nanf(""));
    if (!file.points.empty()) {
      const int64_t step = p.wall_ms - file.points.back().wall_ms;
      // Only positive steps count, so rows with equal stamps do not make the step zero.
      if (step > 0 && (shortest_step == 0 || step < shortest_step)) shortest_step = step;
    }
    file.points.push_back(p);
  }
  for (size_t c = 0; c < file.columns.size(); ++c) file.columns[c].decimals = decimals[c];
  if (file.points.empty()) {
    error = name + " holds no rows of values that can be read" +
            (file.skipped_rows > 0 ? " (" + std::to_string(file.skipped_rows) + " damaged)" : "") +
            ".";
    return std::nullopt;
  }
  long interval_s = 0;
  // The header's Interval wins, capped at one day; a 5 s interval gives 5000 ms.
  if (ParseClockTime(file.HeaderValue("Interval"), interval_s) && interval_s > 0) {
    file.interval_ms = static_cast<int>(std::min<long>(interval_s, 24 * 3600) * 1000);
  } else if (shortest_step > 0) {
    file.interval_ms = static_cast<int>(std::min<int64_t>(shortest_step, 24 * 3600 * 1000));
  }
  return file;
}

std::optional<RecordingFile> ReadRecording(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  const platform::FileStatus status =
      platform::ReadRegularFile(path, kMaxRecordingBytes + 1, bytes, platform::Links::kFollow);
  if (status != platform::FileStatus::kOk) {
    // Each read failure gets its own message; any status other than missing or not regular reads
    // as "cannot be read".
    const char* why = status == platform::FileStatus::kMissing      ? "there is no such file"
                      : status == platform::FileStatus::kNotRegular ? "it is not a regular file"
                                                                    : "it cannot be read";
    error = "Cannot read " + path + ": " + why + ".";
    return std::nullopt;
  }
  if (bytes.size() > kMaxRecordingBytes) {
    error = "Cannot read " + path + ": it is larger than a recording can be (256 MB).";
    return std::nullopt;
  }
  return ParseRecording(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        path, error);
}

}  // namespace recording
