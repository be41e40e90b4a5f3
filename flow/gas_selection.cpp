/*
 * Reads gas names from sensor cells and recognises them against the gas list or by gas constant.
 * It builds the drop-down entries with calibration markers and the lock of the gas controls. It
 * maps a chosen entry back to its gas and fills GasChoiceState with that gas's constants, factor
 * and sensor index. BuildGasDropDown may write the sensor's constant into the list's "Others"
 * entry, which ApplyGasSelection then hands over on the second model.
 */
#include "flow/gas_selection.h"

#include <algorithm>

#include "device/device_type.h"

namespace flow {

std::string GasNameFromCell(std::span<const uint8_t> cell) {
  std::string name;
  // Reads no further than kGasNameMaxLength bytes even when the cell holds no zero byte.
  const size_t n = std::min<size_t>(cell.size(), kGasNameMaxLength);
  for (size_t i = 0; i < n && cell[i] != 0; ++i) name.push_back(static_cast<char>(cell[i]));
  return name;
}

std::string RecogniseGasName(std::span<const uint8_t> cell, const std::vector<GasEntry>& list) {
  std::string name = GasNameFromCell(cell);
  if (GasListIndex(list, name) < 0) name.clear();
  return name;
}

namespace {

struct GasConstantInterval {
  float low;  // bounds excluded
  float high;
  const char* name;
};

constexpr GasConstantInterval kGasConstantIntervals[] = {
    {286.9f, 288.0f, "Air"}, {188.8f, 189.0f, "CO2"}, {187.7f, 187.9f, "N2O"},
    {296.7f, 296.9f, "N2"},  {259.7f, 259.9f, "O2"},  {445.9f, 446.1f, "Nat. gas"},
    {207.9f, 208.1f, "Ar"},
};

}  // namespace

const char* GasNameFromConstant(float r) {
  for (const GasConstantInterval& i : kGasConstantIntervals) {
    // Bounds are exclusive and the first matching interval wins; a NaN fails both comparisons and
    // ends up as "Others", as does 300.
    if (r > i.low && r < i.high) return i.name;
  }
  return kOthersName;
}

GasDropDown BuildGasDropDown(std::vector<GasEntry>& list, const std::string& cal_name,
                             const std::string& cal_name2, const std::string& gas_type_name,
                             float record_gas_constant) {
  GasDropDown d;
  // Two non-air calibration gases give exactly two entries; a gas_type_name matching neither of
  // them selects the second.
  if (cal_name != kAirName && cal_name2 != kAirName) {
    d.entries.push_back(cal_name + kCalibrationSuffix);
    d.entries.push_back(cal_name2 + kCalibrationSuffix);
    d.selected = cal_name == gas_type_name ? 0 : 1;
    return d;
  }
  const bool same_calibration = cal_name == cal_name2;
  int selected = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& name = list[i].name;
    const bool marked = name == cal_name || (name == cal_name2 && !same_calibration);
    d.entries.push_back(marked ? name + kCalibrationSuffix : name);
    // Only the first entry matching gas_type_name is taken; with no match the first entry is
    // selected.
    if (selected < 0 && name == gas_type_name) selected = static_cast<int>(i);
  }
  d.selected = selected < 0 ? 0 : selected;
  // The caller's list itself is changed here, which is why it is passed without const.
  if (d.selected < static_cast<int>(list.size()) && list[d.selected].name == kOthersName) {
    list[d.selected].gas_constant = record_gas_constant;
  }
  return d;
}

GasChoiceLock GasLockFor(const std::string& cal_name, const std::string& cal_name2,
                         int device_type) {
  GasChoiceLock lock;
  if (cal_name == kAirName) return lock;
  lock.gas_factor_one = true;
  // Stays enabled only on the structured model with a named second calibration gas.
  lock.controls_disabled = !(device_type == device::kDeviceTypeStructured && !cal_name2.empty());
  return lock;
}

bool GasConstantEditable(const std::string& gas_type_name) {
  return gas_type_name == kOthersName;
}

std::string GasNameFromEntryText(const std::string& text) {
  static const std::string kNaturalGasCalibration = std::string("Nat. gas") + kCalibrationSuffix;
  size_t cut;
  if (text == kNaturalGasCalibration) {
    // For "Nat. gas   (CAL)" the '(' is at 11, so cut is 8 and "Nat. gas" is returned. A search
    // for the first space would cut inside the name.
    cut = text.find('(') - 3;
  } else {
    cut = text.find(' ');
  }
  // A name needs two spaces at the cut: "CO2   (CAL)" gives "CO2", while plain "Nat. gas" (space
  // at 4, then 'g') and "Air" come back whole.
  if (cut != std::string::npos && cut > 0 && cut + 1 < text.size() && text[cut + 1] == ' ') {
    return text.substr(0, cut);
  }
  return text;
}

GasSelectionResult ApplyGasSelection(const std::string& entry_text, const GasSelectionContext& ctx,
                                     const std::vector<GasEntry>& list, GasChoiceState& state) {
  GasSelectionResult result;
  const std::string name = GasNameFromEntryText(entry_text);
  int index = BuiltInGasIndex(name);
  if (index < 0) return result;
  const bool others = index == gas::kOthers;
  // Only the second model's list carries "Steam"; in the others "Others" moves up one place.
  if (others && ctx.device_type != device::kDeviceTypeSecond) --index;
  // The index is the table's; a list that does not match the device type must not hand over
  // another gas's constants.
  if (index >= static_cast<int>(list.size()) || list[index].name != name) return result;

  const GasEntry& entry = list[index];
  state.k1 = entry.k1;
  state.k2 = entry.k2;
  state.gas_factor = entry.gas_factor;
  // Cut to what a gas-name cell holds.
  state.gas_type_name = entry.name.substr(0, kGasNameMaxLength);
  // The structured model's "Others" takes the second calibration constant, and other non-second
  // models keep the constant read at opening. The second model uses the list entry's constant.
  if (others && ctx.device_type == device::kDeviceTypeStructured) {
    state.gas_constant = ctx.cal_gas_constant2;
  } else if (others && ctx.device_type != device::kDeviceTypeSecond) {
    state.gas_constant = ctx.sensor_gas_constant;
  } else {
    state.gas_constant = entry.gas_constant;
  }
  state.gas_index = (others && ctx.device_type == device::kDeviceTypeStructured)
                        ? kGasIndexOthersStructured
                        : static_cast<uint8_t>(index);

  result.applied = true;
  result.list_index = index;
  // The caller uses this flag to force the flow type to plain flow.
  result.force_flow_type = entry.name != kAirName && entry.name != kSteamName;
  return result;
}

bool GasChangeForbidden(const std::string& cal_name, const std::string& gas_type_name) {
  return cal_name == kAirName && (gas_type_name == kHydrogenName || gas_type_name == kHeliumName);
}

float CalibrationGasConstantFor(int device_type, const std::string& gas_type_name,
                                const std::string& cal_name2, float cal_gas_constant,
                                float cal_gas_constant2) {
  if (device_type == device::kDeviceTypeStructured && !cal_name2.empty() &&
      gas_type_name == cal_name2) {
    return cal_gas_constant2;
  }
  return cal_gas_constant;
}

}  // namespace flow
