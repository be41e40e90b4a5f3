#pragma once
// Control ids of the communication properties dialog (dialog 180).
namespace res::properties {

constexpr int kDialogId = 180;

constexpr int kServiceKit = 1004;
constexpr int kBluetooth = 1005;
constexpr int kHart = 1008;
constexpr int kModbus = 1009;
constexpr int kPreambles = 1103;  // "No of prefix"
constexpr int kResultCaption = 1075;
constexpr int kResult = 1044;
constexpr int kSearch = 1006;
constexpr int kPort = 1045;
constexpr int kPortDevice = 1110;  // the serial device behind the chosen COM name
constexpr int kBaudrate = 1046;
constexpr int kSlaveAddress = 1002;
constexpr int kParity = 1047;
constexpr int kTransmissionMode = 1099;
constexpr int kNetworkPort = 1111;  // "Network port...": a serial device server's port for COMn
constexpr int kMargin = 1112;       // the time-out margin of the COM name's line

}  // namespace res::properties
