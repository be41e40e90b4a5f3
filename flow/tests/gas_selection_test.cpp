/*
 * Tests gas naming and selection: reading a name from a fixed-size cell, naming a gas from its
 * constant, and building the drop-down with calibration marks. It also covers locking the choice,
 * stripping the mark from entry text, applying a choice to the gas state, and the rules for
 * forbidden changes and the calibration constant. Lists come from CGasInfo::FillGasList; the
 * second model's list has Steam and 14 entries, the others 13.
 */
#include "flow/gas_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/device_type.h"

namespace flow {
namespace {

constexpr int kMain = device::kDeviceTypeMain;
constexpr int kSecond = device::kDeviceTypeSecond;
constexpr int kStructured = device::kDeviceTypeStructured;

std::vector<GasEntry> ListFor(int device_type) {
  CGasInfo info;
  std::vector<GasEntry> list;
  // The flag is false only for the second model, whose list gains Steam before Others.
  info.FillGasList(list, device_type != kSecond);
  return list;
}

std::vector<uint8_t> Cell(const char* bytes, size_t n) {
  // The explicit length keeps embedded NUL bytes, which construction from a C string would stop
  // at.
  return std::vector<uint8_t>(bytes, bytes + n);
}

struct CellCase {
  std::vector<uint8_t> cell;
  const char* expected;
};

TEST(RecogniseGasName, CellTable) {
  const std::vector<GasEntry> list = ListFor(kMain);
  const CellCase cases[] = {
      {Cell("CO2\0\0\0\0\0\0\xff", 10), "CO2"},
      {Cell("CO2\0garbag", 10), "CO2"},
      {Cell("Nat. gas\0\0", 10), "Nat. gas"},
      {Cell("Propane\0\0\0", 10), "Propane"},
      // Ten characters without a terminator: cut to nine, which names no gas.
      {Cell("Othersxxxx", 10), ""},
      {Cell("air\0\0\0\0\0\0\0", 10), ""},
      {Cell("\0\0\0\0\0\0\0\0\0\0", 10), ""},
      {Cell("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10), ""},
      {Cell("", 0), ""},
      // Not in the main model's list.
      {Cell("Steam\0\0\0\0\0", 10), ""},
  };
  for (const CellCase& c : cases) {
    // The name is read up to the first NUL and ignored after it, and matching is exact, so
    // lowercase air fails; the cell text is streamed on failure.
    EXPECT_EQ(RecogniseGasName(c.cell, list), c.expected) << GasNameFromCell(c.cell);
  }
  // Steam is recognised only against the second model's list.
  EXPECT_EQ(RecogniseGasName(Cell("Steam\0\0\0\0\0", 10), ListFor(kSecond)), "Steam");
}

TEST(GasNameFromConstant, IntervalsExcludeTheirBounds) {
  const struct {
    float r;
    const char* name;
  } cases[] = {
      {287.1f, "Air"},
      {287.9f, "Air"},
      {287.0f, "Air"},
      {288.0f, "Others"},
      {286.9f, "Others"},
      {188.9f, "CO2"},
      {187.8f, "N2O"},
      {296.8f, "N2"},
      {259.8f, "O2"},
      {446.0f, "Nat. gas"},
      {208.0f, "Ar"},
      {4124.0f, "Others"},
      {0.0f, "Others"},
      {-287.0f, "Others"},
      {std::numeric_limits<float>::quiet_NaN(), "Others"},
      {std::numeric_limits<float>::infinity(), "Others"},
  };
  // 287.0 and 287.9 are Air but 286.9 and 288.0 are not; zero, negative, NaN and infinite
  // constants all give Others.
  for (const auto& c : cases) EXPECT_STREQ(GasNameFromConstant(c.r), c.name) << c.r;
}

TEST(GasDropDown, AirCalibratedMainModelOffersEveryGasAndMarksAir) {
  std::vector<GasEntry> list = ListFor(kMain);
  // With Air as calibration gas the full list is offered with Air marked, and the current gas CO2
  // is selected by its index 3.
  const GasDropDown d = BuildGasDropDown(list, "Air", "", "CO2", 188.9f);
  ASSERT_EQ(d.entries.size(), 13u);
  EXPECT_EQ(d.entries[0], "Air   (CAL)");
  EXPECT_EQ(d.entries[3], "CO2");
  EXPECT_EQ(d.entries[12], "Others");
  EXPECT_EQ(d.selected, 3);
}

TEST(GasDropDown, SecondModelListHasSteam) {
  std::vector<GasEntry> list = ListFor(kSecond);
  const GasDropDown d = BuildGasDropDown(list, "Air", "", "Steam", 287.0f);
  ASSERT_EQ(d.entries.size(), 14u);
  EXPECT_EQ(d.entries[12], "Steam");
  EXPECT_EQ(d.selected, 12);
}

TEST(GasDropDown, OneCalibrationGasOtherThanAirOffersItAndTheBareSuffix) {
  std::vector<GasEntry> list = ListFor(kMain);
  const GasDropDown d = BuildGasDropDown(list, "CO2", "", "CO2", 188.9f);
  ASSERT_EQ(d.entries.size(), 2u);
  EXPECT_EQ(d.entries[0], "CO2   (CAL)");
  // With one calibration gas other than Air only two entries are offered: the marked gas and the
  // empty second name with its bare suffix.
  EXPECT_EQ(d.entries[1], "   (CAL)");
  EXPECT_EQ(d.selected, 0);
  const GasChoiceLock lock = GasLockFor("CO2", "", kMain);
  EXPECT_TRUE(lock.gas_factor_one);
  EXPECT_TRUE(lock.controls_disabled);
}

TEST(GasDropDown, TwoCalibrationGasesOnTheStructuredModelStaySelectable) {
  std::vector<GasEntry> list = ListFor(kStructured);
  const GasDropDown d = BuildGasDropDown(list, "CO2", "Ar", "Ar", 208.0f);
  ASSERT_EQ(d.entries.size(), 2u);
  EXPECT_EQ(d.entries[1], "Ar   (CAL)");
  EXPECT_EQ(d.selected, 1);
  const GasChoiceLock lock = GasLockFor("CO2", "Ar", kStructured);
  EXPECT_TRUE(lock.gas_factor_one);
  // Two calibration gases keep the choice open on the structured model only.
  EXPECT_FALSE(lock.controls_disabled);
  // The same names on the main model lock the choice.
  EXPECT_TRUE(GasLockFor("CO2", "Ar", kMain).controls_disabled);
}

TEST(GasDropDown, SecondCalibrationGasIsMarkedUnlessItRepeatsTheFirst) {
  std::vector<GasEntry> list = ListFor(kStructured);
  GasDropDown d = BuildGasDropDown(list, "Air", "N2", "N2", 296.8f);
  EXPECT_EQ(d.entries[0], "Air   (CAL)");
  EXPECT_EQ(d.entries[1], "N2   (CAL)");
  EXPECT_EQ(d.selected, 1);
  // A second calibration gas equal to the first adds no marked entry, and all 13 entries are
  // offered.
  d = BuildGasDropDown(list, "Air", "Air", "Air", 287.0f);
  EXPECT_EQ(d.entries[0], "Air   (CAL)");
  EXPECT_EQ(d.entries.size(), 13u);
  EXPECT_FALSE(GasLockFor("Air", "N2", kStructured).gas_factor_one);
}

TEST(GasDropDown, UnknownGasTypeSelectsTheFirstEntry) {
  std::vector<GasEntry> list = ListFor(kMain);
  EXPECT_EQ(BuildGasDropDown(list, "Air", "", "", 287.0f).selected, 0);
  // An empty or unknown current gas selects index 0.
  EXPECT_EQ(BuildGasDropDown(list, "Air", "", "Xenon", 287.0f).selected, 0);
}

TEST(GasDropDown, OthersAtOpeningKeepsTheSensorsGasConstant) {
  std::vector<GasEntry> list = ListFor(kSecond);
  const GasDropDown d = BuildGasDropDown(list, "Air", "", "Others", 321.5f);
  // BuildGasDropDown writes the opening constant 321.5 into the Others entry of the list it is
  // given, and ApplyGasSelection then reads it from there.
  EXPECT_EQ(d.selected, 13);
  EXPECT_EQ(list[13].gas_constant, 321.5f);
  EXPECT_EQ(list[0].gas_constant, 287.0f);

  GasSelectionContext ctx{kSecond, 0.0f, 321.5f};
  GasChoiceState s;
  ASSERT_TRUE(ApplyGasSelection(d.entries[d.selected], ctx, list, s).applied);
  EXPECT_EQ(s.gas_constant, 321.5f);
  EXPECT_TRUE(GasConstantEditable(s.gas_type_name));
}

TEST(GasEntryText, SuffixIsCut) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"CO2   (CAL)", "CO2"},
      {"Nat. gas   (CAL)", "Nat. gas"},
      {"Nat. gas", "Nat. gas"},
      {"Air", "Air"},
      {"   (CAL)", "   (CAL)"},
      {"Others   (CAL)", "Others"},
      {"", ""},
      {"CO2 ", "CO2 "},
      {"X  ", "X"},
  };
  // The cases fit cutting at the first run of two spaces unless that run opens the text: one
  // trailing space stays, two are cut, and a bare suffix is kept whole.
  for (const auto& c : cases) EXPECT_EQ(GasNameFromEntryText(c.text), c.name) << c.text;
}

TEST(ApplyGasSelection, CarbonDioxideOnTheMainModel) {
  const std::vector<GasEntry> list = ListFor(kMain);
  GasChoiceState s;
  const GasSelectionResult r = ApplyGasSelection("CO2", {kMain, 0.0f, 287.0f}, list, s);
  ASSERT_TRUE(r.applied);
  EXPECT_TRUE(r.force_flow_type);
  EXPECT_EQ(s.gas_type_name, "CO2");
  // On the main model CO2 takes k1, k2, gas factor and constant from its entry at index 3, and
  // forces the flow type.
  EXPECT_EQ(s.k1, 5.375f);
  EXPECT_EQ(s.k2, 169.45f);
  EXPECT_EQ(s.gas_factor, 0.659f);
  EXPECT_EQ(s.gas_constant, 188.9f);
  EXPECT_EQ(s.gas_index, 3);
}

TEST(ApplyGasSelection, CarbonDioxideOnTheSecondModelHasFactorOne) {
  const std::vector<GasEntry> list = ListFor(kSecond);
  GasChoiceState s;
  ASSERT_TRUE(ApplyGasSelection("CO2   (CAL)", {kSecond, 0.0f, 287.0f}, list, s).applied);
  // The second model sets gas factor 1 for CO2, and the suffix is stripped before lookup.
  EXPECT_EQ(s.gas_factor, 1.0f);
  EXPECT_EQ(s.gas_constant, 188.9f);
  EXPECT_EQ(s.gas_index, 3);
}

TEST(ApplyGasSelection, AirAndSteamKeepTheFlowType) {
  GasChoiceState s;
  // One state is reused, so each applied call overwrites its name, index and constant.
  EXPECT_FALSE(ApplyGasSelection("Air   (CAL)", {kMain, 0, 0}, ListFor(kMain), s).force_flow_type);
  EXPECT_EQ(s.gas_type_name, "Air");
  EXPECT_FALSE(ApplyGasSelection("Steam", {kSecond, 0, 0}, ListFor(kSecond), s).force_flow_type);
  EXPECT_EQ(s.gas_type_name, "Steam");
  EXPECT_EQ(s.gas_index, 12);
  EXPECT_TRUE(ApplyGasSelection("Nat. gas   (CAL)", {kMain, 0, 0}, ListFor(kMain), s).applied);
  EXPECT_EQ(s.gas_type_name, "Nat. gas");
  EXPECT_EQ(s.gas_constant, 446.0f);
}

TEST(ApplyGasSelection, OthersByModel) {
  const struct {
    int device_type;
    float expected_constant;
    int expected_index;
  } cases[] = {
      {kSecond, 287.0f, 13},         // the list entry's constant
      {kStructured, 512.25f, 0xFF},  // the second calibration gas's constant
      {kMain, 333.0f, 12},           // the constant the sensor held at opening
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device_type);
    GasChoiceState s;
    s.gas_constant = 188.9f;
    const GasSelectionResult r =
        ApplyGasSelection("Others", {c.device_type, 512.25f, 333.0f}, ListFor(c.device_type), s);
    ASSERT_TRUE(r.applied);
    EXPECT_TRUE(r.force_flow_type);
    EXPECT_EQ(s.gas_type_name, "Others");
    EXPECT_EQ(s.gas_constant, c.expected_constant);
    EXPECT_EQ(s.gas_index, c.expected_index);
    EXPECT_EQ(s.k1, 0.0f);
    EXPECT_TRUE(GasConstantEditable(s.gas_type_name));
  }
}

