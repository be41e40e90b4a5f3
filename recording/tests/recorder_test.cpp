// Recording rows in virtual time: the interval, the mean, failed polls and failed writes.
#include "recording/recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "recording/csv_text.h"
#include "testing/file_faults.h"
#include "testing/temp_dir.h"

namespace recording {
namespace {

constexpr int64_t kWallStart = 1797123723000;  // 2026-12-13 01:02:03 UTC

// Splits the file at each CR LF; text after the last CR LF fails the test, since every record must
// end with one.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a record without its CR LF";
    if (end == std::string::npos) break;
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// Each test gets its own working folder and a fake clock at tick 5000; TZ is set to UTC so stamps
// end in +00:00, and the destructor puts the old TZ back.
struct RecorderTest : ::testing::Test {
  vtest::TempWorkingDir dir;
  platform::FakeClock clock{5000};
  Recorder recorder{clock};
  std::string saved_tz;
  bool had_tz = false;

  RecorderTest() {
    if (const char* tz = std::getenv("TZ")) had_tz = true, saved_tz = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ~RecorderTest() override {
    if (had_tz) {
      setenv("TZ", saved_tz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Three columns with two, zero and one decimals, which is why flow prints 30.00, the counter 102
  // and the temperature 21.0.
  static RecordingPlan Plan(int interval, bool average) {
    RecordingPlan p;
    p.interval_s = interval;
    p.average = average;
    p.description = "Line 3, after the heater";
    p.identity = {
        {"Device type", "4"}, {"Serial number", "123456"}, {"Channel", "Service kit COM1"}};
    p.columns = {{Quantity::kFlow, "Flow rate", "m3/h", 2},
                 {Quantity::kCounter, "Consumption counter (standard)", "m3", 0},
                 {Quantity::kMediumTemperature, "Medium temperature", "C", 1}};
    return p;
  }
  static LiveSample Sample(double flow, double counter, double temp, bool ok = true) {
    LiveSample s;
    s.ok = ok;
    s.Set(Quantity::kFlow, flow);
    s.Set(Quantity::kCounter, counter);
    s.Set(Quantity::kMediumTemperature, temp);
    s.flow_direction = "Standard";
    return s;
  }
  // CreateNewFile gives the path it made; the recorder starts at kWallStart, so row stamps count
  // from 01:02:03 UTC.
  std::string Start(int interval, bool average) {
    std::string error;
    auto path = CreateNewFile("rec.csv", error);
    EXPECT_TRUE(path) << error;
    EXPECT_TRUE(recorder.Start(*path, Plan(interval, average), kWallStart)) << recorder.error();
    return *path;
  }
  // One poll every two seconds.
  void Poll(const LiveSample& s, int after_ms = 2000) {
    // The clock moves before the poll, so the first poll lands 2 s after the start.
    clock.Advance(after_ms);
    EXPECT_TRUE(recorder.AddPoll(s)) << recorder.error();
  }
};

TEST_F(RecorderTest, HeaderNamesTheSensorTheSettingsAndTheColumnsWithUnits) {
  std::string path = Start(6, true);
  auto lines = Lines(path);
  // Description, three identity lines, interval, average, start time and column names; the comma
  // in the description makes it quoted.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Description,\"Line 3, after the heater\"");
  EXPECT_EQ(lines[1], "Device type,4");
  EXPECT_EQ(lines[2], "Serial number,123456");
  EXPECT_EQ(lines[3], "Channel,Service kit COM1");
  EXPECT_EQ(lines[4], "Interval,00:00:06");
  EXPECT_EQ(lines[5], "Record average value,yes");
  EXPECT_EQ(lines[6], "Started,2026-12-13T01:02:03+00:00");
  EXPECT_EQ(lines.back(),
            "Local time,Seconds since start,Flow rate [m3/h],Consumption counter (standard) [m3],"
            "Medium temperature [C],Flow direction,Status");
}

TEST_F(RecorderTest, SixSecondRowsHoldTheLastPollOrTheMeanOfThreeButCountersAlwaysTheLast) {
  struct Case {
    bool average;
    const char* first_row;
    const char* second_row;
  } cases[] = {
      {false, "2026-12-13T01:02:09+00:00,6.0,30.00,102,21.0,Standard,ok",
       "2026-12-13T01:02:15+00:00,12.0,60.00,105,24.0,Standard,ok"},
      {true, "2026-12-13T01:02:09+00:00,6.0,20.00,102,20.0,Standard,ok",
       "2026-12-13T01:02:15+00:00,12.0,50.00,105,23.0,Standard,ok"},
  };
  // Polls 1 to 6 land at 2 to 12 s with flow 10i, counter 99+i, temperature 18+i. Without the mean
  // the 6 s row holds poll 3; with it flow is (10+20+30)/3 = 20.00 and temperature (19+20+21)/3 =
  // 20.0, but the counter stays 102.
  for (const Case& c : cases) {
    // CreateNewFile refuses an existing name, so each case removes the last one first.
    std::filesystem::remove("rec.csv");
    std::string path = Start(6, c.average);
    for (int i = 1; i <= 6; ++i) Poll(Sample(10.0 * i, 99 + i, 18 + i));
    recorder.Stop();
    auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 10u) << c.average;
    EXPECT_EQ(lines[8], c.first_row) << c.average;
    EXPECT_EQ(lines[9], c.second_row) << c.average;
    // rows() counts the data rows, not the header lines.
    EXPECT_EQ(recorder.rows(), 2);
  }
}

TEST_F(RecorderTest, AFailedPollGivesEmptyValuesAndAStatusNeverAStaleValue) {
  // Last poll of the interval failed: without averaging the row is empty.
  std::string path = Start(6, false);
  Poll(Sample(10, 100, 20));
  Poll(Sample(20, 101, 20));
  Poll(Sample(0, 0, 0, false));
  recorder.Stop();
  auto lines = Lines(path);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[8], "2026-12-13T01:02:09+00:00,6.0,,,,,poll failed");

  // Averaging: the mean of the polls that answered, and how many did not.
  std::filesystem::remove("rec.csv");
  // Polls 10 and 30 answered in the first interval: flow 20.00, temperature 21.0, counter 102 from
  // the last that answered. The second interval's three polls all failed. Lines is read without
  // Stop, since each row is written when its interval ends.
  path = Start(6, true);
  Poll(Sample(10, 100, 20));
  Poll(Sample(0, 0, 0, false));
  Poll(Sample(30, 102, 22));
  Poll(Sample(0, 0, 0, false));
  Poll(Sample(0, 0, 0, false));
  Poll(Sample(0, 0, 0, false));
  lines = Lines(path);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[8], "2026-12-13T01:02:09+00:00,6.0,20.00,102,21.0,Standard,1 of 3 polls failed");
  EXPECT_EQ(lines[9], "2026-12-13T01:02:15+00:00,12.0,,,,,poll failed");
}

TEST_F(RecorderTest, TimerJitterNeitherShiftsNorMergesIntervals) {
  std::string path = Start(6, true);
  // An hour of polls, each 2 s apart give or take 40 ms.
  const int jitter[] = {-40, 25, 40, -15, 0, -30, 35};
  for (int i = 0; i < 1800; ++i) {
    // The steps telescope: poll i lands at 2000 × (i + 1) + jitter[i % 7] ms, never more than 40
    // ms off its mark, so 1800 polls span 3600 s and make 600 six-second rows.
    int step = 2000 + jitter[i % 7] - (i ? jitter[(i - 1) % 7] : 0);
    Poll(Sample(1, i, 20), step);
  }
  EXPECT_EQ(recorder.rows(), 600);
  // Eight header lines plus one line per row.
  EXPECT_EQ(Lines(path).size(), 8u + 600u);
}

// `velmor record --duration 00:00:09` once wrote a row stamped 9.5 s.
TEST_F(RecorderTest, ARecordingOfASetDurationWritesNoRowPastIt) {
  std::string error;
  auto path = CreateNewFile("rec.csv", error);
  ASSERT_TRUE(path) << error;
  RecordingPlan plan = Plan(2, false);
  // end_ms counts from the start, so the limit is 9 s and the polls at 9.5 s and later add no row.
  plan.end_ms = 9000;
  ASSERT_TRUE(recorder.Start(*path, plan, kWallStart));
  Poll(Sample(1, 1, 20), 1500);
  for (int i = 0; i < 6; ++i) Poll(Sample(1, 2 + i, 20));  // 3.5 s ... 13.5 s
  const std::vector<std::string> lines = Lines(*path);
  // Rows at 3.5, 5.5 and 7.5 s (a poll 0.5 s before an interval's end is not its row).
  ASSERT_EQ(lines.size(), 8u + 3u);
  EXPECT_NE(lines.back().find(",7.5,"), std::string::npos) << lines.back();
}

TEST_F(RecorderTest, AFileIsNeverOverwritten) {
  std::string error;
  ASSERT_TRUE(CreateNewFile("taken.csv", error));
  // The second create of the same name fails with the system's "File exists" message.
  EXPECT_FALSE(CreateNewFile("taken.csv", error));
  EXPECT_NE(error.find("File exists"), std::string::npos) << error;

  // A file already holding the stamped name stays untouched; the next names get _2 and _3.
  std::ofstream("flow_2026-12-13_01-02-03.csv") << "keep me";
  auto second = CreateRecordingFile(".", "flow", kWallStart, error);
  auto third = CreateRecordingFile(".", "flow", kWallStart, error);
  ASSERT_TRUE(second && third) << error;
  EXPECT_EQ(*second, "./flow_2026-12-13_01-02-03_2.csv");
  EXPECT_EQ(*third, "./flow_2026-12-13_01-02-03_3.csv");
  std::ifstream kept("flow_2026-12-13_01-02-03.csv");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
  // An empty name leaves the stamp alone, and the trailing slash is not doubled.
  auto unnamed = CreateRecordingFile("./", "", kWallStart, error);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(*unnamed, "./2026-12-13_01-02-03.csv");
  EXPECT_FALSE(CreateRecordingFile("./missing-folder", "x", kWallStart, error));
  EXPECT_NE(error.find("missing-folder"), std::string::npos);
}

TEST_F(RecorderTest, AFullDeviceOrARemovedFolderStopsTheRecordingWithTheReason) {
  // A full disk: the header cannot be written.
  {
    std::string error;
    auto full = CreateNewFile("full.csv", error);
    ASSERT_TRUE(full) << error;
    vtest::FullDisk disk;
    // With disk declared, Start fails on the header write; the check below the block finds
    // strerror(EFBIG) in error().
    EXPECT_FALSE(recorder.Start(*full, Plan(6, false), kWallStart));
  }
  EXPECT_FALSE(recorder.running());
  EXPECT_NE(recorder.error().find(std::strerror(EFBIG)), std::string::npos) << recorder.error();
  // Not a regular file (a device, or a FIFO planted in the recording's place): refused, never
  // written to or waited on.
  ASSERT_EQ(::mkfifo("fifo.csv", 0644), 0);
  for (const char* path : {"/dev/full", "fifo.csv"}) {
    EXPECT_FALSE(recorder.Start(path, Plan(6, false), kWallStart));
    EXPECT_NE(recorder.error().find("not a regular file"), std::string::npos) << recorder.error();
  }

  // The folder goes away while recording.
  std::filesystem::create_directory("sub");
  std::string error;
  auto path = CreateNewFile("sub/rec.csv", error);
  // An interval of 2 s makes each poll its own row, so one poll gives rows() == 1.
  ASSERT_TRUE(recorder.Start(*path, Plan(2, false), kWallStart));
  Poll(Sample(1, 1, 1));
  EXPECT_EQ(recorder.rows(), 1);
  // Removing the folder makes the next row's write fail: AddPoll returns false, stops the recorder
  // and names the path.
  std::filesystem::remove_all("sub");
  clock.Advance(2000);
  EXPECT_FALSE(recorder.AddPoll(Sample(1, 2, 1)));
  EXPECT_FALSE(recorder.running());
  EXPECT_NE(recorder.error().find("sub/rec.csv"), std::string::npos) << recorder.error();
  // Stopped: later polls are ignored.
  clock.Advance(2000);
  // A stopped recorder accepts the poll with true and writes nothing, so rows stays 1.
  EXPECT_TRUE(recorder.AddPoll(Sample(1, 3, 1)));
  EXPECT_EQ(recorder.rows(), 1);
}

}  // namespace
}  // namespace recording
