/*
 * Gives each transport notice the text its user sees. It also installs a callback on a transport
 * that shows each notice in that transport's message boxes as it arises, with a warning icon only
 * for a port that would not open.
 */
#include "device/transport_notices.h"

#include "transport/port_failure_text.h"

namespace device {

namespace {

constexpr const char kMsgPortInvalidHandle[] = "the port opened is invalid handle value ! ";
constexpr const char kMsgChecksumNotEqual[] = "received checksum is not equal !";
constexpr const char kMsgHartCommunicationError[] =
    "communication error between the main device and the slave device !";
constexpr const char kMsgSioPortFailed[] = "read the Sio port failed !";
constexpr const char kMsgBluetoothSocketFailed[] = "create socket for the bluetooth fialed !";
constexpr const char kMsgCommunicationError[] = "Communication Error!";

}  // namespace

std::string NoticeText(const transport::Notice& notice) {
  using Kind = transport::Notice::Kind;
  switch (notice.kind) {
    case Kind::kPortOpenFailed:
      // The port's failure text may be empty when its cause is not known; the callback then shows
      // no box.
      return transport::PortOpenFailureText(notice.port, notice.why);
    case Kind::kCloseWithoutPort:
      return kMsgPortInvalidHandle;
    case Kind::kHartChecksumWrong:
      return kMsgChecksumNotEqual;
    case Kind::kHartCommunicationError:
      return kMsgHartCommunicationError;
    case Kind::kHartRequestNotWritten:
      return kMsgSioPortFailed;
    case Kind::kBluetoothSocketFailed:
      return kMsgBluetoothSocketFailed;
    case Kind::kBluetoothConnectFailed:
      return kMsgCommunicationError;
  }
  // Reached only for a kind value outside the listed cases; its empty text shows no box.
  return {};
}

void ShowTransportNotices(transport::Transport& t) {
  // The callback is stored in t and captures t by reference, so it shows notices through the boxes
  // of the transport it was installed on.
  t.on_notice = [&t](const transport::Notice& notice) {
    const std::string text = NoticeText(notice);
    if (text.empty()) return;  // a port's failure without a known cause: the caller's message
    // Only what stands in the way of a port is a warning; the others have always come plain.
    const platform::MbIcon icon = notice.kind == transport::Notice::Kind::kPortOpenFailed
                                      ? platform::MbIcon::kWarning
                                      : platform::MbIcon::kNone;
    t.boxes.Show(text, icon);
  };
}

}  // namespace device
