/*
 * Checks the state-file functions against the byte layout and file behaviour the header promises:
 * velmor.ini fields at fixed little-endian offsets, reads that keep defaults for fields a short
 * file lacks, exact-size CommParameter.ini and one-byte CommunicationMode.ini files, and writers
 * that replace a file by a new one and refuse a symbolic link. Each test runs in its own
 * TempWorkingDir, so the bare file names resolve inside a fresh folder.
 */
#include "state/state_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "testing/temp_dir.h"

namespace app {
namespace {

using vtest::TempWorkingDir;

// Offsets follow the field sizes: port index at 0–3, hours at 4, minutes at 7, seconds at 10,
// file_name at 13, description at 33, average at 136 and password at 140, 160 bytes in all;
// 0x01020304 checks byte order, its low byte 0x04 coming first.
TEST(VelmorIni, RoundTripsEveryFieldAtItsOffset) {
  TempWorkingDir dir;
  VelmorIni ini;
  ini.hart_port_index = 0x01020304;
  std::memcpy(ini.record.hours.data(), "12", 3);
  std::memcpy(ini.record.file_name.data(), "log", 4);
  std::memcpy(ini.record.description.data(), "line A", 7);
  ini.record.average = 1;
  std::memcpy(ini.password.data(), "abc", 4);
  ASSERT_TRUE(WriteVelmorIni(kVelmorIni, ini));

  auto bytes = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(bytes.size(), 160u);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[4])), "12");
  // Seconds was never set, so its default "05" must be what is written.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[10])), "05");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[13])), "log");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[33])), "line A");
  EXPECT_EQ(bytes[136], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[140])), "abc");

  VelmorIni back;
  ASSERT_TRUE(ReadVelmorIni(kVelmorIni, back));
  EXPECT_EQ(back.hart_port_index, 0x01020304);
  EXPECT_EQ(back.record.hours, ini.record.hours);
  EXPECT_EQ(back.record.description, ini.record.description);
  EXPECT_EQ(back.record.average, 1);
  EXPECT_EQ(back.password, ini.password);
}

// A file size and which of the three fields the reader is expected to fill from a file of that
// size.
struct ShortFileCase {
  size_t size;
  bool port_index;
  bool record;
  bool password;
};

class VelmorIniLength : public ::testing::TestWithParam<ShortFileCase> {};

// A field the file is too short for keeps its default; a longer file is read up to 160 bytes.
TEST_P(VelmorIniLength, ReadsOnlyTheFieldsTheFileHoldsWhole) {
  TempWorkingDir dir;
  // Every byte is 'x', so any field that was read differs from its default: the port index becomes
  // 0x78787878 and the seconds start with 'x'.
  std::vector<uint8_t> bytes(GetParam().size, 'x');
  TempWorkingDir::Write(kVelmorIni, bytes);
  VelmorIni ini;
  ASSERT_TRUE(ReadVelmorIni(kVelmorIni, ini));
  EXPECT_EQ(ini.hart_port_index != 0, GetParam().port_index);
  EXPECT_EQ(ini.record.seconds[0] == 'x', GetParam().record);
  EXPECT_EQ(ini.record.seconds == (std::array<char, 3>{'0', '5', 0}), !GetParam().record);
  EXPECT_EQ(ini.password[0] == 'x', GetParam().password);
  // A password field without its NUL never reads past the field.
  EXPECT_EQ(ini.password.back(), 0);
}

// The boundaries: 4 bytes is the first size holding the port index, 140 = 4 + 136 the first
// holding the whole record, 160 the first holding the password; 3, 139 and 159 each fall one byte
// short.
INSTANTIATE_TEST_SUITE_P(
    Sizes, VelmorIniLength,
    ::testing::Values(ShortFileCase{0, false, false, false}, ShortFileCase{3, false, false, false},
                      ShortFileCase{4, true, false, false}, ShortFileCase{139, true, false, false},
                      ShortFileCase{140, true, true, false}, ShortFileCase{159, true, true, false},
                      ShortFileCase{160, true, true, true}, ShortFileCase{5000, true, true, true}));

// Only the first 160 bytes change: byte 159, the password's last byte, becomes 0, while byte 160
// keeps 0xAB and the size stays 300.
TEST(VelmorIni, WritingLeavesALongerFileItsTail) {
  TempWorkingDir dir;
  TempWorkingDir::Write(kVelmorIni, std::vector<uint8_t>(300, 0xAB));
  ASSERT_TRUE(WriteVelmorIni(kVelmorIni, VelmorIni{}));
  auto bytes = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(bytes.size(), 300u);
  EXPECT_EQ(bytes[159], 0);
  EXPECT_EQ(bytes[160], 0xAB);
}

