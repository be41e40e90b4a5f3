#pragma once
// Recording of the online values to a CSV file: one row per interval, written and flushed to the
// file at once, so that a crash loses at most the row being written. A write that fails stops the
// recording (with a message for the user); it never touches the poll that feeds it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "recording/live_sample.h"
#include "recording/session_clock.h"

namespace recording {

struct RecordingPlan {
  int interval_s = 5;
  bool average = false;  // the mean of the polls of an interval instead of the last poll
  std::string description;
  // The sensor's identity and the channel, as header lines of a name and a value.
  std::vector<std::pair<std::string, std::string>> identity;
  std::vector<Column> columns;
  // A recording of a set duration (ms since its start; 0: none) writes no row stamped after it.
  uint64_t end_ms = 0;
};

// The status column of a row.
inline constexpr char kStatusOk[] = "ok";
inline constexpr char kStatusPollFailed[] = "poll failed";

// Creates a new file for writing; never opens an existing one. Gives the path, or nullopt with
// the reason in `error`.
std::optional<std::string> CreateNewFile(const std::string& path, std::string& error);
// Creates "FOLDER/NAME_DATE_TIME.csv" (or "FOLDER/DATE_TIME.csv" for an empty name); when that
// file exists, "..._2.csv", "..._3.csv" and so on: an existing file is never overwritten.
std::optional<std::string> CreateRecordingFile(const std::string& folder, const std::string& name,
                                               int64_t wall_ms, std::string& error);

class Recorder {
 public:
  explicit Recorder(platform::Clock& clock) : clock_(clock) {}

  // Writes the header into `path`, a file just created (empty), and starts the interval clock.
  // False with error() when the header cannot be written.
  bool Start(const std::string& path, const RecordingPlan& plan, int64_t wall_start_ms);
  // Takes one poll (failed or not); writes a row when the poll ends an interval. False when that
  // write failed: the recording has then stopped and error() says why. The row is stamped with
  // `started_ms` (ElapsedMs() when the poll began; now when not given).
  bool AddPoll(const LiveSample& sample);
  bool AddPoll(const LiveSample& sample, uint64_t started_ms);
  // Milliseconds since the start.
  uint64_t ElapsedMs() { return session_ ? session_->ElapsedMs() : 0; }
  // Milliseconds until the interval under way ends (0 when it has): a poll then gives its row, so
  // the rows come at the interval whatever the poll period.
  uint64_t MsToNextRow();
  // Ends the recording; the file holds every row written so far (an interval begun is dropped).
  void Stop();

  bool running() const { return running_; }
  const std::string& path() const { return path_; }
  long rows() const { return rows_; }
  const std::string& error() const { return error_; }
  const RecordingPlan& plan() const { return plan_; }

  // The header lines and column line the file begins with.
  static std::string HeaderText(const RecordingPlan& plan, int64_t wall_start_ms);

 private:
  std::string RowText(uint64_t elapsed_ms);
  bool Append(const std::string& text);

  platform::Clock& clock_;
  std::optional<SessionClock> session_;
  RecordingPlan plan_;
  std::string path_;
  std::string error_;
  bool running_ = false;
  long rows_ = 0;
  uint64_t next_row_ms_ = 0;
  // The polls of the interval under way.
  std::vector<LiveSample> polls_;
};

}  // namespace recording
