#include "recording/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "platform/files.h"
#include "platform/sensor_text.h"
#include "recording/csv_text.h"
#include "recording/settings_check.h"

namespace recording {
namespace {

// A row is due when a poll begins at the interval's end or a little before it, so that a timer
// that fires early neither shifts nor merges intervals. The window polls at each interval's end
// (MsToNextRow), so a row never waits for the next poll of the two-second period.
constexpr uint64_t kRowToleranceMs = 250;

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

}  // namespace

std::optional<std::string> CreateNewFile(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "Cannot create " + path + " (" + Reason(errno) + ").";
    return std::nullopt;
  }
  ::close(fd);
  return path;
}

std::optional<std::string> CreateRecordingFile(const std::string& folder, const std::string& name,
                                               int64_t wall_ms, std::string& error) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  base += name.empty() ? FileTimeStamp(wall_ms) : name + "_" + FileTimeStamp(wall_ms);
  for (int n = 1; n < 1000; ++n) {
    std::string path = base + (n == 1 ? "" : "_" + std::to_string(n)) + ".csv";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      error = "Cannot create a recording file in " + folder + " (" + Reason(errno) + ").";
      return std::nullopt;
    }
  }
  error = "Cannot create a recording file in " + folder + ": every name is taken.";
  return std::nullopt;
}

std::string Recorder::HeaderText(const RecordingPlan& plan, int64_t wall_start_ms) {
  std::string out;
  out += CsvRecord({"Description", platform::SensorText(plan.description)});
  for (const auto& [name, value] : plan.identity)
    out += CsvRecord({name, platform::SensorText(value)});
  out += CsvRecord({"Interval", FormatClockTime(plan.interval_s)});
  out += CsvRecord({"Record average value", plan.average ? "yes" : "no"});
  out += CsvRecord({"Started", LocalIso8601(wall_start_ms)});
  std::vector<std::string> names = {"Local time", "Seconds since start"};
  for (const Column& c : plan.columns) {
    names.push_back(
        platform::SensorText(c.unit.empty() ? c.caption : c.caption + " [" + c.unit + "]"));
  }
  names.push_back("Flow direction");
  names.push_back("Status");
  out += CsvRecord(names);
  return out;
}

bool Recorder::Start(const std::string& path, const RecordingPlan& plan, int64_t wall_start_ms) {
  Stop();
  plan_ = plan;
  path_ = path;
  error_.clear();
  rows_ = 0;
  polls_.clear();
  session_.emplace(clock_, wall_start_ms);
  next_row_ms_ = static_cast<uint64_t>(plan.interval_s) * 1000;
  running_ = true;
  if (!Append(HeaderText(plan, wall_start_ms))) {
    running_ = false;
    return false;
  }
  return true;
}

void Recorder::Stop() {
  running_ = false;
  polls_.clear();
}

bool Recorder::AddPoll(const LiveSample& sample) {
  return AddPoll(sample, ElapsedMs());
}

uint64_t Recorder::MsToNextRow() {
  const uint64_t elapsed = ElapsedMs();
  return next_row_ms_ > elapsed ? next_row_ms_ - elapsed : 0;
}

bool Recorder::AddPoll(const LiveSample& sample, uint64_t started_ms) {
  if (!running_) return true;
  polls_.push_back(sample);
  const uint64_t elapsed = started_ms;
  if (plan_.end_ms != 0 && elapsed > plan_.end_ms) {
    polls_.clear();
    return true;
  }
  if (elapsed + kRowToleranceMs < next_row_ms_) return true;
  const uint64_t interval = static_cast<uint64_t>(plan_.interval_s) * 1000;
  while (next_row_ms_ <= elapsed + kRowToleranceMs) next_row_ms_ += interval;
  std::string row = RowText(elapsed);
  polls_.clear();
  if (!Append(row)) {
    running_ = false;
    return false;
  }
  ++rows_;
  return true;
}

std::string Recorder::RowText(uint64_t elapsed_ms) {
  std::vector<std::string> fields;
  fields.push_back(LocalIso8601(session_->wall_start_ms() + static_cast<int64_t>(elapsed_ms)));
  fields.push_back(FixedNumber(static_cast<double>(elapsed_ms) / 1000.0, 1));

  const LiveSample* last_ok = nullptr;
  int ok = 0;
  std::array<double, kQuantityCount> sum{};
  for (const LiveSample& s : polls_) {
    if (!s.ok) continue;
    ++ok;
    last_ok = &s;
    for (int i = 0; i < kQuantityCount; ++i) sum[i] += s.values[i];
  }
  const int failed = static_cast<int>(polls_.size()) - ok;
  // Without averaging the row is the interval's last poll: when that failed, the row says so
  // rather than repeating an older value.
  const bool have_values = plan_.average ? ok > 0 : polls_.back().ok;
  for (const Column& c : plan_.columns) {
    if (!have_values) {
      fields.emplace_back();
      continue;
    }
    const int i = Index(c.quantity);
    double v = (plan_.average && !IsCounter(c.quantity)) ? sum[i] / ok : last_ok->values[i];
    fields.push_back(FixedNumber(v, IsCounter(c.quantity) ? 0 : c.decimals));
  }
  fields.push_back(have_values ? last_ok->flow_direction : "");
  if (!have_values) {
    fields.push_back(kStatusPollFailed);
  } else if (failed > 0) {
    fields.push_back(std::to_string(failed) + " of " + std::to_string(polls_.size()) +
                     " polls failed");
  } else {
    fields.push_back(kStatusOk);
  }
  return CsvRecord(fields);
}

bool Recorder::Append(const std::string& text) {
  // Opened for each row: a folder removed or made unwritable since the start shows at once, and
  // nothing stays buffered in the program. Whatever took the file's name meanwhile (a link, a
  // FIFO) is refused, never written through or waited on.
  int fd = -1;
  const platform::FileStatus status =
      platform::OpenRegularFileForWriting(path_, platform::WriteStart::kAppend, fd);
  if (status != platform::FileStatus::kOk) {
    error_ = "Recording stopped: " + path_ + " " + platform::WriteFailureReason(status) + ".";
    return false;
  }
  struct stat st {};
  off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  int failure =
      platform::WriteAll(fd, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  // A row cut off by a full disk is taken back, so the file ends with a whole row.
  if (failure && before >= 0) (void)::ftruncate(fd, before);
  if (::close(fd) != 0 && !failure) failure = errno;
  if (failure) {
    error_ = "Recording stopped: writing " + path_ + " failed (" + Reason(failure) + ").";
    return false;
  }
  return true;
}

}  // namespace recording
