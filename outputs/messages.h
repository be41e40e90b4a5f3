#pragma once
// The texts the output and interface dialogs show in message boxes, exactly as the users have
// always seen them.

namespace outputs {

// --- communication settings (Modbus and HART modules) ----------------------------------------
inline constexpr char kMsgAsciiNotAvailable[] = "ASCII is not available now !";
// Our own: a successful write is confirmed as the flow settings' is.
inline constexpr char kMsgDisplayWritten[] = "The display settings were written to the sensor.";
inline constexpr char kMsgUnknownBaudrate[] = "unknown baudrate !";
inline constexpr char kMsgUnknownBaudrateIndex[] = "unknown bausrate index !";
inline constexpr char kMsgUnknownOptionBoard[] = "Unknown option board !";
inline constexpr char kMsgReadBySdiFailed[] = "Read comm. setting by SDI failed !";
inline constexpr char kMsgReadByModbusFailed[] = "Read comm. setting by Modbus failed !";
inline constexpr char kMsgUnknownOptionBoardBluetooth[] = "Unknown option Board !";
inline constexpr char kMsgPreambleNumberOutOfRange[] = "preamble number out of range !";
inline constexpr char kMsgPollingAddressOutOfRange[] = "polling address out of range !";
inline constexpr char kMsgBaudrateOutOfRange[] = "baurate of out of range !";
inline constexpr char kMsgParityOutOfRange[] = "parity of out of range !";
inline constexpr char kMsgTransmissionOutOfRange[] = "transmission out of range !";
inline constexpr char kMsgReadByBluetoothFailed[] = "Read comm. setting by bluetooth failed !";
inline constexpr char kMsgSioCommError[] = "SIO_COMM_ERROR !";
inline constexpr char kMsgReadByHartFailed[] = "Read comm. by Hart failed !";
inline constexpr char kMsgWriteHartInfoFailed[] = "Write hart info failed !";
inline constexpr char kMsgSlaveAddressRange[] = "slave address should between 1 and 247 !";
inline constexpr char kMsgResponseDelayRange[] = "response delay should between 0 and 255 !";
inline constexpr char kMsgInterfaceSpacingRange[] = "interface spacing should between 7 and 50 !";
inline constexpr char kMsgWriteModbusInfoFailed[] = "Write modbus info failed !";
inline constexpr char kMsgWriteBySdiFailed[] = "Write comm.setting by SDI failed !";
inline constexpr char kMsgSucceed[] = "Succeed !";
inline constexpr char kMsgPreambleOutOfRange[] = "preamble out of range !";
inline constexpr char kMsgPollingAdressOutOfRange[] = "polling adress out of range !";
inline constexpr char kMsgDeviceAddressRange[] = "device address should between 1 and 247!";
inline constexpr char kMsgUnknownBaudrateBluetooth[] = "Unknown baudrate !";
inline constexpr char kMsgResponseTimeoutRange[] = "response timeout should between 0 and 255 !";
inline constexpr char kMsgSpacingCharRange[] = "interframe spacing(char) should between 7 and 50 !";
inline constexpr char kMsgUnknownDevice[] = "Unknown device !";
inline constexpr char kMsgWriteByBluetoothFailed[] = "Write comm.setting by bluetooth failed !";
inline constexpr char kMsgInputPollingAddressRange[] =
    "Input polling address is out of the range !";
inline constexpr char kMsgInputPreamblesRange[] = "Input Preameable number is out of the range !";
inline constexpr char kMsgCommunicationError[] = "communication error !";
inline constexpr char kMsgWriteHartCommand0Failed[] = "Write the hart command 0 failed !";
inline constexpr char kMsgWriteByHartFailed[] = "Write comm.setting by Hart failed !";
// Our own: a successful write on the Modbus, Bluetooth and HART channels is confirmed as the flow
// settings' is (the service kit has its own "Succeed !").
inline constexpr char kMsgCommSettingsWritten[] =
    "The communication settings were written to the sensor.";

// --- analog output -----------------------------------------------------------------------------
inline constexpr char kMsgReadScalingFailed[] = "Read scaling failed !";
inline constexpr char kMsgReadScale1Failed[] = "Read for Scale-1 failed !";
inline constexpr char kMsgReadScale2Failed[] = "Read for Scale-2 failed !";
inline constexpr char kMsgIllegalThreshold[] = "Illigal Threshold value !";
inline constexpr char kMsgThresholdOutOfRange[] = "Input threshold is out of the range !";
inline constexpr char kMsgSetScale1Failed[] = "set scale1 failed !";
// Our own: a successful write is confirmed as the flow settings' is.
inline constexpr char kMsgAnalogOutputsWritten[] =
    "The analog output settings were written to the sensor.";
inline constexpr char kMsgWriteEepromFailed[] = "Write Eeprom for scale failed !";
inline constexpr char kMsgExternalPower[] =
    "please check if the external power source is connected to analog output1 ";
// Equal values at 4 mA and 20 mA leave the output stage's gain undefined.
inline constexpr char kMsgEqualScaling[] = "The values at 4 mA and 20 mA must not be equal !";

// --- M-Bus settings ---------------------------------------------------------------------------
inline constexpr char kMsgNumberOutOfRange[] = "Number entered is out of range!";
inline constexpr char kMsgNoLastConfig[] =
    "No last config: lumenmbusconfig.dat is missing or shorter than 22 bytes !";
// Our own: a successful write is confirmed as the flow settings' is.
inline constexpr char kMsgMBusWritten[] = "The M-Bus settings were written to the sensor.";
inline constexpr char kMsgLastConfigNotSaved[] =
    "The settings were written, but lumenmbusconfig.dat could not be saved !";

// --- display settings -------------------------------------------------------------------------
inline constexpr char kMsgReadCommunicationError[] = " Read communication error !";
inline constexpr char kMsgContrastRange[] = "should between 10 and 40";
inline constexpr char kMsgWriteCommunicationError[] = "Write communication error !";

}  // namespace outputs
