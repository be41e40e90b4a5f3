#include "app/velmor_dlg.h"

#include <filesystem>

#include "app/about_dlg.h"
#include "app/state_folder.h"
#include "connection/connection_choices.h"
#include "connection/properties_dlg.h"
#include "outputs/mbus_config_file.h"
#include "recording/count_text.h"
#include "resources/dialogs.h"
#include "resources/main_window_ids.h"
#include "resources/strings.h"

namespace app {

using namespace res::main_window;

namespace {

// CommParameter.ini values the program can use; anything else is treated as a damaged file.
bool UsablePortIndex(int32_t index) {
  return index >= 0 && index <= 8;
}
bool UsablePreambles(int32_t count) {
  return count >= 0 && count <= 20;
}

}  // namespace

CVelmorDlg::CVelmorDlg(AppContext& context)
    : ui::Dialog(context.toolkit, res::MainWindowDialog()),
      ctx_(context),
      recorder_(context.transport.clock),
      poll_time_(context.transport.clock, platform::UtcNowMs()) {
  CollectTraffic();
}

CVelmorDlg::~CVelmorDlg() {
  // The transport outlives the window: it no longer hands its traffic here.
  ctx_.transport.traffic = traffic_before_;
}

bool CVelmorDlg::OnInitDialog() {
  std::string about = res::LoadString(res::kIdsAboutBox);
  if (!about.empty()) ctx_.toolkit.AppendSystemMenuItem(*this, about, kSysCommandAbout);
  LoadState();
  ReportStateFilesLeftAlone();
  // A fresh start remembers no sensor: these two lists are rebuilt by every search.
  CreateEmptyFile(StateFile(kHartDeviceNoIni));
  CreateEmptyFile(StateFile(kManualModbusDeviceNoIni));
  device_type_ = 1;
  polling_ = false;
  connected_ = false;
  Enable(kOnOff, false);
  ShowNotConnectedBanner();
  return true;
}

void CVelmorDlg::LoadState() {
  persistent_ = VelmorIni{};
  ReadVelmorIni(StateFile(kVelmorIni), persistent_);

  auto mode = ReadCommunicationMode(StateFile(kCommunicationModeIni));
  channel_mode_ = mode ? transport::ChannelOfNumber(*mode) : transport::kModeNone;

  if (channel_mode_ != transport::kModeServiceKit && channel_mode_ != transport::kModeHart) return;
  auto params = ReadCommParameters(StateFile(kCommParameterIni));
  if (!params || !UsablePortIndex(params->port_index)) return;
  if (channel_mode_ == transport::kModeServiceKit) {
    service_kit_port_index_ = params->port_index;
    Enable(kConnect, true);
  } else {
    if (!UsablePreambles(params->hart_preambles)) return;
    persistent_.hart_port_index = params->port_index;
    hart_polling_address_ = static_cast<uint8_t>(params->address & 0xFF);
    hart_preambles_ = params->hart_preambles;
    Enable(kConnect, true);
    ctx_.transport.state.hart_preambles = hart_preambles_;
  }
}

// Something other than a regular file in a state file's place (a link, a FIFO) is never read
// nor written, and a read-only one is never replaced; the user hears about it once, at the start,
// for the folder the state files are kept in.
void CVelmorDlg::ReportStateFilesLeftAlone() {
  std::vector<std::string> names(std::begin(kStateFileNames), std::end(kStateFileNames));
  names.push_back(connection::kConnectionChoicesFile);
  names.push_back(outputs::kMBusConfigFile);
  const FilesLeftAlone found = StateFilesLeftAlone(ctx_.state_folder, names);
  if (found.empty()) return;
  std::string text;
  if (!found.not_regular.empty()) {
    text = "Not a regular file, left alone (settings are neither read from it nor saved to it):";
    for (const std::string& name : found.not_regular) text += "\n" + StateFileShown(name);
  }
  if (!found.read_only.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "Read-only, kept as it is (settings are read from it but not saved to it):";
    for (const std::string& name : found.read_only) text += "\n" + StateFileShown(name);
  }
  MessageBox(text, platform::MbIcon::kWarning);
}

void CVelmorDlg::SaveState() {
  VelmorIni out = persistent_;
  // The service password is never kept on disk; the field stays in the file for its layout.
  out.password.fill(0);
  std::vector<const char*> failed;
  const std::string ini = StateFile(kVelmorIni);
  if (!WriteVelmorIni(ini, out) && !StateFileLeftAlone(ini)) failed.push_back(kVelmorIni);
  const std::string mode = StateFile(kCommunicationModeIni);
  if (!WriteCommunicationMode(mode,
                              static_cast<uint8_t>(transport::NumberOfChannel(channel_mode_))) &&
      !StateFileLeftAlone(mode))
    failed.push_back(kCommunicationModeIni);
  if (failed.empty()) return;
  // The window is closing: the box is the toolkit's own, not the window's.
  std::string text = "The settings could not be saved (the next start uses the old ones):";
  for (const char* name : failed) text += "\n" + StateFileShown(name);
  ctx_.toolkit.Show(text, platform::MbIcon::kWarning, platform::MbButtons::kOk);
}

std::string CVelmorDlg::StateFile(const char* name) const {
  return StatePath(ctx_.state_folder, name);
}

// Started in the folder of its state files, the user knows them by their names; otherwise (the
// user's configuration folder) they are named by their paths.
std::string CVelmorDlg::StateFileShown(const std::string& name) const {
  std::error_code ec;
  const bool here = std::filesystem::equivalent(StatePath(ctx_.state_folder, "."), ".", ec);
  return here ? name : StatePath(ctx_.state_folder, name);
}

void CVelmorDlg::OnClicked(int id) {
  switch (id) {
    case kHelp:
      OnHelp();
      break;
    case kProperties:
      OnProperties();
      break;
    case kConnect:
      OnConnectButton();
      break;
    case kOnOff:
      OnOnOff();
      break;
    case kSetName:
      OnSetName();
      break;
    case kClear:
      OnClear();
      break;
    case kZeroFlowCal:
      OnZeroFlowCal();
      break;
    case kZeroPressureCal:
      OnZeroPressureCal();
      break;
    case kCommSetting:
      OnCommSetting();
      break;
    case kDisplay:
      OnDisplay();
      break;
    case kAnalogOutput:
      OnAnalogOutput();
      break;
    case kFlowSettings:
      OnFlowSettings();
      break;
    case kSaveSettings:
      OnSaveSettings();
      break;
    case kCompareSettings:
      OnCompareSettings();
      break;
    case kRestoreSettings:
      OnRestoreSettings();
      break;
    case kStartRecording:
      OnStartRecording();
      break;
    case kRecordSettings:
      OnRecordSettings();
      break;
    case kTrend:
      OnTrend();
      break;
    case kCopy:
      OnCopy();
      break;
    case kHistory:
      OnHistory();
      break;
    case kPrint:
      OnPrint();
      break;
    case kTraffic:
      OnTraffic();
      break;
    case kAbout:
      OnAbout();
      break;
    default:
      break;
  }
}

void CVelmorDlg::OnProperties() {
  connection::CPropertiesNew dlg(ctx_.toolkit, ctx_.device, StateFile(kCommParameterIni));
  if (ctx_.serial_devices != nullptr && ctx_.port_map != nullptr)
    dlg.UsePorts(*ctx_.serial_devices, *ctx_.port_map);
  dlg.DoModal();
  // The channel follows the dialog whichever button closed it; only OK enables Connect.
  channel_mode_ = transport::ChannelOfNumber(dlg.params.mode);
  if (dlg.accepted) Enable(kConnect, true);
  switch (channel_mode_) {
    case transport::kModeServiceKit:
      service_kit_port_index_ = dlg.params.port_index;
      break;
    case transport::kModeBluetooth:
      bt_address_ = dlg.selected_device.address;
      bt_name_ = dlg.selected_device.name;
      break;
    case transport::kModeHart:
      persistent_.hart_port_index = dlg.params.port_index;
      hart_polling_address_ = static_cast<uint8_t>(dlg.params.address);
      hart_preambles_ = dlg.params.hart_preambles;
      break;
    case transport::kModeModbus:
      modbus_port_index_ = dlg.params.port_index;
      modbus_slave_ = dlg.params.address;
      modbus_baud_rate_ = connection::BaudRateOfIndex(dlg.params.baud_index);
      modbus_parity_index_ = dlg.params.parity_index;
      modbus_transmission_index_ = dlg.params.transmission_index;
      break;
    default:
      break;
  }
  if (!connected_) ShowNotConnectedBanner();
}

void CVelmorDlg::OnHelp() {
  switch (ctx_.shell.OpenDocument(HelpDocumentPath(ctx_.state_folder, ctx_.share_folder))) {
    case platform::ShellResult::kOk:
      return;
    case platform::ShellResult::kOutOfMemory:
      MessageBox("Out of memory !");
      return;
    case platform::ShellResult::kFileNotFound:
      MessageBox("File not found !");
      return;
    case platform::ShellResult::kPathNotFound:
      MessageBox("Path not found !");
      return;
    case platform::ShellResult::kBadFormat:
      MessageBox("Bad Format !");
      return;
    case platform::ShellResult::kError:
      MessageBox(" Error !");
      return;
  }
}

void CVelmorDlg::OnOK() {
  LeaveProgram(ui::kIdOk);
}

void CVelmorDlg::OnCancel() {
  // Escape does not end the program; only Exit and the close box do.
}

void CVelmorDlg::OnClose() {
  // A recording ends with the window: the technician says so first.
  if (recorder_.running() &&
      MessageBox(
          "A recording is running (" + recording::CountText(recorder_.rows(), "row", "rows") +
              " in " + recorder_.path() + ").\nStop the recording and close the program?",
          platform::MbIcon::kQuestion, platform::MbButtons::kYesNo) != platform::MbAnswer::kYes)
    return;
  LeaveProgram(ui::kIdCancel);
}

void CVelmorDlg::LeaveProgram(int result) {
  ctx_.transport.bluetooth.Cleanup();
  RemoveFileIfPresent(StateFile(kModbusDeviceNoIni));
  EndDialog(result);
}

void CVelmorDlg::OnSysCommand(int command) {
  if (command >= 16 && command <= 31) OnAbout();
}

void CVelmorDlg::OnAbout() {
  CAboutDlg about(ctx_.toolkit);
  about.DoModal();
}

void CVelmorDlg::StopPolling() {
  KillTimer(kPollTimer);
  KillTimer(kRowTimer);
  poll_active_ = false;
}

void CVelmorDlg::OnDestroy() {
  if (recorder_.running()) recorder_.Stop();
  trend_.reset();
  if (traffic_dlg_ && traffic_dlg_->IsOpen()) traffic_dlg_->EndDialog(ui::kIdCancel);
  SaveState();
  StopPolling();
  if (channel_mode_ != transport::kModeBluetooth) transport::CloseServiceLine(ctx_.transport);
}

}  // namespace app
