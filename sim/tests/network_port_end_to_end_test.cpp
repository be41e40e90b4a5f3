// Real time, real process: velmor-sim serves its lines on loopback TCP ports as a serial device
// server would, raw and with RFC 2217, with added latency and dropped connections; the program's
// transport and device layers reach the sensors through COM names that stand for those ports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/device_info.h"
#include "device/identification.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "platform/bluetooth_fake.h"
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

struct Served {
  const char* name;
  const char* mode;   // "raw" or "rfc2217"
  const char* extra;  // more --tcp items
  int port = 0;
  std::string Url() const {
    return std::string(std::strcmp(mode, "raw") == 0 ? "tcp" : "rfc2217") +
           "://127.0.0.1:" + std::to_string(port);
  }
};

struct NetWorld {
  explicit NetWorld(const std::string& url) { map.SetOverride(1, url); }
  platform::RealClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::PortMap map;
  platform::PosixSerialOpener serial{map};
  platform::FakeClock fake_clock;  // the Bluetooth stack is never used here
  platform::FakeBluetoothStack bluetooth{fake_clock};
  transport::Transport transport{clock, pump, boxes, serial, bluetooth};
  device::DeviceContext ctx{transport};
  std::string LastBox() const { return boxes.shown.empty() ? "" : boxes.shown.back().text; }
};

class NetworkPorts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(MakeFolder());
    std::vector<std::string> extra;
    for (Served& s : served_) {
      s.port = vtest::FreeLoopbackPort();
      extra.push_back("--tcp");
      extra.push_back("COM1=127.0.0.1:" + std::to_string(s.port) + "," + s.mode + s.extra);
    }
    extra.push_back("--tcp");
    modbus_port_ = vtest::FreeLoopbackPort();
    extra.push_back("COM3=127.0.0.1:" + std::to_string(modbus_port_) + ",rfc2217");
    sim_ = new vtest::SimProcess(
        VELMOR_SIM_PATH, *dir_,
        {"kit=COM1,type=4,serial=23051234,name=Compressor 2", "modbus=COM3,type=5,slave=7"}, extra);
  }
  static void TearDownTestSuite() {
    sim_->Stop();
    delete sim_;
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  static std::string MakeFolder() {
    char pattern[] = "/tmp/velmor-net-XXXXXX";
    const char* d = mkdtemp(pattern);
    return d ? d : "/tmp";
  }
  static const Served& Find(const char* name) {
    for (const Served& s : served_)
      if (std::strcmp(s.name, name) == 0) return s;
    return served_[0];
  }
  static inline std::string* dir_ = nullptr;
  static inline vtest::SimProcess* sim_ = nullptr;
  static inline int modbus_port_ = 0;
  static inline Served served_[] = {
      {"raw", "raw", ""},
      {"rfc2217", "rfc2217", ""},
      {"raw_20ms", "raw", ",latency=20,jitter=5"},
      {"rfc2217_200ms", "rfc2217", ",latency=200"},
      {"drops", "raw", ",drop=3"},
      {"drops_now_and_then", "rfc2217", ",drop=12"},
  };
};

