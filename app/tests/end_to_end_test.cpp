// The real program against the virtual sensor process over pseudo-terminals, in real time:
// scripted sessions that connect and disconnect.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Runs `velmor ARGS` in `dir`, with the user's folders under `dir`/config and `dir`/data (never
// the real home):
// its output (standard error within it) and exit status. A run longer than a minute fails.
std::pair<std::string, int> RunVelmor(const fs::path& dir, const std::vector<std::string>& args) {
  vtest::ChildSetup setup;
  setup.argv = {VELMOR_BIN};
  setup.argv.insert(setup.argv.end(), args.begin(), args.end());
  setup.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
               "XDG_DATA_HOME=" + (dir / "data").string()};
  setup.dir = dir;
  setup.merge_stderr = true;
  const vtest::ChildResult r = vtest::RunChild(setup, milliseconds(60000));
  EXPECT_EQ(r.start_error, "");
  EXPECT_FALSE(r.timed_out) << "velmor did not end within a minute: " << r.out;
  return {r.out, r.status.exited ? r.status.code : -1};
}

// Runs `velmor --script` in `dir` and returns its transcript and exit status.
std::pair<std::string, int> RunScript(const fs::path& dir, const std::string& script) {
  std::ofstream(dir / "session.txt") << script;
  return RunVelmor(dir, {"--port-dir", dir.string(), "--script", "session.txt"});
}

struct EndToEnd : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    char tmpl[] = "/tmp/velmor-e2e-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(EndToEnd, ServiceKitAndModbusSessionsConnectAndDisconnect) {
  vtest::SimProcess sim(
      VELMOR_SIM_BIN, dir,
      {"kit=COM1,type=4,serial=12345678,name=Tank", "modbus=COM2,type=5,slave=17,option=0x8001"});
  ASSERT_TRUE(sim.ready()) << sim.start_error() << sim.err();
  ASSERT_TRUE(fs::exists(dir / "COM1"));
  ASSERT_TRUE(fs::exists(dir / "COM2"));

  // The service kit: the choice made in the properties dialog, connect, look, disconnect.
  auto [kit, kit_status] = RunScript(dir,
                                     "click 1027\n"
                                     "click 1004\n"
                                     "select 1045 0\n"
                                     "click 1\n"
                                     "click 1007\n"
                                     "wait 9000\n"
                                     "dump\n"
                                     "click 1007\n"
                                     "wait 2000\n"
                                     "quit\n");
  EXPECT_EQ(kit_status, 0) << kit;
  EXPECT_NE(kit.find("1072 static enabled visible \"Connected to Tank via service kit\""),
            std::string::npos)
      << kit;
  EXPECT_NE(kit.find("1020 edit enabled visible \"12345678\""), std::string::npos) << kit;
  EXPECT_EQ(kit.find("message"), std::string::npos) << kit;
  EXPECT_NE(kit.find("open 146 \"Connection\""), std::string::npos);
  // Started in a folder without state files, the program keeps them in the user's folder,
  // created private on this first start.
  const fs::path user_folder = dir / "config" / "velmor";
  EXPECT_EQ(fs::status(user_folder).permissions(), fs::perms::owner_all);
  for (const char* name : {"velmor.ini", "CommunicationMode.ini", "CommParameter.ini"}) {
    EXPECT_TRUE(fs::exists(user_folder / name)) << name;
    EXPECT_FALSE(fs::exists(dir / name)) << name;
  }

  // Modbus on COM2.
  auto [modbus, modbus_status] = RunScript(dir,
                                           "click 1027\n"
                                           "click 1009\n"
                                           "select 1045 1\n"
                                           "select 1046 3\n"
                                           "type 1002 17\n"
                                           "select 1047 0\n"
                                           "select 1099 0\n"
                                           "click 1\n"
                                           "click 1007\n"
                                           "wait 9000\n"
                                           "dump\n"
                                           "click 1007\n"
                                           "wait 2000\n"
                                           "quit\n");
  EXPECT_EQ(modbus_status, 0) << modbus;
  EXPECT_NE(modbus.find("via MODBUS\""), std::string::npos) << modbus;
  EXPECT_NE(modbus.find("1068 edit enabled visible \"Modbus Module\""), std::string::npos)
      << modbus;
  EXPECT_EQ(modbus.find("message"), std::string::npos) << modbus;
}

