// The main window's own commands on the connected sensor: rename it (and its Bluetooth module)
// and clear its error code.
#include <cstring>

#include "app/bluetooth_module_text.h"
#include "app/system_info_format.h"
#include "app/velmor_dlg.h"
#include "areas/device_name_area.h"
#include "device/device_name.h"
#include "device/refusal.h"
#include "device/service_commands.h"
#include "device/service_frames.h"
#include "device/shared_operations.h"
#include "history/entry_text.h"
#include "history/journal_target.h"
#include "platform/sensor_text.h"
#include "resources/dialogs.h"
#include "resources/main_window_ids.h"
#include "resources/progress_ids.h"
#include "ui/progress_dialog.h"

namespace app {

using namespace res::main_window;

namespace {

constexpr int kMaxNameLength = 15;
constexpr uint32_t kAfterClearPauseMs = 200;
constexpr char kCheckConnection[] = "Failed, Please check the connection!";
constexpr char kModuleNameTooLong[] =
    "The name and serial number are too long for the Bluetooth module; nothing was written.";
constexpr char kClearFailed[] = "Clearing the error code failed; the sensor keeps its error code.";

// Runs `work` in the progress window under `caption`, its line saying `text`.
void InProgressWindow(ui::Toolkit& toolkit, const std::string& caption, const std::string& text,
                      const std::function<void()>& work) {
  ui::RunWithProgress(toolkit, res::WorkProgressDialog(), res::progress::kControls, caption,
                      [&](ui::ProgressDialog& window) {
                        window.Report(text, 0, 1);
                        work();
                      });
}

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
  areas::DeviceNameWrite write;
  std::memcpy(write.field.data(), kept.data(), kept.size());
  const history::JournalTarget journal = JournalTargetNow();
  auto name_values = [&](const char bytes[device::kDeviceNameSize]) {
    const std::string raw = device::DeviceNameBytes(bytes);
    return history::Values{
        {"device_name", device::DeviceNameText(bytes, dev.code_page)},
        {"device_name_hex",
         history::HexBytes(reinterpret_cast<const uint8_t*>(raw.data()), raw.size())}};
  };
  const bool structured = device_type_ == device::kDeviceTypeStructured;
  if (!structured) {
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
    write.module_rename = BluetoothRenameText(GetText(kSerialNo), name);
    if (!areas::ModuleCanCarry(write.module_rename)) {
      MessageBox(kModuleNameTooLong);
      Enable(kSetName, true);
      return;
    }
  }
  int64_t entry = 0;
  areas::RunHooks hooks;
  hooks.before_first_byte = [&] {
    entry = journal.Begin("device_name", name_values(info_.device_name),
                          name_values(reinterpret_cast<const char*>(write.field.data())));
  };
  areas::RunResult run;
  InProgressWindow(ctx_.toolkit, history::AreaTitle("device_name"),
                   history::AreaProgressText("device_name", true, 1, 1), [&] {
                     run = areas::RunSteps(dev, channel_mode_, areas::DeviceNameSteps(dev, write),
                                           hooks);
                   });
  const device::WriteReport& report = run.report;
  if (report.ok()) {
    journal.Complete(entry, history::Outcome::kWritten, 0, "");
    TakeDeviceName(write.field.data());
    MessageBox(structured
                   ? "OK!"
                   : "Succeed!\nYou may re-add the device in system until the new name takes "
                     "effect!");
    Enable(kSetName, true);
    return;
  }
  // The first step that did not go through: on the service models 1 to 4 are the module's, 5 the
  // name's.
  const int failed = report.FirstFailedStep();
  const device::Result code = report.steps[failed - 1].code;
  const bool name_step = structured || failed > 4;
  journal.Complete(
      entry,
      name_step ? history::FailureOutcome(device::IsRefusal(code)) : history::Outcome::kFailed,
      failed,
      structured    ? "the sensor keeps its name"
      : failed == 1 ? "nothing was written"
      : name_step   ? "the Bluetooth module was renamed; the sensor keeps its name"
                    : "the Bluetooth module may be renamed in part; the sensor keeps "
                      "its name");
  MessageBox((structured ? std::string("Failed!") : std::string(kCheckConnection)) + "\n" +
             device::WrittenAndNot(report));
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
  device::Result result = device::kOk;
  InProgressWindow(ctx_.toolkit, "Error code", "Clearing the error code (1 of 1)...", [&] {
    result = device::ClearErrorCode(ctx_.device, zero);
    // The sensor may have entered update mode before it refused the write: it must not stay there.
    (void)device::LeaveUpdateMode(ctx_.device);
    ctx_.transport.clock.SleepMs(kAfterClearPauseMs);
  });
  if (result == device::kOk) {
    journal.Complete(entry, history::Outcome::kWritten, 0, "");
    std::memcpy(info_.error_code, zero, 4);
    SetText(kErrorCode, FormatErrorCode(zero));
    MessageBox("The error code was cleared.", platform::MbIcon::kInformation);
  } else {
    journal.Complete(entry, history::FailureOutcome(device::IsRefusal(result)), 1,
                     "the sensor keeps its error code");
    MessageBox(kClearFailed);
  }
  Enable(kClear, true);
}

}  // namespace app