// Connect, identify, read the device information, rename the sensor and read the name back, and
// give it its old name again: the bytes the sensor held go back as they were.
TEST_F(NetworkPorts, ConnectReadAndWriteInBothModesAndLatencies) {
  ASSERT_TRUE(sim_->ready()) << sim_->err();
  for (const char* name : {"raw", "rfc2217", "raw_20ms", "rfc2217_200ms"}) {
    SCOPED_TRACE(name);
    NetWorld w(Find(name).Url());
    ASSERT_EQ(vtest::OpenServiceKit(w.transport, w.ctx, 1), 0) << w.LastBox();
    EXPECT_EQ(w.ctx.device_type, 4);
    ASSERT_TRUE(w.transport.state.port);
    const int margin = w.transport.state.port->TimeoutMarginMs();
    if (std::strcmp(name, "rfc2217_200ms") == 0) {
      // The negotiation's round trip carries the latency.
      EXPECT_GE(margin, 200);
      EXPECT_LE(margin, 260);
    } else {
      EXPECT_GE(margin, 10);
      EXPECT_LE(margin, 60);
    }
    device::DeviceInfo info;
    ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), device::kOk)
        << w.LastBox();
    EXPECT_EQ(info.serial_number, 23051234);
    uint8_t old_name[16];
    std::memcpy(old_name, info.device_name, 16);
    uint8_t new_name[16] = "Over TCP";
    ASSERT_EQ(device::WriteDeviceName(w.ctx, new_name), device::kOk) << w.LastBox();
    ASSERT_EQ(device::LeaveUpdateMode(w.ctx), device::kOk);
    ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), device::kOk);
    EXPECT_STREQ(info.device_name, "Over TCP");
    ASSERT_EQ(device::WriteDeviceName(w.ctx, old_name), device::kOk);
    ASSERT_EQ(device::LeaveUpdateMode(w.ctx), device::kOk);
    EXPECT_FALSE(w.transport.state.write_sequence);
    transport::CloseServiceLine(w.transport);
  }
}

TEST_F(NetworkPorts, Rfc2217SetsTheRemoteLineAsALocalOneIsSet) {
  ASSERT_TRUE(sim_->ready()) << sim_->err();
  NetWorld w("rfc2217://127.0.0.1:" + std::to_string(modbus_port_));
  ASSERT_EQ(vtest::OpenModbus(w.transport, w.ctx, 7, 1), 0) << w.LastBox();
  EXPECT_EQ(w.ctx.device_type, 5);
  // The simulator tells the line settings the client set: 9600 baud, even parity.
  const std::string told = "tcp COM3: line set to 9600,8,E,1";
  for (int i = 0; i < 100 && sim_->err().find(told) == std::string::npos; ++i) usleep(20000);
  EXPECT_NE(sim_->err().find(told), std::string::npos) << sim_->err();
  EXPECT_EQ(transport::CloseComPort(w.transport), transport::kOk);
}

// The connection drops after every twelfth reply: reads go on over the reopened connection, and
// the remote line is set again there.
TEST_F(NetworkPorts, DropInAPollIsReconnectedQuietly) {
  ASSERT_TRUE(sim_->ready()) << sim_->err();
  NetWorld w(Find("drops_now_and_then").Url());
  ASSERT_EQ(vtest::OpenServiceKit(w.transport, w.ctx, 1), 0) << w.LastBox();
  for (int i = 0; i < 3; ++i) {
    device::DeviceInfo info;
    ASSERT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), device::kOk)
        << "read " << i << ": " << w.LastBox();
  }
  EXPECT_GE(w.transport.state.link_reopens, 1u);
  EXPECT_TRUE(w.boxes.shown.empty()) << w.LastBox();
  transport::CloseServiceLine(w.transport);
}

// A drop inside a write sequence fails the write; update mode is left over the new connection.
TEST_F(NetworkPorts, DropInAWriteFailsItAndLeavesUpdateMode) {
  ASSERT_TRUE(sim_->ready()) << sim_->err();
  NetWorld w(Find("drops").Url());
  ASSERT_EQ(vtest::OpenServiceKit(w.transport, w.ctx, 1), 0) << w.LastBox();
  // Somewhere in six renames the count of three replies runs out inside a write sequence.
  int failed = 0;
  for (int i = 0; i < 6; ++i) {
    uint8_t name[16] = "Drop test";
    if (device::WriteDeviceName(w.ctx, name) != device::kOk) ++failed;
    // As the window does after every rename, written or not.
    ASSERT_EQ(device::LeaveUpdateMode(w.ctx), device::kOk);
    EXPECT_FALSE(w.transport.state.write_sequence);
  }
  EXPECT_GE(failed, 1);
  EXPECT_GE(w.transport.state.link_reopens, 1u);
  // After a failed write the sensor is out of update mode and answers reads as before.
  device::DeviceInfo info;
  EXPECT_EQ(device::ReadDeviceInfo(w.ctx, info, transport::CommMode::ServiceKit), device::kOk);
  transport::CloseServiceLine(w.transport);
}

}  // namespace
}  // namespace sim
