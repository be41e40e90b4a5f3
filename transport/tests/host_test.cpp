// The host back-ends in real time: COM name mapping, a pseudo-terminal as the serial port with a
// sensor answering on its other end, the local-socket Bluetooth stack and BlueZ on a host
// without Bluetooth.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/bluetooth_bluez.h"
#include "platform/bluetooth_sim.h"
#include "platform/port_map.h"
#include "platform/serial_posix.h"
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

// Creates a unique directory from the pattern; if mkdtemp fails, /tmp itself is returned.
std::string TempDir() {
  char pattern[] = "/tmp/velmor-transport-XXXXXX";
  const char* d = mkdtemp(pattern);
  return d ? d : "/tmp";
}

TEST(PortMap, DefaultOverrideAndDirectory) {
  platform::PortMap map;
  // COMn maps to /dev/ttySn-1 in either letter case (com3 gives ttyS2); COM0, COM10 and names
  // other than COM give an empty path.
  EXPECT_EQ(map.DevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(map.DevicePath("com3"), "/dev/ttyS2");
  EXPECT_EQ(map.DevicePath("COM0"), "");
  EXPECT_EQ(map.DevicePath("COM10"), "");
  EXPECT_EQ(map.DevicePath("LPT1"), "");
  std::string dir = TempDir();
  map.SetDirectory(dir);
  // A directory entry is used only when it exists; otherwise the default mapping still applies.
  EXPECT_EQ(map.DevicePath("COM4"), "/dev/ttyS3");  // no entry there
  std::string entry = dir + "/COM4";
  ASSERT_EQ(symlink("/dev/null", entry.c_str()), 0);
  EXPECT_EQ(map.DevicePath("COM4"), entry);
  // An override of the form NAME=path takes precedence over the directory entry. A missing '=', a
  // name without a port number, or an empty path is refused.
  EXPECT_TRUE(map.AddOverride("COM4=/dev/pts/7"));
  EXPECT_EQ(map.DevicePath("COM4"), "/dev/pts/7");
  EXPECT_FALSE(map.AddOverride("COM4"));
  EXPECT_FALSE(map.AddOverride("COMX=/dev/x"));
  EXPECT_FALSE(map.AddOverride("COM2="));
  unlink(entry.c_str());
  rmdir(dir.c_str());
}

// A pseudo-terminal pair whose slave plays COM1; the test acts as the sensor on the master.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    // openpty returns both ends and the slave's path; installing that path as the override for
    // port 1 makes opening COM1 open the pty slave.
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_path_ = name;
    map_.SetOverride(1, slave_path_);
  }
  void TearDown() override {
    close(slave_);
    close(master_);
  }
  // Reads what the program wrote, within `ms`.
  Bytes ReadMaster(size_t want, int ms) {
    Bytes got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      // Polling in 20 ms slices lets the loop check the deadline again even when nothing arrives.
      if (poll(&p, 1, 20) <= 0) continue;
      uint8_t buf[256];
      ssize_t r = read(master_, buf, sizeof buf);
      if (r > 0) got.insert(got.end(), buf, buf + r);
    }
    return got;
  }

  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up
  std::string slave_path_;
  platform::PortMap map_;
  platform::PosixSerialOpener opener_{map_};
  platform::RealClock clock_;
  platform::NullPump pump_;
  platform::FakeMessageBoxes boxes_;
  platform::FakeBluetoothStack bt_{fake_clock_};
  platform::FakeClock fake_clock_;
};

// A second open of the same port fails while the first handle is held; releasing the handle allows
// the port to be opened again.
TEST_F(PtyTest, OpensExclusively) {
  auto first = opener_.Open("COM1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(opener_.Open("COM1"), nullptr);
  first.reset();
  EXPECT_NE(opener_.Open("COM1"), nullptr);
  EXPECT_EQ(opener_.Open("COM2"), nullptr);  // /dev/ttyS1: not a usable port here
}

struct PtyModeCase {
  const char* mode;
  speed_t speed;
  bool two_stop_bits;
};

// For each mode the line settings are read back from the slave: the speed (14400 is unknown and
// gives B300), the stop bits, and raw mode without canonical input, echo, output processing,
// software flow control or CR translation.
TEST_F(PtyTest, ModeStringReachesTheLineRawAtItsSpeed) {
  Transport t(clock_, pump_, boxes_, opener_, bt_);
  for (auto c :
       {PtyModeCase{"COM1:19200,N,8,2", B19200, true}, PtyModeCase{"COM1:14400,N,8,1", B300, false},
        PtyModeCase{"COM1:115200,E,8,1", B115200, false},
        PtyModeCase{"COM1:600,o,7,1", B600, false}}) {
    ASSERT_EQ(OpenComPort(t, c.mode), kOk) << c.mode;
    termios tio;
    ASSERT_EQ(tcgetattr(slave_, &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.mode;
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.two_stop_bits) << c.mode;
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u) << c.mode;
    EXPECT_EQ(tio.c_oflag & OPOST, 0u) << c.mode;
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u) << c.mode;
    // The port is closed before the next mode, so the exclusive open succeeds again.
    EXPECT_EQ(CloseComPort(t), kOk);
  }
}

