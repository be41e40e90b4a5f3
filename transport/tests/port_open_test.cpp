// Where COM names lead and what the user is told when a port does not open.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/serial_posix.h"
#include "transport/port_failure_text.h"
#include "transport/tests/transport_fixture.h"

namespace transport {
namespace {

using platform::OpenFailure;
using platform::PortSource;

platform::SerialDeviceInfo UsbAdapter() {
  return {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3B2C-if00-port0",
          "FTDI",         "FT232R USB UART",
          "A10K3B2C",     "0403:6001"};
}

struct ResolveCase {
  const char* name;
  const char* com;
  const char* override_path;  // --port, or nullptr
  const char* assigned;       // the stored choice, or nullptr
  bool builtin_present;       // /dev/ttyS1 has a UART behind it
  const char* path;
  PortSource source;
};

class PortMapResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(PortMapResolve, FirstMatchWins) {
  const ResolveCase& c = GetParam();
  platform::FakeSerialDeviceList devices;
  devices.devices.push_back(UsbAdapter());
  if (c.builtin_present) devices.devices.push_back({"/dev/ttyS1", "", "", "", "", ""});
  platform::PortMap map;
  map.SetDeviceList(&devices);
  if (c.override_path) map.SetOverride(2, c.override_path);
  if (c.assigned) map.SetAssignment(2, c.assigned);
  platform::PortTarget t = map.Resolve(c.com);
  EXPECT_EQ(t.path, c.path);
  EXPECT_EQ(t.source, c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortMapResolve,
    ::testing::Values(
        ResolveCase{"OverrideBeatsAll", "COM2", "/dev/pts/7", "/dev/serial/by-id/x", true,
                    "/dev/pts/7", PortSource::kOverride},
        ResolveCase{"AssignedBeatsBuiltIn", "com2", nullptr, "/dev/serial/by-id/x", true,
                    "/dev/serial/by-id/x", PortSource::kAssigned},
        // Unplugged: the name still leads to the chosen adapter, never to another port.
        ResolveCase{"AssignedButGone", "COM2", nullptr, "/dev/serial/by-id/gone", false,
                    "/dev/serial/by-id/gone", PortSource::kAssigned},
        ResolveCase{"RealBuiltIn", "COM2", nullptr, nullptr, true, "/dev/ttyS1",
                    PortSource::kBuiltIn},
        ResolveCase{"EmptyBuiltInSlot", "COM2", nullptr, nullptr, false, "", PortSource::kNone},
        ResolveCase{"NotAComName", "COM10", "/dev/pts/7", nullptr, true, "", PortSource::kNone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortMapResolve, WithoutADeviceListTheBuiltInPortIsTaken) {
  platform::PortMap map;
  EXPECT_EQ(map.DevicePath("COM3"), "/dev/ttyS2");
}

TEST(SerialDeviceInfo, DescriptionNamesProductMakerSerialAndPath) {
  EXPECT_EQ(UsbAdapter().Description(), "FT232R USB UART (FTDI), SN A10K3B2C, /dev/ttyUSB0");
  EXPECT_EQ(UsbAdapter().StableName(), UsbAdapter().by_id);
  platform::SerialDeviceInfo bare{"/dev/ttyACM0", "", "", "", "", "2341:0043"};
  EXPECT_EQ(bare.Description(), "USB serial 2341:0043, /dev/ttyACM0");
  EXPECT_EQ(bare.StableName(), "/dev/ttyACM0");
  platform::SerialDeviceInfo builtin;
  builtin.path = "/dev/ttyS0";
  EXPECT_EQ(builtin.Description(), "Serial port, /dev/ttyS0");
}

TEST(HostSerialDevices, ListsOnlyDevicesThatExist) {
  // Whatever this host has: every entry is a device node, and pseudo-terminals are not ports.
  for (const auto& d : platform::MakeHostSerialDeviceList()->List()) {
    struct stat st;
    EXPECT_EQ(stat(d.path.c_str(), &st), 0) << d.path;
    EXPECT_EQ(d.path.rfind("/dev/pts/", 0), std::string::npos) << d.path;
    EXPECT_NE(d.path, "/dev/tty");
  }
}

// The real opener tells the causes apart.
TEST(PosixOpen, SaysWhyAPortDidNotOpen) {
  platform::OpenError e;
  EXPECT_EQ(platform::OpenSerialDevice("", e), nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kNoDevice);
  EXPECT_EQ(platform::OpenSerialDevice("/dev/serial/by-id/usb-none-if00", e), nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kGone);
  EXPECT_EQ(platform::OpenSerialDevice("/dev/null", e), nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kNotSerialPort);

  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  auto first = platform::OpenSerialDevice(name, e);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kUnknown);
  EXPECT_EQ(platform::OpenSerialDevice(name, e), nullptr);
  EXPECT_EQ(e.kind, OpenFailure::kBusy);
  EXPECT_EQ(e.device, name);
  // A pseudo-terminal is kept by the lock alone: an exclusive mark would outlive the close (and a
  // program killed while it had the port) as long as the other side holds the line, and turn a
  // normal user's next open away (the connect opens the line twice). Root ignores the mark, so
  // the mark itself is what is checked.
  int exclusive = -1;
  ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  first.reset();
  auto again = platform::OpenSerialDevice(name, e);
  EXPECT_NE(again, nullptr);
  again.reset();
  close(slave);
  close(master);

  if (geteuid() != 0) {
    // Only where permissions bind: a device node this user may not open.
    EXPECT_EQ(platform::OpenSerialDevice("/dev/ttyS0", e), nullptr);
    if (e.kind != OpenFailure::kGone) {
      EXPECT_EQ(e.kind, OpenFailure::kNoPermission);
    }
  }
}

struct FailureCase {
  OpenFailure kind;
  const char* says;  // a piece of the message
};

class OpenFailureMessage : public TransportTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailureMessage, NamesTheCauseAndWhatToDo) {
  opener.failures["COM4"] = platform::OpenError{GetParam().kind, "/dev/ttyUSB3"};
  EXPECT_EQ(OpenComPort(t, "COM4:9600,N,8,1"), kPortNotOpen);
  ASSERT_EQ(told.kinds, Kinds{Kind::kPortOpenFailed});
  const std::string text = PortOpenFailureText(told.notices[0].port, told.notices[0].why);
  EXPECT_NE(text.find(GetParam().says), std::string::npos) << text;
  EXPECT_EQ(text.rfind("COM4", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OpenFailureMessage,
    ::testing::Values(FailureCase{OpenFailure::kNoDevice, "has no serial device behind it"},
                      FailureCase{OpenFailure::kGone, "(/dev/ttyUSB3) is not there"},
                      FailureCase{OpenFailure::kNoPermission, "dialout"},
                      FailureCase{OpenFailure::kBusy, "in use by another program"},
                      FailureCase{OpenFailure::kNotSerialPort, "is not a serial port"}));

TEST_F(TransportTest, AnOpenFailureWithoutAKnownCauseAddsNoMessage) {
  EXPECT_EQ(OpenComPort(t, "COM7:9600,N,8,1"), kPortNotOpen);
  EXPECT_TRUE(told.kinds.empty());
  EXPECT_EQ(PortOpenFailureText("COM7", {}), "");
}

}  // namespace
}  // namespace transport
