// Real time, real process: velmor-sim serves sensors on pseudo-terminals and on its Bluetooth
// socket, and the program's transport and device layers, on the host's own serial and Bluetooth
// back-ends, identify each one and read its device information.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/device_info.h"
#include "device/identification.h"
#include "device/service_commands.h"
#include "platform/bluetooth_sim.h"
#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/message_pump.h"
#include "platform/port_map.h"
#include "platform/serial_posix.h"
#include "transport/hart_frame.h"
#include "transport/transport.h"

extern char** environ;

namespace sim {
namespace {

// velmor-sim as a child process; it is stopped with SIGTERM when the test ends.
class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    char pattern[] = "/tmp/velmor-sim-XXXXXX";
    const char* d = mkdtemp(pattern);
    dir_ = d ? d : "/tmp";
    std::vector<std::string> all = {VELMOR_SIM_PATH, "--port-dir", dir_, "--bt-socket",
                                    dir_ + "/bt.sock"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // Wait for "ready" (at most a few seconds).
    FILE* f = fdopen(out[0], "r");
    char line[256];
    while (pid_ > 0 && f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
      if (std::string(line) == "ready\n") {
        ready_ = true;
        break;
      }
    }
    out_ = f;
  }
  ~SimProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ != nullptr) std::fclose(out_);
    std::remove((dir_ + "/bt.sock").c_str());
    rmdir(dir_.c_str());
  }
  bool ready() const { return ready_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool ready_ = false;
  FILE* out_ = nullptr;
};

constexpr uint64_t kBtAddress = 0x0080251A2B3Cull;

struct HostWorld {
  explicit HostWorld(const std::string& dir) : bluetooth(dir + "/bt.sock") {
    map.SetDirectory(dir);
    device::AttachDeviceTypeReset(ctx);
  }
  platform::RealClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::PortMap map;
  platform::PosixSerialOpener serial{map};
  platform::SimBluetoothStack bluetooth;
  transport::Transport transport{clock, pump, boxes, serial, bluetooth};
  device::DeviceContext ctx{transport};

  std::string LastBox() const { return boxes.shown.empty() ? "" : boxes.shown.back().text; }
};

class VelmorSimProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new SimProcess({"--sensor", "kit=COM1,type=4,serial=23051234,name=Compressor 2",
                           "--sensor", "hart=COM2,poll=3,serial=23050001", "--sensor",
                           "hart=COM2,poll=6,serial=23050002", "--sensor",
                           "modbus=COM3,type=5,slave=7", "--sensor", "bt=0080251A2B3C,type=6"});
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  static SimProcess* sim_;
};

SimProcess* VelmorSimProcess::sim_ = nullptr;

TEST_F(VelmorSimProcess, ServiceKitLineTwo) {
  ASSERT_TRUE(sim_->ready());
  HostWorld w(sim_->dir());
  transport::SelectServiceKit(w.transport);
  w.transport.state.port_a = w.transport.state.port_b = 0;  // COM1
  ASSERT_EQ(transport::SwitchServiceLine(w.transport, 2), 0);
  ASSERT_EQ(device::DetectDeviceType(w.ctx), 0) << w.LastBox();
  EXPECT_EQ(w.ctx.device_type, 4);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), 0) << w.LastBox();
  EXPECT_EQ(info.serial_number, 23051234);
  EXPECT_STREQ(info.device_name, "Compressor 2");
  transport::CloseServiceLine(w.transport);
}

TEST_F(VelmorSimProcess, HartLineWithTwoSensors) {
  ASSERT_TRUE(sim_->ready());
  HostWorld w(sim_->dir());
  ASSERT_EQ(transport::OpenComPort(w.transport, "COM2:1200,o,8,1"), 0);
  w.transport.state.hart_preambles = 5;
  uint8_t identity[12];
  ASSERT_EQ(transport::ReadHartIdentity(w.transport, identity, 6, 5), 0);
  uint8_t address[5];
  transport::HartLongAddressFromCommand0(identity, address);
  transport::SelectHart(w.transport, address);
  ASSERT_TRUE(device::SetHartDeviceType(w.ctx, identity[2]));
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Hart), 0) << w.LastBox();
  EXPECT_EQ(info.serial_number, 23050002);
  EXPECT_EQ(info.option_identifier, 0x8003);
  EXPECT_EQ(transport::CloseComPort(w.transport), 0);
}

TEST_F(VelmorSimProcess, ModbusSlave) {
  ASSERT_TRUE(sim_->ready());
  HostWorld w(sim_->dir());
  transport::SelectModbus(w.transport, 7);
  w.ctx.structured.unit_address = 7;
  ASSERT_EQ(transport::OpenComPort(w.transport, "COM3:9600,E,8,1"), 0);
  ASSERT_EQ(device::DetectDeviceType(w.ctx), 0) << w.LastBox();
  EXPECT_EQ(w.ctx.device_type, 5);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Modbus), 0) << w.LastBox();
  EXPECT_EQ(info.option_identifier, 0x8001);
  EXPECT_EQ(transport::CloseComPort(w.transport), 0);
}

TEST_F(VelmorSimProcess, BluetoothDeviceIsListedAndServes) {
  ASSERT_TRUE(sim_->ready());
  HostWorld w(sim_->dir());
  std::vector<platform::BtDevice> devices;
  ASSERT_TRUE(w.bluetooth.KnownDevices(devices));
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].address, kBtAddress);
  EXPECT_EQ(devices[0].name.rfind("LUMEN_", 0), 0u);
  ASSERT_NE(transport::ConnectBluetooth(w.transport, kBtAddress), platform::kInvalidBtSocket);
  EXPECT_EQ(device::SendHeartbeat(w.ctx), 0);
  ASSERT_EQ(device::DetectDeviceType(w.ctx), 0);
  EXPECT_EQ(w.ctx.device_type, 6);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Bluetooth), 0) << w.LastBox();
  w.bluetooth.Close(w.transport.state.socket);
}

}  // namespace
}  // namespace sim
