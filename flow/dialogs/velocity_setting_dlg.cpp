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

namespace {

constexpr float kKelvinOffset = 273.15f;
constexpr float kMaxOverPressure = 15000.0f;
constexpr double kMaxGasConstant = 9999.991;
constexpr double kMinGasConstant = 1.0;
constexpr uint8_t kFilterGradeBits = 0x7F;
constexpr uint8_t kVolumeFlowBit = 0x80;

constexpr int kFlowUnitButtons[] = {kUnitM3h, kUnitM3min, kUnitLmin, kUnitLs, kUnitCfm,
                                    kUnitKgs, kUnitKgmin, kUnitKgh,  kUnitTh, kUnitLbh};
constexpr int kConsumptionButtons[] = {kConsM3, kConsL, kConsCf, kConsKg, kConsT, kConsLb};
constexpr int kFlowTypeButtons[] = {kFlowTypeFlow, kFlowTypeDryAir, kFlowTypeFad, kFlowTypeActual};
constexpr int kConditionEdits[] = {kProcessHumidity, kProcessTemperature, kProcessPressure,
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

constexpr FlowUnitRule kFlowUnitRules[] = {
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

const FlowUnitRule* RuleFor(int button) {
  for (const FlowUnitRule& r : kFlowUnitRules)
    if (r.button == button) return &r;
  return nullptr;
}

bool IsIn(int id, const int* ids, int n) {
  for (int i = 0; i < n; ++i)
    if (ids[i] == id) return true;
  return false;
}

template <size_t N>
bool IsIn(int id, const int (&ids)[N]) {
  return IsIn(id, ids, static_cast<int>(N));
}

// The flow-unit button that unit flags name, first matching rule first.
int FlowUnitButtonFromFlags(uint8_t a, uint8_t b) {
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

}  // namespace

CVelocitySetting::CVelocitySetting(ui::Toolkit& toolkit, device::DeviceContext& device,
                                   const FlowSettingsInput& input, ScaleAnalogOutput scale)
    : ui::Dialog(toolkit, res::FlowSettingsDialog()),
      device_(device),
      input_(input),
      scale_(std::move(scale)) {
  current_flow_unit_ = input.flow_unit;
}

void CVelocitySetting::SetFormatted(int id, const char* format, double value) {
  SetText(id, Format(format, value));
}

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
  if (changed) SetText(id, text);
  return ui::LenientDouble(text);
}

// --- opening ---------------------------------------------------------------------------------

bool CVelocitySetting::OnInitDialog() {
  SetCheck(kConsLb, false);
  Enable(kConsLb, false);
  SetCheck(kConsT, false);
  Enable(kConsT, false);

  CGasInfo gases;
  gases.GetGasCount();
  gases.FillGasList(gas_list_, input_.device_type != device::kDeviceTypeSecond);
  result_flag_ = 0;

  // The reads take some seconds (many more on a slow line): a window says how far they are.
  int failed = 1;
  ui::RunWithProgress(toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      "Flow settings", [&](ui::ProgressDialog& window) {
                        progress_ = &window;
                        failed = ReadAll();
                        progress_ = nullptr;
                      });
  if (failed == 0) Present();
  if (failed != 0) {
    MessageBox(kMsgReadFlowSettingFailed);
    EndDialog(ui::kIdCancel);
  }
  return true;
}

int CVelocitySetting::ReadAll() {
  using namespace device;
  const int type = input_.device_type;
  const bool second = type == kDeviceTypeSecond;
  const bool structured = type == kDeviceTypeStructured;
  // Every read runs; the dialog fills what came and the outcome is judged once.
  bool failed = false;
  auto count = [&failed](auto rc) { failed = failed || rc != decltype(rc)::kOk; };

  ShowReadStep(0);
  if (input_.channel == transport::kModeBluetooth) {
    count(SendHeartbeat(device_));
  } else {
    transport::DrainInput(device_.transport);
  }

  if (second) {
    uint8_t byte = 0;
    const auto rc = ReadCell(device_, param::kFlowType, &byte);
    count(rc);
    if (rc == kOk) {
      flow_type_ = byte;
      int checked = 0;
      if (byte & ft::kFlow) {
        checked = kFlowTypeFlow;
      } else if (byte & ft::kDryAirFlow) {
        checked = kFlowTypeDryAir;
      } else if (byte & ft::kFreeAirDelivery) {
        checked = kFlowTypeFad;
      } else if (byte & ft::kActualFlow) {
        checked = kFlowTypeActual;
      }
      if (checked != 0)
        for (int id : kFlowTypeButtons) SetCheck(id, id == checked);
      if (byte & ft::kSteam) SteamModeRule();
    }
  } else {
    for (int id : kFlowTypeButtons) Show(id, false);
    Show(kFlowTypeLabel, false);
    Show(kNonCenterInstallation, false);
  }

  count(ReadFlowSettings(device_, record_));
  sensor_gas_constant_ = record_.gas_constant;

  if (structured) {
    uint8_t factor[4];
    count(StructuredRead(device_, structured::kReadOutputFactor, factor, 4));
  } else {
    // The switching-output cells; only some of them decide whether the dialog may open. The
    // flow-type byte among them is the one the write carries back on the main model.
    uint8_t scratch[8];
    // Some reads go out as the sensor's own procedure has them, and count for nothing.
    (void)ReadCell(device_, param::kItemNumber, scratch);
    count(ReadCell(device_, param::kFlowSettingsUnused, scratch));
    count(ReadCell(device_, param::kSwitchingOutputFlags, scratch));
    uint8_t flow_type = 0;
    const auto rc = ReadCell(device_, param::kFlowType, &flow_type);
    count(rc);
    if (rc == kOk && !second) flow_type_ = flow_type;
    (void)ReadCell(device_, param::kSerialNumber, scratch);
    (void)ReadCell(device_, param::kItemNumber, scratch);
    count(ReadCell(device_, param::kProductionDate, scratch));
  }

  ShowReadStep(1);
  count(ReadMaximumVelocity(device_, maximum_velocity_));
  uint8_t identity[7];
  count(Identify(device_, identity));

  CounterValue counter;
  auto rc = ReadConsumption(device_, channel::kCounterStandard, counter);
  count(rc);
  if (rc == kOk) {
    standard_counter_ = counter.value;
    standard_counter_unit_ = counter.unit_word & 0xFF;
  }
  rc = ReadConsumption(device_, channel::kCounterReverse, counter);
  count(rc);
  if (rc == kOk) {
    reverse_counter_ = counter.value;
    reverse_counter_unit_ = counter.unit_word & 0xFF;
  }

  bool two_direction = false;
  rc = ReadTwoDirectionFlag(device_, two_direction);
  count(rc);
  SetCheck(kTwoDirection, rc == kOk && two_direction);
  if (!(rc == kOk && two_direction)) Enable(kCounterReverse, false);

  ShowReadStep(2);
  rc = ReadCutOff(device_, cut_off_);
  if (structured) {
    // The third model's cut-off has no field here to change it; when the sensor does not tell
    // it, it is left as the sensor has it.
    cut_off_known_ = rc == kOk;
  } else {
    count(rc);
  }
  if (!structured)
    count(ReadFloatCell(device_, reg::kCalibrationGasConstant, cal_gas_constant_register_));

  uint8_t info[14];
  count(ReadInfoBlock(device_, info));
  uint8_t runtime_byte = 0;
  count(ReadRuntimeByte(device_, runtime::kFlowSettingsByte.address, runtime_byte));

  uint8_t name[kGasNameFieldSize] = {};
  rc = ReadCalibrationGasName(device_, 0, name);
  count(rc);
  if (rc == kOk) cal_name_ = RecogniseGasName(name, gas_list_);
  cal_name2_.clear();
  if (structured && record_.cal_gas_constant2 > 1.0f && record_.cal_gas_constant2 < 5000.0f) {
    uint8_t name2[kGasNameFieldSize] = {};
    rc = ReadCalibrationGasName(device_, 1, name2);
    count(rc);
    if (rc == kOk) cal_name2_ = RecogniseGasName(name2, gas_list_);
  }

  if (!structured) {
    // Written back unchanged on OK: the user offset has no control of its own, and only the
    // main model computes a pressure compensation.
    count(ReadFloatCell(device_, param::kUserOffset, record_.user_offset));
    if (second) {
      count(ReadDeviceFloatCell(device_, param::kPressureCompensationGain, record_.pressure_gain));
      count(ReadDeviceFloatCell(device_, param::kPressureCompensationOffset,
                                record_.pressure_offset));
    }
  }

  ShowReadStep(3);
  if (second) {
    float v = 0.0f;
    rc = ReadFloatCell(device_, reg::kProcessHumidity, v);
    count(rc);
    if (rc == kOk) ShowValue(kProcessHumidity, "%0.1f", v * 100.0, v);
    rc = ReadFloatCell(device_, reg::kAmbientPressure, v);
    count(rc);
    if (rc == kOk) ShowValue(kInletPressure, "%0.5f", v, v);
    rc = ReadFloatCell(device_, reg::kInletTemperature, v);
    count(rc);
    if (rc == kOk) ShowValue(kInletTemperature, "%0.1f", v, v);
    rc = ReadFloatCell(device_, reg::kInletHumidity, v);
    count(rc);
    if (rc == kOk) ShowValue(kInletHumidity, "%0.1f", v * 100.0, v);
    SetText(kProcessPressure, "6.0");
    SetText(kProcessTemperature, "35.0");
    Enable(kTemperatureCoefficient, false);
    Show(kTemperatureCompensation, false);
  } else {
    for (int id : kConditionEdits) Enable(id, false);
    Enable(kCutOff, type == kDeviceTypeMain);
  }

  uint8_t gas_name[kGasNameFieldSize] = {};
  rc = ReadGasTypeName(device_, gas_name);
  count(rc);
  if (rc == kOk) gas_type_name_ = RecogniseGasName(gas_name, gas_list_);
  ShowReadStep(4);
  ReadOutputsForRescaling();
  return failed ? 1 : 0;
}

void CVelocitySetting::ReadOutputsForRescaling() {
  using namespace device;
  const int type = input_.device_type;
  OutputsRead read;
  FirstFailure rc;
  if (type == kDeviceTypeStructured) {
    uint8_t scale[9] = {};
    rc.Add(StructuredRead(device_, structured::kReadScale, scale, 9));
    read.output1 = MeasurementFromCode(scale[0]);
  } else {
    rc.Add(ReadCell(device_, param::kOutput1Measurement, &read.output1));
    if (type == kDeviceTypeMain) rc.Add(ReadCell(device_, reg::kOutput2Measurement, &read.output2));
  }
  read.known = rc.ok();
  outputs_at_open_ = read;
}

void CVelocitySetting::Present() {
  const int type = input_.device_type;
  const bool second = type == device::kDeviceTypeSecond;
  FlowSettingsRecord& r = record_;

  const float d = type == device::kDeviceTypeStructured && r.pipe_diameter > 0.0f
                      ? r.pipe_diameter
                      : PipeDiameterFromArea(r.pipe_area);
  r.pipe_diameter = d;
  ShowValue(kPipeDiameter, "%.1f", d, d);
  r.profile_factor = ProfileFactor(d, type);
  SetFormatted(kProfileFactor, "%.3f", r.profile_factor);
  ShowValue(kOverPressure, "%.0f", r.over_pressure, r.over_pressure);
  SetText(kFilterGrade, std::to_string(r.filter_grade & kFilterGradeBits));
  ShowValue(kTemperatureCoefficient, "%.5f", r.temperature_coefficient, r.temperature_coefficient);
  SetCheck(kTemperatureCompensation, r.unit_flags_b & flags_b::kTemperatureCompensation);

  const float t = r.reference_temperature - kKelvinOffset;
  const float p = r.reference_pressure;
  int condition;
  if (std::fabs(t) < 0.02f && std::fabs(p - 1013.25f) < 0.03f) {
    condition = kNormCondition;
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
  if (result.force_flow_type) FlowTypeButton(kFlowTypeFlow);
  Refresh();
}

void CVelocitySetting::OnGasSelected() {
  ApplyGasSelectionToState();
  Enable(kGasConstant, GasConstantEditable(gas_type_name_));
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

// --- mode rules and buttons --------------------------------------------------------------------

void CVelocitySetting::NormalModeRule() {
  const bool second = input_.device_type == device::kDeviceTypeSecond;
  Enable(kGasList, true);
  for (int id : kConsumptionButtons) Enable(id, false);
  Enable(kFlowTypeFlow, true);
  Enable(kFlowTypeActual, true);
  const bool air = gas_type_name_ == kAirName;
  Enable(kFlowTypeDryAir, air);
  Enable(kFlowTypeFad, air);
  Enable(kUnitTh, second);
  Enable(kUnitLbh, second);
  for (int id :
       {kUnitKgh, kUnitKgs, kUnitLs, kUnitLmin, kUnitKgmin, kUnitCfm, kUnitM3min, kUnitM3h})
    Enable(id, true);
}

void CVelocitySetting::SteamModeRule() {
  for (int id : {kConsM3, kConsL, kConsCf, kConsKg, kConsLb}) {
    Enable(id, false);
    SetCheck(id, false);
  }
  for (int id : {kFlowTypeFlow, kFlowTypeDryAir, kFlowTypeFad}) {
    Enable(id, false);
    SetCheck(id, false);
  }
  Enable(kFlowTypeActual, true);
  SetCheck(kFlowTypeActual, true);
  for (int id : {kUnitTh, kUnitLbh, kUnitKgh}) {
    Enable(id, true);
    SetCheck(id, false);
  }
  for (int id : {kUnitKgs, kUnitLs, kUnitLmin, kUnitKgmin, kUnitCfm, kUnitM3min, kUnitM3h}) {
    Enable(id, false);
    SetCheck(id, false);
  }
}

void CVelocitySetting::FlowUnitButton(int id) {
  const FlowUnitRule* rule = RuleFor(id);
  if (!rule) return;
  for (int b : kFlowUnitButtons) SetCheck(b, b == id);
  Enable(id, true);

  for (int c : kConsumptionButtons) {
    if (c == rule->consumption) {
      SetCheck(c, true);
      if (rule->consumption_enabled) Enable(c, true);
    } else if (c == rule->also_enabled) {
      Enable(c, true);
      SetCheck(c, false);
    } else if (rule->keep_other_mass_units && (c == kConsT || c == kConsLb)) {
      SetCheck(c, false);
    } else {
      Enable(c, false);
      SetCheck(c, false);
    }
  }
  if (rule->norm) {
    Enable(kNormUnits, true);
  } else {
    Enable(kNormUnits, false);
    SetCheck(kNormUnits, false);
  }
  if (rule->collects) Collect();
  if (id == kUnitKgh) {
    SetText(kMaximumFlow, "");
    SetText(kMinimumFlow, "");
  }

  const bool norm = IsChecked(kNormUnits);
  const FlowUnitLabels labels = FlowSettingsLabels(rule->code, norm, false);
  // The flow settings have always counted tonnes as "ton" beside the counters.
  const char* consumption = rule->code == unit::kTonnePerHour ? "ton" : labels.consumption;
  SetText(kMaximumFlowUnit, labels.flow);
  SetText(kMinimumFlowUnit, labels.flow);
  SetText(kCounterStandardUnit, consumption);
  SetText(kCounterReverseUnit, consumption);
  current_flow_unit_ = rule->code;
  Refresh();
  Recompute();
}

void CVelocitySetting::ConsumptionButton(int id) {
  const bool norm = IsChecked(kNormUnits);
  const char* label = nullptr;
  if (id == kConsM3) label = norm ? "Nm3" : "m3";
  if (id == kConsL) label = norm ? "Nl" : "l";
  if (!label) return;
  SetText(kCounterStandardUnit, label);
  SetText(kCounterReverseUnit, label);
  Refresh();
}

void CVelocitySetting::FlowTypeButton(int id) {
  uint8_t bit = 0;
  if (id == kFlowTypeFlow) bit = ft::kFlow;
  if (id == kFlowTypeDryAir) bit = ft::kDryAirFlow;
  if (id == kFlowTypeFad) bit = ft::kFreeAirDelivery;
  if (id == kFlowTypeActual) bit = ft::kActualFlow;
  if (bit == 0) return;
  flow_type_ = static_cast<uint8_t>(
      (flow_type_ & ~(ft::kFlow | ft::kDryAirFlow | ft::kFreeAirDelivery | ft::kActualFlow)) | bit);
  for (int b : kFlowTypeButtons) SetCheck(b, b == id);
  Refresh();
  Recompute();
}

void CVelocitySetting::ReferenceConditionButton(int id) {
  if (id == kCustomerCondition) {
    Enable(kReferenceTemperature, true);
    Enable(kReferencePressure, true);
    return;
  }
  if (id == kNormCondition) {
    SetFormatted(kReferenceTemperature, "%.1f", 0.00001);
    SetFormatted(kReferencePressure, "%.2f", 1013.25);
  } else {
    SetFormatted(kReferenceTemperature, "%.1f", 20.0);
    SetFormatted(kReferencePressure, "%.1f", 1000.0);
  }
  Enable(kReferenceTemperature, false);
  Enable(kReferencePressure, false);
  Refresh();
  Collect();
  Recompute();
}

void CVelocitySetting::OnClicked(int id) {
  if (RuleFor(id)) {
    FlowUnitButton(id);
  } else if (IsIn(id, kConsumptionButtons)) {
    ConsumptionButton(id);
  } else if (IsIn(id, kFlowTypeButtons)) {
    FlowTypeButton(id);
  } else if (id == kNormCondition || id == kStandardCondition || id == kCustomerCondition) {
    ReferenceConditionButton(id);
  } else if (id == kNonCenterInstallation) {
    NonCenterClicked();
  }
}

void CVelocitySetting::NonCenterClicked() {
  if (!IsChecked(kNonCenterInstallation)) {
    non_center_known_ = true;
    return;
  }
  CInsertionDepth depth(toolkit(), device_, depth_journal_);
  depth.DoModal();
  // Without a depth the sensor could not tell, the installation cannot be non-center.
  if (depth.read_failed()) {
    SetCheck(kNonCenterInstallation, false);
  } else {
    non_center_known_ = true;
  }
}

void CVelocitySetting::OnEditChange(int id) {
  switch (id) {
    case kPipeDiameter: {
      const double d = NumberWithPoint(kPipeDiameter);
      SetFormatted(kProfileFactor, "%.3f",
                   ProfileFactor(static_cast<float>(d), input_.device_type));
      Refresh();
      Recompute();
      break;
    }
    case kGasConstant:
    case kReferenceTemperature:
    case kReferencePressure:
    case kProfileFactor:
      Collect();
      Recompute();
      break;
    case kCutOff:
      cut_off_ = FieldValue(kCutOff, [](double v) { return v; });
      Recompute();
      break;
    default:
      if (IsIn(id, kConditionEdits)) Recompute();
      break;
  }
}

void CVelocitySetting::OnSelChange(int id) {
  if (id == kGasList) OnGasSelected();
}

void CVelocitySetting::OnCancel() {
  result_flag_ = 0;
  EndDialog(ui::kIdCancel);
}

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
