#include "outputs/mbus_settings_dlg.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "areas/mbus_area.h"
#include "configuration/area_journal.h"
#include "configuration/sensor_areas.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "outputs/mbus_config_file.h"
#include "outputs/messages.h"
#include "outputs/read_progress.h"
#include "resources/dialogs.h"
#include "resources/mbus_ids.h"
#include "resources/strings.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"

namespace outputs {

using namespace res::mbus;
using platform::MbIcon;

namespace {

// The module restarts with its new settings when update mode ends.
constexpr double kMaxPrimaryAddress = 250;
constexpr ui::NumberRange kPrimaryRange{"Primary Address", 0, kMaxPrimaryAddress, ""};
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

// Hexadecimal digits, an optional "0x" (blanks may follow it, as a "0x%4X" text has them), blanks
// around; nothing else.
std::optional<int64_t> StrictHexInteger(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  std::string t = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    const size_t digits = t.find_first_not_of(" \t", 2);
    if (digits == std::string::npos) return std::nullopt;
    t = t.substr(digits);
  }
  if (t.empty() || t.size() > 8) return std::nullopt;
  int64_t v = 0;
  for (char c : t) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                              : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  return v;
}

}  // namespace

CMBusSettingDlg::CMBusSettingDlg(ui::Toolkit& toolkit, device::DeviceContext& device,
                                 std::string config_file)
    : ui::Dialog(toolkit, res::MBusSettingsDialog()),
      device_(device),
      config_file_(std::move(config_file)) {}

bool CMBusSettingDlg::OnInitDialog() {
  for (uint32_t rate : kMBusBaudRates) AddItem(kBaudRate, std::to_string(rate));
  Block block{};
  device::Result rc = device::kOk;
  // The sensor stays in update mode while the dialog is open.
  ReadInProgressWindow(*this, configuration::kAreaBus,
                       [&] { rc = areas::ReadMBusArea(device_, block, false); });
  if (rc != device::kOk) {
    NoCommunication();
    return true;
  }
  read_ = block;
  ShowBlock(block);
  return true;
}