TEST(ApplyGasSelection, EntryNamingNoGasKeepsTheCurrentGas) {
  GasChoiceState s;
  s.gas_type_name = "CO2";
  s.gas_constant = 188.9f;
  s.gas_factor = 1.0f;
  s.gas_index = 3;
  const GasChoiceState before = s;
  // A bare suffix, empty text, wrong case or unknown name is not applied and leaves the state as
  // it was.
  for (const char* text : {"   (CAL)", "", "co2", "Xenon"}) {
    const GasSelectionResult r = ApplyGasSelection(text, {kMain, 0, 0}, ListFor(kMain), s);
    EXPECT_FALSE(r.applied) << text;
    EXPECT_FALSE(r.force_flow_type);
    EXPECT_EQ(s.gas_type_name, before.gas_type_name);
    EXPECT_EQ(s.gas_constant, before.gas_constant);
    EXPECT_EQ(s.gas_index, before.gas_index);
  }
}

TEST(ApplyGasSelection, GasBeyondAShortListIsNotApplied) {
  // The main model's list has "Others" where the table has "Steam": choosing "Steam" against it
  // must not apply "Others".
  std::vector<GasEntry> list = ListFor(kMain);
  GasChoiceState s;
  EXPECT_FALSE(ApplyGasSelection("Steam", {kMain, 0, 0}, list, s).applied);
  EXPECT_EQ(s.gas_type_name, "");
  // "Others" on the second model against a list without "Steam" lies beyond its end.
  EXPECT_FALSE(ApplyGasSelection("Others", {kSecond, 0, 0}, list, s).applied);
  list.clear();
  // An empty list refuses even Air.
  EXPECT_FALSE(ApplyGasSelection("Air", {kMain, 0, 0}, list, s).applied);
}

