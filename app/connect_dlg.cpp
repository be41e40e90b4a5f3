/*
 * Runs one connect or disconnect sequence for the chosen channel from the dialog's first timer
 * tick. It opens the service-kit line, a Bluetooth socket or a COM port, identifies the sensor and
 * reads its device information, and advances the progress bar between the steps. The main window
 * sets the public input fields before showing the dialog and reads the result fields after it
 * ends. A failure closes the channel again and shows a message. Cancel sets the transport's
 * abandoned flag so that waits stop, and a sequence that connects anyway is closed and its results
 * are cleared.
 */
#include "app/connect_dlg.h"

#include <algorithm>
#include <cstdio>

#include "device/identification.h"
#include "device/messages.h"
#include "device/service_commands.h"
#include "resources/connect_ids.h"
#include "resources/dialogs.h"
#include "resources/strings.h"
#include "transport/countdown.h"
#include "transport/hart_frame.h"

namespace app {

using namespace res::connect;
using platform::MbButtons;
using platform::MbIcon;

namespace {

constexpr int kServiceLine = 2;
constexpr int kListenMs = 1500;
// Bytes heard beyond this count while listening are dropped and not searched for the greeting.
constexpr int kMaxGreetingBytes = 100;
constexpr int kReopenFailPauseMs = 300;
constexpr int kAfterInfoPauseMs = 200;
constexpr int kDisconnectPauseMs = 100;

// Closes the port of a failed or ended connection; a port that was never open says so itself.
void ClosePort(transport::Transport& t) {
  (void)transport::CloseComPort(t);
}

}  // namespace

CConnect::CConnect(ui::Toolkit& toolkit, device::DeviceContext& device)
    : ui::Dialog(toolkit, res::ConnectDialog()), device_(device), t_(device.transport) {}

bool CConnect::OnInitDialog() {
  // Every connection starts on the Modbus mode; each sequence then selects its own channel.
  transport::SelectModbus(t_, channel_mode == transport::kModeModbus ? modbus_slave : 1);
  SetText(kText, request == kConnect ? "Connecting device..." : "Disconnecting device...");
  // The progress range is 15 steps for the service kit, 10 for HART and 20 for the others; HART
  // starts one step in.
  int top = channel_mode == transport::kModeServiceKit ? 15
            : channel_mode == transport::kModeHart     ? 10
                                                       : 20;
  SetProgressRange(kProgress, 0, top);
  SetProgressStep(kProgress, 1);
  if (channel_mode == transport::kModeHart) StepProgress(kProgress);
  // The sequence itself runs from this timer, after OnInitDialog has returned.
  SetTimer(kTimer, 500);
  return true;
}

void CConnect::Step() {
  StepProgress(kProgress);
  Refresh();
}

void CConnect::ShowResourceMessage(int string_id) {
  // After a cancel nothing is shown, so the user is not asked about a sequence they abandoned.
  if (cancelled_) return;
  MessageBox(res::LoadString(string_id), MbIcon::kWarning, MbButtons::kOkCancel);
}

void CConnect::Say(const std::string& text) {
  if (!cancelled_) MessageBox(text);
}

void CConnect::OnCancel() {
  cancelled_ = true;
  // The waits of the transport see this at their next turn.
  t_.abandoned = true;
  EndDialog(ui::kIdCancel);
}

void CConnect::OnTimer(int timer_id) {
  if (timer_id != kTimer) return;
  // The timer is killed first, so the sequence, which can block for seconds, runs only once.
  KillTimer(kTimer);
  Step();
  if (request == kConnect) {
    switch (channel_mode) {
      case transport::kModeServiceKit:
        ConnectServiceKit();
        break;
      case transport::kModeBluetooth:
        ConnectBluetooth();
        break;
      case transport::kModeHart:
        ConnectHart();
        break;
      case transport::kModeModbus:
        ConnectModbus();
        break;
      default:
        break;
    }
  } else {
    Disconnect();
  }
  // The flag is reset after the sequence, so the next use of the transport is not abandoned at
  // once.
  t_.abandoned = false;
  if (cancelled_) {
    // The user gave up: a sensor that answered after all is not kept connected.
    if (connected) {
      CloseChannel();
      ClearResults();
    }
    // There is no EndDialog here because OnCancel has already ended the dialog with Cancel.
    return;
  }
  // The dialog ends with OK whether or not the sensor connected; the caller reads connected.
  EndDialog(ui::kIdOk);
}

// Resets every result, so a failed attempt leaves nothing from an earlier one.
void CConnect::ClearResults() {
  connected = false;
  device_type = 0;
  info = device::DeviceInfo{};
  bt_socket = platform::kInvalidBtSocket;
}

bool CConnect::ReadInfo() {
  // Step is passed in so the progress bar moves during the reads; device_type is copied from the
  // device context after them.
  auto r = device::ReadDeviceInfo(device_, info, channel_mode, [this] { Step(); });
  device_type = device_.device_type;
  return r == device::kOk;
}

bool CConnect::HeardServiceKey() {
  uint8_t heard[kMaxGreetingBytes];
  int kept = 0;
  // The window stays live while listening (a cancel ends the listening); it wakes for a byte, the
  // end of the time or a window event, not on a tick.
  transport::ListenForInput(t_, kListenMs, [&](uint8_t byte) {
    if (kept < kMaxGreetingBytes) heard[kept++] = byte;
  });
  // Looks for 'H', then any byte, then '>'. The bound i + 2 < kept keeps the lookahead inside the
  // kept bytes, so fewer than three bytes never match; for example, "xH1>" matches at i = 1.
  for (int i = 0; i + 2 < kept; ++i) {
    if (heard[i] == 'H' && heard[i + 2] == '>') return true;
  }
  return false;
}

void CConnect::ConnectServiceKit() {
  ClearResults();
  transport::SelectServiceKit(t_);
  t_.state.port_a = port_index;
  t_.state.port_b = port_index;
  t_.state.port_selector = 0;
  // The result of this first switch is checked only after listening, so a service key's greeting
  // is reported ahead of a port failure.
  auto r = transport::SwitchServiceLine(t_, kServiceLine);
  Step();
  if (HeardServiceKey()) {
    ShowResourceMessage(res::kIdsConnectServiceKey);
    return;
  }
  Step();
  if (r != transport::kOk) {
    ShowResourceMessage(res::kIdsComPortNotAvailable);
    return;
  }
  bool ok = false;
  // The line is switched a second time before identifying the sensor; if that fails, the short
  // pause precedes the no-communication message.
  if (transport::SwitchServiceLine(t_, kServiceLine) != transport::kOk) {
    t_.clock.SleepMs(kReopenFailPauseMs);
  } else {
    Step();
    if (device::DetectDeviceType(device_) == device::kOk) {
      Step();
      ok = ReadInfo();
      t_.clock.SleepMs(kAfterInfoPauseMs);
    }
  }
  if (ok) {
    connected = true;
    return;
  }
  // Every failure after the line was switched closes the line before the message is shown.
  transport::CloseServiceLine(t_);
  ShowResourceMessage(res::kIdsNoCommunication);
}

void CConnect::ConnectBluetooth() {
  ClearResults();
  platform::BtSocket s = transport::ConnectBluetooth(t_, bt_address, [this] { Step(); });
  // A failed Bluetooth connect returns here without any message from this dialog.
  if (s == platform::kInvalidBtSocket) return;
  // The heartbeat comes first, then type detection; && skips detection when the heartbeat fails.
  bool ok = device::SendHeartbeat(device_) == device::kOk &&
            device::DetectDeviceType(device_) == device::kOk;
  if (ok) {
    Step();
    ok = ReadInfo();
  }
  if (ok) {
    connected = true;
    // The socket is handed to the caller only on success; on failure the Bluetooth channel is
    // closed instead.
    bt_socket = s;
    return;
  }
  transport::CloseBluetooth(t_);
  ShowResourceMessage(res::kIdsNoCommunication);
}

void CConnect::ConnectHart() {
  ClearResults();
  char mode[32];
  // HART runs at a fixed 1200 baud, odd parity, 8 data bits and 1 stop bit; port_index 0 gives
  // "COM1:1200,o,8,1".
  std::snprintf(mode, sizeof mode, "COM%d:1200,o,8,1", port_index + 1);
  if (transport::OpenComPort(t_, mode) != transport::kOk) {
    ClosePort(t_);
    Say("Open the port by Hart mode, Failed !");
    return;
  }
  Step();
  uint8_t identity[transport::kHartCommand0DataLength] = {};
  if (transport::ReadHartIdentity(t_, identity, hart_polling_address, hart_preambles) !=
      transport::kOk) {
    Say("Read Hart address info failed !");
    ClosePort(t_);
    return;
  }
  Step();
  uint8_t long_address[5];
  // The long address taken from the identity selects the HART channel for all the reads that
  // follow.
  transport::HartLongAddressFromCommand0(identity, long_address);
  transport::SelectHart(t_, long_address);
  // If SetHartDeviceType rejects the byte taken from the identity, the sequence ends with two
  // messages: the wrong-flowmeter text, then no communication.
  if (!device::SetHartDeviceType(device_, identity[2])) {
    Say(device::kMsgNotTheRightFlowmeter);
    ClosePort(t_);
    ShowResourceMessage(res::kIdsNoCommunication);
    return;
  }
  Step();
  if (ReadInfo()) {
    connected = true;
    return;
  }
  ClosePort(t_);
  ShowResourceMessage(res::kIdsNoCommunication);
}

void CConnect::ConnectModbus() {
  ClearResults();
  std::string mode = ModbusModeString(port_index, modbus_baud_rate, modbus_parity_index);
  if (transport::OpenComPort(t_, mode) != transport::kOk) {
    ClosePort(t_);
    Say("Open the port by Modbus mode, Failed !");
    return;
  }
  Step();
  bool ok = device::DetectDeviceType(device_) == device::kOk;
  if (ok) {
    Step();
    ok = ReadInfo();
  }
  if (ok) {
    connected = true;
    return;
  }
  ClosePort(t_);
  ShowResourceMessage(res::kIdsNoCommunication);
}

void CConnect::Disconnect() {
  // Bluetooth disconnects without pauses. The other channels pause three times 100 ms before
  // closing and again after closing, stepping the progress bar each time.
  bool pauses = channel_mode != transport::kModeBluetooth;
  auto pause3 = [&] {
    if (!pauses) return;
    for (int i = 0; i < 3; ++i) {
      t_.clock.SleepMs(kDisconnectPauseMs);
      Step();
    }
  };
  pause3();
  CloseChannel();
  pause3();
  ClearResults();
}

void CConnect::CloseChannel() {
  // Modes outside the four handled here have nothing to close.
  switch (channel_mode) {
    case transport::kModeServiceKit:
      transport::CloseServiceLine(t_);
      break;
    case transport::kModeBluetooth:
      transport::CloseBluetooth(t_);
      break;
    case transport::kModeHart:
    case transport::kModeModbus:
      ClosePort(t_);
      break;
    default:
      break;
  }
}

}  // namespace app
