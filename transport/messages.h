#pragma once
// The texts the transport shows in message boxes, exactly as the users have always seen them.

namespace transport {

inline constexpr const char kMsgPortInvalidHandle[] = "the port opened is invalid handle value ! ";
inline constexpr const char kMsgChecksumNotEqual[] = "received checksum is not equal !";
inline constexpr const char kMsgHartCommunicationError[] =
    "communication error between the main device and the slave device !";
inline constexpr const char kMsgSioPortFailed[] = "read the Sio port failed !";
inline constexpr const char kMsgBluetoothSocketFailed[] =
    "create socket for the bluetooth fialed !";
inline constexpr const char kMsgCommunicationError[] = "Communication Error!";

}  // namespace transport
