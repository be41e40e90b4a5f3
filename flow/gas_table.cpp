/*
 * Holds the fourteen-row gas table in index order and two linear name lookups, and builds the
 * copyable gas lists the dialogs use. FillGasList asks GetGasCount for the count, which also
 * records it in count_. It then copies each row, optionally dropping Steam, and the same flag
 * decides whether each gas factor comes from the table or is forced to 1.0.
 */
#include "flow/gas_table.h"

namespace flow {

const std::array<BuiltInGas, kBuiltInGasCount> kBuiltInGases = {{
    {"Air", 287.0f, 1.0f, 4.2f, 186.4f},
    {"N2", 296.8f, 1.0f, 4.2f, 186.4f},
    {"Ar", 208.0f, 1.308f, 3.412f, 164.51f},
    {"CO2", 188.9f, 0.659f, 5.375f, 169.45f},
    {"He", 2077.27f, 1.0f, 4.2f, 186.4f},
    {"H2", 4124.0f, 1.0f, 4.2f, 186.4f},
    {"CH4", 518.3f, 1.22f, 5.588f, 208.6f},
    {"Propane", 188.9f, 0.34f, 4.2f, 186.4f},
    {"Butane", 143.0f, 0.34f, 4.2f, 186.4f},
    {"O2", 259.8f, 0.9385f, 4.2f, 186.4f},
    {"N2O", 187.8f, 0.6979f, 4.2f, 186.4f},
    {"Nat. gas", 446.0f, 1.0f, 4.2f, 186.4f},
    {"Steam", 287.0f, 1.0f, 4.2f, 186.4f},
    {"Others", 287.0f, 1.0f, 0.0f, 0.0f},
}};

int BuiltInGasIndex(const std::string& name) {
  for (int i = 0; i < kBuiltInGasCount; ++i) {
    if (name == kBuiltInGases[i].name) return i;
  }
  return -1;
}

// Compares against the list's own names, so in a list built without Steam, Others is found at 12,
// while BuiltInGasIndex gives 13 for the same name.
int GasListIndex(const std::vector<GasEntry>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int CGasInfo::GetGasCount() {
  count_ = kBuiltInGasCount;
  return count_;
}

void CGasInfo::FillGasList(std::vector<GasEntry>& list, bool exclude_steam) {
  list.clear();
  const int count = GetGasCount();
  list.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (exclude_steam && i == gas::kSteam) continue;
    const BuiltInGas& g = kBuiltInGases[i];
    GasEntry e;
    e.name = g.name;
    e.gas_constant = g.gas_constant;
    e.gas_factor = exclude_steam ? g.gas_factor : 1.0f;
    e.k1 = g.k1;
    e.k2 = g.k2;
    list.push_back(e);
  }
}

}  // namespace flow
