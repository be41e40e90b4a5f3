#pragma once
// Control ids of the analog output dialog (dialog 111, "Analogue output / Alarm").
namespace res::analog_output {

constexpr int kDialogId = 111;

// Analog output 1.
constexpr int kOutput1Measurement = 1045;
constexpr int kOutput1Low = 1002;   // value at 4 mA
constexpr int kOutput1High = 1003;  // value at 20 mA
constexpr int kOutput1LowUnit = 1016;
constexpr int kOutput1HighUnit = 1017;
constexpr int kActiveCurrent = 1009;
constexpr int kPassiveCurrent = 1001;

// Analog output 2.
constexpr int kOutput2Measurement = 1046;
constexpr int kOutput2Low = 1006;
constexpr int kOutput2High = 1007;
constexpr int kOutput2LowUnit = 1019;
constexpr int kOutput2HighUnit = 1020;

// Switching output.
constexpr int kAlarmOutput = 1048;
constexpr int kPulseOutput = 1049;
constexpr int kRouting = 1047;
constexpr int kThreshold = 1012;
constexpr int kHysteresis = 1013;
constexpr int kThresholdUnit = 1021;
constexpr int kHysteresisUnit = 1022;
constexpr int kUp = 1014;
constexpr int kDown = 1015;
constexpr int kPulsePerUnit = 1029;
constexpr int kPulsePer10 = 1030;
constexpr int kPulsePer100 = 1023;

}  // namespace res::analog_output
