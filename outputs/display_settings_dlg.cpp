#include "outputs/display_settings_dlg.h"

#include <string>

#include "device/measured_values.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "ui/busy_scope.h"
#include "outputs/messages.h"
#include "resources/dialogs.h"
#include "resources/display_ids.h"
#include "transport/transport.h"
#include "ui/number_text.h"

namespace outputs {

using namespace res::display;

namespace {
constexpr uint32_t kAfterWriteMs = 1200;
}  // namespace

CAlarm::CAlarm(ui::Toolkit& toolkit, device::DeviceContext& device, int channel)
    : ui::Dialog(toolkit, res::DisplaySettingsDialog()), device_(device), channel_(channel) {}

bool CAlarm::OnInitDialog() {
  uint8_t flags = 0;
  uint8_t contrast = 0;
  int rc = 0;
  {
    ui::BusyScope busy(*this);
    if (channel_ == transport::kModeBluetooth) {
      rc = device::SendHeartbeat(device_);
    } else {
      transport::DrainInput(device_.transport);
    }
    if (rc == 0) rc = device::ReadDisplaySettings(device_, flags, contrast);
  }
  if (rc != 0) {
    MessageBox(kMsgReadCommunicationError);
    EndDialog(ui::kIdCancel);
    return true;
  }
  contrast_ = contrast;
  SetText(kContrast, std::to_string(contrast));
  SetCheck(kUpsideDown, flags & kDisplayUpsideDown);
  SetCheck(kTemperaturePage, !(flags & kDisplayTemperaturePageOff));
  const bool left_to_right = flags & kDisplayArrowLeftToRight;
  SetCheck(kLeftToRight, left_to_right);
  SetCheck(kRightToLeft, !left_to_right);
  return true;
}

void CAlarm::OnOK() {
  // The edit takes whole numbers only; any other text leaves the contrast as it was.
  const int64_t contrast = ui::StrictInteger(GetText(kContrast)).value_or(contrast_);
  if (contrast < kMinContrast || contrast > kMaxContrast) {
    MessageBox(kMsgContrastRange);
    return;
  }
  uint8_t flags = 0;
  if (IsChecked(kUpsideDown)) flags |= kDisplayUpsideDown;
  if (!IsChecked(kTemperaturePage)) flags |= kDisplayTemperaturePageOff;
  if (!IsChecked(kRightToLeft)) flags |= kDisplayArrowLeftToRight;
  int rc = 0;
  {
    // Every step runs even after one has failed; the outcome is told once, at the end.
    ui::BusyScope busy(*this);
    if (channel_ == transport::kModeBluetooth) rc |= device::SendHeartbeat(device_);
    rc |= device::EnterUpdateMode(device_);
    rc |= device::WriteDisplaySettings(device_, flags, static_cast<uint8_t>(contrast));
    rc |= device::RefreshOutputUnits(device_);
    rc |= device::LeaveUpdateMode(device_);
    device_.transport.clock.SleepMs(kAfterWriteMs);
  }
  if (rc != 0) {
    MessageBox(kMsgWriteCommunicationError);
    EndDialog(ui::kIdCancel);
    return;
  }
  EndDialog(ui::kIdOk);
}

}  // namespace outputs
