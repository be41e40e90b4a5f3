/*
 * Message-box texts for failures of the device layer, one constant per failed identification step
 * or read, plus the device name shown for a sensor reached over HART. Callers pick the text of the
 * step that failed; nothing here decides when a message is shown.
 */
#pragma once
// The texts the device layer shows in message boxes, exactly as the users have always seen them.

namespace device {

// Each text is an inline constexpr char array, so every translation unit shares one object and
// sizeof counts the terminating zero. Spelling, spacing and punctuation are kept exactly as shown,
// so any edit changes what users see on screen.
inline constexpr const char kMsgGetDeviceTypeFailed[] = "Get device type failed!";
inline constexpr const char kMsgDeviceTypeUnknown[] = "Device type is unknown!";
inline constexpr const char kMsgNotTheRightFlowmeter[] =
    "not the right flowmeter ,unknown device, failed !";

// The read-failure texts; each names one value or channel, so the message matches the read that
// stopped.
inline constexpr const char kMsgGetOutputUnitFailed[] = "get output unit failed !";
inline constexpr const char kMsgGetSoftwareReleaseFailed[] = "get software release failed !";
inline constexpr const char kMsgReadDataFailed[] = "read data failed !";
inline constexpr const char kMsgReadSerialNumberFailed[] = "read serial number failed !";
inline constexpr const char kMsgReadItemNumberFailed[] = "read item number failed !";
inline constexpr const char kMsgReadDeviceInfoFailed[] = "read device info failed !";
inline constexpr const char kMsgGetErrorCodeFailed[] = "get error code failed !";
inline constexpr const char kMsgGetExApproveFailed[] = "get ExApprove model failed !";
inline constexpr const char kMsgGetControl3Failed[] = "get Control3 failed !";
inline constexpr const char kMsgGetOperationHourFailed[] = "get operation hour failed !";
inline constexpr const char kMsgGetTemperatureFailed[] = "get temperature failed !";
inline constexpr const char kMsgReadLastRunningTimeFailed[] = "read last running time failed !";
inline constexpr const char kMsgGetDeviceNameFailed[] = "get deivce name failed !";
inline constexpr const char kMsgGetConsumption2Failed[] = "get consumption2 failed !";
inline constexpr const char kMsgGetChannel8Failed[] = "get channel8 failed !";
inline constexpr const char kMsgGetChannel5Failed[] = "get channel5 failed !";
inline constexpr const char kMsgGetChannel6Failed[] = "get channel6 failed !";
inline constexpr const char kMsgGetChannel7Failed[] = "get channel7 failed !";
inline constexpr const char kMsgGetChannel0Failed[] = "get channel0 failed !";
inline constexpr const char kMsgGetScaleFailed[] = "get scale failed !";
inline constexpr const char kMsgReadCalculationDataFailed[] = "read calculation data failed !";

// The device name shown for a sensor reached over HART, where it is not read.
inline constexpr const char kHartDeviceName[] = "LUMEN";

}  // namespace device
