// The Flow Settings controls read back into the record, the values worked out from them, and
// the check of every typed number before OK writes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "areas/flow_area.h"
#include "configuration/area_journal.h"
#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "flow/dialogs/insertion_depth_dlg.h"
#include "flow/dialogs/messages.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/dialogs/velocity_setting_parts.h"
#include "flow/flow_at_velocity.h"
#include "flow/gas_selection.h"
#include "flow/profile_factor.h"
#include "flow/settings/flow_settings_io.h"
#include "resources/dialogs.h"
#include "resources/flow_settings_ids.h"
#include "resources/progress_ids.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"
#include "units/unit_catalogue.h"

namespace flow {

using namespace res::flow_settings;
namespace ft = flow_type_bits;
using namespace velocity_setting;

// --- collect and recompute ---------------------------------------------------------------------

bool CVelocitySetting::Collect() {
  FlowSettingsRecord& r = record_;
  if (input_.device_type == device::kDeviceTypeSecond) {
    const std::string cut = GetText(kCutOff);
    if (cut != "10" && cut != "20" && cut != "30") {
      MessageBox(kMsgCutOffValues);
      return false;
    }
  }
  // Values whose text the technician left as shown keep the exact value read; only changed texts
  // are read as numbers.
  const std::optional<double> shown_gas_constant = Untouched(kGasConstant);
  const double gas_constant =
      shown_gas_constant ? *shown_gas_constant : ui::LenientDouble(GetText(kGasConstant));
  r.gas_constant = static_cast<float>(gas_constant);
  if (gas_constant < kMinGasConstant || gas_constant > kMaxGasConstant) {
    MessageBox(kMsgGasConstantRange);
    return false;
  }

  // A typed number, with a decimal comma shown as a point afterwards; the value read while the
  // text is as it was shown.
  auto typed = [this](int id) -> float {
    const double value = NumberWithPoint(id);
    if (const std::optional<double> raw = Untouched(id)) return static_cast<float>(*raw);
    return static_cast<float>(value);
  };
  const float d = typed(kPipeDiameter);
  if (!Untouched(kPipeDiameter)) r.pipe_area = d * d * kPi * 0.25f;  // else the sensor's own
  r.pipe_diameter = d;
  // The grade is the low seven bits; the volume-flow bit is the sensor's and is kept.
  const int grade = ui::LenientInt(GetText(kFilterGrade));
  r.filter_grade =
      static_cast<uint8_t>((grade & kFilterGradeBits) | (r.filter_grade & kVolumeFlowBit));
  r.profile_factor = ProfileFactor(d, input_.device_type);
  const float t = typed(kReferenceTemperature);  // the value read is in kelvin already
  r.reference_temperature = Untouched(kReferenceTemperature) ? t : t + kKelvinOffset;
  float over = typed(kOverPressure);
  if (!Untouched(kOverPressure)) over = std::clamp(over, 0.0f, kMaxOverPressure);
  r.over_pressure = over;
  r.reference_pressure = typed(kReferencePressure);
  r.user_offset = typed(kUserOffset);
  r.user_slope = typed(kUserSlope);
  r.temperature_coefficient = typed(kTemperatureCoefficient);

  uint8_t a = flags_a::kWritten | flags_a::kConsumptionCubicMetre;
  uint8_t b = r.unit_flags_b & 0xBC;
  constexpr uint8_t kNoM3 = static_cast<uint8_t>(~flags_a::kConsumptionCubicMetre);
  if (IsChecked(kTemperatureCompensation)) {
    b |= flags_b::kTemperatureCompensation;
  } else {
    b &= static_cast<uint8_t>(~flags_b::kTemperatureCompensation);
  }
  if (IsChecked(kUnitCfm)) {
    a = (a & kNoM3) | flags_a::kImperial;
  } else if (IsChecked(kUnitM3min)) {
    a |= flags_a::kCubicMetrePerMinute;
  } else if (IsChecked(kUnitLs)) {
    a |= flags_a::kLitrePerSecond;
    if (IsChecked(kConsL)) a &= kNoM3;
  } else if (IsChecked(kUnitLmin)) {
    a |= flags_a::kLitrePerMinute;
    if (IsChecked(kConsL)) a &= kNoM3;
  } else if (IsChecked(kUnitKgs)) {
    a = (a & kNoM3) | flags_a::kKilogramPerSecond;
  } else if (IsChecked(kUnitKgmin)) {
    b |= flags_b::kKilogramPerMinute;
    a &= kNoM3;
  } else if (IsChecked(kUnitKgh)) {
    b |= flags_b::kKilogramPerHour;
    a &= kNoM3;
  } else if (IsChecked(kUnitTh)) {
    a = (a & kNoM3) | flags_a::kTonnePerHour;
  } else if (IsChecked(kUnitLbh)) {
    b |= flags_b::kPoundPerHour;
    a &= kNoM3;
  }
  if (IsChecked(kNormUnits)) {
    b |= flags_b::kNorm;
  } else {
    b &= static_cast<uint8_t>(~flags_b::kNorm);
  }
  r.unit_flags_a = a;
  r.unit_flags_b = b;

  flow_type_ &= ft::kOtherFunctions;
  // The steam bit follows the gas: a sensor set to steam must be told so with its flow type.
  if (gas_type_name_ == kSteamName) flow_type_ |= ft::kSteam;
  if (IsChecked(kFlowTypeFlow)) flow_type_ |= ft::kFlow;
  if (IsChecked(kFlowTypeDryAir)) flow_type_ |= ft::kDryAirFlow;
  if (IsChecked(kFlowTypeFad)) flow_type_ |= ft::kFreeAirDelivery;
  if (IsChecked(kFlowTypeActual)) flow_type_ |= ft::kActualFlow;

  SetFormatted(kDensity, "%f",
               r.reference_pressure * 0.02777f / (r.gas_constant * r.reference_temperature));
  Refresh();
  return true;
}

void CVelocitySetting::Recompute() {
  SetText(kStatusLine, " ");
  FlowInputs in;
  in.device_type = input_.device_type;
  in.list_position = GetCurSel(kGasList);
  in.flow_unit_code = current_flow_unit_;
  auto same = [](double v) { return v; };
  in.diameter_mm = FieldValue(kPipeDiameter, same);
  in.area_mm2 = Untouched(kPipeDiameter) && input_.device_type != device::kDeviceTypeStructured
                    ? record_.pipe_area
                    : in.diameter_mm * in.diameter_mm * kPi * 0.25f;
  in.gas_constant = record_.gas_constant;
  in.t_ref_kelvin = FieldValue(kReferenceTemperature,
                               [](double c) { return c + static_cast<double>(kKelvinOffset); });
  in.p_ref_hpa = FieldValue(kReferencePressure, same);
  in.cal_gas_constant =
      CalibrationGasConstantFor(input_.device_type, gas_type_name_, cal_name2_,
                                record_.cal_gas_constant, record_.cal_gas_constant2);
  in.cal_temperature = record_.cal_temperature;
  in.cal_pressure = record_.cal_pressure;
  auto percent = [](double v) { return v / 100.0; };
  in.process_rh = FieldValue(kProcessHumidity, percent);
  in.process_t_celsius = FieldValue(kProcessTemperature, same);
  in.inlet_p_bar = FieldValue(kInletPressure, same);
  in.process_p_bar = FieldValue(kProcessPressure, same) + in.inlet_p_bar;
  in.inlet_rh = FieldValue(kInletHumidity, percent);
  in.inlet_t_celsius = FieldValue(kInletTemperature, same);

  const FlowLimits limits =
      ComputeFlowLimits(in, FlowTypeFromByte(flow_type_), maximum_velocity_, cut_off_);
  SetText(kStatusLine, limits.status_text);
  SetText(kMaximumFlow, limits.maximum_text);
  SetText(kMinimumFlow, limits.minimum_text);
  maximum_flow_ = limits.maximum;
  minimum_flow_ = limits.minimum;
  if (limits.status == FlowLimitStatus::kOk) {
    record_.maximum_flow = static_cast<float>(limits.maximum);
    record_.minimum_flow = static_cast<float>(limits.minimum);
  }
  Refresh();
}

// --- OK ------------------------------------------------------------------------------------------

namespace {

// What each changed number field of the dialog may hold.
struct NumberField {
  int id;
  ui::NumberRange range;
  bool second_model_only;
};

constexpr double kAny = std::numeric_limits<double>::infinity();

const NumberField kNumberFields[] = {
    {kReferenceTemperature, {"Reference temperature", -50.0, 200.0, "°C"}, false},
    {kReferencePressure, {"Reference pressure", 100.0, 20000.0, "hPa"}, false},
    {kOverPressure, {"Over pressure", 0.0, 15000.0, "hPa"}, false},
    {kPipeDiameter, {"Pipe diameter", 1.0, 10000.0, "mm"}, false},
    {kFilterGrade, {"Filter grade", 0.0, 127.0, ""}, false},
    {kUserSlope, {"User slope", -kAny, kAny, ""}, false},
    {kCutOff, {"Cut-Off value", 0.0, 100.0, "Nm/s"}, false},
    {kTemperatureCoefficient, {"Temp. coeff.", -kAny, kAny, ""}, false},
    {kProcessPressure, {"Process Pressure", -1.0, 100.0, "barg"}, true},
    {kProcessTemperature, {"Process Temperature", -50.0, 250.0, "°C"}, true},
    {kProcessHumidity, {"Process humidity", 0.0, 100.0, "%"}, true},
    {kInletPressure, {"Inlet Pressure", 0.1, 20.0, "bar"}, true},
    {kInletTemperature, {"Inlet Temperature", -50.0, 100.0, "°C"}, true},
    {kInletHumidity, {"Inlet Humidity", 0.0, 100.0, "%"}, true},
};

}  // namespace

bool CVelocitySetting::CheckTypedNumbers() {
  const bool second = input_.device_type == device::kDeviceTypeSecond;
  for (const NumberField& f : kNumberFields) {
    if (f.second_model_only && !second) continue;
    // A field the technician cannot edit, or did not, holds what the sensor holds.
    if (!IsEnabled(f.id) || !IsVisible(f.id) || Untouched(f.id)) continue;
    // The second model's cut-off has its own check with its own message.
    if (f.id == kCutOff && second) continue;
    const std::string text = GetText(f.id);
    const bool whole = f.id == kFilterGrade;
    const bool number =
        whole ? ui::StrictInteger(text).has_value() : ui::StrictDouble(text).has_value();
    // An over pressure outside its range is brought into it, as it always was.
    const bool in_range = f.id == kOverPressure || ui::NumberInRange(text, f.range);
    if (!number || !in_range) {
      MessageBox(ui::RangeMessage(f.range));
      return false;
    }
  }
  const int counters[] = {kCounterStandard, kCounterReverse};
  for (int i = 0; i < 2; ++i) {
    if (!IsEnabled(counters[i])) continue;
    // Only a text that is no whole number at all gets this; a number too big or negative gets the
    // counter message.
    if (!ui::StrictInteger(GetText(counters[i]))) {
      MessageBox(ui::RangeMessage(kCounterFields[i]));
      return false;
    }
  }
  return true;
}

}  // namespace flow
