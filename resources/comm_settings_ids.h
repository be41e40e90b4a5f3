#pragma once
// Control ids of the option-module bus settings dialog (dialog 177, "Communication Settings").
namespace res::comm_settings {

constexpr int kDialogId = 177;

// Modbus module settings block.
constexpr int kSlaveAddress = 1002;
constexpr int kBaudRate = 1044;       // "Baudrate(Dword)"
constexpr int kBaudRateIndex = 1045;  // "Baudrate index"
constexpr int kParity = 1046;         // "Parity/framing"
constexpr int kResponseTimeout = 1121;
constexpr int kResponseDelay = 1017;
constexpr int kSpacingMicroseconds = 1018;
constexpr int kSpacingHalfChars = 1019;
constexpr int kTransmissionMode = 1047;

// "Slave information" and "Modbus status": shown empty and disabled.
constexpr int kSlaveInfo[] = {1022, 1023, 1024, 1025, 1026};
constexpr int kModbusStatus[] = {1006, 1021, 1028, 1029, 1030};

// HART module identity and settings.
constexpr int kFixedValue = 1031;
constexpr int kManufacturerId = 1032;
constexpr int kDeviceTypeId = 1033;
constexpr int kPreambles = 1099;  // "Number of preambles": list position = count - 2
constexpr int kUniversalRevision = 1035;
constexpr int kDeviceRevision = 1036;
constexpr int kSoftwareVersion = 1037;
constexpr int kHardwareVersion = 1038;
constexpr int kAdditionalDevice = 1039;
constexpr int kDeviceId = 1040;
constexpr int kPollingAddress = 1100;

}  // namespace res::comm_settings