void CMBusSettingDlg::ShowBlock(const Block& block) {
  shown_ = block;
  const MBusSettings s = DecodeMBusBlock(block.data());
  auto show = [this](int id, const std::string& text, double value) {
    SetText(id, text);
    shown_texts_.Remember(id, text, value);
  };
  show(kPrimaryAddress, Format("%u", unsigned{s.primary_address}), s.primary_address);
  // The same decimal reading as OK uses, so that a block shown and written back stays the same
  // (also after "Load Last Config").
  show(kSecondaryAddress, Format("%d", s.secondary_address), s.secondary_address);
  show(kManufacturerCode, Format("0x%4X", unsigned{s.manufacturer}), s.manufacturer);
  show(kVersion, Format("%u", unsigned{s.version}), s.version);
  // A rate the list does not hold leaves the list without a choice; OK then keeps that rate
  // rather than putting the module on the first rate of the list.
  SetCurSel(kBaudRate, MBusBaudPosition(s.baud_rate));
  show(kFabricationNumber, Format("%u", unsigned{s.fabrication_number}), s.fabrication_number);
  show(kResponseDelay, Format("%u", unsigned{s.response_delay}), s.response_delay);
  show(kResponseTimeout, Format("%u", unsigned{s.response_timeout}), s.response_timeout);
  show(kReceiveTimeout, Format("%u", unsigned{s.receive_timeout}), s.receive_timeout);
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

CMBusSettingDlg::Collected CMBusSettingDlg::CollectBlock(Block& block) {
  MBusSettings s = DecodeMBusBlock(shown_.data());
  // A field the user did not touch keeps the block's value; a changed one must be a number its
  // field can hold, never cut down to what fits.
  std::string refused;
  auto field = [&](int id, const ui::NumberRange& range, auto& member, bool hexadecimal = false) {
    if (!refused.empty()) return;
    const std::string text = GetText(id);
    std::optional<double> value = shown_texts_.Unchanged(id, text);
    if (!value) {
      const std::optional<int64_t> typed =
          hexadecimal ? StrictHexInteger(text) : ui::StrictInteger(text);
      if (typed && *typed >= range.lo && *typed <= range.hi) value = static_cast<double>(*typed);
    }
    if (!value) {
      refused = hexadecimal ? std::string(range.field) +
                                  ": please enter a hexadecimal number from 0x0 to 0xFFFF."
                            : ui::RangeMessage(range);
      return;
    }
    member = static_cast<std::remove_reference_t<decltype(member)>>(*value);
  };
  // The primary address keeps its own check and message.
  field(kPrimaryAddress, kPrimaryRange, s.primary_address);
  if (!refused.empty()) return Collected::kPrimaryRefused;
  field(kSecondaryAddress, {"Secondary Address", kMinInt32, kMaxInt32, ""}, s.secondary_address);
  field(kManufacturerCode, {"Manufacture Code", 0, kMaxWord, ""}, s.manufacturer, true);
  field(kVersion, {"Mbus Version", 0, kMaxByte, ""}, s.version);
  field(kFabricationNumber, {"Fabrication Number", 0, kMaxDword, ""}, s.fabrication_number);
  field(kResponseDelay, {"Response Delay(ms)", 0, kMaxWord, ""}, s.response_delay);
  field(kResponseTimeout, {"Response Timeout(ms)", 0, kMaxWord, ""}, s.response_timeout);
  field(kReceiveTimeout, {"Receive Timeout(ms)", 0, kMaxWord, ""}, s.receive_timeout);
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
      MessageBox(ui::WithRangeLine(kMsgNumberOutOfRange, kPrimaryRange), MbIcon::kWarning);
      Close(ui::kIdCancel);
      return;
    case Collected::kFieldRefused:
      return;
  }
  BusSettingsRecord before, after;
  before.option = after.option = device::kOptionMBus;
  before.mbus_block = read_;
  after.mbus_block = block;
  const int64_t entry = configuration::BeginAreaEntry(journal_, configuration::BusSnapshot(before),
                                                      configuration::BusSnapshot(after));
  // The module restarts with its new settings when update mode ends.
  const device::WriteReport report =
      WriteInProgressWindow(*this, configuration::kAreaBus, device_, transport::kModeServiceKit,
                            areas::MBusBlockSteps(device_, block))
          .report;
  configuration::CompleteAreaEntry(journal_, entry, report);
  // The block went in unless the sequence stopped; a failed leave of update mode goes into the
  // history but is not a failed write.
  if (!areas::Written(report, areas::kMBusBlockStep)) {
    NoCommunication("\n" + device::WrittenAndNot(report));
    return;
  }
  if (!WriteMBusConfig(block, config_file_)) MessageBox(kMsgLastConfigNotSaved, MbIcon::kWarning);
  if (device_.device_type != device::kDeviceTypeStructured) {
    // The sensor is put back into update mode, where it stays after the dialog has closed.
    ui::BusyScope busy(*this);
    // The block is written: a sensor that does not re-enter update mode changes nothing of it.
    (void)device::EnterUpdateMode(device_);
  }
  MessageBox(kMsgMBusWritten, MbIcon::kInformation);
  EndDialog(ui::kIdOk);
}

void CMBusSettingDlg::OnCancel() {
  Close(ui::kIdCancel);
}

void CMBusSettingDlg::NoCommunication(const std::string& what_was_written) {
  MessageBox(res::LoadString(res::kIdsNoCommunication102) + what_was_written, MbIcon::kWarning);
  Close(ui::kIdCancel);
}

void CMBusSettingDlg::Close(int result) {
  // The general leave sends nothing to the structured model, which never enters update mode here.
  (void)device::LeaveUpdateMode(device_);
  EndDialog(result);
}

}  // namespace outputs