TEST_F(PtyTest, ParityAndModemLinesDoNotFailTheOpenNorLeaveStaleBytes) {
  const char stale[] = "stale";
  // Five bytes are waiting before the port is opened; ReadInputByte returning 0 afterwards shows
  // they were discarded, and no notice appears despite the odd parity and DTR.
  ASSERT_EQ(write(master_, stale, 5), 5);
  Transport t(clock_, pump_, boxes_, opener_, bt_);
  NoticeLog told(t);
  ASSERT_EQ(OpenComPort(t, "COM1:9600,o,7,1"), kOk);
  SetModemLine(t, ModemLineFunction::kSetDtr);
  uint8_t b;
  EXPECT_EQ(ReadInputByte(t, &b), 0);
  EXPECT_EQ(CloseComPort(t), kOk);
  EXPECT_TRUE(told.kinds.empty());
}

TEST_F(PtyTest, ServiceKitExchangeInRealTime) {
  Transport t(clock_, pump_, boxes_, opener_, bt_);
  ASSERT_EQ(OpenComPort(t, "COM1:1200,N,8,1"), kOk);
  // The sensor thread waits up to 2 s for the three-byte request, then answers with four bytes
  // that echo the request's first byte.
  std::thread sensor([&] {
    Bytes req = ReadMaster(3, 2000);
    // Answer a moment later, as a sensor on a real line would.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // If nothing arrived, the first byte is 0, so the 'V' check fails instead of the thread
    // waiting on.
    uint8_t reply[4] = {req.empty() ? uint8_t{0} : req[0], 0x0A, 0x0D, 0x00};
    (void)!write(master_, reply, 4);
  });
  const uint8_t req[3] = {'V', 0x0A, 0xFF};
  ASSERT_EQ(SendRequest(t, req, 3), kOk);
  uint8_t out[4];
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  sensor.join();
  EXPECT_EQ(out[0], 'V');
  EXPECT_EQ(out[1], 0x0A);  // no newline translation on the way
  EXPECT_EQ(out[2], 0x0D);
  // The 400 ms bound shows the receive returns soon after the four bytes arrive.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(PtyTest, ClosedSensorEndOfThePtyIsAReadFailure) {
  Transport t(clock_, pump_, boxes_, opener_, bt_);
  ASSERT_EQ(OpenComPort(t, "COM1:1200,N,8,1"), kOk);
  // Closing the master hangs up the slave. Setting master_ to -1 keeps TearDown from closing that
  // descriptor number again.
  close(master_);
  master_ = -1;
  const uint8_t req[1] = {'V'};
  SendRequest(t, req, 1);
  auto start = std::chrono::steady_clock::now();
  uint8_t out[2];
  // A hang-up is reported as kReadFailure within 100 ms rather than waiting out the reply time.
  EXPECT_EQ(ReceiveReply(t, out, 2), kReadFailure);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  start = std::chrono::steady_clock::now();
  DrainInput(t);  // gives up on a port that cannot be read
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// A minimal server of the local Bluetooth protocol: one device, which answers every chunk it
// receives with the chunk reversed.
class SimServer {
 public:
  // The socket is bound and put to listening before the server thread starts. Failures of bind and
  // listen are not checked.
  explicit SimServer(const std::string& path) : path_(path) {
    listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 4);
    thread_ = std::thread([this] { Run(); });
  }
  ~SimServer() {
    // Run sees stop_ within one 20 ms poll slice, so the join returns soon after; the socket file
    // is then removed.
    stop_ = true;
    thread_.join();
    close(listen_);
    unlink(path_.c_str());
  }

 private:
  std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  // Serves one connection at a time, and each connection carries exactly one command line.
  void Run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      std::string cmd = ReadLine(fd);
      if (cmd == "LIST") {
        // The listing holds a valid entry, an unparsable line, an address with an empty name, and
        // a blank line. The test expects two devices, so only the unparsable and blank lines are
        // dropped.
        std::string text = "00112233AABB Flow sensor 1\nzz bad line\n0000000000C1 \n\n";
        (void)!write(fd, text.data(), text.size());
      } else if (cmd == "CONNECT 00112233AABB 1") {
        (void)!write(fd, "OK\n", 3);
        uint8_t buf[256];
        for (;;) {
          ssize_t r = read(fd, buf, sizeof buf);
          if (r <= 0) break;
          // Each read chunk is reversed on its own, so a request split across two reads would come
          // back reversed piece by piece.
          std::reverse(buf, buf + r);
          (void)!write(fd, buf, static_cast<size_t>(r));
        }
      } else {
        (void)!write(fd, "ERR unknown device\n", 19);
      }
      close(fd);
    }
  }
  std::string path_;
  int listen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(SimBluetooth, ListConnectAndExchange) {
  std::string dir = TempDir();
  std::string path = dir + "/bt.sock";
  SimServer server(path);
  platform::SimBluetoothStack stack(path);
  std::vector<platform::BtDevice> devices;
  ASSERT_TRUE(stack.KnownDevices(devices));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].address, 0x00112233AABBULL);
  EXPECT_EQ(devices[0].name, "Flow sensor 1");
  EXPECT_EQ(devices[1].address, 0xC1u);

  platform::BtSocket refused = stack.CreateSocket();
  // Any other connect command gets the error line, so Connect to 0x1234 fails.
  EXPECT_FALSE(stack.Connect(refused, 0x1234, 1));
  stack.Close(refused);

  platform::RealClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialOpener opener;
  Transport t(clock, pump, boxes, opener, stack);
  platform::BtSocket s = stack.CreateSocket();
  ASSERT_TRUE(stack.Connect(s, 0x00112233AABBULL, 1));
  SelectBluetooth(t, s);
  const uint8_t req[4] = {1, 2, 3, 4};
  ASSERT_EQ(SendRequest(t, req, 4), kOk);
  uint8_t out[4];
  EXPECT_EQ(ReceiveReply(t, out, 4), Received::Bytes(4));
  // The reversed bytes show the request went through the server rather than being looped back
  // locally.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{4, 3, 2, 1}));
  stack.Close(s);
  rmdir(dir.c_str());
}

