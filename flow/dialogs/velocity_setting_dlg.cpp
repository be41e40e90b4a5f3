/*
 * Builds the Flow Settings dialog and fills its controls from the record read from the sensor.
 * ShowValue shows each number as formatted text and remembers the exact value read; Untouched and
 * FieldValue hand that value back while the text is unchanged, so reopening and pressing OK writes
 * no rounded values. Present works out the pipe diameter, chooses the reference condition by
 * matching the record's values, picks the steam or normal rule, builds the gas list and checks the
 * unit button matching the record's flag bytes. A gas choice is copied into a GasChoiceState,
 * applied, and copied back only when it names a gas.
 */
#include "flow/dialogs/velocity_setting_dlg.h"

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

CVelocitySetting::CVelocitySetting(ui::Toolkit& toolkit, device::DeviceContext& device,
                                   const FlowSettingsInput& input, ScaleAnalogOutput scale)
    : ui::Dialog(toolkit, res::FlowSettingsDialog()),
      device_(device),
      input_(input),
      scale_(std::move(scale)) {
  // The unit starts as the caller's flow unit, not the member's default of 14.
  current_flow_unit_ = input.flow_unit;
}

void CVelocitySetting::SetFormatted(int id, const char* format, double value) {
  SetText(id, Format(format, value));
}

// Example: a record temperature shown as "20.0" °C keeps the kelvin value read. While the text
// stays "20.0", Untouched returns that kelvin value, which is why Collect adds no offset to
// untouched temperatures.
void CVelocitySetting::ShowValue(int id, const char* format, double shown, double raw) {
  const std::string text = Format(format, shown);
  SetText(id, text);
  shown_.Remember(id, text, raw);
}

std::optional<double> CVelocitySetting::Untouched(int id) const {
  return shown_.Unchanged(id, GetText(id));
}

float CVelocitySetting::FieldValue(int id, double (*from_text)(double)) const {
  if (const std::optional<double> raw = Untouched(id)) return static_cast<float>(*raw);
  // Only a changed text is parsed and then converted. The reference temperature's lambda, for
  // instance, turns a typed 20.5 °C into kelvin by adding kKelvinOffset.
  return static_cast<float>(from_text(ui::LenientDoubleComma(GetText(id))));
}

double CVelocitySetting::NumberWithPoint(int id) {
  std::string text = GetText(id);
  bool changed = false;
  for (char& ch : text) {
    if (ch == ',') {
      ch = '.';
      changed = true;
    }
  }
  // The edit is rewritten only when a comma was replaced, so an unchanged field keeps its text and
  // stays untouched.
  if (changed) SetText(id, text);
  return ui::LenientDouble(text);
}

