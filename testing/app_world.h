#pragma once
// A whole program in virtual time for the dialogs' tests: headless toolkit on a fake clock, fake
// serial devices, a fake Bluetooth stack (no devices until a test adds them), a fake shell, in a
// fresh working directory.
#include <sstream>
#include <string>

#include "app/app_context.h"
#include "app/password_dlg.h"
#include "device/transport_notices.h"
#include "platform/bluetooth_fake.h"
#include "platform/serial_fake.h"
#include "platform/shell.h"
#include "testing/temp_dir.h"
#include "transport/transport.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/headless/script.h"

namespace vtest {
using namespace app;

struct AppWorld {
  TempWorkingDir dir;
  platform::FakeClock clock{100000};
  std::ostringstream transcript;
  ui::HeadlessToolkit toolkit{clock, &transcript};
  platform::FakeSerialOpener serial;
  platform::FakeBluetoothStack bluetooth{clock};
  platform::FakeShell shell;
  transport::Transport transport{clock, toolkit.Pump(), toolkit, serial, bluetooth};
  device::DeviceContext device{transport};
  // The state folder is the test's working directory; no share folder.
  AppContext context{toolkit,    transport, device, shell, kDefaultServicePasswordSha256,
                     dir.path(), ""};
  ui::FunctionSteps steps;

  // `temp_parent`: where the working directory is made (TempWorkingDir).
  explicit AppWorld(const std::string& temp_parent = "/tmp") : dir(temp_parent) {
    toolkit.SetStepSource(&steps);
    device::AttachDeviceTypeReset(device);
    device::ShowTransportNotices(transport);
  }
  void Step(std::function<void(ui::HeadlessToolkit&)> step) { steps.Add(std::move(step)); }
};

}  // namespace vtest
