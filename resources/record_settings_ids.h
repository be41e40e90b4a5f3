#pragma once
// Control ids of the recording settings dialog (dialog 210, our own).
namespace res::record_settings {

constexpr int kDialogId = 210;
constexpr int kHours = 1001;
constexpr int kMinutes = 1002;
constexpr int kSeconds = 1003;
constexpr int kFileName = 1004;
constexpr int kDescription = 1005;
constexpr int kAverage = 1006;
constexpr int kFolder = 1007;
constexpr int kBrowse = 1008;

}  // namespace res::record_settings
