#include "transport/port_failure_text.h"

namespace transport {

std::string PortOpenFailureText(const std::string& com, const platform::OpenError& e) {
  using platform::OpenFailure;
  const std::string named = com + (e.device.empty() ? "" : " (" + e.device + ")");
  switch (e.kind) {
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
    case OpenFailure::kUnknown:
      break;
  }
  return "";
}

}  // namespace transport
