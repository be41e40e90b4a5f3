#include "outputs/mbus_settings_dlg.h"

#include <cstdio>
#include <string>
#include <utility>

#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "ui/busy_scope.h"
#include "outputs/mbus_config_file.h"
#include "outputs/messages.h"
#include "outputs/typed_numbers.h"
#include "resources/dialogs.h"
#include "resources/mbus_ids.h"
#include "resources/strings.h"

namespace outputs {

using namespace res::mbus;
using platform::MbIcon;

namespace {

// The module restarts with its new settings when update mode ends.
constexpr uint32_t kAfterWriteMs = 3000;
constexpr int64_t kMaxPrimaryAddress = 250;
constexpr int64_t kMaxByte = 0xFF;
constexpr int64_t kMaxWord = 0xFFFF;
constexpr int64_t kMaxDword = 0xFFFFFFFF;
constexpr int64_t kMinInt32 = -2147483648LL;
constexpr int64_t kMaxInt32 = 2147483647LL;

std::string Format(const char* format, auto value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

bool InRange(int64_t v, int64_t lo, int64_t hi) {
  return v >= lo && v <= hi;
}

}  // namespace

CMBusSettingDlg::CMBusSettingDlg(ui::Toolkit& toolkit, device::DeviceContext& device,
                                 std::string config_file)
    : ui::Dialog(toolkit, res::MBusSettingsDialog()),
      device_(device),
      config_file_(std::move(config_file)) {}

bool CMBusSettingDlg::OnInitDialog() {
  for (uint32_t rate : kMBusBaudRates) AddItem(kBaudRate, std::to_string(rate));
  uint8_t bytes[kBlockSize] = {};
  int rc;
  {
    ui::BusyScope busy(*this);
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
  SetText(kPrimaryAddress, Format("%u", unsigned{s.primary_address}));
  // The same decimal reading as OK uses, so that a block shown and written back stays the same
  // (also after "Load Last Config").
  SetText(kSecondaryAddress, Format("%d", s.secondary_address));
  SetText(kManufacturerCode, Format("0x%4X", unsigned{s.manufacturer}));
  SetText(kVersion, Format("%u", unsigned{s.version}));
  // A rate the list does not hold leaves the list without a choice; OK then keeps that rate
  // rather than putting the module on the first rate of the list.
  SetCurSel(kBaudRate, MBusBaudPosition(s.baud_rate));
  SetText(kFabricationNumber, Format("%u", unsigned{s.fabrication_number}));
  SetText(kResponseDelay, Format("%u", unsigned{s.response_delay}));
  SetText(kResponseTimeout, Format("%u", unsigned{s.response_timeout}));
  SetText(kReceiveTimeout, Format("%u", unsigned{s.receive_timeout}));
}

void CMBusSettingDlg::OnClicked(int id) {
  if (id == kLoadLastConfig) LoadLastConfig();
}

void CMBusSettingDlg::LoadLastConfig() {
  std::optional<Block> block = ReadMBusConfig(config_file_);
  if (!block) {
    MessageBox(kMsgNoLastConfig, MbIcon::kWarning);
    return;
  }
  ShowBlock(*block);
}

bool CMBusSettingDlg::CollectBlock(Block& block) {
  const int64_t primary = LenientWideInt(GetText(kPrimaryAddress));
  const int64_t secondary = LenientWideInt(GetText(kSecondaryAddress));
  const int64_t manufacturer = LenientHex(GetText(kManufacturerCode));
  const int64_t version = LenientWideInt(GetText(kVersion));
  const int64_t fabrication = LenientWideInt(GetText(kFabricationNumber));
  const int64_t delay = LenientWideInt(GetText(kResponseDelay));
  const int64_t timeout = LenientWideInt(GetText(kResponseTimeout));
  const int64_t receive_timeout = LenientWideInt(GetText(kReceiveTimeout));
  // A number too big for its field is refused, never written as what is left of it.
  if (!InRange(primary, 0, kMaxPrimaryAddress) || !InRange(secondary, kMinInt32, kMaxInt32) ||
      !InRange(manufacturer, 0, kMaxWord) || !InRange(version, 0, kMaxByte) ||
      !InRange(fabrication, 0, kMaxDword) || !InRange(delay, 0, kMaxWord) ||
      !InRange(timeout, 0, kMaxWord) || !InRange(receive_timeout, 0, kMaxWord)) {
    return false;
  }
  MBusSettings s = DecodeMBusBlock(shown_.data());
  s.primary_address = static_cast<uint8_t>(primary);
  s.secondary_address = static_cast<int32_t>(secondary);
  s.manufacturer = static_cast<uint16_t>(manufacturer);
  s.version = static_cast<uint8_t>(version);
  if (int position = GetCurSel(kBaudRate); position >= 0) s.baud_rate = kMBusBaudRates[position];
  s.fabrication_number = static_cast<uint32_t>(fabrication);
  s.response_delay = static_cast<uint16_t>(delay);
  s.response_timeout = static_cast<uint16_t>(timeout);
  s.receive_timeout = static_cast<uint16_t>(receive_timeout);
  block = EncodeMBusBlock(s);
  return true;
}

void CMBusSettingDlg::OnOK() {
  int rc;
  {
    ui::BusyScope busy(*this);
    rc = device::EnterUpdateModeExceptStructured(device_);
  }
  if (rc != 0) {
    NoCommunication();
    return;
  }
  Block block;
  if (!CollectBlock(block)) {
    MessageBox(kMsgNumberOutOfRange, MbIcon::kWarning);
    Close(ui::kIdCancel);
    return;
  }
  {
    ui::BusyScope busy(*this);
    rc = device::WriteMBusBlock(device_, block.data());
  }
  if (rc != 0) {
    NoCommunication();
    return;
  }
  if (!WriteMBusConfig(block, config_file_)) MessageBox(kMsgLastConfigNotSaved, MbIcon::kWarning);
  {
    ui::BusyScope busy(*this);
    device::LeaveUpdateMode(device_);
    if (device_.device_type != device::kDeviceTypeStructured) {
      device_.transport.clock.SleepMs(kAfterWriteMs);
    }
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
