#include "outputs/mbus_settings_dlg.h"

#include <cstdio>
#include <string>
#include <type_traits>

#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "outputs/busy_scope.h"
#include "outputs/mbus_config_file.h"
#include "outputs/messages.h"
#include "resources/dialogs.h"
#include "resources/mbus_ids.h"
#include "resources/strings.h"
#include "ui/number_text.h"

namespace outputs {

using namespace res::mbus;
using platform::MbIcon;

namespace {

// The module restarts with its new settings when update mode ends.
constexpr uint32_t kAfterWriteMs = 3000;
constexpr double kMaxPrimaryAddress = 250;
constexpr double kMaxByte = 0xFF;
constexpr double kMaxWord = 0xFFFF;
constexpr double kMaxDword = 0xFFFFFFFF;
constexpr double kMinInt32 = -2147483648.0;
constexpr double kMaxInt32 = 2147483647.0;

std::string Format(const char* format, auto value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

CMBusSettingDlg::CMBusSettingDlg(ui::Toolkit& toolkit, device::DeviceContext& device)
    : ui::Dialog(toolkit, res::MBusSettingsDialog()), device_(device) {}

bool CMBusSettingDlg::OnInitDialog() {
  for (uint32_t rate : kMBusBaudRates) AddItem(kBaudRate, std::to_string(rate));
  uint8_t bytes[kBlockSize] = {};
  int rc;
  {
    BusyScope busy(*this);
    rc = device::EnterUpdateModeExceptStructured(device_);
    if (rc == 0) rc = device::ReadMBusBlock(device_, bytes);
  }
  if (rc != 0) {
    NoCommunication();
    return true;
  }
  Block block;
  std::copy(bytes, bytes + kBlockSize, block.begin());
  ShowBlock(block);
  return true;
}

void CMBusSettingDlg::ShowBlock(const Block& block) {
  shown_ = block;
  const MBusSettings s = DecodeMBusBlock(block.data());
  texts_.primary = Format("%u", unsigned{s.primary_address});
  // The same decimal reading as OK uses, so that a block shown and written back stays the same
  // (also after "Load Last Config").
  texts_.secondary = Format("%d", s.secondary_address);
  texts_.manufacturer = Format("0x%4X", unsigned{s.manufacturer});
  texts_.version = Format("%u", unsigned{s.version});
  texts_.fabrication = Format("%u", unsigned{s.fabrication_number});
  texts_.response_delay = Format("%u", unsigned{s.response_delay});
  texts_.response_timeout = Format("%u", unsigned{s.response_timeout});
  texts_.receive_timeout = Format("%u", unsigned{s.receive_timeout});
  SetText(kPrimaryAddress, texts_.primary);
  SetText(kSecondaryAddress, texts_.secondary);
  SetText(kManufacturerCode, texts_.manufacturer);
  SetText(kVersion, texts_.version);
  // A rate the list does not hold leaves the list without a choice; OK then keeps that rate
  // rather than putting the module on the first rate of the list.
  SetCurSel(kBaudRate, MBusBaudPosition(s.baud_rate));
  SetText(kFabricationNumber, texts_.fabrication);
  SetText(kResponseDelay, texts_.response_delay);
  SetText(kResponseTimeout, texts_.response_timeout);
  SetText(kReceiveTimeout, texts_.receive_timeout);
}

void CMBusSettingDlg::OnClicked(int id) {
  if (id == kLoadLastConfig) LoadLastConfig();
}

void CMBusSettingDlg::LoadLastConfig() {
  std::optional<Block> block = ReadMBusConfig();
  if (!block) {
    MessageBox(kMsgNoLastConfig, MbIcon::kWarning);
    return;
  }
  ShowBlock(*block);
}

CMBusSettingDlg::Collected CMBusSettingDlg::CollectBlock(Block& block) {
  MBusSettings s = DecodeMBusBlock(shown_.data());
  // A field the user did not touch keeps the block's value; a changed one must be a number its
  // field can hold, never cut down to what fits.
  std::string refused;
  auto field = [&](int id, const std::string& shown, ui::NumberField f, auto& member) {
    if (!refused.empty()) return;
    const std::string text = GetText(id);
    if (text == shown) return;
    const ui::CheckedNumber n = ui::CheckNumberText(text, f);
    if (!n.ok) {
      refused = n.message;
      return;
    }
    member = static_cast<std::remove_reference_t<decltype(member)>>(n.value);
  };
  // The primary address keeps its own check and message.
  {
    const std::string text = GetText(kPrimaryAddress);
    if (text != texts_.primary) {
      const ui::CheckedNumber n =
          ui::CheckNumberText(text, {"Primary Address", 0, kMaxPrimaryAddress, "", true});
      if (!n.ok) return Collected::kPrimaryRefused;
      s.primary_address = static_cast<uint8_t>(n.value);
    }
  }
  field(kSecondaryAddress, texts_.secondary, {"Secondary Address", kMinInt32, kMaxInt32, "", true},
        s.secondary_address);
  field(kManufacturerCode, texts_.manufacturer, {"Manufacture Code", 0, kMaxWord, "", true, true},
        s.manufacturer);
  field(kVersion, texts_.version, {"Mbus Version", 0, kMaxByte, "", true}, s.version);
  field(kFabricationNumber, texts_.fabrication, {"Fabrication Number", 0, kMaxDword, "", true},
        s.fabrication_number);
  field(kResponseDelay, texts_.response_delay, {"Response Delay", 0, kMaxWord, "ms", true},
        s.response_delay);
  field(kResponseTimeout, texts_.response_timeout, {"Response Timeout", 0, kMaxWord, "ms", true},
        s.response_timeout);
  field(kReceiveTimeout, texts_.receive_timeout, {"Receive Timeout", 0, kMaxWord, "ms", true},
        s.receive_timeout);
  if (!refused.empty()) {
    MessageBox(refused, MbIcon::kWarning);
    return Collected::kFieldRefused;
  }
  if (int position = GetCurSel(kBaudRate); position >= 0) s.baud_rate = kMBusBaudRates[position];
  block = EncodeMBusBlock(s);
  return Collected::kOk;
}

void CMBusSettingDlg::OnOK() {
  // Every typed number is checked before anything is sent.
  Block block;
  switch (CollectBlock(block)) {
    case Collected::kOk:
      break;
    case Collected::kPrimaryRefused:
      MessageBox(kMsgNumberOutOfRange, MbIcon::kWarning);
      Close(ui::kIdCancel);
      return;
    case Collected::kFieldRefused:
      return;
  }
  int rc;
  {
    BusyScope busy(*this);
    rc = device::EnterUpdateModeExceptStructured(device_);
  }
  if (rc != 0) {
    NoCommunication();
    return;
  }
  {
    BusyScope busy(*this);
    rc = device::WriteMBusBlock(device_, block.data());
  }
  if (rc != 0) {
    NoCommunication();
    return;
  }
  if (!WriteMBusConfig(block)) MessageBox(kMsgLastConfigNotSaved, MbIcon::kWarning);
  if (device_.device_type != device::kDeviceTypeStructured) {
    // The module restarts with its new settings when update mode ends; the sensor is then put
    // back into update mode, where it stays after the dialog has closed.
    BusyScope busy(*this);
    device::LeaveUpdateMode(device_);
    device_.transport.clock.SleepMs(kAfterWriteMs);
    device::EnterUpdateMode(device_);
  }
  EndDialog(ui::kIdOk);
}

void CMBusSettingDlg::OnCancel() {
  Close(ui::kIdCancel);
}

void CMBusSettingDlg::NoCommunication() {
  MessageBox(res::LoadString(res::kIdsNoCommunication102), MbIcon::kWarning);
  Close(ui::kIdCancel);
}

void CMBusSettingDlg::Close(int result) {
  // The general leave sends nothing to the structured model, which never enters update mode here.
  device::LeaveUpdateMode(device_);
  EndDialog(result);
}

}  // namespace outputs
