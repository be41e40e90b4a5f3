// A recording read back for the trend: what the recorder wrote comes back as points, captions and
// units; a damaged or foreign file gives a sentence, never a fault.
#include "recording/recording_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "recording/recorder.h"
#include "testing/temp_dir.h"

namespace recording {
namespace {

constexpr int64_t kWallStart = 1797123723000;  // 2026-12-13 01:02:03 UTC

// Writes a recording with the recorder and reads it back: interval 4 s, polls every 2 s, so eight
// polls give four rows at 4, 8, 12 and 16 s after kWallStart.
TEST(RecordingReader, WhatTheRecorderWroteComesBack) {
  vtest::TempWorkingDir dir;
  platform::FakeClock clock{5000};
  Recorder recorder{clock};
  RecordingPlan plan;
  plan.interval_s = 4;
  plan.description = "Line 3, after the heater";
  // A quote here and a comma in the description check that CSV quoting survives the round trip.
  plan.identity = {{"Serial number", "123456"}, {"Device name", "Boiler \"3\""}};
  plan.columns = {{Quantity::kFlow, "Flow rate", "m3/h", 2},
                  {Quantity::kCounter, "Consumption counter (standard)", "m3", 0},
                  {Quantity::kMediumTemperature, "Medium temperature", "°C", 1}};
  std::string error;
  const auto path = CreateNewFile("rec.csv", error);
  ASSERT_TRUE(path) << error;
  ASSERT_TRUE(recorder.Start(*path, plan, kWallStart));
  for (int i = 1; i <= 8; ++i) {
    LiveSample s;
    // Each row holds its interval's last poll: row 1 gets poll 2, flow 10.25 × 2 = 20.5 and
    // counter 102; row 2 gets the failed poll 4.
    s.ok = i != 4;  // the second row's last poll fails
    s.Set(Quantity::kFlow, 10.25 * i);
    s.Set(Quantity::kCounter, 100 + i);
    s.Set(Quantity::kMediumTemperature, 20.5);
    s.flow_direction = "Standard";
    clock.Advance(2000);
    ASSERT_TRUE(recorder.AddPoll(s));
  }
  recorder.Stop();

  const auto file = ReadRecording(*path, error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->HeaderValue("Description"), "Line 3, after the heater");
  EXPECT_EQ(file->HeaderValue("Device name"), "Boiler \"3\"");
  EXPECT_EQ(file->interval_ms, 4000);
  ASSERT_EQ(file->columns.size(), 3u);
  EXPECT_EQ(file->columns[0].caption, "Flow rate");
  EXPECT_EQ(file->columns[0].unit, "m3/h");
  EXPECT_EQ(file->columns[0].decimals, 2);
  EXPECT_EQ(file->columns[1].caption, "Consumption counter (standard)");
  // The unit "°C" holds UTF-8 bytes and comes back whole.
  EXPECT_EQ(file->columns[2].unit, "°C");
  EXPECT_EQ(file->columns[2].decimals, 1);
  // Each value in the place of the live value it was recorded from.
  for (size_t i = 0; i < file->columns.size(); ++i)
    EXPECT_EQ(file->columns[i].quantity, plan.columns[i].quantity);
  ASSERT_EQ(file->points.size(), 4u);
  EXPECT_EQ(file->points[0].wall_ms, kWallStart + 4000);
  EXPECT_EQ(file->points[3].wall_ms, kWallStart + 16000);
  EXPECT_TRUE(file->points[0].ok);
  EXPECT_FLOAT_EQ(file->points[0].values[Index(Quantity::kFlow)], 20.5f);
  EXPECT_FLOAT_EQ(file->points[0].values[Index(Quantity::kCounter)], 102.0f);
  EXPECT_FALSE(file->points[1].ok);  // "poll failed": a gap in the trend
  EXPECT_TRUE(std::isnan(file->points[1].values[Index(Quantity::kFlow)]));
  EXPECT_EQ(file->skipped_rows, 0);
  // Buffer holds exactly the points, oldest at 0, so index 3 is the last point.
  const TrendBuffer buffer = file->Buffer();
  ASSERT_EQ(buffer.size(), 4u);
  EXPECT_EQ(buffer.at(3).wall_ms, file->points[3].wall_ms);
}

// Three lines of head: two header lines and column names, with two value columns between the time
// columns and Flow direction and Status.
constexpr char kHead[] =
    "Description,x\r\nInterval,00:00:02\r\n"
    "Local time,Seconds since start,Flow rate [m3/h],Velocity [m/s],Flow direction,Status\r\n";

TEST(RecordingReader, DamagedOrForeignFilesGiveASentence) {
  struct Case {
    std::string text;
    const char* error;  // "" when the file is read
    int points;
    int skipped;
  };
  // With their +01:00 offset these rows are at 01:02:05 and 01:02:07 UTC, two seconds apart.
  const std::string row1 = "2026-12-13T02:02:05+01:00,2.0,1.50,2.0,Standard,ok\r\n";
  const std::string row2 = "2026-12-13T02:02:07+01:00,4.0,1.75,2.5,Standard,ok\r\n";
  const Case cases[] = {
      {std::string(kHead) + row1 + row2, "", 2, 0},
      // LF alone, as an editor may save it.
      {"Local time,Seconds since start,Flow rate [m3/h]\n2026-12-13T01:02:05Z,2.0,1.5\n", "", 1, 0},
      {"", "f.csv is not a recording of this program", 0, 0},
      {"Some,other,table\r\n1,2,3\r\n", "f.csv is not a recording of this program", 0, 0},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0", 12), "f.csv is not a recording of this program", 0,
       0},
      {"Local time,Seconds since start,Flow direction,Status\r\n", "f.csv holds no columns", 0, 0},
      {std::string(kHead), "f.csv holds no rows of values that can be read.", 0, 0},
      {std::string(kHead) + "\"2026-12-13T02:02:05+01:00,2.0,1.50\r\n",
       "f.csv is damaged: a quoted field that begins on line 4 is never closed.", 0, 0},
      // Garbled rows are left out and counted; the rest is shown.
      {std::string(kHead) + row1 + "2026-12-13T02:02:06+01:00,3.0,abc,2.0,Standard,ok\r\n" +
           "yesterday,3.0,1.0,2.0,Standard,ok\r\n" + "2026-12-13T02:02:06+01:00,3.0\r\n" + row2,
       "", 2, 3},
      // Time going backwards (an edited file): the row out of order is left out.
      {std::string(kHead) + row2 + row1, "", 1, 1},
      {std::string(kHead) + "2026-12-13T02:02:05+01:00,2.0,nan,inf,Standard,ok\r\n",
       "f.csv holds no rows of values that can be read (1 damaged).", 0, 1},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto file = ParseRecording(c.text, "f.csv", error);
    // An empty expected error means the case must read; else error only has to begin with the
    // expected sentence, as rfind at 0 tests.
    if (*c.error) {
      EXPECT_FALSE(file) << c.text;
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      continue;
    }
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->points.size(), static_cast<size_t>(c.points)) << c.text;
    EXPECT_EQ(file->skipped_rows, c.skipped) << c.text;
  }
}

