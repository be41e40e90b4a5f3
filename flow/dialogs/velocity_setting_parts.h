#pragma once
// What the Flow Settings dialog's files share: the outputs' measurement bits and the labels of
// the rescaling question. For the dialog's own files only.
#include <cstdint>
#include <cstdio>
#include <string>

#include "flow/flow_settings_record.h"
#include "ui/number_text.h"
#include "units/unit_catalogue.h"

namespace flow::velocity_setting {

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
