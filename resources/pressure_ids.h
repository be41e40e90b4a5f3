#pragma once
// Control ids of the pressure calibration dialog (dialog 183).
namespace res::pressure {

constexpr int kDialogId = 183;

constexpr int kMeasuredPressure = 1107;
constexpr int kAmbientPressure = 1106;
constexpr int kOffsetPressure = 1108;
constexpr int kRemoveOffset = 1131;

// Window timer of the pressure poll.
constexpr int kPollTimer = 8102;

}  // namespace res::pressure
