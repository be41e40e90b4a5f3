#pragma once
// Control ids of the zero point calibration dialog (dialog 134).
namespace res::zero_flow {

constexpr int kDialogId = 134;

constexpr int kSensorOutput = 1117;
constexpr int kSensorOutputUnit = 1119;
constexpr int kUserZeroPoint = 1121;
constexpr int kUserZeroPointUnit = 1120;
constexpr int kProgress = 1049;

// Window timer of the sensor-output poll and the measurement's clock.
constexpr int kPollTimer = 8003;

}  // namespace res::zero_flow
