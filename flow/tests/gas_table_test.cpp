/*
 * Checks the built-in gas table against a fixed copy of every row, then the named indices, then
 * the exact-match name lookup, and last the lists CGasInfo fills. When steam is included, the
 * filled list sets every gas factor to 1.0. When steam is left out, the list keeps the table's
 * factors, and Others moves up from index 13 to index 12.
 */
#include "flow/gas_table.h"

#include <gtest/gtest.h>

namespace flow {
namespace {

// One expected table row: name, gas constant, gas factor and the two constants k1 and k2.
struct Row {
  const char* name;
  float r, factor, k1, k2;
};

// The table the sensor's gas index refers to: order, spelling and constants must not drift.
constexpr Row kExpected[kBuiltInGasCount] = {
    {"Air", 287.0f, 1.0f, 4.2f, 186.4f},     {"N2", 296.8f, 1.0f, 4.2f, 186.4f},
    {"Ar", 208.0f, 1.308f, 3.412f, 164.51f}, {"CO2", 188.9f, 0.659f, 5.375f, 169.45f},
    {"He", 2077.27f, 1.0f, 4.2f, 186.4f},    {"H2", 4124.0f, 1.0f, 4.2f, 186.4f},
    {"CH4", 518.3f, 1.22f, 5.588f, 208.6f},  {"Propane", 188.9f, 0.34f, 4.2f, 186.4f},
    {"Butane", 143.0f, 0.34f, 4.2f, 186.4f}, {"O2", 259.8f, 0.9385f, 4.2f, 186.4f},
    {"N2O", 187.8f, 0.6979f, 4.2f, 186.4f},  {"Nat. gas", 446.0f, 1.0f, 4.2f, 186.4f},
    {"Steam", 287.0f, 1.0f, 4.2f, 186.4f},   {"Others", 287.0f, 1.0f, 0.0f, 0.0f},
};

TEST(GasTable, EveryRowAsTheSensorsExpectIt) {
  for (int i = 0; i < kBuiltInGasCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(kBuiltInGases[i].name, kExpected[i].name);
    // Each name must also fit within kGasNameMaxLength characters.
    EXPECT_LE(std::string(kBuiltInGases[i].name).size(), size_t{kGasNameMaxLength});
    // Exact equality with no tolerance: the table must hold the very same float values as the
    // literals below.
    EXPECT_EQ(kBuiltInGases[i].gas_constant, kExpected[i].r);
    EXPECT_EQ(kBuiltInGases[i].gas_factor, kExpected[i].factor);
    EXPECT_EQ(kBuiltInGases[i].k1, kExpected[i].k1);
    EXPECT_EQ(kBuiltInGases[i].k2, kExpected[i].k2);
  }
}

TEST(GasTable, NamedIndicesPointAtTheirGases) {
  EXPECT_STREQ(kBuiltInGases[gas::kAir].name, kAirName);
  EXPECT_STREQ(kBuiltInGases[gas::kSteam].name, kSteamName);
  EXPECT_STREQ(kBuiltInGases[gas::kOthers].name, kOthersName);
  EXPECT_STREQ(kBuiltInGases[gas::kHydrogen].name, kHydrogenName);
  EXPECT_STREQ(kBuiltInGases[gas::kHelium].name, kHeliumName);
}

// The lookup returns the row index of an exact, case-sensitive match and -1 for anything else.
TEST(GasTable, LookupIsExactAndCaseSensitive) {
  EXPECT_EQ(BuiltInGasIndex("Air"), 0);
  EXPECT_EQ(BuiltInGasIndex("Nat. gas"), 11);
  EXPECT_EQ(BuiltInGasIndex("Others"), 13);
  EXPECT_EQ(BuiltInGasIndex("air"), -1);
  EXPECT_EQ(BuiltInGasIndex("CO2 "), -1);
  // Extra text after a real name is not accepted either, so a prefix match never counts.
  EXPECT_EQ(BuiltInGasIndex("CO2   (CAL)"), -1);
  // An empty name matches no row.
  EXPECT_EQ(BuiltInGasIndex(""), -1);
}

TEST(GasInfo, CountIsFourteen) {
  CGasInfo info;
  EXPECT_EQ(info.GetGasCount(), 14);
}

TEST(GasInfo, ListWithSteamHasEveryGasAtFactorOne) {
  CGasInfo info;
  // Starting with three entries shows that FillGasList replaces the contents: the list ends with
  // 14 entries, not 17.
  std::vector<GasEntry> list(3);  // whatever was there before is replaced
  info.FillGasList(list, /*exclude_steam=*/false);
  ASSERT_EQ(list.size(), 14u);
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].name, kExpected[i].name);
    EXPECT_EQ(list[i].gas_constant, kExpected[i].r);
    // With steam, each factor reads 1.0 whatever the table says; CO2, for example, has 0.659 in
    // the table but 1.0 here.
    EXPECT_EQ(list[i].gas_factor, 1.0f);
    EXPECT_EQ(list[i].k1, kExpected[i].k1);
    EXPECT_EQ(list[i].k2, kExpected[i].k2);
  }
  EXPECT_EQ(GasListIndex(list, "Steam"), 12);
  EXPECT_EQ(GasListIndex(list, "Others"), 13);
}

TEST(GasInfo, ListWithoutSteamKeepsTheTableFactorsAndMovesOthersUp) {
  CGasInfo info;
  std::vector<GasEntry> list;
  info.FillGasList(list, /*exclude_steam=*/true);
  // 13 entries: the 14 rows minus Steam.
  ASSERT_EQ(list.size(), 13u);
  EXPECT_EQ(GasListIndex(list, "Steam"), -1);
  EXPECT_EQ(list[12].name, "Others");
  // Others keeps the table's k1 of 0.
  EXPECT_EQ(list[12].k1, 0.0f);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].name, kExpected[i].name);
    EXPECT_EQ(list[i].gas_factor, kExpected[i].factor);
  }
  // CO2 at index 3 keeps its table factor of 0.659, unlike in the list that includes steam.
  EXPECT_EQ(list[3].gas_factor, 0.659f);
}

}  // namespace
}  // namespace flow
