/*
 * Runs the communication properties dialog. OnInitDialog fills the fixed lists, reads the stored
 * connection choices and CommParameter.ini, and shows the stored channel. The radio buttons go
 * through SelectChannel, which keeps one result list for each searchable channel and refills the
 * device list for the selected COM name. Search runs the Bluetooth or HART search in a progress
 * window and keeps its results for that channel. OnOK checks the chosen channel's inputs, writes
 * params and choices_, hands the assignments to the port map when one was given and ends the
 * dialog. `params.mode` is the state that channel() reads, so each step that shows or checks a
 * channel follows it.
 */
#include "connection/properties_dlg.h"

#include <cstdio>
#include <utility>

#include "connection/hart_search.h"
#include "connection/network_port_dlg.h"
#include "connection/search_result_text.h"
#include "platform/network_address.h"
#include "resources/dialogs.h"
#include "resources/progress_ids.h"
#include "resources/properties_ids.h"
#include "resources/strings.h"
#include "state/state_files.h"
#include "ui/number_text.h"
#include "ui/progress_dialog.h"

namespace connection {

using namespace res::properties;
using platform::MbButtons;
using platform::MbIcon;

namespace {

// A combo box's selection index is an index into these arrays, because OnInitDialog adds the items
// in this order. params stores the indices and not the rates, so reordering an array changes what
// a stored file means.
constexpr int32_t kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr const char* kParityTexts[] = {"8,E,1", "8,O,1", "8,N,2", "8,N,1"};
constexpr const char* kTransmissionTexts[] = {"RTU", "ASCII"};
// Position of "ASCII" in kTransmissionTexts; OnOK refuses this index.
constexpr int kAsciiIndex = 1;
// What a new Modbus channel starts with: 9600 baud, 8,E,1, RTU, slave 1.
constexpr int kDefaultBaudIndex = 3;
// These indices select the defaults in the lists filled from the arrays above: index 0 of
// kParityTexts is "8,E,1".
constexpr int kDefaultParityIndex = 0;
constexpr int kDefaultTransmissionIndex = 0;
constexpr char kDefaultSlave[] = "1";
// OnOK accepts only slave addresses in this range.
constexpr int kMinSlave = 1;
constexpr int kMaxSlave = 247;
// More preambles than this do not fit the HART frames the transport builds.
constexpr int kMaxPreambles = 20;

// "No device found" with a full-width exclamation mark.
constexpr char kNoHartDeviceFound[] = "No device found\xEF\xBC\x81";

// Runs a search in the progress window: each step shows "<what> n of m" and moves the bar; Cancel
// ends the exchange under way and the search keeps what it has found. True when cancelled.
bool RunSearch(ui::Dialog& owner, transport::Transport& t, const char* what,
               const std::function<void(const SearchProgress&)>& search) {
  // The work lambda holds `what`, `search` and `window` by reference. This is sound because the
  // progress dialog is local and DoModal returns before any of them goes away.
  ui::ProgressDialog progress(
      owner.toolkit(), res::WorkProgressDialog(),
      {res::progress::kText, res::progress::kProgress, res::progress::kTimer}, "Searching",
      [&](ui::ProgressDialog& window) {
        window.Report("Searching...", 0, 1);
        SearchProgress p;
        // The bar shows the steps finished before the one now asked. For what "Device", n 3 and
        // total 10, the text is "Device 3 of 10" and the bar stands at 2 of 10.
        p.step = [&](int n, int total) {
          window.Report(
              std::string(what) + " " + std::to_string(n) + " of " + std::to_string(total), n - 1,
              total);
        };
        p.stop = [&] { return window.cancel_requested(); };
        search(p);
      },
      true);
  // Cancel marks the transport as abandoned, so the exchange under way ends instead of running to
  // its time-out.
  progress.on_cancel = [&t] { t.abandoned = true; };
  progress.DoModal();
  // The flag is reset once the window has closed, so the transport's next exchange is not
  // abandoned at once.
  t.abandoned = false;
  return progress.cancel_requested();
}

}  // namespace

// Index 3 gives 9600. Index 9600 lies outside 0..7 and comes back as 9600, and -1 comes back as
// -1.
int32_t BaudRateOfIndex(int32_t index) {
  return (index >= 0 && index < static_cast<int32_t>(std::size(kBaudRates))) ? kBaudRates[index]
                                                                             : index;
}

CPropertiesNew::CPropertiesNew(ui::Toolkit& toolkit, device::DeviceContext& device,
                               std::string comm_parameter_file)
    : ui::Dialog(toolkit, res::PropertiesDialog()),
      device_(device),
      comm_parameter_file_(std::move(comm_parameter_file)) {}

// For "state/CommParameter.ini" the folder is "state/", and the choices file sits beside it. A
// name without a slash gives the choices file's bare name.
std::string CPropertiesNew::ChoicesFile() const {
  const size_t slash = comm_parameter_file_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : comm_parameter_file_.substr(0, slash + 1);
  return folder + kConnectionChoicesFile;
}

bool CPropertiesNew::OnInitDialog() {
  // List item i is COM(i+1); ShowPortDevice rebuilds the name from the slot as "COM" + (slot + 1).
  for (int com = 1; com <= 9; ++com) {
    char text[8];
    std::snprintf(text, sizeof text, "COM%d", com);
    AddItem(kPort, text);
  }
  for (int32_t rate : kBaudRates) AddItem(kBaudrate, std::to_string(rate));
  for (const char* p : kParityTexts) AddItem(kParity, p);
  for (const char* t : kTransmissionTexts) AddItem(kTransmissionMode, t);

  // choices_ must be read before any ShowPortDevice call, which reads choices_.com_device.
  choices_ = ReadConnectionChoices(ChoicesFile());
  // Without UsePorts, present_ stays empty and only the stored or built-in choices can be offered.
  if (devices_ != nullptr) present_ = devices_->List();
  // The defaults are shown first, so the Modbus controls hold values even when the file is missing
  // or names another channel.
  ShowModbusDefaults();
  auto stored = app::ReadCommParameters(comm_parameter_file_);
  // Without a stored file, only the three line indices are set; the other fields of params keep
  // their default values.
  if (!stored) {
    // A new file starts with the Modbus defaults, so that they come back after a restart.
    params.baud_index = kDefaultBaudIndex;
    params.parity_index = kDefaultParityIndex;
    params.transmission_index = kDefaultTransmissionIndex;
    ShowPortDevice();
    return true;
  }
  params = *stored;
  // The Modbus line settings and the preamble count stay in the file whichever channel was
  // chosen last: show them again.
  auto in_range = [](int32_t v, size_t n) { return v >= 0 && v < static_cast<int32_t>(n); };
  // The range checks keep a damaged file from selecting past the end of a list; an index out of
  // range leaves the default selected.
  if (in_range(params.baud_index, std::size(kBaudRates))) SetCurSel(kBaudrate, params.baud_index);
  if (in_range(params.parity_index, std::size(kParityTexts)))
    SetCurSel(kParity, params.parity_index);
  if (in_range(params.transmission_index, std::size(kTransmissionTexts)))
    SetCurSel(kTransmissionMode, params.transmission_index);
  // A count of 0 leaves the preamble field as the dialog resource has it.
  if (params.hart_preambles != 0) SetText(kPreambles, std::to_string(params.hart_preambles));
  // Each case checks the channel's radio button and restores what belongs to it. The Modbus case
  // also puts the stored slave address in place of the default "1".
  switch (channel()) {
    case transport::kModeServiceKit:
      SelectChannel(transport::kModeServiceKit);
      SetCurSel(kPort, params.port_index);
      break;
    case transport::kModeBluetooth:
      SelectChannel(transport::kModeBluetooth);
      ShowLastSearchResult();
      break;
    case transport::kModeHart:
      SelectChannel(transport::kModeHart);
      SetCurSel(kPort, params.port_index);
      SetText(kPreambles, std::to_string(params.hart_preambles));
      ShowLastSearchResult();
      break;
    case transport::kModeModbus:
      SelectChannel(transport::kModeModbus);
      SetCurSel(kPort, params.port_index);
      SetText(kSlaveAddress, std::to_string(params.address));
      SetCurSel(kBaudrate, params.baud_index);
      SetCurSel(kParity, params.parity_index);
      SetCurSel(kTransmissionMode, params.transmission_index);
      break;
    // A mode number that names no channel selects no radio button, and SelectChannel is not
    // called.
    default:
      break;
  }
  // This comes after the channel is selected, so the Bluetooth check in ShowPortDevice sees the
  // restored channel.
  ShowPortDevice();
  return true;
}

void CPropertiesNew::ShowModbusDefaults() {
  SetCurSel(kBaudrate, kDefaultBaudIndex);
  SetCurSel(kParity, kDefaultParityIndex);
  SetCurSel(kTransmissionMode, kDefaultTransmissionIndex);
  SetText(kSlaveAddress, kDefaultSlave);
}

// The sensor chosen last is offered again, so that OK after a restart needs no new search.
void CPropertiesNew::ShowLastSearchResult() {
  // A stored Bluetooth address of 0 means no sensor was kept.
  if (channel() == transport::kModeBluetooth && choices_.bluetooth_address != 0) {
    bt_found_ = {
        BluetoothSensor{choices_.bluetooth_address, MakeNameEntry(choices_.bluetooth_name)}};
    SetResults(transport::kModeBluetooth, {BluetoothResultLine(bt_found_[0], device_.code_page)});
  }
  // Only the polling address is stored, so the line uses the form without a long address.
  // hart_found_ is filled so that OnOK accepts the selection without a new search.
  if (channel() == transport::kModeHart && params.address >= 0 &&
      params.address <= kMaxHartPollingAddress) {
    hart_found_ = {static_cast<uint8_t>(params.address)};
    SetResults(transport::kModeHart, {HartResultLine(static_cast<uint8_t>(params.address))});
  }
}

// Service kit and Modbus have no search list, and their null makes the callers show or keep
// nothing.
CPropertiesNew::SearchResults* CPropertiesNew::ResultsOf(transport::CommMode mode) {
  if (mode == transport::kModeBluetooth) return &bt_results_;
  if (mode == transport::kModeHart) return &hart_results_;
  return nullptr;
}

void CPropertiesNew::SetResults(transport::CommMode mode, std::vector<std::string> lines) {
  SearchResults* results = ResultsOf(mode);
  if (results == nullptr) return;
  results->lines = std::move(lines);
  // The first line is selected when there are results; an empty list has no selection (-1).
  results->selected = results->lines.empty() ? -1 : 0;
  // Results for a channel not shown are kept and appear when SelectChannel switches to it.
  if (mode == channel()) ShowResultsOfChosenChannel();
}

void CPropertiesNew::ShowResultsOfChosenChannel() {
  // The list is cleared first, so a channel without searches leaves it empty.
  ClearList(kResult);
  const SearchResults* results = ResultsOf(channel());
  if (results == nullptr) return;
  for (const std::string& line : results->lines) AddItem(kResult, line);
  if (results->selected >= 0) SetCurSel(kResult, results->selected);
}

// device_items_ is rebuilt entry for entry with the list, so item i of the list stands for
// device_items_[i].
void CPropertiesNew::ShowPortDevice() {
  ClearList(kPortDevice);
  device_items_.clear();
  const int slot = GetCurSel(kPort);
  // Bluetooth uses no COM name, so the device and network-port controls are disabled for it, and
  // they are disabled when there is no port map.
  const bool usable = slot >= 0 && slot < kComSlots && channel() != transport::kModeBluetooth;
  Enable(kPortDevice, usable && port_map_ != nullptr);
  Enable(kNetworkPort, usable && port_map_ != nullptr);
  SetText(kMargin, "");
  if (slot < 0 || slot >= kComSlots) return;
  const std::string com = "COM" + std::to_string(slot + 1);
  // The stored choice's margin is shown first; the override case below replaces it with the margin
  // of the resolved path.
  ShowMargin(choices_.com_device[slot]);
  if (port_map_ != nullptr) {
    platform::PortTarget target = port_map_->Resolve(com);
    if (target.source == platform::PortSource::kOverride ||
        target.source == platform::PortSource::kDirectory ||
        target.source == platform::PortSource::kVirtualSensor) {
      Enable(kNetworkPort, false);
      ShowMargin(target.path);
      // The command line or a running virtual sensor decides for this name; the stored choice
      // waits behind it.
      AddItem(kPortDevice, target.path + (target.source == platform::PortSource::kVirtualSensor
                                              ? " (virtual sensor velmor-sim)"
                                              : " (given on the command line)"));
      // The stored choice stands behind the single item, so a selection change writes the same
      // value back and leaves choices_ as it was.
      device_items_.push_back(choices_.com_device[slot]);
      SetCurSel(kPortDevice, 0);
      Enable(kPortDevice, false);
      return;
    }
  }
  // Slot 0 (COM1) checks "/dev/ttyS0", slot 1 checks "/dev/ttyS1", and so on.
  const std::string builtin = "/dev/ttyS" + std::to_string(slot);
  AddItem(kPortDevice, platform::ListsDevice(present_, builtin)
                           ? "Not assigned (built-in port " + builtin + ")"
                           : "Not assigned");
  // Item 0 maps to "", which stands for no assignment.
  device_items_.push_back("");
  const std::string& chosen = choices_.com_device[slot];
  int selected = 0;
  for (const platform::SerialDeviceInfo& d : present_) {
    AddItem(kPortDevice, d.Description());
    device_items_.push_back(d.StableName());
    // A choice matches either the stable name or the path, so a choice stored as a path still
    // selects its device; if several match, the last one wins.
    if (!chosen.empty() && (chosen == d.StableName() || chosen == d.path))
      selected = static_cast<int>(device_items_.size()) - 1;
  }
  // A stored choice missing from present_ is appended rather than dropped, so OK does not lose it.
  // Its label says whether it is a network port or a device that is not plugged in.
  if (!chosen.empty() && selected == 0) {
    AddItem(kPortDevice, chosen + (platform::LooksLikeNetworkPort(chosen) ? " (network port)"
                                                                          : " (not plugged in)"));
    device_items_.push_back(chosen);
    selected = static_cast<int>(device_items_.size()) - 1;
  }
  SetCurSel(kPortDevice, selected);
}

// A plain device path has no measured margin and shows 0 ms.
void CPropertiesNew::ShowMargin(const std::string& target) {
  if (!platform::LooksLikeNetworkPort(target)) {
    SetText(kMargin, "Margin: 0 ms");
    return;
  }
  // A network port's margin is its round trip, measured when it connects.
  const auto& port = device_.transport.state.port;
  // With no open port, or a margin not yet measured (0), the text says the margin comes at
  // connect.
  const int now = port ? port->TimeoutMarginMs() : 0;
  SetText(kMargin, now > 0 ? "Margin: " + std::to_string(now) + " ms" : "Margin: at connect");
}

// The dialog starts with the current choice only when that choice is a network port, and otherwise
// starts empty. Cancel changes nothing, and OK changes choices_ only; the file is written by OnOK.
void CPropertiesNew::ChooseNetworkPort() {
  const int slot = GetCurSel(kPort);
  if (slot < 0 || slot >= kComSlots) return;
  const std::string& now = choices_.com_device[slot];
  CNetworkPort dialog(toolkit(), platform::LooksLikeNetworkPort(now) ? now : "");
  if (dialog.DoModal() != ui::kIdOk) return;
  choices_.com_device[slot] = dialog.chosen;
  ShowPortDevice();
}

// A new COM name refills the device list. A device choice goes into choices_ in memory only, until
// OnOK saves it.
void CPropertiesNew::OnSelChange(int id) {
  if (id == kPort) ShowPortDevice();
  if (id != kPortDevice) return;
  const int slot = GetCurSel(kPort);
  const int item = GetCurSel(kPortDevice);
  if (slot < 0 || slot >= kComSlots || item < 0 || item >= static_cast<int>(device_items_.size()))
    return;
  choices_.com_device[slot] = device_items_[item];
}

// The current list selection must be saved before params.mode changes, because
// ResultsOf(channel()) reads params.mode.
void CPropertiesNew::SelectChannel(transport::CommMode mode) {
  // The list keeps the channel it showed: its choice comes back with it.
  if (SearchResults* shown = ResultsOf(channel())) shown->selected = GetCurSel(kResult);
  const bool other_list = mode != channel();
  params.mode = transport::NumberOfChannel(mode);
  // The list is refilled only when the channel changes, so choosing the same channel again keeps
  // the user's current selection.
  if (other_list) ShowResultsOfChosenChannel();
  SetCheck(kServiceKit, mode == transport::kModeServiceKit);
  SetCheck(kBluetooth, mode == transport::kModeBluetooth);
  SetCheck(kHart, mode == transport::kModeHart);
  SetCheck(kModbus, mode == transport::kModeModbus);
  bool searchable = mode == transport::kModeBluetooth || mode == transport::kModeHart;
  Enable(kResult, searchable);
  Enable(kSearch, searchable);
  Enable(kPort, mode != transport::kModeBluetooth);
  // This runs after params.mode is set, so the Bluetooth case disables the device controls.
  ShowPortDevice();
  bool modbus = mode == transport::kModeModbus;
  for (int id : {kBaudrate, kSlaveAddress, kParity, kTransmissionMode}) Enable(id, modbus);
  if (mode == transport::kModeBluetooth) SetText(kResultCaption, "Bluetooth device");
  if (mode == transport::kModeHart) SetText(kResultCaption, "Hart device");
}

void CPropertiesNew::OnClicked(int id) {
  switch (id) {
    case kServiceKit:
      SelectChannel(transport::kModeServiceKit);
      break;
    case kBluetooth:
      SelectChannel(transport::kModeBluetooth);
      break;
    case kHart:
      SelectChannel(transport::kModeHart);
      break;
    case kModbus:
      SelectChannel(transport::kModeModbus);
      break;
    case kSearch:
      Search();
      break;
    case kNetworkPort:
      ChooseNetworkPort();
      break;
    default:
      break;
  }
}

// For channels other than Bluetooth and HART, Search does nothing; the Search button is disabled
// for them anyway.
void CPropertiesNew::Search() {
  if (channel() == transport::kModeBluetooth) SearchBluetooth();
  if (channel() == transport::kModeHart) SearchHart();
}

// `found` collects sensors even when the search is cancelled. `any` is whatever the discovery
// returns.
void CPropertiesNew::SearchBluetooth() {
  std::vector<BluetoothSensor> found;
  bool any = false;
  const bool cancelled =
      RunSearch(*this, device_.transport, "Device", [&](const SearchProgress& progress) {
        any = DiscoverBluetoothSensors(device_, found, progress);
      });
  // Cancelled before anything was found: the list stays as it was, and there is nothing to say.
  if (!any && cancelled) return;
  // The search finished without finding anything: a warning, and the previous results stay.
  if (!any) {
    MessageBox(res::LoadString(res::kIdsNoDeviceFound), MbIcon::kWarning, MbButtons::kOkCancel);
    return;
  }
  // bt_found_ is replaced in the same order as the lines, so a list selection indexes it directly
  // in OnOK.
  bt_found_ = found;
  std::vector<std::string> lines;
  for (const BluetoothSensor& s : bt_found_)
    lines.push_back(BluetoothResultLine(s, device_.code_page));
  SetResults(transport::kModeBluetooth, std::move(lines));
}

// If the field reads 300, the count is 300 & 0xFF = 44 and is accepted; 25 is refused because it
// exceeds 20; -1 becomes 255 and is refused.
bool CPropertiesNew::PreambleCount(int32_t& count) {
  // Only the low byte of the number counts.
  count = ui::LenientInt(GetText(kPreambles)) & 0xFF;
  if (count > kMaxPreambles) {
    MessageBox(ui::RangeMessage({"No of prefix", 0, kMaxPreambles, ""}));
    return false;
  }
  return true;
}

// Gives -1 and a message when no COM name is selected.
bool CPropertiesNew::SelectedPort(int32_t& index) {
  index = GetCurSel(kPort);
  if (index < 0) {
    MessageBox("Please select a COM port !");
    return false;
  }
  return true;
}

// The preamble count goes into the transport state before the search, so the search's frames
// already use it.
void CPropertiesNew::SearchHart() {
  int32_t port = 0;
  int32_t count = 0;
  if (!SelectedPort(port) || !PreambleCount(count)) return;
  device_.transport.state.hart_preambles = count;
  std::vector<HartSensor> found;
  bool any = false;
  const bool cancelled =
      RunSearch(*this, device_.transport, "Polling address", [&](const SearchProgress& progress) {
        any = SearchHartSensors(device_, port, count, found, progress);
      });
  if (!any && cancelled) return;
  if (!any) {
    MessageBox(kNoHartDeviceFound);
    return;
  }
  // hart_found_ holds the polling addresses in the order of the lines, for OnOK's index.
  hart_found_.clear();
  std::vector<std::string> lines;
  for (const HartSensor& sensor : found) {
    hart_found_.push_back(sensor.polling_address);
    lines.push_back(HartResultLine(sensor));
  }
  SetResults(transport::kModeHart, std::move(lines));
}

// A failed check returns after its message without EndDialog, so the dialog stays open for a
// correction.
void CPropertiesNew::OnOK() {
  switch (channel()) {
    case transport::kModeServiceKit:
      if (!SelectedPort(params.port_index)) return;
      break;
    case transport::kModeBluetooth: {
      int sel = GetCurSel(kResult);
      // The selection must index bt_found_. The sensor restored by ShowLastSearchResult counts, so
      // no new search is needed.
      if (sel < 0 || sel >= static_cast<int>(bt_found_.size())) {
        MessageBox("Please search for the device first !");
        return;
      }
      selected_device = bt_found_[sel];
      break;
    }
    case transport::kModeHart: {
      if (!SelectedPort(params.port_index)) return;
      int sel = GetCurSel(kResult);
      if (sel < 0 || sel >= static_cast<int>(hart_found_.size())) {
        MessageBox("Please search for the device first !");
        return;
      }
      int32_t count = 0;
      if (!PreambleCount(count)) return;
      params.address = hart_found_[sel];
      params.hart_preambles = count;
      break;
    }
    case transport::kModeModbus: {
      if (!SelectedPort(params.port_index)) return;
      // params fields are set as they are read, so a refused entry leaves them changed in memory;
      // nothing is written until every check passes.
      params.baud_index = GetCurSel(kBaudrate);
      int32_t slave = ui::LenientInt(GetText(kSlaveAddress));
      if (slave < kMinSlave || slave > kMaxSlave) {
        MessageBox(ui::WithRangeLine("Slave address out of range !",
                                     {"Slave address", kMinSlave, kMaxSlave, ""}));
        return;
      }
      params.address = slave;
      params.parity_index = GetCurSel(kParity);
      params.transmission_index = GetCurSel(kTransmissionMode);
      if (params.transmission_index == kAsciiIndex) {
        MessageBox("ASCII is not available !");
        return;
      }
      // -1 from any of the three lists means nothing is selected there.
      if (params.baud_index < 0 || params.parity_index < 0 || params.transmission_index < 0) {
        MessageBox("Please select the baud rate, the parity and the transmission mode !");
        return;
      }
      break;
    }
    default:
      MessageBox("Please select a channel !");
      return;
  }
  // A state file that is not a regular file, or is read-only, was reported at start; any other
  // failure is said here, once, as the choice then only lasts until the program ends.
  const bool params_saved = app::WriteCommParameters(comm_parameter_file_, params) ||
                            app::StateFileLeftAlone(comm_parameter_file_);
  // The Bluetooth sensor is kept in choices_ and not in params, so it is stored in the choices
  // file.
  if (channel() == transport::kModeBluetooth) {
    choices_.bluetooth_address = selected_device.address;
    choices_.bluetooth_name = NameEntryBytes(selected_device.name);
  }
  const bool choices_saved =
      WriteConnectionChoices(ChoicesFile(), choices_) || app::StateFileLeftAlone(ChoicesFile());
  // Only one warning is shown; a failure to save params takes precedence over a failure to save
  // the choices.
  if (!params_saved)
    MessageBox("The channel settings could not be saved in " + comm_parameter_file_ +
                   "; they are used until the program ends.",
               MbIcon::kWarning);
  else if (!choices_saved)
    MessageBox(
        std::string("The choice of serial devices could not be saved in ") + ChoicesFile() + ".",
        MbIcon::kWarning);
  // The assignments are applied even when saving failed, so the choice holds for this run.
  if (port_map_ != nullptr) ApplyPortAssignments(choices_, *port_map_);
  accepted = true;
  EndDialog(ui::kIdOk);
}

}  // namespace connection
