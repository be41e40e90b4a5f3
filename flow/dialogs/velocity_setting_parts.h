#pragma once
// What the Flow Settings dialog's files share: the outputs' measurement bits and the labels of
// the rescaling question. For the dialog's own files only.
#include <cstdint>
#include <cstdio>
#include <string>

#include "flow/flow_settings_record.h"
#include "resources/flow_settings_ids.h"
#include "ui/number_text.h"
#include "units/unit_catalogue.h"

namespace flow::velocity_setting {

using namespace res::flow_settings;

inline constexpr float kKelvinOffset = 273.15f;
inline constexpr float kMaxOverPressure = 15000.0f;
inline constexpr double kMaxGasConstant = 9999.991;
inline constexpr double kMinGasConstant = 1.0;
inline constexpr uint8_t kFilterGradeBits = 0x7F;
inline constexpr uint8_t kVolumeFlowBit = 0x80;

inline constexpr int kFlowUnitButtons[] = {kUnitM3h, kUnitM3min, kUnitLmin, kUnitLs, kUnitCfm,
                                           kUnitKgs, kUnitKgmin, kUnitKgh,  kUnitTh, kUnitLbh};
inline constexpr int kConsumptionButtons[] = {kConsM3, kConsL, kConsCf, kConsKg, kConsT, kConsLb};
inline constexpr int kFlowTypeButtons[] = {kFlowTypeFlow, kFlowTypeDryAir, kFlowTypeFad,
                                           kFlowTypeActual};
inline constexpr int kConditionEdits[] = {kProcessHumidity, kProcessTemperature, kProcessPressure,
                                          kInletHumidity,   kInletTemperature,   kInletPressure};

// What a flow-unit button selects: its unit code, the consumption button it checks and whether
// that one stays enabled, the consumption buttons it leaves enabled, and whether the Norm check
// box applies.
struct FlowUnitRule {
  int button;
  int code;
  int consumption;           // checked
  bool consumption_enabled;  // the checked one stays clickable
  int also_enabled;          // a second consumption button left enabled, 0 for none
  bool norm;
  bool collects;               // mass units check the settings before the limits are shown
  bool keep_other_mass_units;  // kg/h leaves lb and t enabled (but unchecked)
};

inline constexpr FlowUnitRule kFlowUnitRules[] = {
    {kUnitM3h, unit::kCubicMetrePerHour, kConsM3, true, 0, true, false, false},
    {kUnitM3min, unit::kCubicMetrePerMinute, kConsM3, true, 0, true, false, false},
    {kUnitLmin, unit::kLitrePerMinute, kConsL, true, kConsM3, true, false, false},
    {kUnitLs, unit::kLitrePerSecond, kConsL, true, kConsM3, true, false, false},
    {kUnitCfm, unit::kCubicFeetPerMinute, kConsCf, true, 0, false, false, false},
    {kUnitKgs, unit::kKilogramPerSecond, kConsKg, false, 0, false, true, false},
    {kUnitKgmin, unit::kKilogramPerMinute, kConsKg, false, 0, false, true, false},
    {kUnitKgh, unit::kKilogramPerHour, kConsKg, false, 0, false, true, true},
    {kUnitTh, unit::kTonnePerHour, kConsT, false, 0, false, true, false},
    {kUnitLbh, unit::kPoundPerHour, kConsLb, false, 0, false, true, false},
};

inline const FlowUnitRule* RuleFor(int button) {
  for (const FlowUnitRule& r : kFlowUnitRules)
    if (r.button == button) return &r;
  return nullptr;
}

inline bool IsIn(int id, const int* ids, int n) {
  for (int i = 0; i < n; ++i)
    if (ids[i] == id) return true;
  return false;
}

template <size_t N>
bool IsIn(int id, const int (&ids)[N]) {
  return IsIn(id, ids, static_cast<int>(N));
}

// The flow-unit button that unit flags name, first matching rule first.
inline int FlowUnitButtonFromFlags(uint8_t a, uint8_t b) {
  if (a & flags_a::kImperial) return kUnitCfm;
  if (a & flags_a::kCubicMetrePerMinute) return kUnitM3min;
  if (a & flags_a::kLitrePerSecond) return kUnitLs;
  if (a & flags_a::kLitrePerMinute) return kUnitLmin;
  if (a & flags_a::kKilogramPerSecond) return kUnitKgs;
  if (b & flags_b::kKilogramPerMinute) return kUnitKgmin;
  if (b & flags_b::kKilogramPerHour) return kUnitKgh;
  if (b & flags_b::kPoundPerHour) return kUnitLbh;
  if (a & flags_a::kTonnePerHour) return kUnitTh;
  return kUnitM3h;
}

// Output measurement bits: bit 0 velocity, bit 1 flow.
inline constexpr uint8_t kCarriesVelocity = 0x01;
inline constexpr uint8_t kCarriesFlow = 0x02;

// The structured model names an output's measurement by a code of 1 to 5, one per bit.
inline uint8_t MeasurementFromCode(uint8_t code) {
  return (code >= 1 && code <= 5) ? static_cast<uint8_t>(1u << (code - 1)) : 0;
}

// The plain flow label of the rescaling prompt.
const char* PromptUnit(uint8_t a, uint8_t b, int velocity_unit);

// The consumption counters' fields and their ranges.
inline const ui::NumberRange kCounterFields[] = {
    {"Consumption counter(standard)", 0.0, 1999999999.0, ""},
    {"Consumption counter(reverse)", 0.0, 1999999999.0, ""},
};

inline std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace flow::velocity_setting