// A scripted session keeps its traffic in a file: every request and reply in the lines
// --traffic prints; the traffic window opens beside the main window and closes with it.
TEST_F(EndToEnd, AScriptedSessionWritesItsTrafficToAFile) {
  vtest::SimProcess sim(VELMOR_SIM_BIN, dir, {"kit=COM1,type=4,serial=12345678,name=Tank"});
  ASSERT_TRUE(sim.ready()) << sim.start_error() << sim.err();
  std::ofstream(dir / "session.txt") << "click 1027\n"
                                        "click 1004\n"
                                        "select 1045 0\n"
                                        "click 1\n"
                                        "click 1087\n"
                                        "click 1007\n"
                                        "wait 9000\n"
                                        "quit\n";
  auto [out, status] = RunVelmor(dir, {"--port-dir", dir.string(), "--script", "session.txt",
                                       "--traffic-file", "traffic.txt"});
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("open 241 \"Traffic\""), std::string::npos) << out;
  EXPECT_NE(out.find("close 241 "), std::string::npos) << out;

  std::ifstream file(dir / "traffic.txt");
  const std::regex line_format("[0-9]+ service-kit [<>]( [0-9A-F]{2})+");
  int sent = 0, received = 0;
  for (std::string line; std::getline(file, line);) {
    EXPECT_TRUE(std::regex_match(line, line_format)) << line;
    sent += line.find(" > ") != std::string::npos;
    received += line.find(" < ") != std::string::npos;
  }
  EXPECT_GE(sent, 3);
  EXPECT_GE(received, 3);

  // A file that cannot be created ends the run before anything is sent.
  std::tie(out, status) = RunVelmor(dir, {"--port-dir", dir.string(), "--script", "session.txt",
                                          "--traffic-file", (dir / "none" / "t.txt").string()});
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("cannot write the traffic file"), std::string::npos) << out;
}

// Started in a folder that holds state files, the program keeps using that folder, and
// --help says which folder a run uses.
TEST_F(EndToEnd, AFolderWithStateFilesKeepsThem) {
  auto [help, help_status] = RunVelmor(dir, {"--help"});
  EXPECT_EQ(help_status, 0);
  EXPECT_NE(help.find("State folder of this run: " + (dir / "config" / "velmor").string() +
                      " (the user's folder)"),
            std::string::npos)
      << help;
  EXPECT_FALSE(fs::exists(dir / "config"));

  std::ofstream(dir / "CommunicationMode.ini", std::ios::binary) << '\x01';
  std::tie(help, help_status) = RunVelmor(dir, {"--help"});
  EXPECT_NE(help.find("State folder of this run: " + dir.string() +
                      " (the working directory, which holds state files)"),
            std::string::npos)
      << help;

  auto [out, status] = RunScript(dir, "quit\n");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(fs::file_size(dir / "velmor.ini"), 160u);
  EXPECT_TRUE(fs::exists(dir / "HartDeviceNo.ini"));
  EXPECT_FALSE(fs::exists(dir / "config"));
}

// SIGTERM during a scripted session ends it in order: no further step, the window closed as at
// the end of the steps, exit status 1, within a moment even in the middle of a long wait.
TEST_F(EndToEnd, ASignalEndsAScriptedSessionInOrder) {
  vtest::SimProcess sim(VELMOR_SIM_BIN, dir, {"kit=COM1,type=4,serial=12345678,name=Tank"});
  ASSERT_TRUE(sim.ready()) << sim.start_error() << sim.err();
  std::ofstream(dir / "session.txt") << "click 1027\nclick 1004\nselect 1045 0\nclick 1\n"
                                        "click 1007\nwait 6000\nclick 1006\nwait 60000\ndump\n";
  vtest::ChildSetup setup;
  setup.argv = {VELMOR_BIN, "--port-dir", dir.string(), "--script", "session.txt"};
  setup.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
               "XDG_DATA_HOME=" + (dir / "data").string()};
  setup.dir = dir;
  vtest::ChildProcess velmor(setup);
  ASSERT_TRUE(velmor.started()) << velmor.start_error();
  // Connected and polling: the long wait has begun.
  ASSERT_TRUE(velmor.WaitForOutput("open 146 \"Connection\"", milliseconds(20000))) << velmor.out();
  std::this_thread::sleep_for(milliseconds(12000));
  const auto signalled = std::chrono::steady_clock::now();
  velmor.Signal(SIGTERM);
  const std::optional<vtest::ExitStatus> ended = velmor.Wait(milliseconds(20000));
  ASSERT_TRUE(ended);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, milliseconds(5000));
  ASSERT_TRUE(ended->exited) << "killed by signal " << ended->signal;
  EXPECT_EQ(ended->code, 1) << velmor.out();
  EXPECT_NE(velmor.out().find("stopped: the program was asked to end"), std::string::npos)
      << velmor.out();
  // The dump after the wait was not taken.
  EXPECT_EQ(velmor.out().find(" static "), std::string::npos) << velmor.out();
  EXPECT_NE(velmor.out().find("close 102"), std::string::npos) << velmor.out();
}

}  // namespace
