#pragma once
// The built-in gas table: the fourteen gases the sensor can be told to measure, with the constants
// the flow settings need, and the gas lists the dialogs build from it.
#include <array>
#include <string>
#include <vector>

namespace flow {

// One row of the built-in table. The order of the rows is the gas index the sensor stores.
struct BuiltInGas {
  const char* name;
  float gas_constant;  // R, J/(kg K)
  float gas_factor;
  float k1;  // pressure coefficients of the main model's pressure compensation
  float k2;
};

inline constexpr int kBuiltInGasCount = 14;

// Names fit a 10-byte cell with its terminating zero.
inline constexpr int kGasNameFieldSize = 10;
inline constexpr int kGasNameMaxLength = 9;

extern const std::array<BuiltInGas, kBuiltInGasCount> kBuiltInGases;

// Indices of the built-in table the rest of the program refers to by name.
namespace gas {
inline constexpr int kAir = 0;
inline constexpr int kNitrogen = 1;
inline constexpr int kArgon = 2;
inline constexpr int kCarbonDioxide = 3;
inline constexpr int kHelium = 4;
inline constexpr int kHydrogen = 5;
inline constexpr int kMethane = 6;
inline constexpr int kPropane = 7;
inline constexpr int kButane = 8;
inline constexpr int kOxygen = 9;
inline constexpr int kNitrousOxide = 10;
inline constexpr int kNaturalGas = 11;
inline constexpr int kSteam = 12;
inline constexpr int kOthers = 13;
}  // namespace gas

inline constexpr const char* kAirName = "Air";
inline constexpr const char* kSteamName = "Steam";
inline constexpr const char* kOthersName = "Others";
inline constexpr const char* kHydrogenName = "H2";
inline constexpr const char* kHeliumName = "He";

// One element of a gas list. A copy, because the flow settings replace the gas constant of
// "Others" by the sensor's own.
struct GasEntry {
  std::string name;
  float gas_constant = 0.0f;
  float gas_factor = 0.0f;
  float k1 = 0.0f;
  float k2 = 0.0f;
};

// Index of `name` in the built-in table (exact comparison, case included), or -1.
int BuiltInGasIndex(const std::string& name);

// Index of `name` in a gas list, or -1.
int GasListIndex(const std::vector<GasEntry>& list, const std::string& name);

// The gas table as the dialogs use it. Its only state is the entry count it last reported.
class CGasInfo {
 public:
  // Always 14; recorded so that FillGasList knows how many entries to produce.
  int GetGasCount();

  // The list with "Steam" is the second model's: it measures every gas with its own calibration,
  // so every gas factor is 1.0. Without "Steam" ("Others" then sits at index 12) the gas factors
  // are the table's.
  void FillGasList(std::vector<GasEntry>& list, bool exclude_steam);

 private:
  int count_ = kBuiltInGasCount;
};

}  // namespace flow
