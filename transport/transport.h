#pragma once
// The one transport of the program: opens the chosen channel and moves one request and its reply
// between the program and the sensor, with the envelope, checksum, time limits and repeat of each
// channel. Every operation runs on the user-interface thread; receive loops keep the interface
// alive through the message pump.
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bluetooth_stack.h"
#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/message_pump.h"
#include "platform/serial_port.h"
#include "transport/codes.h"
#include "transport/notices.h"
#include "transport/traffic.h"

namespace transport {

// The channel to the sensor. None: no channel chosen yet (a first start). The numbers are those
// that CommunicationMode.ini and CommParameter.ini keep; only the state files' readers and writers
// turn a channel into its number and back (ChannelOfNumber, NumberOfChannel).
enum class CommMode : uint8_t { None = 0, ServiceKit = 1, Bluetooth = 2, Hart = 3, Modbus = 4 };
inline constexpr CommMode kModeNone = CommMode::None;
inline constexpr CommMode kModeServiceKit = CommMode::ServiceKit;
inline constexpr CommMode kModeBluetooth = CommMode::Bluetooth;
inline constexpr CommMode kModeHart = CommMode::Hart;
inline constexpr CommMode kModeModbus = CommMode::Modbus;

// The channel a state file's number names; None for a number that names no channel.
constexpr CommMode ChannelOfNumber(int64_t number) {
  return number >= 1 && number <= 4 ? static_cast<CommMode>(number) : CommMode::None;
}
// The number a state file keeps for the channel.
constexpr int32_t NumberOfChannel(CommMode mode) {
  return static_cast<int32_t>(mode);
}

// The channel's name as settings files and the service history write it; "" for no channel.
constexpr const char* ChannelName(CommMode mode) {
  switch (mode) {
    case kModeServiceKit:
      return "Service kit";
    case kModeBluetooth:
      return "Bluetooth";
    case kModeHart:
      return "HART";
    case kModeModbus:
      return "Modbus";
    case kModeNone:
      break;
  }
  return "";
}

enum class ModemLineFunction : uint8_t { kSetDtr, kClearDtr, kSetRts, kClearRts };

// Receive buffer and last-request size; also the longest reply a caller may ask for.
inline constexpr int kBufferSize = 200;
// Modbus frame around a request: address, function, count ahead and two CRC bytes behind.
inline constexpr int kModbusEnvelope = 5;

// Kept while a Bluetooth connection exists, so that a reconnect reaches the same sensor after
// the connect dialog has gone.
struct BluetoothLink {
  uint64_t address = 0;
  int channel = 1;
  platform::BtSocket socket = platform::kInvalidBtSocket;
};

struct TransportState {
  CommMode mode = CommMode::ServiceKit;
  // Shared by the service kit, HART and Modbus channels; null while not open.
  std::unique_ptr<platform::SerialPort> port;
  platform::BtSocket socket = platform::kInvalidBtSocket;
  uint8_t hart_address[5] = {};
  int32_t hart_preambles = 0;
  uint8_t modbus_slave = 0;
  bool modbus_0x46_armed = false;
  // A line scan's probe: above 0, a Modbus receive waits this long from the end of the request
  // and does not repeat it (a silent address costs one short wait, not two windows and a pause).
  int32_t modbus_probe_window_ms = 0;
  bool exchange_busy = false;
  // What a send was asked to send, before any envelope; repeats send it again.
  uint8_t last_request[kBufferSize] = {};
  int32_t last_request_len = 0;
  // Modbus repeats the identical frame, function code included.
  uint8_t last_modbus_frame[kBufferSize + kModbusEnvelope] = {};
  int32_t last_modbus_frame_len = 0;
  uint8_t receive_buffer[kBufferSize] = {};
  // Set at start-up for an empty command line: every modem-line request then clears DTR and RTS.
  bool line_override = false;
  // Service-kit line: -1 none, 0, 1 or 2; port indexes are zero-based (0 is COM1).
  int32_t service_line = -1;
  int32_t port_a = 0;
  int32_t port_b = 0;
  int32_t port_selector = 0;  // 1: port B, anything else: port A
  int32_t line2_speed = 0;    // 0: 1200 baud, 1: 115200 baud
  BluetoothLink bluetooth_link;
  // The last wait on the port ended as readable; readable with nothing to read is a hang-up.
  bool woke_readable = false;
  bool input_hung_up = false;
  // Between entering and leaving update mode: a network port that reopens its connection then
  // fails the exchange under way instead of going on over the new one.
  bool write_sequence = false;
  // How often the port has quietly reopened a dropped connection (the window says so).
  uint32_t link_reopens = 0;
};

// The message boxes of the layers below the dialogs (the transport's notices and the device
// layer's messages): the user's, kept quiet once the user has given up on what is under way, so
// that a cancel ends without a trail of failure messages.
class TransportBoxes : public platform::MessageBoxes {
 public:
  TransportBoxes(platform::MessageBoxes& user, const bool& abandoned)
      : user_(user), abandoned_(abandoned) {}
  platform::MbAnswer Show(const std::string& text, platform::MbIcon icon = platform::MbIcon::kNone,
                          platform::MbButtons buttons = platform::MbButtons::kOk) override {
    if (abandoned_) return platform::FirstButton(buttons);
    return user_.Show(text, icon, buttons);
  }

