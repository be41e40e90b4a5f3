#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "testing/temp_dir.h"

namespace platform {
namespace {

using vtest::TempWorkingDir;
namespace fs = std::filesystem;

const std::vector<uint8_t> kTarget{'k', 'e', 'e', 'p'};

// What can take a state file's name besides a regular file. Each case leaves "target" beside it
// where a link points somewhere.
struct Impostor {
  const char* name;
  std::function<void()> make;
};
void PrintTo(const Impostor& c, std::ostream* os) {
  *os << c.name;
}

const Impostor kImpostors[] = {
    {"Fifo", [] { ASSERT_EQ(::mkfifo("state", 0644), 0); }},
    {"LinkToFile",
     [] {
       TempWorkingDir::Write("target", kTarget);
       fs::create_symlink("target", "state");
     }},
    {"DanglingLink", [] { fs::create_symlink("target", "state"); }},
    {"LinkToDevice", [] { fs::create_symlink("/dev/zero", "state"); }},
    {"Folder", [] { fs::create_directory("state"); }},
};

class NotRegular : public ::testing::TestWithParam<Impostor> {};

// A FIFO without a writer would block a plain open for good; a link to a file would be
// truncated by a plain write.
TEST_P(NotRegular, IsRefusedWithoutBlockingAndLeftAsItWas) {
  TempWorkingDir dir;
  GetParam().make();
  const auto type_before = fs::symlink_status("state").type();

  std::vector<uint8_t> data{1};
  EXPECT_EQ(ReadRegularFile("state", 100, data), FileStatus::kNotRegular);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(CheckRegularFile("state"), FileStatus::kNotRegular);
  const std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(ReplaceRegularFile("state", bytes), FileStatus::kNotRegular);

  EXPECT_EQ(fs::symlink_status("state").type(), type_before);
  if (fs::exists(fs::symlink_status("target"))) {
    EXPECT_EQ(TempWorkingDir::Read("target"), kTarget);
  }
  // Nothing is left beside it.
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, fs::exists(fs::symlink_status("target")) ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotRegular, ::testing::ValuesIn(kImpostors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, MissingFileIsReportedAndCreatedWithUsualMode) {
  TempWorkingDir dir;
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadRegularFile("state", 10, data), FileStatus::kMissing);
  EXPECT_EQ(CheckRegularFile("state"), FileStatus::kMissing);
  mode_t old_mask = ::umask(022);
  const std::vector<uint8_t> bytes{7, 8};
  EXPECT_EQ(ReplaceRegularFile("state", bytes), FileStatus::kOk);
  ::umask(old_mask);
  EXPECT_EQ(TempWorkingDir::Read("state"), bytes);
  EXPECT_EQ(fs::status("state").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
}

TEST(RegularFile, ReplacingKeepsTheModeAndLeavesNoTemporaryFile) {
  TempWorkingDir dir;
  TempWorkingDir::Write("state", std::vector<uint8_t>(500, 1));
  fs::permissions("state", fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(ReplaceRegularFile("state", bytes), FileStatus::kOk);
  EXPECT_EQ(TempWorkingDir::Read("state"), bytes);
  EXPECT_EQ(fs::status("state").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(RegularFile, ReadStopsAtTheLimit) {
  TempWorkingDir dir;
  TempWorkingDir::Write("state", std::vector<uint8_t>(300, 9));
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadRegularFile("state", 160, data), FileStatus::kOk);
  EXPECT_EQ(data.size(), 160u);
  EXPECT_EQ(ReadRegularFile("state", 1000, data), FileStatus::kOk);
  EXPECT_EQ(data.size(), 300u);
}

TEST(RegularFile, WriteIntoAMissingFolderFails) {
  TempWorkingDir dir;
  const std::vector<uint8_t> bytes{1};
  EXPECT_EQ(ReplaceRegularFile("nowhere/state", bytes), FileStatus::kFailed);
  EXPECT_FALSE(fs::exists("nowhere"));
}

}  // namespace
}  // namespace platform
