#pragma once
// One poll of the online values as the recording and the trend keep it: plain numbers, no sensor
// types, so that nothing here depends on the sensor's protocol.
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace recording {

// The online values, in the order of the recording's columns.
enum class Quantity {
  kFlow,
  kVelocity,
  kCounter,
  kReverseCounter,
  kMediumTemperature,
  kAmbientTemperature,
  kSensorOutput,  // pressure on the second model
  kAnalogOutput1,
  kAnalogOutput2,
};
inline constexpr int kQuantityCount = 9;

inline constexpr int Index(Quantity q) {
  return static_cast<int>(q);
}
// Counters count: their mean over an interval means nothing, the last value is recorded.
inline constexpr bool IsCounter(Quantity q) {
  return q == Quantity::kCounter || q == Quantity::kReverseCounter;
}

struct LiveSample {
  bool ok = false;  // false: the poll failed and the values mean nothing
  std::array<double, kQuantityCount> values{};
  std::string flow_direction;  // as the window shows it: "Standard", "Reverse" or empty

  double Get(Quantity q) const { return values[Index(q)]; }
  void Set(Quantity q, double v) { values[Index(q)] = v; }
};

// A column the sensor has: the caption and unit the window shows, and how many decimals.
struct Column {
  Quantity quantity;
  std::string caption;  // without the window's trailing colon
  std::string unit;
  int decimals = 2;
};

}  // namespace recording
