// The traffic ring: bounded, oldest first, counting what it dropped; and the traffic file, which
// gets each line at once and says when it can no longer be written.
#include "recording/traffic_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recording/traffic_file.h"
#include "testing/file_faults.h"
#include "testing/temp_dir.h"

namespace recording {
namespace {

std::vector<std::string> Lines(const TrafficLog& log) {
  std::vector<std::string> out;
  for (size_t i = 0; i < log.size(); ++i) out.push_back(log.at(i));
  return out;
}

TEST(TrafficLog, KeepsTheLastLinesInOrderAndCountsTheDroppedOnes) {
  struct Case {
    size_t capacity;
    int appended;
    std::vector<std::string> kept;
    uint64_t dropped;
  };
  for (const Case& c : {
           Case{3, 0, {}, 0},
           Case{3, 2, {"0", "1"}, 0},
           Case{3, 3, {"0", "1", "2"}, 0},
           Case{3, 4, {"1", "2", "3"}, 1},
           Case{3, 7, {"4", "5", "6"}, 4},  // round the seam more than once
           Case{1, 5, {"4"}, 4},
       }) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity) + ", " + std::to_string(c.appended) +
                 " lines");
    TrafficLog log(c.capacity);
    for (int i = 0; i < c.appended; ++i) log.Append(std::to_string(i));
    EXPECT_EQ(Lines(log), c.kept);
    EXPECT_EQ(log.dropped(), c.dropped);
    EXPECT_EQ(log.appended(), static_cast<uint64_t>(c.appended));
    EXPECT_EQ(log.capacity(), c.capacity);
  }
}

TEST(TrafficLog, StaysAtItsCapacityOverALongSession) {
  TrafficLog log;
  ASSERT_EQ(log.capacity(), kTrafficCapacity);
  const int lines = 3 * static_cast<int>(kTrafficCapacity) + 17;
  for (int i = 0; i < lines; ++i) {
    log.Append("123456 service-kit > 55 AA " + std::to_string(i));
    ASSERT_LE(log.size(), kTrafficCapacity);
  }
  EXPECT_EQ(log.size(), kTrafficCapacity);
  EXPECT_EQ(log.dropped(), static_cast<uint64_t>(lines) - kTrafficCapacity);
  EXPECT_EQ(log.at(0), "123456 service-kit > 55 AA " + std::to_string(lines - 5000));
  EXPECT_EQ(log.at(log.size() - 1), "123456 service-kit > 55 AA " + std::to_string(lines - 1));
}

// A view that has taken the lines up to a number finds where the new ones begin, also when the
// ring has dropped some of them meanwhile.
TEST(TrafficLog, IndexOfNumberFindsTheFirstLineAViewHasNotSeen) {
  TrafficLog log(4);
  for (int i = 0; i < 6; ++i) log.Append(std::to_string(i));  // keeps 2..5
  struct Case {
    uint64_t first;
    size_t index;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{5, 3}, Case{6, 4}, Case{9, 4}}) {
    EXPECT_EQ(log.IndexOfNumber(c.first), c.index) << c.first;
  }
}

TEST(TrafficLog, ClearStartsAgainAndTextEndsEveryLine) {
  TrafficLog log(2);
  for (const char* line : {"a", "b", "c"}) log.Append(line);
  EXPECT_EQ(log.Text(), "b\nc\n");
  log.Clear();
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(log.dropped(), 0u);
  EXPECT_EQ(log.appended(), 0u);
  EXPECT_EQ(log.Text(), "");
  log.Append("d");
  EXPECT_EQ(Lines(log), (std::vector<std::string>{"d"}));
}

TEST(TrafficFile, WritesEachLineAtOnceAndEmptiesAnOldFile) {
  vtest::TempWorkingDir dir;
  vtest::TempWorkingDir::Write("t.txt", {'o', 'l', 'd', '\n'});
  TrafficFile file;
  std::string error;
  ASSERT_TRUE(file.Open("t.txt", error)) << error;
  EXPECT_TRUE(file.Write("1 HART > FF 82"));
  // On the disk before the next line comes: nothing is held back in a buffer.
  auto text = [] {
    auto bytes = vtest::TempWorkingDir::Read("t.txt");
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text(), "1 HART > FF 82\n");
  EXPECT_TRUE(file.Write("9 HART < 06"));
  EXPECT_EQ(text(), "1 HART > FF 82\n9 HART < 06\n");
}

TEST(TrafficFile, SaysWhyItCannotBeOpenedOrWritten) {
  TrafficFile file;
  std::string error;
  EXPECT_FALSE(file.Open("/nonexistent-folder/t.txt", error));
  EXPECT_NE(error.find("/nonexistent-folder/t.txt"), std::string::npos) << error;
  EXPECT_FALSE(file.Write("1 HART > FF"));

  // A full disk: the first failed line closes the file and says so, once.
  vtest::TempWorkingDir dir;
  ASSERT_TRUE(file.Open("t.txt", error)) << error;
  {
    vtest::FullDisk full;
    EXPECT_FALSE(file.Write("1 HART > FF"));
  }
  EXPECT_FALSE(file.is_open());
  EXPECT_NE(file.error().find("t.txt"), std::string::npos) << file.error();
  EXPECT_FALSE(file.Write("2 HART > FF"));
}

// A FIFO (with or without a reader), a device or a link in the file's place: refused at once
// with the reason, the link's target untouched.
TEST(TrafficFile, OnlyARegularFileIsWritten) {
  vtest::TempWorkingDir dir;
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  vtest::TempWorkingDir::Write("target", {'k', 'e', 'e', 'p'});
  std::filesystem::create_symlink("target", "link");
  for (const char* path : {"fifo", "/dev/full", "link"}) {
    TrafficFile file;
    std::string error;
    EXPECT_FALSE(file.Open(path, error)) << path;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(file.is_open());
  }
  EXPECT_EQ(vtest::TempWorkingDir::Read("target"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace recording