TEST(CommParameterIni, NeedsAllSevenIntegers) {
  TempWorkingDir dir;
  EXPECT_FALSE(ReadCommParameters(kCommParameterIni).has_value());
  // Six integers make 24 bytes, four short of the 28 needed, so nothing is returned.
  TempWorkingDir::Write(kCommParameterIni, vtest::CommParameterBytes({3, 2, 5, 0, 0, 0}));
  EXPECT_FALSE(ReadCommParameters(kCommParameterIni).has_value());
  auto full = vtest::CommParameterBytes({3, 2, 5, 1, 2, 0, 7});
  full.push_back(0xEE);  // an over-long file is read up to its 28 bytes
  TempWorkingDir::Write(kCommParameterIni, full);
  auto p = ReadCommParameters(kCommParameterIni);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->mode, 3);
  EXPECT_EQ(p->port_index, 2);
  EXPECT_EQ(p->address, 5);
  EXPECT_EQ(p->parity_index, 2);
  EXPECT_EQ(p->hart_preambles, 7);

  // The earlier file had 29 bytes; the written one must be exactly the 28 encoded bytes, with no
  // tail kept.
  CommParameters w{4, 1, 17, 3, 3, 0, 5};
  ASSERT_TRUE(WriteCommParameters(kCommParameterIni, w));
  EXPECT_EQ(TempWorkingDir::Read(kCommParameterIni),
            vtest::CommParameterBytes({4, 1, 17, 3, 3, 0, 5}));
}

TEST(CommunicationModeIni, OneByte) {
  TempWorkingDir dir;
  EXPECT_FALSE(ReadCommunicationMode(kCommunicationModeIni).has_value());
  // An empty file reads as nullopt, the same as a missing one.
  TempWorkingDir::Write(kCommunicationModeIni, {});
  EXPECT_FALSE(ReadCommunicationMode(kCommunicationModeIni).has_value());
  ASSERT_TRUE(WriteCommunicationMode(kCommunicationModeIni, 3));
  EXPECT_EQ(TempWorkingDir::Read(kCommunicationModeIni), (std::vector<uint8_t>{3}));
  EXPECT_EQ(ReadCommunicationMode(kCommunicationModeIni), 3);
}

// A file name paired with the call that writes it, so one test body covers every writer; PrintTo
// makes gtest show the name rather than raw bytes.
struct WriterCase {
  const char* file;
  std::function<bool()> write;
};
void PrintTo(const WriterCase& c, std::ostream* os) {
  *os << c.file;
}

// HartDeviceNo.ini stands for the files that are only ever created empty.
const WriterCase kWriters[] = {
    {kVelmorIni, [] { return WriteVelmorIni(kVelmorIni, VelmorIni{}); }},
    {kCommParameterIni, [] { return WriteCommParameters(kCommParameterIni, CommParameters{}); }},
    {kCommunicationModeIni, [] { return WriteCommunicationMode(kCommunicationModeIni, 2); }},
    {kHartDeviceNoIni, [] { return CreateEmptyFile(kHartDeviceNoIni); }},
};

class StateFileWriters : public ::testing::TestWithParam<WriterCase> {};

// The file is replaced as a whole: another name for the old file (a hard link, or a reader that
// has it open) keeps the old bytes, never half of the new ones.
TEST_P(StateFileWriters, ReplaceTheFileAsAWhole) {
  TempWorkingDir dir;
  const std::vector<uint8_t> old(200, 0xAB);
  TempWorkingDir::Write(GetParam().file, old);
  // The hard link keeps the old inode reachable as "old"; a writer that rewrote that inode in
  // place would change what "old" reads.
  ASSERT_EQ(::link(GetParam().file, "old"), 0);
  ASSERT_TRUE(GetParam().write());
  EXPECT_EQ(TempWorkingDir::Read("old"), old);
  EXPECT_NE(TempWorkingDir::Read(GetParam().file), old);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(".")) ++entries;
  // Only the state file and "old" may remain.
  EXPECT_EQ(entries, 2);  // no temporary file left beside it
}

// A link named like a state file: the write is refused and the link's target is untouched.
TEST_P(StateFileWriters, RefuseALinkAndKeepItsTarget) {
  TempWorkingDir dir;
  const std::vector<uint8_t> target{'k', 'e', 'e', 'p'};
  TempWorkingDir::Write("target", target);
  // The symlink carries the state file's name and points at "target"; the writer must fail without
  // following or replacing it.
  std::filesystem::create_symlink("target", GetParam().file);
  EXPECT_FALSE(GetParam().write());
  EXPECT_TRUE(std::filesystem::is_symlink(GetParam().file));
  EXPECT_EQ(TempWorkingDir::Read("target"), target);
}

INSTANTIATE_TEST_SUITE_P(Files, StateFileWriters, ::testing::ValuesIn(kWriters),
                         [](const auto& info) {
                           // Test names come from the part before the first dot, for example
                           // "CommParameter" for CommParameter.ini.
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace app
