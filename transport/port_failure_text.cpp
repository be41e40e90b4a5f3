/*
 * Maps a platform::OpenError to the message for a COM name. Local causes get fixed advice. The
 * three network causes go to NetworkFailureText, which parses the device text as a network address
 * to name the host and port. An unknown cause yields "", and OpenComPort takes that as the sign to
 * send no notice.
 */
#include "transport/port_failure_text.h"

#include "platform/network_address.h"

namespace transport {

namespace {

// Names the host and the port of the device server, and what to check.
std::string NetworkFailureText(const std::string& com, const platform::OpenError& e) {
  using platform::OpenFailure;
  platform::NetworkAddress a;
  std::string ignored;
  // The parse error text in `ignored` goes unused; when parsing fails, `where` and the host name
  // fall back to the raw device text.
  const bool parsed = platform::ParseNetworkAddress(e.device, a, ignored);
  const std::string where =
      parsed ? "host " + a.host + ", port " + std::to_string(a.port) : e.device;
  // Network messages always show the device in parentheses, unlike `named` in PortOpenFailureText,
  // which leaves them out for an empty device.
  const std::string named = com + " (" + e.device + ")";
  const std::string check =
      "\nCheck the host and port under Properties -> Serial device -> Network port.";
  switch (e.kind) {
    case OpenFailure::kHostNotFound:
      return named + ": the host name " + (parsed ? a.host : e.device) + " does not resolve (" +
             e.detail + ")." + check;
    case OpenFailure::kRefused:
      return named + ": the device server refused the connection (" + where +
             "). Is it running, and is this its port?" + check;
    // Reached by kNoAnswer and by any other kind routed here.
    default:
      return named + ": the device server did not answer (" + where + ", " + e.detail + ")." +
             check;
  }
}

}  // namespace

std::string PortOpenFailureText(const std::string& com, const platform::OpenError& e) {
  using platform::OpenFailure;
  // "COM3" with device "/dev/ttyUSB0" gives "COM3 (/dev/ttyUSB0)"; an empty device gives just
  // "COM3".
  const std::string named = com + (e.device.empty() ? "" : " (" + e.device + ")");
  switch (e.kind) {
    // With no device behind the COM name, only the COM name is shown.
    case OpenFailure::kNoDevice:
      return com + " has no serial device behind it.\nChoose the device for " + com +
             " under Properties, or plug in the adapter.";
    case OpenFailure::kGone:
      return named + " is not there.\nPlug the adapter in again, or choose another device for " +
             com + " under Properties.";
    case OpenFailure::kNoPermission:
      return named +
             " may not be opened by this user.\nAdd the user to the group that owns the port "
             "(usually dialout: sudo usermod -aG dialout $USER), then log out and in again.";
    case OpenFailure::kBusy:
      return named +
             " is in use by another program.\nClose the other program (or the other Velmor "
             "window) and try again.";
    case OpenFailure::kNotSerialPort:
      return named + " is not a serial port.\nChoose another device for " + com +
             " under Properties.";
    case OpenFailure::kBadAddress:
      // The detail text from the platform is shown as it is.
      return com + ": " + e.detail;
    case OpenFailure::kHostNotFound:
    case OpenFailure::kRefused:
    case OpenFailure::kNoAnswer:
      return NetworkFailureText(com, e);
    case OpenFailure::kUnknown:
      break;
  }
  // Reached by kUnknown and by any value the switch does not list.
  return "";
}

}  // namespace transport
