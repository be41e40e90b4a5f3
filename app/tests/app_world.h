#pragma once
// A whole program in virtual time for the main window's tests: headless toolkit on a fake clock,
// fake serial devices, a Bluetooth stack with no devices, a fake shell, in a fresh working dir.
#include <sstream>

#include "app/app_context.h"
#include "app/tests/temp_dir.h"
#include "platform/serial_fake.h"
#include "platform/shell.h"
#include "transport/transport.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/headless/script.h"

namespace app::test {

// A host with no Bluetooth at all.
class NoBluetooth : public platform::BluetoothStack {
 public:
  bool Startup() override { return false; }
  void Cleanup() override { ++cleanups; }
  bool KnownDevices(std::vector<platform::BtDevice>& out) override {
    out.clear();
    return false;
  }
  platform::BtSocket CreateSocket() override { return platform::kInvalidBtSocket; }
  bool Connect(platform::BtSocket, uint64_t, int) override { return false; }
  int Send(platform::BtSocket, const uint8_t*, int) override { return -1; }
  int WaitReadable(platform::BtSocket, int) override { return -1; }
  int Receive(platform::BtSocket, uint8_t*, int) override { return -1; }
  void Close(platform::BtSocket) override {}
  int cleanups = 0;
};

struct AppWorld {
  TempWorkingDir dir;
  platform::FakeClock clock{100000};
  std::ostringstream transcript;
  ui::HeadlessToolkit toolkit{clock, &transcript};
  platform::FakeSerialOpener serial;
  NoBluetooth bluetooth;
  platform::FakeShell shell;
  transport::Transport transport{clock, toolkit.Pump(), toolkit, serial, bluetooth};
  AppContext context{toolkit, transport, shell};
  ui::FunctionSteps steps;

  AppWorld() { toolkit.SetStepSource(&steps); }
  void Step(std::function<void(ui::HeadlessToolkit&)> step) { steps.Add(std::move(step)); }
};

}  // namespace app::test
