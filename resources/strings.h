#pragma once
// The string table: message texts by number.
#include <string>

namespace res {

constexpr int kIdsAboutBox = 101;
constexpr int kIdsNoCommunication102 = 102;
constexpr int kIdsReallyCalibrate = 104;
constexpr int kIdsNoCommunication = 116;
constexpr int kIdsPasswordNotValid = 117;
constexpr int kIdsComPortNotAvailable = 119;
constexpr int kIdsCalibrationFailed = 122;
constexpr int kIdsConnectServiceKey = 121;
constexpr int kIdsHeartBeatFailed = 124;
constexpr int kIdsNoDeviceFound = 125;
constexpr int kIdsCharacteristicInconsistent = 126;

// The text of string `id`, or an empty string when the table has none (as loading it would give).
std::string LoadString(int id);

}  // namespace res
