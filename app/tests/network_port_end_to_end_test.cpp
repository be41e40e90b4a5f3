// The real program against velmor-sim serving its service-kit line on a loopback TCP port with
// RFC 2217 and 20 ms of added latency, given as --port COM1=rfc2217://...: save the settings and
// restore them; a port nobody serves and a mistyped host are told, naming host and port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/stored_channel.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

struct NetworkPortCommand : ::testing::Test {
  fs::path dir;
  int port = 0;
  std::unique_ptr<vtest::SimProcess> sim;

  void SetUp() override {
    char tmpl[] = "/tmp/velmor-tcp-XXXXXX";
    dir = mkdtemp(tmpl);
    port = vtest::FreeLoopbackPort();
    sim = std::make_unique<vtest::SimProcess>(
        VELMOR_SIM_BIN, dir, std::vector<std::string>{"kit=COM1,type=4,serial=12345678,name=Tank"},
        std::vector<std::string>{"--tcp",
                                 "COM1=127.0.0.1:" + std::to_string(port) + ",rfc2217,latency=20"});
    ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
    vtest::StoreServiceKitOnCom1(dir);
  }
  void TearDown() override {
    sim.reset();
    fs::remove_all(dir);
  }

  vtest::ChildResult Velmor(const std::vector<std::string>& args) const {
    vtest::ChildSetup setup;
    setup.argv = {VELMOR_BIN};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.argv.insert(setup.argv.end(), {"--no-history"});
    setup.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                 "XDG_DATA_HOME=" + (dir / "data").string(),
                 "XDG_RUNTIME_DIR=" + (dir / "run").string()};
    setup.dir = dir;
    return vtest::RunChild(setup, seconds(60));
  }
};

TEST_F(NetworkPortCommand, SaveAndRestoreThroughTheDeviceServer) {
  const std::string url = "COM1=rfc2217://127.0.0.1:" + std::to_string(port);
  const fs::path file = dir / "tank.json";
  vtest::ChildResult r = Velmor({"save-settings", file.string(), "--port", url});
  ASSERT_TRUE(r.status.Success()) << r.out << r.err;
  ASSERT_TRUE(fs::exists(file));
  r = Velmor({"restore", file.string(), "--port", url});
  EXPECT_TRUE(r.status.Success()) << r.out << r.err;
  // The simulator saw the remote line set as the service kit sets its line 2: 1200 baud, 8,N,1.
  EXPECT_NE(sim->err().find("tcp COM1: line set to 1200,8,N,1"), std::string::npos) << sim->err();
}

TEST_F(NetworkPortCommand, RefusedAndMistypedPortsAreToldWithHostAndPort) {
  vtest::ChildResult r =
      Velmor({"save-settings", (dir / "x.json").string(), "--port", "COM1=tcp://127.0.0.1:1"});
  EXPECT_EQ(r.status.code, 1);
  EXPECT_NE(r.err.find("COM1 (tcp://127.0.0.1:1): the device server refused the connection (host "
                       "127.0.0.1, port 1)"),
            std::string::npos)
      << r.err;
  r = Velmor({"save-settings", (dir / "x.json").string(), "--port", "COM1=tcp://a;b:23"});
  EXPECT_EQ(r.status.code, 2);
  EXPECT_NE(r.err.find("\"a;b\" is no host name or address"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "x.json"));
}

}  // namespace
