#pragma once
// How the flow settings recognise the sensor's gases, fill and lock the gas drop-down list, and
// what choosing a gas changes. Pure rules: the dialog reads and sets the controls.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "flow/gas_table.h"

namespace flow {

// Appended to the calibration gases in the drop-down list; three spaces before the parenthesis.
inline constexpr const char* kCalibrationSuffix = "   (CAL)";

// gas_index of "Others" on the structured model: the sensor takes the gas constant as it is.
inline constexpr uint8_t kGasIndexOthersStructured = 0xFF;

// The text of a 10-byte gas-name cell: at most 9 characters, ending at the first zero byte.
std::string GasNameFromCell(std::span<const uint8_t> cell);

// The cell's name when it is a name of the gas list, else empty.
std::string RecogniseGasName(std::span<const uint8_t> cell, const std::vector<GasEntry>& list);

// The name a missing gas name is derived from by its gas constant; "Others" when R lies in no
// known interval (also for NaN).
const char* GasNameFromConstant(float gas_constant);

struct GasDropDown {
  std::vector<std::string> entries;
  int selected = 0;
};

// The entries of the gas drop-down list and the one to select. A sensor calibrated for two gases
// other than air offers just those two. Otherwise every gas of `list` is offered, the calibration
// gases marked; when "Others" ends up selected its list entry takes `record_gas_constant`, so that
// choosing it again restores the sensor's own constant.
GasDropDown BuildGasDropDown(std::vector<GasEntry>& list, const std::string& cal_name,
                             const std::string& cal_name2, const std::string& gas_type_name,
                             float record_gas_constant);

struct GasChoiceLock {
  bool gas_factor_one = false;     // the sensor was calibrated for its gas: no factor applies
  bool controls_disabled = false;  // the drop-down list 1044 and the gas constant edit 1026
};

// A sensor calibrated for a gas other than air measures only that gas; the structured model with
// a second calibration gas may still switch between its two.
GasChoiceLock GasLockFor(const std::string& cal_name, const std::string& cal_name2,
                         int device_type);

// Only "Others" lets the technician type a gas constant.
bool GasConstantEditable(const std::string& gas_type_name);

// The gas name in a drop-down entry, without the calibration suffix.
std::string GasNameFromEntryText(const std::string& text);

// The gas settings of the flow settings that a gas choice sets.
struct GasChoiceState {
  std::string gas_type_name;
  float gas_constant = 0.0f;  // record gas_constant
  float gas_factor = 1.0f;    // record gas_factor
  uint8_t gas_index = 0;      // record gas_index
  float k1 = 0.0f;
  float k2 = 0.0f;
};

struct GasSelectionContext {
  int device_type = 0;
  float cal_gas_constant2 = 0.0f;  // record cal_gas_constant2 (structured model)
  // The record's gas_constant as read at opening: what "Others" keeps on the main model.
  float sensor_gas_constant = 0.0f;
};

struct GasSelectionResult {
  // False when the entry names no gas (the suffix-only entry of a sensor with one calibration
  // gas): the state is left as it was.
  bool applied = false;
  // Gases other than air and steam are measured as plain flow only.
  bool force_flow_type = false;
  int list_index = -1;
};

GasSelectionResult ApplyGasSelection(const std::string& entry_text, const GasSelectionContext& ctx,
                                     const std::vector<GasEntry>& list, GasChoiceState& state);

// A sensor calibrated for air may not be told it measures hydrogen or helium.
bool GasChangeForbidden(const std::string& cal_name, const std::string& gas_type_name);

// cR of the flow computation: the structured model measuring its second calibration gas uses that
// gas's constant.
float CalibrationGasConstantFor(int device_type, const std::string& gas_type_name,
                                const std::string& cal_name2, float cal_gas_constant,
                                float cal_gas_constant2);

}  // namespace flow
