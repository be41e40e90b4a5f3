#pragma once
// The unit catalogue: one-byte unit codes, their labels, the decoding of the sensor's two unit
// flag bytes into the current unit codes, and the conversion of flows out of m3/h.
#include <array>
#include <cstdint>
#include <string>

namespace flow {

using UnitCode = uint8_t;

inline constexpr int kUnitCodeCount = 121;

// Plain ASCII labels indexed by unit code. Reserved codes carry one space, code 39 is empty.
extern const std::array<const char*, kUnitCodeCount> kUnitLabels;

// Unit codes the rest of the program refers to by name.
namespace unit {
inline constexpr UnitCode kNone = 0;
inline constexpr UnitCode kCelsius = 1;
inline constexpr UnitCode kFahrenheit = 2;
inline constexpr UnitCode kMetrePerSecond = 10;
inline constexpr UnitCode kFeetPerMinute = 11;
inline constexpr UnitCode kNormMetrePerSecond = 12;
inline constexpr UnitCode kNormFeetPerMinute = 13;
inline constexpr UnitCode kCubicMetrePerHour = 14;
inline constexpr UnitCode kCubicMetrePerMinute = 15;
inline constexpr UnitCode kLitrePerMinute = 16;
inline constexpr UnitCode kLitrePerSecond = 17;
inline constexpr UnitCode kCubicFeetPerMinute = 18;
inline constexpr UnitCode kNormCubicMetrePerHour = 19;
inline constexpr UnitCode kNormCubicMetrePerMinute = 20;
inline constexpr UnitCode kNormLitrePerMinute = 21;
inline constexpr UnitCode kNormLitrePerSecond = 22;
inline constexpr UnitCode kNormCubicFeetPerMinute = 23;
inline constexpr UnitCode kCubicMetre = 24;
inline constexpr UnitCode kLitre = 25;
inline constexpr UnitCode kCubicFeet = 26;
inline constexpr UnitCode kNormCubicMetre = 27;
inline constexpr UnitCode kNormLitre = 28;
inline constexpr UnitCode kNormCubicFeet = 29;
inline constexpr UnitCode kEmpty = 39;
inline constexpr UnitCode kMillivolt = 40;
inline constexpr UnitCode kMilliampere = 44;
inline constexpr UnitCode kKilogramPerSecond = 46;
inline constexpr UnitCode kKilogram = 47;
inline constexpr UnitCode kKilogramPerHour = 52;
inline constexpr UnitCode kKilogramPerMinute = 53;
inline constexpr UnitCode kTonnePerHour = 117;
inline constexpr UnitCode kPoundPerHour = 118;
inline constexpr UnitCode kTonne = 119;
inline constexpr UnitCode kPound = 120;
}  // namespace unit

// The label of a code; codes outside the table read as one space, like a reserved code.
const char* UnitLabel(int code);

// What a measured value is, where its unit code leaves the unit unsaid.
enum class Measure { kTemperature, kAnalogOutput, kOther };

// True for a code whose label names no unit: 0, 39, the reserved codes and codes outside the
// table (the second model sends its ambient temperature and analog outputs with unit code 0).
bool NamesNoUnit(int code);

// The unit the program's own texts give a measured value (the recording's columns, the trend,
// the copied values, the service report): the label of its code, a temperature with the degree
// sign ("°C" for "C", "°F" for "F"); a code that names no unit gives the unit the measure always
// has (°C for a temperature, mA for an analog output), or "" for any other measure. The main
// window's unit fields keep the plain labels.
std::string OwnUnitText(int code, Measure measure);

// Unit flags A (parameter memory 59).
namespace flags_a {
inline constexpr uint8_t kWritten = 0x01;
inline constexpr uint8_t kImperial = 0x02;
inline constexpr uint8_t kCubicMetrePerMinute = 0x04;
inline constexpr uint8_t kLitrePerSecond = 0x08;
inline constexpr uint8_t kLitrePerMinute = 0x10;
inline constexpr uint8_t kConsumptionCubicMetre = 0x20;
inline constexpr uint8_t kKilogramPerSecond = 0x40;
inline constexpr uint8_t kTonnePerHour = 0x80;
}  // namespace flags_a

// Unit flags B (parameter memory 177).
namespace flags_b {
inline constexpr uint8_t kKilogramPerMinute = 0x01;
inline constexpr uint8_t kKilogramPerHour = 0x02;
inline constexpr uint8_t kTemperatureCompensation = 0x04;
inline constexpr uint8_t kNorm = 0x08;
inline constexpr uint8_t kPoundPerHour = 0x40;
}  // namespace flags_b

struct UnitCodes {
  UnitCode velocity = 0;
  UnitCode flow = 0;
  UnitCode consumption = 0;
};

// Which flow-unit bit wins when several are set. The flow settings decode in catalogue order;
// the sensor's output-unit read has always tested l/min before l/s and t/h before the kg units.
// The flow settings write sets a single flow bit, for which both orders agree.
enum class FlowRuleOrder { kCatalogue, kOutputUnitsRead };

UnitCodes UnitCodesFromFlags(uint8_t flags_a, uint8_t flags_b,
                             FlowRuleOrder order = FlowRuleOrder::kCatalogue);

// The factor that turns a flow in m3/h into the flow unit `code`; mass units need the density
// in kg/m3. Codes that are not flow units leave the value unchanged (factor 1).
double FlowUnitFactor(int code, double density_kg_m3 = 0.0);

// Labels the flow settings show for a flow unit, plain and Norm.
struct FlowUnitLabelRow {
  UnitCode flow_code;
  const char* flow_plain;
  const char* flow_norm;  // nullptr where Norm is not available
  const char* consumption_plain;
  const char* consumption_norm;  // nullptr where Norm is not available
  // l/min and l/s count in l or m3, whichever consumption unit is chosen.
  bool consumption_selectable;
};

inline constexpr int kFlowUnitLabelRowCount = 10;
extern const std::array<FlowUnitLabelRow, kFlowUnitLabelRowCount> kFlowUnitLabelRows;

struct FlowUnitLabels {
  const char* flow = "";
  const char* consumption = "";
  bool norm_available = false;
};

// The flow and consumption labels of the flow settings for `flow_code`; `norm` only applies
// where the unit has a Norm form. `consumption_in_cubic_metres` picks m3 over l for l/min and
// l/s. Codes that are not flow units give empty labels.
FlowUnitLabels FlowSettingsLabels(int flow_code, bool norm, bool consumption_in_cubic_metres);

}  // namespace flow
