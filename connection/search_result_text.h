#pragma once
// The lines the search result list shows: enough to tell two sensors of the same kind apart.
#include <cstdint>
#include <string>

#include "connection/bluetooth_discovery.h"
#include "connection/hart_search.h"

namespace connection {

// "00:1A:7D:DA:71:13": the 48-bit device address, most significant byte first.
std::string BluetoothAddressText(uint64_t address);

// The device name (the 16 characters after the first 14 of the name entry), the serial number
// the name carries and the address: "Tank A, S/N 23051234, 00:1A:7D:DA:71:13". A name not of the
// "LUMEN_" + serial + device name form is shown whole, without a serial number.
// The name is read in `code_page` where it is not UTF-8.
std::string BluetoothResultLine(const BluetoothSensor& sensor,
                                const std::string& code_page = platform::kDefaultCodePage);

// "SlaveAddress2, long address 2606BC614E" (the long address as five bytes in hexadecimal).
std::string HartResultLine(const HartSensor& sensor);
// The command-0 long address as ten hexadecimal digits, "1A2B3C4D5E".
std::string LongAddressText(const HartSensor& sensor);
// "SlaveAddress2": a polling address whose long address is not known (the last choice).
std::string HartResultLine(uint8_t polling_address);

}  // namespace connection