TEST(SimBluetooth, NoServerFailsAtOnce) {
  platform::SimBluetoothStack stack("/tmp/velmor-no-such-socket");
  std::vector<platform::BtDevice> devices;
  EXPECT_FALSE(stack.KnownDevices(devices));
  platform::BtSocket s = stack.CreateSocket();
  EXPECT_FALSE(stack.Connect(s, 1, 1));
  stack.Close(s);
  // With an invalid socket, WaitReadable returns -1.
  EXPECT_EQ(stack.WaitReadable(platform::kInvalidBtSocket, 1000), -1);
}

TEST(BluezBluetooth, HostWithoutBluetoothFailsCleanly) {
  platform::BluezBluetoothStack stack;
  platform::BtSocket probe = stack.CreateSocket();
  // If a socket can be created, the host has Bluetooth and the failure path cannot be shown, so
  // the test is skipped.
  if (probe != platform::kInvalidBtSocket) {
    stack.Close(probe);
    GTEST_SKIP() << "this host has Bluetooth";
  }
  auto start = std::chrono::steady_clock::now();
  std::vector<platform::BtDevice> devices;
  stack.KnownDevices(devices);  // false without a system bus; a list where bluetoothd runs
  platform::FakeClock clock;
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialOpener opener;
  Transport t(clock, pump, boxes, opener, stack);
  NoticeLog told(t);
  // ConnectBluetooth returns the invalid socket and posts exactly one kBluetoothSocketFailed
  // notice.
  EXPECT_EQ(ConnectBluetooth(t, 0x00112233AABBULL), platform::kInvalidBtSocket);
  EXPECT_EQ(told.kinds, Kinds{Kind::kBluetoothSocketFailed});
  // The whole sequence, including the listing attempt, must finish within 5 s of real time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace transport