void CVelocitySetting::Present() {
  const int type = input_.device_type;
  const bool second = type == device::kDeviceTypeSecond;
  FlowSettingsRecord& r = record_;

  // The structured model keeps its stored diameter when it is positive. Every other case derives
  // the diameter from the stored pipe area.
  const float d = type == device::kDeviceTypeStructured && r.pipe_diameter > 0.0f
                      ? r.pipe_diameter
                      : PipeDiameterFromArea(r.pipe_area);
  r.pipe_diameter = d;
  ShowValue(kPipeDiameter, "%.1f", d, d);
  // The profile factor is always worked out again from the diameter and model, replacing the value
  // read.
  r.profile_factor = ProfileFactor(d, type);
  SetFormatted(kProfileFactor, "%.3f", r.profile_factor);
  ShowValue(kOverPressure, "%.0f", r.over_pressure, r.over_pressure);
  SetText(kFilterGrade, std::to_string(r.filter_grade & kFilterGradeBits));
  ShowValue(kTemperatureCoefficient, "%.5f", r.temperature_coefficient, r.temperature_coefficient);
  SetCheck(kTemperatureCompensation, r.unit_flags_b & flags_b::kTemperatureCompensation);

  const float t = r.reference_temperature - kKelvinOffset;
  const float p = r.reference_pressure;
  int condition;
  // The condition is matched with small tolerances. For example, 20.01 °C at 1000.0 hPa is
  // standard; anything matching neither norm nor standard is a customer condition, and only then
  // can both fields be edited.
  if (std::fabs(t) < 0.02f && std::fabs(p - 1013.25f) < 0.03f) {
    condition = kNormCondition;
    // The field shows °C but remembers the record's kelvin value as raw.
    ShowValue(kReferenceTemperature, "%.2f", t + 0.00001, r.reference_temperature);
    ShowValue(kReferencePressure, "%.2f", p, p);
  } else if (std::fabs(t - 20.0f) < 0.02f && std::fabs(p - 1000.0f) < 0.01f) {
    condition = kStandardCondition;
    ShowValue(kReferenceTemperature, "%.1f", t, r.reference_temperature);
    ShowValue(kReferencePressure, "%.1f", p, p);
  } else {
    condition = kCustomerCondition;
    ShowValue(kReferenceTemperature, "%.1f", t, r.reference_temperature);
    ShowValue(kReferencePressure, "%.1f", p, p);
  }
  SetCheck(kNormCondition, condition == kNormCondition);
  SetCheck(kStandardCondition, condition == kStandardCondition);
  SetCheck(kCustomerCondition, condition == kCustomerCondition);
  Enable(kReferenceTemperature, condition == kCustomerCondition);
  Enable(kReferencePressure, condition == kCustomerCondition);

  SetText(kCounterStandard, std::to_string(standard_counter_));
  SetText(kCounterReverse, std::to_string(reverse_counter_));
  SetText(kCounterStandardUnit, UnitLabel(standard_counter_unit_));
  SetText(kCounterReverseUnit, UnitLabel(reverse_counter_unit_));

  // The cut-off shows whole numbers on the second model and three decimals on the main model;
  // other models show an empty field.
  if (second) {
    ShowValue(kCutOff, "%0.0f", cut_off_, cut_off_);
  } else if (type == device::kDeviceTypeMain) {
    ShowValue(kCutOff, "%0.3f", cut_off_, cut_off_);
  } else {
    SetText(kCutOff, "");
  }

  if (gas_type_name_ == kSteamName) {
    flow_type_ |= ft::kSteam;
    SteamModeRule();
  } else {
    NormalModeRule();
    flow_type_ &= static_cast<uint8_t>(~ft::kSteam);
  }

  // The calibration and gas names are derived from their constants only when nothing has set them
  // yet. The structured model takes the record's constant, the others the register value.
  if (cal_name_.empty()) {
    const float constant =
        type == device::kDeviceTypeStructured ? r.cal_gas_constant : cal_gas_constant_register_;
    cal_name_ = GasNameFromConstant(constant);
  }
  if (gas_type_name_.empty()) gas_type_name_ = GasNameFromConstant(r.gas_constant);

  SetText(kMaximumFlowUnit, "m3/h");
  SetText(kMinimumFlowUnit, "m3/h");
  SetFormatted(kDensity, "%f",
               r.reference_pressure * 0.02777f / (r.reference_temperature * r.gas_constant));
  // The user offset is shown as read, and cannot be changed here; the third model keeps none.
  Enable(kUserOffset, false);
  // The structured model hides the user offset entirely; the others show it read-only.
  if (type == device::kDeviceTypeStructured) {
    for (int id : {kUserOffsetCaption, kUserOffset, kUserOffsetUnit}) Show(id, false);
  } else {
    ShowValue(kUserOffset, "%.1f", r.user_offset, r.user_offset);
  }
  ShowValue(kUserSlope, "%.3f", r.user_slope, r.user_slope);
  Enable(kPipeDiameter, true);
  SetCheck(kMeasuresVolumeFlow, r.filter_grade & kVolumeFlowBit);
  SetCheck(kMeasuresVelocity, !(r.filter_grade & kVolumeFlowBit));

  ShowGasList();

  SetCheck(kNormUnits, r.unit_flags_b & flags_b::kNorm);
  const int unit_button = FlowUnitButtonFromFlags(r.unit_flags_a, r.unit_flags_b);
  // FlowUnitButton sets the consumption and norm buttons by the unit's rule. After that, l/s or
  // l/min with the m3 consumption bit get m3 checked instead of litres.
  FlowUnitButton(unit_button);
  if ((unit_button == kUnitLs || unit_button == kUnitLmin) &&
      (r.unit_flags_a & flags_a::kConsumptionCubicMetre)) {
    SetCheck(kConsM3, true);
    SetCheck(kConsL, false);
    const char* label = IsChecked(kNormUnits) ? "Nm3" : "m3";
    SetText(kCounterStandardUnit, label);
    SetText(kCounterReverseUnit, label);
  }
  Enable(kPipeDiameter, true);
  Enable(kProfileFactor, false);

  if (second) {
    // A flag the sensor would not tell stays as it is and is not reported (nor written, unless
    // the technician sets it).
    bool non_center = false;
    // If the read fails, the box stays as it was and non_center_known_ stays false, so OK does not
    // write the flag unless the technician sets it.
    if (device::ReadNonCenterInstallation(device_, non_center) == device::kOk) {
      SetCheck(kNonCenterInstallation, non_center);
      non_center_known_ = true;
    }
  }
  Refresh();
}

