// `velmor record` against the virtual sensor process, in real time: SIGTERM ends it with a
// complete file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(std::vector<std::string> args, const fs::path& dir, const fs::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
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

// Waits (sleeping) until `done` holds or `seconds` have passed.
template <typename F>
bool WaitFor(F done, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

struct RecordCommand : ::testing::Test {
  fs::path dir;
  pid_t sim = -1;
  void SetUp() override {
    char tmpl[] = "/tmp/velmor-rec-XXXXXX";
    dir = mkdtemp(tmpl);
    sim = Spawn({VELMOR_SIM_BIN, "--port-dir", dir.string(), "--sensor",
                 "kit=COM1,type=4,serial=12345678,name=Tank"},
                dir, dir / "sim.log");
    ASSERT_GT(sim, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "COM1"); }, 5));
    // The stored channel: the service kit on COM1.
    std::ofstream(dir / "CommunicationMode.ini", std::ios::binary).put(1);
    std::ofstream params(dir / "CommParameter.ini", std::ios::binary);
    const char bytes[28] = {1};
    params.write(bytes, sizeof bytes);
  }
  void TearDown() override {
    if (sim > 0) {
      kill(sim, SIGTERM);
      waitpid(sim, nullptr, 0);
    }
    fs::remove_all(dir);
  }
};

TEST_F(RecordCommand, SigtermEndsTheRecordingWithACompleteFile) {
  const fs::path csv = dir / "run.csv";
  pid_t velmor = Spawn(
      {VELMOR_BIN, "record", "--interval", "00:00:02", "--port-dir", dir.string(), csv.string()},
      dir, dir / "velmor.log");
  ASSERT_GT(velmor, 0);
  // Connect (a few seconds), then the first rows.
  bool rows = WaitFor([&] { return CountRows(ReadAll(csv)) >= 10 + 3; }, 40);
  EXPECT_TRUE(rows) << ReadAll(dir / "velmor.log") << ReadAll(csv);
  kill(velmor, SIGTERM);
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(velmor, &status, WNOHANG) == velmor; }, 20);
  if (!ended) {
    kill(velmor, SIGKILL);
    waitpid(velmor, &status, 0);
  }
  ASSERT_TRUE(ended) << "velmor record did not end on SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(dir / "velmor.log");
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
  std::string log = ReadAll(dir / "velmor.log");
  EXPECT_NE(log.find(std::to_string(data_rows) + " rows written to"), std::string::npos) << log;
  // The program disconnected before it ended: the state files are written as at every exit.
  EXPECT_TRUE(fs::exists(dir / "velmor.ini"));
}

TEST_F(RecordCommand, DurationEndsItAndAnExistingFileIsNeverOverwritten) {
  const fs::path csv = dir / "short.csv";
  pid_t velmor = Spawn({VELMOR_BIN, "record", "--interval", "00:00:02", "--average", "--duration",
                        "00:00:07", "--port-dir", dir.string(), csv.string()},
                       dir, dir / "velmor.log");
  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return waitpid(velmor, &status, WNOHANG) == velmor; }, 40));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(dir / "velmor.log");
  std::string first = ReadAll(csv);
  EXPECT_NE(first.find("Record average value,yes\r\n"), std::string::npos) << first;
  EXPECT_GE(CountRows(first), 10 + 2);

  // The same file again: refused, the file untouched.
  velmor = Spawn({VELMOR_BIN, "record", "--interval", "00:00:02", "--duration", "00:00:04",
                  "--port-dir", dir.string(), csv.string()},
                 dir, dir / "again.log");
  ASSERT_TRUE(WaitFor([&] { return waitpid(velmor, &status, WNOHANG) == velmor; }, 40));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadAll(dir / "again.log").find("File exists"), std::string::npos)
      << ReadAll(dir / "again.log");
  EXPECT_EQ(ReadAll(csv), first);
}

}  // namespace