 private:
  platform::MessageBoxes& user_;
  const bool& abandoned_;
};

struct Transport {
  Transport(platform::Clock& clock, platform::MessagePump& pump, platform::MessageBoxes& boxes,
            platform::SerialOpener& serial, platform::BluetoothStack& bluetooth)
      : clock(clock), pump(pump), boxes(boxes, abandoned), serial(serial), bluetooth(bluetooth) {}
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Set when the user gives up on what is under way (Cancel while connecting): every wait ends
  // at its next turn with kQuit, as on a quit message, so that the sequence stops after the
  // current exchange instead of running through its repeats, and the layers below the dialogs
  // show no more messages. Whoever sets it clears it when the sequence has ended.
  bool abandoned = false;
  // Points at a flag that a SIGINT or SIGTERM handler sets when the program is asked to end: the
  // exchange under way finishes, but no further request goes out (kStopped) except one that ends
  // a sequence safely (SendClosingRequest: leaving update mode). A write sequence so ends at its
  // next step and leaves update mode. Null: nothing can ask.
  const volatile std::sig_atomic_t* stop_requested = nullptr;
  platform::Clock& clock;
  platform::MessagePump& pump;
  TransportBoxes boxes;
  platform::SerialOpener& serial;
  platform::BluetoothStack& bluetooth;
  TransportState state;
  // Called when line 2 of the service kit is opened: the device layer forgets the detected type.
  std::function<void()> on_device_type_reset;
  // When set, sees every chunk written to or read from the port or socket.
  std::function<void(const TrafficRecord&)> traffic;
  // When set, is told each notice for the user as it arises (device::ShowTransportNotices shows
  // them in `boxes`); the transport itself shows nothing.
  std::function<void(const Notice&)> on_notice;
};

// Hands `notice` to the layer above, if one listens.
inline void Tell(Transport& t, const Notice& notice) {
  if (t.on_notice) t.on_notice(notice);
}

// --- serial port -------------------------------------------------------------------------------
// Mode string "COMn:baud,p,d,s". 0 opened; kPortNotOpen when it could not be opened.
Result OpenComPort(Transport& t, const std::string& mode);
// 0 closed; kCloseNotOpen (after a message) when no port was open.
Result CloseComPort(Transport& t);
// Closes without a message.
void ReleaseComPort(Transport& t);
void SetModemLine(Transport& t, ModemLineFunction function);

// --- request and reply, all channels -----------------------------------------------------------
Result SendRequest(Transport& t, const uint8_t* data, int len);
// SendRequest that still goes once the program is asked to end: for the request that leaves
// update mode, so that a sequence cut short does not leave the sensor in it.
Result SendClosingRequest(Transport& t, const uint8_t* data, int len);
// True once the program has been asked to end (see Transport::stop_requested).
inline bool StopRequested(const Transport& t) {
  return t.stop_requested != nullptr && *t.stop_requested != 0;
}
// The number of reply bytes delivered into `out` (n, or the HART data length), or the failure.
Received ReceiveReply(Transport& t, uint8_t* out, int n);
// 1 and one byte when one is waiting; 0 otherwise (none waiting, port not open, read failure).
int ReadInputByte(Transport& t, uint8_t* out);
// Takes the bytes that arrive on the open port within `ms`, handing each to `on_byte`, while the
// window stays live: one wait covers the port, the time and the window's events. False when a
// quit message or the user's cancel ended the listening early.
bool ListenForInput(Transport& t, int ms, const std::function<void(uint8_t)>& on_byte);
// Waits for a quiet line: up to 1300 ms for a first byte, then until 100 ms pass without one;
// never longer than kDrainMaxMs in all, for a sensor that never stops sending.
void DrainInput(Transport& t);
inline constexpr int kDrainMaxMs = 5000;
// Request-and-reply of the structured command set. 0 complete reply; -1 busy or short reply;
// a negative send code.
Result StructuredExchange(Transport& t, const uint8_t* req, uint8_t* reply, uint16_t req_len,
                          uint16_t reply_len);

// --- channel selection -------------------------------------------------------------------------
void SelectServiceKit(Transport& t);
void SelectBluetooth(Transport& t, platform::BtSocket socket);
void SelectHart(Transport& t, const uint8_t addr[5]);
void SelectModbus(Transport& t, uint8_t slave);

// --- service-kit lines -------------------------------------------------------------------------
// 0 opened; kLineNotOpened when the port could not be opened or the line is unknown.
Result SwitchServiceLine(Transport& t, int line);
void CloseServiceLine(Transport& t);

// --- HART --------------------------------------------------------------------------------------
// Writes a complete frame as it is (any mode). 0, or kPortNotOpen.
Result WriteRawFrame(Transport& t, const uint8_t* frame, int len);
// Reads a short-frame reply of `frame_len` bytes; the data length B-2 or the failure. `out`
// receives at most `frame_len` data bytes.
Received ReadShortReply(Transport& t, uint8_t* out, int frame_len);
// Command 0 by polling address: 0 and the 12 data bytes; kBadPreambleCount; the write result;
// kReplyLengthWrong when fewer than 12 data bytes came; or the read's negative code.
Result ReadHartIdentity(Transport& t, uint8_t out[12], int polling_address, int preambles);
// The same as the HART search asks it: exactly 12 data bytes count, no message, any preamble
// count that fits the search's frame. 0 and the data; kReplyLengthWrong for any other data
// count; otherwise the short reply's negative code.
Result ReadHartIdentityExact(Transport& t, int polling_address, int preambles, uint8_t out[12]);

// --- Bluetooth ---------------------------------------------------------------------------------
// The connected socket, or kInvalidBtSocket after a message. `progress_step` (may be empty) runs
// before and after the settling pause, for the connect dialog's progress bar.
platform::BtSocket ConnectBluetooth(Transport& t, uint64_t address,
                                    const std::function<void()>& progress_step = {});
// Closes the Bluetooth socket in use, if any. The closed handle is forgotten (in the link record
// too): the host may hand its number to the next socket or file.
void CloseBluetooth(Transport& t);
// Replaces the socket by a new connection to the same sensor; on failure after a message.
// False only when a quit message or the user's cancel ended it.
bool ReconnectBluetooth(Transport& t);
// Connects socket `s` to the device's RFCOMM channel while keeping the window live. False when
// refused, timed out, or ended by a quit message or the user's cancel.
bool ConnectBluetoothSocket(Transport& t, platform::BtSocket s, uint64_t address, int channel);
// Pauses `ms` while keeping the window live. False when a quit message or the user's cancel
// ended the pause early.
bool PauseKeepingWindow(Transport& t, uint32_t ms);
// n, or kNoReply, kReadFailure, kQuit, kBluetoothLost.
Received ReceiveAfterReconnect(Transport& t, uint8_t* out, int n);

}  // namespace transport
