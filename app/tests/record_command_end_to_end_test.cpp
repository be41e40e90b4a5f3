// `velmor record` against the virtual sensor process, in real time: SIGTERM ends it with a
// complete file.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/stored_channel.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// `velmor ARGS` started in `dir`.
std::unique_ptr<vtest::ChildProcess> StartVelmor(const std::vector<std::string>& args,
                                                 const fs::path& dir) {
  vtest::ChildSetup setup;
  setup.argv = {VELMOR_BIN};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.dir = dir;
  return std::make_unique<vtest::ChildProcess>(setup);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int CountRows(const std::string& text) {
  int rows = 0;
  for (size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) ++rows;
  return rows;
}

// Waits until `file` holds at least `rows` rows, at most `limit`.
bool WaitForRows(const fs::path& file, int rows, milliseconds limit) {
  return vtest::WaitForFile(
      file, [&](const std::string& text) { return CountRows(text) >= rows; }, limit);
}

struct RecordCommand : ::testing::Test {
  fs::path dir;
  std::unique_ptr<vtest::SimProcess> sim;
  void SetUp() override {
    char tmpl[] = "/tmp/velmor-rec-XXXXXX";
    dir = mkdtemp(tmpl);
    sim = std::make_unique<vtest::SimProcess>(
        VELMOR_SIM_BIN, dir, std::vector<std::string>{"kit=COM1,type=4,serial=12345678,name=Tank"});
    ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
    ASSERT_TRUE(fs::exists(dir / "COM1"));
    vtest::StoreServiceKitOnCom1(dir);
  }
  void TearDown() override {
    sim.reset();
    fs::remove_all(dir);
  }
};

TEST_F(RecordCommand, SigtermEndsTheRecordingWithACompleteFile) {
  const fs::path csv = dir / "run.csv";
  auto velmor = StartVelmor(
      {"record", "--interval", "00:00:02", "--port-dir", dir.string(), csv.string()}, dir);
  ASSERT_TRUE(velmor->started()) << velmor->start_error();
  // Connect (a few seconds), then the first rows.
  bool rows = WaitForRows(csv, 10 + 3, seconds(40));
  EXPECT_TRUE(rows) << velmor->err() << ReadAll(csv);
  const auto signalled = std::chrono::steady_clock::now();
  velmor->Signal(SIGTERM);
  const std::optional<vtest::ExitStatus> status = velmor->Wait(seconds(20));
  ASSERT_TRUE(status) << "velmor record did not end on SIGTERM";
  // Within the exchange under way (its time limit with the repeat is 1.1 s), not after the poll.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, milliseconds(1800));
  ASSERT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0) << velmor->err();
  std::string text = ReadAll(csv);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_NE(text.find("Serial number,12345678\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Interval,00:00:02\r\n"), std::string::npos);
  // Every row whole and answered.
  size_t header = text.find("Local time,");
  ASSERT_NE(header, std::string::npos);
  int data_rows = 0;
  size_t pos = text.find("\r\n", header) + 2;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    std::string row = text.substr(pos, end - pos);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 12) << row;
    EXPECT_EQ(row.substr(row.size() - 3), ",ok") << row;
    ++data_rows;
    pos = end + 2;
  }
  EXPECT_GE(data_rows, 3);
  std::string log = velmor->err();
  EXPECT_NE(log.find(std::to_string(data_rows) + " rows written to"), std::string::npos) << log;
  // The program disconnected before it ended: the state files are written as at every exit.
  EXPECT_TRUE(fs::exists(dir / "velmor.ini"));
}

TEST_F(RecordCommand, DurationEndsItAndAnExistingFileIsNeverOverwritten) {
  const fs::path csv = dir / "short.csv";
  auto velmor = StartVelmor({"record", "--interval", "00:00:02", "--average", "--duration",
                             "00:00:09", "--port-dir", dir.string(), csv.string()},
                            dir);
  std::optional<vtest::ExitStatus> status = velmor->Wait(seconds(40));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0) << velmor->err();
  std::string first = ReadAll(csv);
  EXPECT_NE(first.find("Record average value,yes\r\n"), std::string::npos) << first;
  EXPECT_GE(CountRows(first), 10 + 2);
  // No row is stamped past the duration (one once read 9.5 s).
  std::istringstream rows(first.substr(first.find("Local time,")));
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    const size_t comma = row.find(',');
    ASSERT_NE(comma, std::string::npos) << row;
    EXPECT_LE(std::stod(row.substr(comma + 1)), 9.0) << row;
  }

  // The same file again: refused, the file untouched.
  velmor = StartVelmor({"record", "--interval", "00:00:02", "--duration", "00:00:04", "--port-dir",
                        dir.string(), csv.string()},
                       dir);
  status = velmor->Wait(seconds(40));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(velmor->err().find("File exists"), std::string::npos) << velmor->err();
  EXPECT_EQ(ReadAll(csv), first);
}

// A sensor that refuses the value reads over HART gives no values: the rows say the polls failed,
// the recording stops with the polling, and the exit status says so.
TEST_F(RecordCommand, RefusedValueReadsAreFailedRowsAndAFailedExit) {
  sim.reset();
  sim = std::make_unique<vtest::SimProcess>(
      VELMOR_SIM_BIN, dir,
      std::vector<std::string>{"hart=COM1,type=4,serial=12345678,poll=0,refuse=4A0202"});
  ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
  std::ofstream(dir / "CommunicationMode.ini", std::ios::binary).put(3);
  {
    std::ofstream params(dir / "CommParameter.ini", std::ios::binary | std::ios::trunc);
    const int32_t ints[7] = {3, 0, 0, 0, 0, 0, 5};  // HART on COM1, polling address 0, 5 preambles
    params.write(reinterpret_cast<const char*>(ints), sizeof ints);
  }
  const fs::path csv = dir / "hart.csv";
  auto velmor = StartVelmor({"record", "--interval", "00:00:02", "--duration", "00:00:30",
                             "--port-dir", dir.string(), csv.string()},
                            dir);
  const std::optional<vtest::ExitStatus> status = velmor->Wait(seconds(60));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 1) << velmor->err();
  const std::string text = ReadAll(csv);
  EXPECT_EQ(text.find(",ok\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("poll failed"), std::string::npos) << text;
  EXPECT_EQ(text.find(",0.00,"), std::string::npos) << text;
}

}  // namespace
