#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "testing/file_faults.h"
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
  // A log or recording opened on it: refused the same, never waited on nor written through.
  for (WriteStart start : {WriteStart::kEmpty, WriteStart::kAppend}) {
    int fd = -1;
    EXPECT_EQ(OpenRegularFileForWriting("state", start, fd), FileStatus::kNotRegular);
    EXPECT_EQ(fd, -1);
  }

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

// The state files are read under a limit of a megabyte; a read takes memory by what the file
// holds, not by the limit.
TEST(RegularFile, ReadTakesMemoryByTheFileNotByTheLimit) {
  TempWorkingDir dir;
  const std::vector<uint8_t> bytes{1, 2, 3};
  TempWorkingDir::Write("state", bytes);
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadRegularFile("state", 1 << 20, data), FileStatus::kOk);
  EXPECT_EQ(data, bytes);
  EXPECT_LT(data.capacity(), 4096u);
}

// Files whose size is not known beforehand, or that hold more than they said, are read to their
// end (or the limit) all the same.
TEST(RegularFile, ReadsPastTheSizeTheFileHadWhenOpened) {
  // A /proc file says it is empty.
  std::vector<uint8_t> data;
  ASSERT_EQ(ReadRegularFile("/proc/self/status", 1 << 20, data), FileStatus::kOk);
  EXPECT_EQ(std::string(data.begin(), data.end()).rfind("Name:", 0), 0u);
  EXPECT_GT(data.size(), 100u);
  ASSERT_EQ(ReadWholeFile("/proc/self/status", 1 << 20, data), FileStatus::kOk);
  EXPECT_GT(data.size(), 100u);

  // A pipe brings many times the first piece read.
  TempWorkingDir dir;
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  std::vector<uint8_t> sent(100000);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
  for (size_t limit : {sent.size(), sent.size() - 1}) {
    std::thread writer([&] { TempWorkingDir::Write("pipe", sent); });
    const FileStatus read = ReadWholeFile("pipe", limit, data);
    writer.join();
    if (limit == sent.size()) {
      EXPECT_EQ(read, FileStatus::kOk);
      EXPECT_EQ(data, sent);
    } else {
      EXPECT_EQ(read, FileStatus::kTooLarge);
    }
  }
}

TEST(RegularFile, WriteIntoAMissingFolderFails) {
  TempWorkingDir dir;
  const std::vector<uint8_t> bytes{1};
  EXPECT_EQ(ReplaceRegularFile("nowhere/state", bytes), FileStatus::kFailed);
  EXPECT_FALSE(fs::exists("nowhere"));
}

// A FIFO with a reader waiting on it opens at once for writing: it is refused all the same.
TEST(RegularFile, AFifoWithAReaderIsRefusedForWriting) {
  TempWorkingDir dir;
  ASSERT_EQ(::mkfifo("log", 0644), 0);
  const int reader = ::open("log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int fd = -1;
  EXPECT_EQ(OpenRegularFileForWriting("log", WriteStart::kEmpty, fd), FileStatus::kNotRegular);
  EXPECT_EQ(fd, -1);
  ::close(reader);
}

// A file nobody may write was made read-only on purpose: it is kept, also when the program runs
// as root (who could write it all the same).
TEST(RegularFile, AReadOnlyFileIsKeptAsItIs) {
  TempWorkingDir dir;
  TempWorkingDir::Write("state", kTarget);
  fs::permissions("state", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(CheckRegularFile("state"), FileStatus::kReadOnly);
  const std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_EQ(ReplaceRegularFile("state", bytes), FileStatus::kReadOnly);
  int fd = -1;
  EXPECT_EQ(OpenRegularFileForWriting("state", WriteStart::kEmpty, fd), FileStatus::kReadOnly);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(TempWorkingDir::Read("state"), kTarget);
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadRegularFile("state", 10, data), FileStatus::kOk);
  EXPECT_EQ(data, kTarget);
}

// A full disk: the old file stays whole and nothing is left beside it.
TEST(RegularFile, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  TempWorkingDir dir;
  TempWorkingDir::Write("state", kTarget);
  {
    vtest::FullDisk full;
    const std::vector<uint8_t> bytes(100, 1);
    EXPECT_EQ(ReplaceRegularFile("state", bytes), FileStatus::kFailed);
    int fd = -1;
    ASSERT_EQ(OpenRegularFileForWriting("log", WriteStart::kEmpty, fd), FileStatus::kOk);
    EXPECT_EQ(WriteAll(fd, bytes), EFBIG);
    ::close(fd);
  }
  EXPECT_EQ(TempWorkingDir::Read("state"), kTarget);
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, 2);  // state and the empty log
}

// The umask decides the mode of a new file: under 077 nobody else may read it.
TEST(RegularFile, ANewFileAndFolderFollowTheUmask) {
  TempWorkingDir dir;
  const mode_t old_mask = ::umask(077);
  const std::vector<uint8_t> bytes{1};
  EXPECT_EQ(ReplaceRegularFile("state", bytes), FileStatus::kOk);
  int fd = -1;
  EXPECT_EQ(OpenRegularFileForWriting("log", WriteStart::kEmpty, fd), FileStatus::kOk);
  ::close(fd);
  std::string error;
  EXPECT_TRUE(MakeFolders("a/b", 0755, error)) << error;
  ::umask(old_mask);
  const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
  EXPECT_EQ(fs::status("state").permissions(), owner);
  EXPECT_EQ(fs::status("log").permissions(), owner);
  EXPECT_EQ(fs::status("a/b").permissions(), fs::perms::owner_all);
  EXPECT_TRUE(MakeFolders("a/b", 0700, error)) << error;  // there already
  EXPECT_FALSE(MakeFolders("state/c", 0700, error));
  EXPECT_NE(error.find("state/c"), std::string::npos) << error;
}

// A file the user named is read through a link; the program's own files never are.
TEST(RegularFile, ALinkIsFollowedOnlyWhenAsked) {
  TempWorkingDir dir;
  TempWorkingDir::Write("target", kTarget);
  fs::create_symlink("target", "named");
  std::vector<uint8_t> data;
  EXPECT_EQ(ReadRegularFile("named", 10, data), FileStatus::kNotRegular);
  EXPECT_EQ(ReadRegularFile("named", 10, data, Links::kFollow), FileStatus::kOk);
  EXPECT_EQ(data, kTarget);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  fs::create_symlink("fifo", "to-fifo");
  EXPECT_EQ(ReadRegularFile("to-fifo", 10, data, Links::kFollow), FileStatus::kNotRegular);
}

}  // namespace
}  // namespace platform
