// `velmor scan` against the virtual sensor process, in real time: a line of 32 sensors and two
// more at one address, its lines, its JSON file and its exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Splits text at each '\n' and drops the newlines; a tail with no closing newline is not returned,
// and empty text gives no lines, so "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// Each test gets a fresh temporary directory that holds the simulator's ports and the stored
// channel files; the simulator lives until TearDown.
struct ScanCommand : ::testing::Test {
  fs::path dir;
  std::unique_ptr<vtest::SimProcess> sim;
  std::string out, err;

  void SetUp() override {
    char tmpl[] = "/tmp/velmor-scan-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so tmpl has to be a writable array and not a literal.
    dir = mkdtemp(tmpl);
    // Per the assertions below, addresses 1 to 32 answer with serials counting up from 30000001
    // and names "Dryer N", and the two sensors at address 40 must come out as a collision.
    sim = std::make_unique<vtest::SimProcess>(
        VELMOR_SIM_BIN, dir,
        std::vector<std::string>{"modbus=COM2,slaves=1-32,type=4,serial=30000001,name=Dryer",
                                 "modbus=COM2,slave=40", "modbus=COM2,slave=40,type=5"});
    ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
    // The stored channel: Modbus on COM2, 9600 baud, 8,E,1.
    std::ofstream(dir / "CommunicationMode.ini", std::ios::binary).put(4);
    // Seven int32 values written raw in host byte order, 28 bytes in all.
    std::ofstream params(dir / "CommParameter.ini", std::ios::binary);
    const int32_t values[7] = {4, 1, 1, 3, 0, 0, 5};
    params.write(reinterpret_cast<const char*>(values), sizeof values);
  }
  // The simulator is stopped before the directory it works in is removed.
  void TearDown() override {
    sim.reset();
    fs::remove_all(dir);
  }

  // Runs the built binary with the test's arguments, the port directory and --no-history, with
  // config and data homes moved under the temporary directory; out and err keep its output, and a
  // run that did not exit normally returns -1.
  int Velmor(const std::vector<std::string>& args) {
    vtest::ChildSetup setup;
    setup.argv = {VELMOR_BIN};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.argv.insert(setup.argv.end(), {"--port-dir", dir.string(), "--no-history"});
    setup.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                 "XDG_DATA_HOME=" + (dir / "data").string()};
    setup.dir = dir;
    const vtest::ChildResult r = vtest::RunChild(setup, seconds(60));
    out = r.out;
    err = r.err;
    EXPECT_EQ(r.start_error, "");
    EXPECT_FALSE(r.timed_out) << err;
    return r.status.exited ? r.status.code : -1;
  }
};

TEST_F(ScanCommand, ListsTheLineOneSensorALineWithItsCollisionAndExitStatus) {
  const fs::path json = dir / "line.json";
  // Range 1-45 covers addresses 1 to 32 and 40; silent addresses print nothing, so 33 lines are 32
  // sensors plus one collision.
  ASSERT_EQ(Velmor({"scan", "--range", "1-45", "--json", json.string()}), 0) << err;
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 33u) << out;
  EXPECT_EQ(
      lines[0],
      "Address 1: type 4, S/N 30000001, \"Dryer 1\", firmware 6.0, Analog Module with Modbus");
  EXPECT_EQ(lines[31].rfind("Address 32: type 4, S/N 30000032, \"Dryer 32\"", 0), 0u) << lines[31];
  EXPECT_EQ(lines[32].rfind("Address 40: collision: ", 0), 0u) << lines[32];
  EXPECT_NE(lines[32].find("connect them one at a time and give each its own address"),
            std::string::npos);
  // The summary counts only the 32 sensors that answered, not the collision.
  EXPECT_NE(err.find("32 sensors on COM2 at 9600 baud, 8,E,1"), std::string::npos) << err;

  std::ifstream in(json);
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(doc.is_discarded());
  // The collision is listed too, in address order: index 4 is address 5 and index 32 is address
  // 40.
  ASSERT_EQ(doc["sensors"].size(), 33u);
  EXPECT_EQ(doc["sensors"][4]["address"], 5);
  EXPECT_EQ(doc["sensors"][4]["serial_number"], 30000005);
  EXPECT_EQ(doc["sensors"][4]["device_name"], "Dryer 5");
  EXPECT_EQ(doc["sensors"][32]["status"], "collision");

  // Nobody at these addresses; a range the command does not take.
  EXPECT_EQ(Velmor({"scan", "--range", "100-104"}), 1);
  // Exit status 1 means no sensor answered, with nothing on standard output.
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("0 sensors"), std::string::npos) << err;
  // A reversed range exits with 2, which tells it apart from an empty scan.
  EXPECT_EQ(Velmor({"scan", "--range", "9-3"}), 2);
}

}  // namespace
