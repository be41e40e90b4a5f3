// Real time, real process: velmor-sim serves sensors on pseudo-terminals and on its Bluetooth
// socket, and the program's transport and device layers, on the host's own serial and Bluetooth
// back-ends, identify each one and read its device information.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/device_info.h"
#include "device/identification.h"
#include "device/service_commands.h"
#include "device/transport_notices.h"
#include "platform/bluetooth_sim.h"
#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/message_pump.h"
#include "platform/port_map.h"
#include "platform/serial_posix.h"
#include "testing/child_process.h"
#include "testing/open_channel.h"
#include "transport/transport.h"

namespace sim {
namespace {

// A fresh folder for the lines, and velmor-sim serving `sensors` there until the test ends.
class SimInFolder {
 public:
  // dir_ is declared before process_, so the folder exists before the process is started with its
  // path.
  explicit SimInFolder(const std::vector<std::string>& sensors)
      : dir_(MakeFolder()), process_(VELMOR_SIM_PATH, dir_, sensors) {}
  // Stops the process first, then deletes the folder and the lines in it.
  ~SimInFolder() {
    process_.Stop();
    std::filesystem::remove_all(dir_);
  }
  bool ready() const { return process_.ready(); }
  const std::string& dir() const { return dir_; }
  std::string Why() const { return process_.start_error() + process_.err(); }

 private:
  // mkdtemp fills in the XXXXXX in place and returns null on failure, in which case "/tmp" is
  // used.
  static std::string MakeFolder() {
    char pattern[] = "/tmp/velmor-sim-XXXXXX";
    const char* d = mkdtemp(pattern);
    return d ? d : "/tmp";
  }
  std::string dir_;
  vtest::SimProcess process_;
};

// The same address as the "bt=0080251A2B3C" item handed to the process.
constexpr uint64_t kBtAddress = 0x0080251A2B3Cull;

struct HostWorld {
  // The Bluetooth stack is built on the folder's bt.sock. The port map points at the folder so COM
  // names resolve to the lines served there. Device-type reset and transport notices are hooked
  // into ctx and transport before any test uses them.
  explicit HostWorld(const std::string& dir) : bluetooth(dir + "/bt.sock") {
    map.SetDirectory(dir);
    device::AttachDeviceTypeReset(ctx);
    device::ShowTransportNotices(transport);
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
  // One process serves the whole suite: a service-kit sensor on COM1, two HART sensors sharing
  // COM2 at poll addresses 3 and 6, Modbus slave 7 on COM3, and one Bluetooth device.
  static void SetUpTestSuite() {
    sim_ = new SimInFolder({"kit=COM1,type=4,serial=23051234,name=Compressor 2",
                            "hart=COM2,poll=3,serial=23050001", "hart=COM2,poll=6,serial=23050002",
                            "modbus=COM3,type=5,slave=7", "bt=0080251A2B3C,type=6"});
  }
  // Deleting the SimInFolder stops the process and removes its folder.
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  static SimInFolder* sim_;
};

SimInFolder* VelmorSimProcess::sim_ = nullptr;

TEST_F(VelmorSimProcess, ServiceKitLineTwo) {
  ASSERT_TRUE(sim_->ready()) << sim_->Why();
  HostWorld w(sim_->dir());
  ASSERT_EQ(vtest::OpenServiceKit(w.transport, w.ctx, 1), 0) << w.LastBox();
  EXPECT_EQ(w.ctx.device_type, 4);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), device::kOk)
      << w.LastBox();
  EXPECT_EQ(info.serial_number, 23051234);
  EXPECT_STREQ(info.device_name, "Compressor 2");
  transport::CloseServiceLine(w.transport);
}

TEST_F(VelmorSimProcess, HartLineWithTwoSensors) {
  ASSERT_TRUE(sim_->ready()) << sim_->Why();
  HostWorld w(sim_->dir());
  ASSERT_EQ(vtest::OpenHart(w.transport, w.ctx, 6, 5, 2), 0) << w.LastBox();
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Hart), device::kOk)
      << w.LastBox();
  // Serial 23050002 shows that the sensor at poll address 6 answered, not the one at 3.
  EXPECT_EQ(info.serial_number, 23050002);
  EXPECT_EQ(info.option_identifier, 0x8003);
  EXPECT_EQ(transport::CloseComPort(w.transport), transport::kOk);
}

TEST_F(VelmorSimProcess, ModbusSlave) {
  ASSERT_TRUE(sim_->ready()) << sim_->Why();
  HostWorld w(sim_->dir());
  ASSERT_EQ(vtest::OpenModbus(w.transport, w.ctx, 7, 3), 0) << w.LastBox();
  EXPECT_EQ(w.ctx.device_type, 5);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Modbus), device::kOk)
      << w.LastBox();
  EXPECT_EQ(info.option_identifier, 0x8001);
  EXPECT_EQ(transport::CloseComPort(w.transport), transport::kOk);
}

TEST_F(VelmorSimProcess, BluetoothDeviceIsListedAndServes) {
  ASSERT_TRUE(sim_->ready()) << sim_->Why();
  HostWorld w(sim_->dir());
  std::vector<platform::BtDevice> devices;
  ASSERT_TRUE(w.bluetooth.KnownDevices(devices));
  // Exactly one device is listed, the "bt" item, and its name must start with "LUMEN_".
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].address, kBtAddress);
  EXPECT_EQ(devices[0].name.rfind("LUMEN_", 0), 0u);
  ASSERT_NE(transport::ConnectBluetooth(w.transport, kBtAddress), platform::kInvalidBtSocket);
  EXPECT_EQ(device::SendHeartbeat(w.ctx), device::kOk);
  ASSERT_EQ(device::DetectDeviceType(w.ctx), device::kOk);
  EXPECT_EQ(w.ctx.device_type, 6);
  device::DeviceInfo info;
  ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::Bluetooth), device::kOk)
      << w.LastBox();
  w.bluetooth.Close(w.transport.state.socket);
}

}  // namespace
}  // namespace sim