void CVelocitySetting::ShowGasList() {
  GasDropDown drop =
      BuildGasDropDown(gas_list_, cal_name_, cal_name2_, gas_type_name_, record_.gas_constant);
  ClearList(kGasList);
  for (const std::string& entry : drop.entries) AddItem(kGasList, entry);
  SetCurSel(kGasList, drop.selected);
  ApplyGasSelectionToState();
  // The lock may force a gas factor of 1 and then disable the gas list and constant, even for a
  // gas whose constant is otherwise editable.
  Enable(kGasConstant, GasConstantEditable(gas_type_name_));
  ShowValue(kGasConstant, "%.2f", record_.gas_constant, record_.gas_constant);
  const GasChoiceLock lock = GasLockFor(cal_name_, cal_name2_, input_.device_type);
  if (lock.gas_factor_one) record_.gas_factor = 1.0f;
  if (lock.controls_disabled) {
    Enable(kGasList, false);
    Enable(kGasConstant, false);
  }
}

// --- the gas -----------------------------------------------------------------------------------

void CVelocitySetting::ApplyGasSelectionToState() {
  const int sel = GetCurSel(kGasList);
  // With no selection (-1), the state stays as read.
  if (sel < 0) return;
  GasSelectionContext ctx;
  ctx.device_type = input_.device_type;
  ctx.cal_gas_constant2 = record_.cal_gas_constant2;
  ctx.sensor_gas_constant = sensor_gas_constant_;
  GasChoiceState state;
  state.gas_type_name = gas_type_name_;
  state.gas_constant = record_.gas_constant;
  state.gas_factor = record_.gas_factor;
  state.gas_index = record_.gas_index;
  state.k1 = k1_;
  state.k2 = k2_;
  // ApplyGasSelection works on a copy. The dialog takes the new gas, constant, factor, index, k1
  // and k2 only when result.applied is set.
  const GasSelectionResult result =
      ApplyGasSelection(ItemText(kGasList, sel), ctx, gas_list_, state);
  // An entry that names no gas keeps the gas the sensor has.
  if (!result.applied) return;
  gas_type_name_ = state.gas_type_name;
  record_.gas_constant = state.gas_constant;
  record_.gas_factor = state.gas_factor;
  record_.gas_index = state.gas_index;
  k1_ = state.k1;
  k2_ = state.k2;
  ShowValue(kGasConstant, "%.2f", record_.gas_constant, record_.gas_constant);
  // FlowTypeButton also checks the flow button and recomputes the limits.
  if (result.force_flow_type) FlowTypeButton(kFlowTypeFlow);
  Refresh();
}

void CVelocitySetting::OnGasSelected() {
  ApplyGasSelectionToState();
  Enable(kGasConstant, GasConstantEditable(gas_type_name_));
  // A non-steam gas restores the normal rule, clears the steam bit and recomputes. Steam switches
  // to kg/h through FlowUnitButton, which does its own Recompute, with t/h offered and the t
  // counter disabled.
  if (gas_type_name_ != kSteamName) {
    NormalModeRule();
    flow_type_ &= static_cast<uint8_t>(~ft::kSteam);
    Collect();
    Recompute();
  } else {
    flow_type_ |= ft::kSteam;
    SteamModeRule();
    Enable(kUnitTh, true);
    Enable(kConsT, false);
    FlowUnitButton(kUnitKgh);
    Collect();
  }
}

}  // namespace flow