TEST(GasChangeForbidden, AirCalibratedSensorRefusesHydrogenAndHelium) {
  // Only an Air calibration forbids H2 and He; an empty calibration name or the same gas forbids
  // nothing.
  EXPECT_TRUE(GasChangeForbidden("Air", "H2"));
  EXPECT_TRUE(GasChangeForbidden("Air", "He"));
  EXPECT_FALSE(GasChangeForbidden("Air", "CO2"));
  EXPECT_FALSE(GasChangeForbidden("H2", "H2"));
  EXPECT_FALSE(GasChangeForbidden("", "He"));
}

TEST(CalibrationGasConstantFor, SecondCalibrationGasOnlyOnTheStructuredModel) {
  // The second constant is used only on the structured model when the gas equals the second
  // calibration gas; otherwise the first constant, 188.9, is returned.
  EXPECT_EQ(CalibrationGasConstantFor(kStructured, "Ar", "Ar", 188.9f, 208.0f), 208.0f);
  EXPECT_EQ(CalibrationGasConstantFor(kStructured, "CO2", "Ar", 188.9f, 208.0f), 188.9f);
  EXPECT_EQ(CalibrationGasConstantFor(kStructured, "", "", 188.9f, 208.0f), 188.9f);
  EXPECT_EQ(CalibrationGasConstantFor(kMain, "Ar", "Ar", 188.9f, 208.0f), 188.9f);
}

}  // namespace
}  // namespace flow
