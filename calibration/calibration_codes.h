#pragma once
// Result codes of the calibration operations; the dialogs turn them into their messages.

namespace calibration {

inline constexpr int kCalibrationOk = 0;
// An exchange with the sensor failed; the failing command's own code is not passed on.
inline constexpr int kCommunicationFailed = 1;
// The measured zero signal is not below the sensor's upper signal U1.
inline constexpr int kZeroSignalTooHigh = 2;
// The sensor's characteristic points give no finite line through the zero signal.
inline constexpr int kNoUsableLine = 3;
// The measurement ended without a single valid sample.
inline constexpr int kNoSamples = 4;
// A write failed halfway and putting the old cells back failed as well: the sensor may hold a
// zero signal, slope and intercept that do not belong together.
inline constexpr int kCharacteristicInconsistent = 5;

}  // namespace calibration
