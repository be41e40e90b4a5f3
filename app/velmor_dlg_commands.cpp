// The main window's own commands on the connected sensor: rename it (and its Bluetooth module)
// and clear its error code.
#include <cstring>

#include "app/bluetooth_module_text.h"
#include "app/system_info_format.h"
#include "app/velmor_dlg.h"
#include "device/device_name.h"
#include "device/refusal.h"
#include "device/service_commands.h"
#include "device/service_frames.h"
#include "device/shared_operations.h"
#include "history/journal_target.h"
#include "platform/sensor_text.h"
#include "resources/main_window_ids.h"

namespace app {

using namespace res::main_window;

namespace {

constexpr int kMaxNameLength = 15;
constexpr uint32_t kModuleSetPauseMs = 1500;
constexpr uint32_t kModulePauseMs = 100;
constexpr uint32_t kAfterClearPauseMs = 200;
constexpr char kCheckConnection[] = "Failed, Please check the connection!";
constexpr char kModuleNameTooLong[] =
    "The name and serial number are too long for the Bluetooth module; nothing was written.";
constexpr char kClearFailed[] = "Clearing the error code failed; the sensor keeps its error code.";

}  // namespace

void CVelmorDlg::OnSetName() {
  Enable(kSetName, false);
  device::DeviceContext& dev = ctx_.device;
  // The sensor keeps the name's bytes in the code page the names are read in; a name that cannot
  // be written there, or that would read back as another text, is refused before anything is
  // sent.
  const std::string typed = GetText(kDeviceName);
  std::string name, refused;
  if (!platform::EncodeSensorText(typed, dev.code_page, name, refused)) {
    MessageBox("The device name cannot hold the character \"" + refused + "\" (code page " +
               dev.code_page + "); nothing was written.");
    Enable(kSetName, true);
    return;
  }
  if (platform::SensorText(name, dev.code_page) != typed) {
    MessageBox("In the code page " + dev.code_page + " the device name \"" + typed +
               "\" would read back as \"" + platform::SensorText(name, dev.code_page) +
               "\"; nothing was written.");
    Enable(kSetName, true);
    return;
  }
  // The structured model takes a longer name cut to its field, on a character's edge.
  const std::string_view kept = platform::CutSensorBytes(name, dev.code_page, kMaxNameLength);
  uint8_t field[device::kDeviceNameSize] = {};
  std::memcpy(field, kept.data(), kept.size());
  const history::JournalTarget journal = JournalTargetNow();
  auto name_values = [&](const char bytes[device::kDeviceNameSize]) {
    const std::string raw = device::DeviceNameBytes(bytes);
    return history::Values{
        {"device_name", device::DeviceNameText(bytes, dev.code_page)},
        {"device_name_hex",
         history::HexBytes(reinterpret_cast<const uint8_t*>(raw.data()), raw.size())}};
  };
  auto begin_entry = [&] {
    return journal.Begin("device_name", name_values(info_.device_name),
                         name_values(reinterpret_cast<const char*>(field)));
  };

  if (device_type_ == device::kDeviceTypeStructured) {
    const int64_t entry = begin_entry();
    const auto written = device::WriteDeviceName(dev, field);
    const bool ok = written == device::kOk;
    if (ok) {
      TakeDeviceName(field);
      journal.Complete(entry, history::Outcome::kWritten, 0, "");
    } else {
      journal.Complete(entry, history::FailureOutcome(device::IsRefusal(written)), 1,
                       "the sensor keeps its name");
    }
    MessageBox(ok ? "OK!" : "Failed!");
    Enable(kSetName, true);
    return;
  }
  // The length is checked before anything is sent, so that a name the sensor cannot take does
  // not rename its Bluetooth module first.
  if (name.empty() || name.size() > static_cast<size_t>(kMaxNameLength)) {
    MessageBox("length should between 1 and 15\nDevice name: please enter 1 to " +
               std::to_string(kMaxNameLength) + " characters.");
    Enable(kSetName, true);
    return;
  }
  // The module's text frame has a limit of its own: a name it cannot carry leaves the module
  // alone rather than in its set mode.
  const std::string module_name = BluetoothRenameText(GetText(kSerialNo), name);
  if (device::BuildBluetoothText(module_name.data(), static_cast<int>(module_name.size())).length ==
      0) {
    MessageBox(kModuleNameTooLong);
    Enable(kSetName, true);
    return;
  }
  const int64_t entry = begin_entry();
  int step = 0;
  auto send = [&](const std::string& text) {
    device::ServiceRequest frame =
        device::BuildBluetoothText(text.data(), static_cast<int>(text.size()));
    ++step;
    // Every result but a reply is a failure: a frame refused before sending included.
    if (device::SendRaw(dev, frame.bytes.data(), frame.length) != device::kOk) {
      journal.Complete(entry, history::Outcome::kFailed, step,
                       step == 1 ? "nothing was written"
                                 : "the Bluetooth module may be renamed in part; the sensor keeps "
                                   "its name");
      MessageBox(kCheckConnection);
      Enable(kSetName, true);
      return false;
    }
    return true;
  };
  platform::Clock& clock = ctx_.transport.clock;
  if (!send(kModuleSet)) return;
  clock.SleepMs(kModuleSetPauseMs);
  if (!send(module_name)) return;
  clock.SleepMs(kModulePauseMs);
  if (!send(kModuleSet)) return;
  clock.SleepMs(kModulePauseMs);
  if (!send(kModuleReset)) return;
  clock.SleepMs(kModulePauseMs);

  const auto written = device::WriteDeviceName(dev, field);
  (void)device::LeaveUpdateMode(dev);
  // A refused write is a failure too, whatever sign its code has.
  if (written != device::kOk) {
    journal.Complete(entry, history::FailureOutcome(device::IsRefusal(written)), step + 1,
                     "the Bluetooth module was renamed; the sensor keeps its name");
    MessageBox(kCheckConnection);
  } else {
    journal.Complete(entry, history::Outcome::kWritten, 0, "");
    TakeDeviceName(field);
    MessageBox("Succeed!\nYou may re-add the device in system until the new name takes effect!");
  }
  Enable(kSetName, true);
}

void CVelmorDlg::TakeDeviceName(const uint8_t field[16]) {
  // The sensor took the name: the next refresh of the system information must show it, not the
  // name read at connect.
  std::memcpy(info_.device_name, field, sizeof info_.device_name);
}

void CVelmorDlg::OnClear() {
  Enable(kClear, false);
  const uint8_t zero[4] = {0, 0, 0, 0};
  const history::JournalTarget journal = JournalTargetNow();
  const int64_t entry =
      journal.Begin("error_code", {{"error_code", history::HexBytes(info_.error_code, 4)}},
                    {{"error_code", history::HexBytes(zero, 4)}});
  const auto result = device::ClearErrorCode(ctx_.device, zero);
  if (result == device::kOk) {
    journal.Complete(entry, history::Outcome::kWritten, 0, "");
    std::memcpy(info_.error_code, zero, 4);
    SetText(kErrorCode, FormatErrorCode(zero));
    (void)device::LeaveUpdateMode(ctx_.device);
  } else {
    journal.Complete(entry, history::FailureOutcome(device::IsRefusal(result)), 1,
                     "the sensor keeps its error code");
    // The sensor may have entered update mode before it refused the write: it must not stay there.
    (void)device::LeaveUpdateMode(ctx_.device);
    MessageBox(kClearFailed);
  }
  ctx_.transport.clock.SleepMs(kAfterClearPauseMs);
  Enable(kClear, true);
}

}  // namespace app
