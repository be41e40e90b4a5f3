#pragma once
// What the calibration dialogs keep between their openings. The main window owns one of these
// for the whole run and hands the dialogs their part, so that reopening a dialog continues where
// the last opening stopped.
#include <array>

namespace calibration {

// The zero point calibration's running average of the sensor output.
struct ZeroFlowSamples {
  static constexpr int kSlots = 10;
  std::array<float, kSlots> slots{};
  int fill = 0;      // the slot the next sample goes to, 0 to 9
  int failures = 0;  // consecutive failed reads
};

// The pressure calibration's running mean of the measured pressure, in hPa.
struct PressureSamples {
  static constexpr int kSlots = 6;
  std::array<float, kSlots> slots_hpa{};
  int fill = 0;    // the slot the next sample goes to, 0 to 5
  int filled = 0;  // slots that hold a sample of this run, up to kSlots
  // The sensor's pressure offset as last read or written, bar.
  float offset_bar = 0.0f;
};

struct CalibrationState {
  ZeroFlowSamples zero_flow;
  PressureSamples pressure;
};

}  // namespace calibration
