// The Win32 serial port. Run under Wine by scripts/test-windows.sh, which maps the COM name in
// VELMOR_TEST_ECHO_PORT to a pseudo-terminal whose other end echoes every byte; without it the
// tests that need a line are skipped.
#include "platform/serial_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

using platform::OpenError;
using platform::OpenFailure;

TEST(Win32Serial, WindowsOpenErrorsTellTheSameAsOnOtherHosts) {
  const struct {
    DWORD error;
    OpenFailure kind;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, OpenFailure::kGone},
      {ERROR_PATH_NOT_FOUND, OpenFailure::kGone},
      {ERROR_ACCESS_DENIED, OpenFailure::kBusy},  // what Windows says for a port in use
      {ERROR_SHARING_VIOLATION, OpenFailure::kBusy},
      {ERROR_PRIVILEGE_NOT_HELD, OpenFailure::kNoPermission},
      {ERROR_INVALID_PARAMETER, OpenFailure::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::FailureOfWindowsError(c.error), c.kind) << c.error;
}

TEST(Win32Serial, WhatIsNoPortIsRefusedWithItsReason) {
  const struct {
    const char* path;
    OpenFailure kind;
  } cases[] = {
      {"", OpenFailure::kNoDevice},
      {"COM231", OpenFailure::kGone},
      {"NUL", OpenFailure::kNotSerialPort},  // a character device without a line
  };
  for (const auto& c : cases) {
    OpenError error;
    EXPECT_EQ(platform::OpenSerialDevice(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error.kind, c.kind) << c.path;
  }
}

class Win32SerialLine : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("VELMOR_TEST_ECHO_PORT");
    if (port == nullptr || *port == '\0') GTEST_SKIP() << "no echo line (VELMOR_TEST_ECHO_PORT)";
    name_ = port;
  }
  std::string name_;
};

// Wine opens a COM port as often as asked (its exclusive open differs from Windows).
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(Win32SerialLine, IsHeldByOneOpenerAtATime) {
  if (UnderWine()) GTEST_SKIP() << "Wine does not keep a COM port to one opener";
  auto first = platform::OpenSerialDevice(name_);
  ASSERT_NE(first, nullptr);
  OpenError error;
  EXPECT_EQ(platform::OpenSerialDevice(name_, error), nullptr);
  EXPECT_EQ(error.kind, OpenFailure::kBusy);
  first.reset();
  EXPECT_NE(platform::OpenSerialDevice(name_), nullptr) << "free again once closed";
}

TEST_F(Win32SerialLine, SendsAndWaitsForWhatComesBack) {
  auto port = platform::OpenSerialDevice(name_);
  ASSERT_NE(port, nullptr);
  port->Configure({9600, 8, platform::Parity::kNone, 1});
  port->DiscardInput();
  EXPECT_FALSE(port->WaitReadable(50)) << "nothing sent, nothing to read";
  const uint8_t request[] = {0x02, 0x10, 0x00, 0xFF, 0x0D};
  ASSERT_EQ(port->Write(request, sizeof request), static_cast<int>(sizeof request));
  port->WaitSent();
  std::string echoed;
  for (int i = 0; i < 50 && echoed.size() < sizeof request; ++i) {
    if (!port->WaitReadable(200)) continue;
    uint8_t buffer[16];
    const int n = port->Read(buffer, sizeof buffer);
    ASSERT_GE(n, 0);
    echoed.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  EXPECT_EQ(echoed, std::string(reinterpret_cast<const char*>(request), sizeof request));
  EXPECT_EQ(port->BytesWaiting(), 0);
  uint8_t none[4];
  EXPECT_EQ(port->Read(none, sizeof none), 0) << "a read never blocks";
}

}  // namespace
