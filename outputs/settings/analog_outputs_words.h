#pragma once
// The analog outputs area in the words of the "Analogue output / Alarm" dialog: the names of its
// measurement and routing lists and the bits they stand for (the dialog fills its lists from
// these), and a record told line by line as the dialog shows it, for the service report.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "outputs/settings/analog_outputs_record.h"
#include "units/unit_catalogue.h"

namespace outputs {

// The measurement lists, by position, and the bit each position stands for.
inline constexpr std::array<const char*, 3> kMeasurements = {"Velocity", "Flow", "Temperature"};
inline constexpr std::array<uint8_t, 3> kMeasurementBits = {kMeasureVelocity, kMeasureFlow,
                                                            kMeasureTemperature};
inline constexpr int kPositionVelocity = 0;
inline constexpr int kPositionFlow = 1;
inline constexpr int kPositionTemperature = 2;

// The routing list's entries and the source bit each stands for.
inline constexpr char kEntryFlow[] = "Flow";
inline constexpr char kEntryStandardCounter[] = "Std. Counter";
inline constexpr char kEntryReverseCounter[] = "Rev. Counter";
inline constexpr char kEntryTemperature[] = "Temperature";
inline constexpr char kEntryVelocity[] = "Velocity";
struct RoutingEntry {
  const char* text;
  uint8_t bit;
};
inline constexpr std::array<RoutingEntry, 5> kAlarmSources = {{
    {kEntryFlow, kRouteFlow},
    {kEntryStandardCounter, kRouteStandardCounter},
    {kEntryReverseCounter, kRouteReverseCounter},
    {kEntryTemperature, kRouteTemperature},
    {kEntryVelocity, kRouteVelocity},
}};
inline constexpr std::array<RoutingEntry, 2> kPulseCounters = {{
    {kEntryStandardCounter, kRouteStandardCounter},
    {kEntryReverseCounter, kRouteReverseCounter},
}};

// What the dialog's lists and buttons show, for the bytes it writes.
struct OutputControls {
  int measurement1 = -1, measurement2 = -1;  // list positions; -1: the list shows nothing
  bool passive = false;                      // output 1 drives the loop passively
  bool alarm = false;                        // the alarm output (else the pulse output)
  std::string routing_entry;                 // the routing list's text
  int routing_position = -1;
  bool up = false;
  int pulses_per = 1;  // 1, 10 or 100 units
};

// The bytes of the record the dialog writes from what its controls show, every bit they do not
// show as `read` has it. An output whose list shows nothing keeps its measurement; the second
// model's output 2 byte (`second_model_output2`, none of its controls can be changed) goes back as
// read.
void ApplyOutputControls(const OutputControls& shown, const AnalogOutputsRecord& read,
                         bool second_model, uint8_t second_model_output2, AnalogOutputsRecord& out);

// One line of the area as the report shows it; `source` names the cell it comes from.
struct OutputLine {
  std::string caption;               // "Output 1"
  std::string value;                 // "Flow, 4–20 mA, active"
  std::vector<std::string> sources;  // the cells it tells: "output1_measurement"
};

// The record of a sensor of `device_type` told as the dialog shows it, scalings and thresholds
// with the units of `units` (the sensor's flow settings).
std::vector<OutputLine> DescribeAnalogOutputs(int device_type, const AnalogOutputsRecord& record,
                                              const flow::UnitCodes& units);

}  // namespace outputs
