#pragma once
// What the user is told when a serial port does not open: which of the known causes it is and
// what to do about it.
#include <string>

#include "platform/serial_port.h"

namespace transport {

// The explanation for COM name `com_name`; "" when no cause is known.
std::string PortOpenFailureText(const std::string& com_name, const platform::OpenError& error);

}  // namespace transport