// Captions the window does not record under (an older file, another caption) take the places
// left; columns beyond the trend's places are left out and counted.
TEST(RecordingReader, ColumnsTakeThePlacesOfTheirValuesOrThoseLeft) {
  // Velocity and Flow rate take the places of their own values; the nine extras take the places
  // left until every place is filled, and the last two are skipped.
  std::string text = "Local time,Seconds since start,Velocity [m/s],Flow rate [m3/h]";
  std::string row = "2026-12-13T01:02:05Z,2.0,1.5,7.25";
  for (int i = 0; i < 9; ++i) {
    text += ",Extra " + std::to_string(i);
    row += "," + std::to_string(i);
  }
  std::string error;
  // The text has no header lines before the column names, and is still read.
  const auto file = ParseRecording(text + "\r\n" + row + "\r\n", "f.csv", error);
  ASSERT_TRUE(file) << error;
  ASSERT_EQ(file->columns.size(), static_cast<size_t>(kQuantityCount));
  EXPECT_EQ(file->skipped_columns, 2);
  EXPECT_EQ(file->columns[0].caption, "Velocity");
  EXPECT_EQ(file->columns[0].quantity, Quantity::kVelocity);
  EXPECT_EQ(file->columns[1].quantity, Quantity::kFlow);
  EXPECT_FLOAT_EQ(file->points[0].values[Index(Quantity::kFlow)], 7.25f);
  EXPECT_FLOAT_EQ(file->points[0].values[Index(Quantity::kVelocity)], 1.5f);
  EXPECT_EQ(file->columns[2].caption, "Extra 0");
  // Extra 0 gets kCounter, the first place left after velocity and flow.
  EXPECT_EQ(file->columns[2].quantity, Quantity::kCounter);
}

TEST(RecordingReader, AFileThatIsNotThereOrNoFileIsSaidSo) {
  vtest::TempWorkingDir dir;
  std::string error;
  // A missing path and a folder each give their own sentence, not a fault.
  EXPECT_FALSE(ReadRecording("missing.csv", error));
  EXPECT_EQ(error, "Cannot read missing.csv: there is no such file.");
  EXPECT_FALSE(ReadRecording(".", error));
  EXPECT_EQ(error, "Cannot read .: it is not a regular file.");
}

// Any bytes, however cut or changed, give the recording or a sentence.
TEST(RecordingReader, MutatedFilesNeverFault) {
  // The good file has an ok row, an empty failed row and a quoted number, so mutations reach every
  // kind of field.
  const std::string good =
      std::string(kHead) + "2026-12-13T02:02:05+01:00,2.0,1.50,2.0,Standard,ok\r\n" +
      "2026-12-13T02:02:07+01:00,4.0,,,,poll failed\r\n" +
      "2026-12-13T02:02:09+01:00,6.0,\"1.75\",2.5,Reverse,1 of 1 polls failed\r\n";
  // 0xFF is not valid UTF-8; the rest are CSV separators, digits and the characters of times and
  // captions.
  const std::string alphabet = ",\"\r\n0123456789:+-.TZ []abc\xff";
  uint32_t seed = 11;
  // A linear congruential step with a fixed seed, so every run applies the same 20000 mutations.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 20000; ++round) {
    std::string text = good;
    // One to six edits a round: replace a byte, erase one to eight, or insert one.
    const int edits = 1 + static_cast<int>(next() % 6);
    // The loop stops if erasing emptied the text, since at is drawn modulo its size.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
        case 0:
          text[at] = alphabet[next() % alphabet.size()];
          break;
        case 1:
          text.erase(at, 1 + next() % 8);
          break;
        default:
          text.insert(at, 1, alphabet[next() % alphabet.size()]);
      }
    }
    std::string error;
    const auto file = ParseRecording(text, "f.csv", error);
    // A file that reads keeps the reader's promises: some points, one to kQuantityCount columns
    // and time stamps that never go back; a refusal always carries a message.
    if (file) {
      EXPECT_FALSE(file->points.empty());
      EXPECT_FALSE(file->columns.empty());
      EXPECT_LE(file->columns.size(), static_cast<size_t>(kQuantityCount));
      for (size_t i = 1; i < file->points.size(); ++i)
        EXPECT_GE(file->points[i].wall_ms, file->points[i - 1].wall_ms);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace recording
