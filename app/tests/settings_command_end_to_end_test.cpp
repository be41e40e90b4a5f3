// `velmor save-settings`, `compare` and `restore` against the virtual sensor process, in real
// time: exit status and what they say.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(std::vector<std::string> args, const fs::path& dir, const fs::path& out,
            const fs::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

struct SettingsCommand : ::testing::Test {
  fs::path dir;
  pid_t sim = -1;
  std::string out, err;

  void SetUp() override {
    char tmpl[] = "/tmp/velmor-set-XXXXXX";
    dir = mkdtemp(tmpl);
    sim = Spawn({VELMOR_SIM_BIN, "--port-dir", dir.string(), "--sensor",
                 "kit=COM1,type=4,serial=12345678,name=Tank"},
                dir, dir / "sim.out", dir / "sim.log");
    ASSERT_GT(sim, 0);
    for (int i = 0; i < 50 && !fs::exists(dir / "COM1"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(dir / "COM1"));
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

  // Runs velmor with `args` and the port folder; its exit status (-1 when it did not end).
  int Velmor(std::vector<std::string> args) {
    args.insert(args.begin(), VELMOR_BIN);
    args.push_back("--port-dir");
    args.push_back(dir.string());
    const pid_t pid = Spawn(args, dir, dir / "velmor.out", dir / "velmor.err");
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    out = ReadAll(dir / "velmor.out");
    err = ReadAll(dir / "velmor.err");
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(SettingsCommand, SaveCompareRestoreWithTheirExitStatus) {
  const fs::path file = dir / "tank.json";
  ASSERT_EQ(Velmor({"save-settings", file.string()}), 0) << err;
  nlohmann::ordered_json saved = nlohmann::ordered_json::parse(ReadAll(file));
  EXPECT_EQ(saved["format"], "velmor-settings");
  EXPECT_EQ(saved["sensor"]["serial_number"], 12345678);
  ASSERT_TRUE(saved["areas"].contains("display"));

  EXPECT_EQ(Velmor({"compare", file.string()}), 0) << err;
  EXPECT_EQ(out, "");

  // A file of another sensor of the same kind with another contrast.
  nlohmann::ordered_json other = saved;
  auto& display = other["areas"]["display"];
  const int contrast = display["fields"]["contrast"].get<int>() == 20 ? 30 : 20;
  display["fields"]["contrast"] = contrast;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", contrast);
  display["raw"]["contrast"]["hex"] = hex;
  other["sensor"]["serial_number"] = 87654321;
  const fs::path other_file = dir / "other.json";
  std::ofstream(other_file) << other.dump(2);

  EXPECT_EQ(Velmor({"compare", other_file.string()}), 1) << err;
  EXPECT_NE(out.find("display\tcontrast\t" + std::to_string(contrast)), std::string::npos) << out;

  EXPECT_EQ(Velmor({"restore", other_file.string()}), 1) << err;
  EXPECT_NE(err.find("87654321"), std::string::npos) << err;
  EXPECT_NE(err.find("--yes"), std::string::npos) << err;
  EXPECT_EQ(Velmor({"compare", other_file.string()}), 1) << "nothing may have been written";

  EXPECT_EQ(Velmor({"restore", other_file.string(), "--yes"}), 0) << err;
  EXPECT_EQ(Velmor({"compare", other_file.string()}), 0) << out << err;
  EXPECT_EQ(Velmor({"restore", other_file.string(), "--yes"}), 0) << err;
  EXPECT_NE(err.find("already holds"), std::string::npos) << err;
}

TEST_F(SettingsCommand, WrongUseAndDamagedFiles) {
  EXPECT_EQ(Velmor({"compare"}), 2);
  EXPECT_NE(err.find("needs the settings FILE"), std::string::npos) << err;
  const fs::path damaged = dir / "damaged.json";
  std::ofstream(damaged) << "{\"format\": \"velmor-settings\", \"format_version\": 9}";
  EXPECT_EQ(Velmor({"restore", damaged.string(), "--yes"}), 1);
  EXPECT_NE(err.find("format version 9"), std::string::npos) << err;
}

}  // namespace
