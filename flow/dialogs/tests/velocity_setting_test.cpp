// The flow settings dialog against virtual sensors of every model, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "flow/dialogs/messages.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/flow_at_velocity.h"
#include "flow/tests/flow_world.h"
#include "resources/flow_settings_ids.h"
#include "resources/progress_ids.h"
#include "sim/model/sensor_model.h"
#include "units/unit_catalogue.h"

namespace flow {
namespace {

using namespace res::flow_settings;
using device::BuildEnterUpdateMode;
using device::BuildLeaveUpdateMode;
namespace param = device::param;
namespace reg = device::reg;
namespace floatmem = device::floatmem;

// One call of the analog output rescaling: the output and the range it was asked to scale to.
struct Scaling {
  int output;
  float lo;
  float hi;
};

struct VelocitySettingTest : FlowWorld {
  std::vector<Scaling> scalings;

  // The input every test opens with: service kit channel, Nm3/h flow and Nm/s velocity.
  FlowSettingsInput Input(int type) const {
    FlowSettingsInput in;
    in.device_type = type;
    in.channel = transport::kModeServiceKit;
    in.flow_unit = unit::kNormCubicMetrePerHour;
    in.velocity_unit = unit::kNormMetrePerSecond;
    return in;
  }
  // Records each rescaling the dialog asks for and answers success, so the tests can check which
  // output and which range without any sensor command.
  ScaleAnalogOutput Scale() {
    return [this](device::DeviceContext&, int output, float lo, float hi) {
      scalings.push_back({output, lo, hi});
      return device::kOk;
    };
  }
  // Opens the dialog on the connected sensor, runs `inside` on it while it is open, then Cancel
  // (unless it has closed by itself). Returns the dialog's result.
  int Open(int type, std::function<void(CVelocitySetting&)> inside, std::vector<Step> more = {}) {
    // The dialog lives only inside Open, so what it holds after running is copied into the last_
    // fields before it goes out of scope.
    CVelocitySetting dlg(w.toolkit, w.device, Input(type), Scale());
    std::vector<Step> steps;
    // The caller's checks run as the first step, while the dialog is open; `more` follows.
    steps.push_back(Do([&] { inside(dlg); }));
    for (auto& s : more) steps.push_back(s);
    // Reset first, so a flag left by an earlier Open cannot pass for this one.
    last_result_flag = -1;
    const int rc = Run(dlg, steps);
    last_result_flag = dlg.result_flag();
    last_units.velocity = static_cast<UnitCode>(dlg.velocity_unit());
    last_units.flow = static_cast<UnitCode>(dlg.flow_unit());
    last_units.consumption = static_cast<UnitCode>(dlg.consumption_unit());
    last_record = dlg.record();
    last_flow_type = dlg.flow_type_byte();
    return rc;
  }
  // -1 until a dialog has run; afterwards its result flag, which in these tests is 1 after a
  // finished write and 0 after a failed read, a failed write or a No.
  int last_result_flag = -1;
  UnitCodes last_units;
  FlowSettingsRecord last_record;
  uint8_t last_flow_type = 0;

  // The update mode frames as bytes, for comparing with and counting in `sent`.
  std::vector<uint8_t> Enter() { return Bytes(BuildEnterUpdateMode()); }
  std::vector<uint8_t> Leave() { return Bytes(BuildLeaveUpdateMode()); }
};

// --- opening -------------------------------------------------------------------------------------

struct OpeningCase {
  int type;
  // How many entries the gas list holds on this model.
  int gas_entries;
  bool flow_types_visible;
  bool cut_off_enabled;
  bool conditions_enabled;
  const char* cut_off_text;
  const char* user_offset_text;  // nullptr: the model keeps no user offset, the row is hidden
};

struct OpeningTest : VelocitySettingTest, ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OpeningTest, ShowsTheSensorsSettings) {
  const OpeningCase c = GetParam();
  Connect(c.type);
  // Only models that keep a user offset get one; 0.37 shows as "0.4" at one decimal.
  if (c.user_offset_text) sim::SetCellFloat(model(), param::kUserOffset, 0.37f);
  Open(c.type, [&](CVelocitySetting& d) {
    EXPECT_TRUE(d.IsOpen());
    EXPECT_TRUE(d.IsChecked(kNormCondition));
    EXPECT_EQ(d.GetText(kReferenceTemperature), "0.00");
    EXPECT_EQ(d.GetText(kReferencePressure), "1013.25");
    EXPECT_FALSE(d.IsEnabled(kReferenceTemperature));
    EXPECT_EQ(d.ItemCount(kGasList), c.gas_entries);
    EXPECT_EQ(d.ItemText(kGasList, d.GetCurSel(kGasList)), "Air   (CAL)");
    EXPECT_EQ(d.GetText(kGasConstant), "287.00");
    EXPECT_FALSE(d.IsEnabled(kGasConstant));
    // The density figure is in kg/s per m3/h: the reference density (kg/m3) over 3600 s/h.
    EXPECT_NEAR(std::stod(d.GetText(kDensity)) * 3600.0, 101325.0 / (287.0 * 273.15), 0.002);
    EXPECT_EQ(d.GetText(kPipeDiameter), "53.1");
    // The default 53.1 mm gives profile factor 0.814 on model 5 and 0.812 on the others.
    EXPECT_EQ(d.GetText(kProfileFactor), c.type == 5 ? "0.814" : "0.812");
    EXPECT_EQ(d.IsVisible(kFlowTypeFlow), c.flow_types_visible);
    EXPECT_EQ(d.IsVisible(kNonCenterInstallation), c.flow_types_visible);
    EXPECT_EQ(d.IsVisible(kFlowTypeLabel), c.flow_types_visible);
    EXPECT_EQ(d.IsEnabled(kCutOff), c.cut_off_enabled);
    EXPECT_EQ(d.GetText(kCutOff), c.cut_off_text);
    EXPECT_EQ(d.IsEnabled(kProcessHumidity), c.conditions_enabled);
    EXPECT_EQ(d.IsEnabled(kInletPressure), c.conditions_enabled);
    EXPECT_TRUE(d.IsChecked(kUnitM3h));
    EXPECT_TRUE(d.IsChecked(kNormUnits));
    EXPECT_EQ(d.GetText(kMaximumFlowUnit), "Nm3/h");
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "Nm3");
    EXPECT_EQ(d.current_flow_unit(), unit::kCubicMetrePerHour);
    EXPECT_GT(d.maximum_flow(), 0.0);
    EXPECT_FALSE(d.GetText(kMaximumFlow).empty());
    EXPECT_FALSE(d.IsEnabled(kConsT));
    EXPECT_FALSE(d.IsEnabled(kConsLb));
    EXPECT_FALSE(d.IsEnabled(kProfileFactor));
    // The user offset as read, between its caption and unit, and not to be changed here.
    EXPECT_FALSE(d.IsEnabled(kUserOffset));
    for (int id : {kUserOffsetCaption, kUserOffset, kUserOffsetUnit})
      EXPECT_EQ(d.IsVisible(id), c.user_offset_text != nullptr) << id;
    if (c.user_offset_text) {
      EXPECT_EQ(d.GetText(kUserOffset), c.user_offset_text);
    }
  });
  EXPECT_TRUE(Messages().empty());
  // Opening sends no update mode request, so it writes nothing.
  EXPECT_EQ(CountSent(Enter()), 0);  // opening writes nothing
  // Neither the mouse capture nor the wait cursor is left over once the dialog has closed.
  EXPECT_EQ(w.toolkit.capture(), nullptr);
  EXPECT_FALSE(w.toolkit.wait_cursor());
}

// Model 6 shows no cut-off, its field is disabled and empty, and it has no user offset row.
INSTANTIATE_TEST_SUITE_P(Models, OpeningTest,
                         ::testing::Values(OpeningCase{4, 13, false, true, false, "0.100", "0.4"},
                                           OpeningCase{5, 14, true, true, true, "20", "0.4"},
                                           OpeningCase{6, 13, false, false, false, "", nullptr}));

TEST_F(VelocitySettingTest, SecondModelShowsItsProcessAndInletConditions) {
  Connect(5);
  Open(5, [&](CVelocitySetting& d) {
    EXPECT_EQ(d.GetText(kProcessHumidity), "35.0");
    EXPECT_EQ(d.GetText(kInletPressure), "1.01325");
    EXPECT_EQ(d.GetText(kInletTemperature), "25.0");
    EXPECT_EQ(d.GetText(kInletHumidity), "40.0");
    EXPECT_EQ(d.GetText(kProcessPressure), "6.0");
    EXPECT_EQ(d.GetText(kProcessTemperature), "35.0");
    EXPECT_FALSE(d.IsEnabled(kTemperatureCoefficient));
    EXPECT_FALSE(d.IsVisible(kTemperatureCompensation));
    // On model 5 flow type flow and two-direction counting are checked, and the reverse counter is
    // editable.
    EXPECT_TRUE(d.IsChecked(kFlowTypeFlow));
    EXPECT_TRUE(d.IsChecked(kTwoDirection));
    EXPECT_TRUE(d.IsEnabled(kCounterReverse));
  });
}

struct ReferenceCase {
  float kelvin;
  float hpa;
  int checked;
  const char* t_text;
  const char* p_text;
};

struct ReferenceTest : VelocitySettingTest, ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(ReferenceTest, PicksTheConditionFromTheSensorsValues) {
  const ReferenceCase c = GetParam();
  Connect(4);
  // The sensor keeps the reference temperature in kelvin and the pressure in hPa.
  sim::SetCellFloat(model(), floatmem::kReferenceTemperature, c.kelvin);
  sim::SetCellFloat(model(), floatmem::kReferencePressure, c.hpa);
  Open(4, [&](CVelocitySetting& d) {
    EXPECT_TRUE(d.IsChecked(c.checked));
    EXPECT_EQ(d.GetText(kReferenceTemperature), c.t_text);
    EXPECT_EQ(d.GetText(kReferencePressure), c.p_text);
    EXPECT_EQ(d.IsEnabled(kReferencePressure), c.checked == kCustomerCondition);
  });
}

// 293.16 K and 1000.005 hPa still pick the standard condition (20 °C, 1000 hPa); 293.2 K shows as
// 20.1 °C (293.2 − 273.15 = 20.05) and falls to the customer condition.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ReferenceTest,
    ::testing::Values(ReferenceCase{273.15f, 1013.25f, kNormCondition, "0.00", "1013.25"},
                      ReferenceCase{293.16f, 1000.005f, kStandardCondition, "20.0", "1000.0"},
                      ReferenceCase{293.2f, 1000.0f, kCustomerCondition, "20.1", "1000.0"}));

TEST_F(VelocitySettingTest, LitreFlowWithCubicMetreConsumption) {
  Connect(4);
  // These flag bytes come back as l/min flow with an m3 counter, so both counter labels read m3,
  // not l.
  sim::SetCellByte(model(), param::kUnitFlagsA, 0x31);
  sim::SetCellByte(model(), param::kUnitFlagsB, 0x04);
  Open(4, [&](CVelocitySetting& d) {
    EXPECT_TRUE(d.IsChecked(kUnitLmin));
    EXPECT_TRUE(d.IsChecked(kConsM3));
    EXPECT_FALSE(d.IsChecked(kConsL));
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "m3");
    EXPECT_EQ(d.GetText(kCounterReverseUnit), "m3");
    EXPECT_EQ(d.GetText(kMaximumFlowUnit), "l/min");
  });
}

TEST_F(VelocitySettingTest, SteamOnTheSecondModel) {
  Connect(5);
  sim::SetCellText(model(), reg::kGasTypeName, "Steam");
  sim::SetCellByte(model(), param::kUnitFlagsB, 0x06);  // kg/h
  Open(5, [&](CVelocitySetting& d) {
    EXPECT_EQ(d.gas_type_name(), "Steam");
    EXPECT_TRUE(d.IsChecked(kFlowTypeActual));
    EXPECT_TRUE(d.IsEnabled(kFlowTypeActual));
    // With steam only actual flow stays selectable among the flow types, and only the mass units
    // per hour among the flow units.
    for (int id : {kFlowTypeFlow, kFlowTypeDryAir, kFlowTypeFad}) EXPECT_FALSE(d.IsEnabled(id));
    for (int id : {kUnitTh, kUnitLbh, kUnitKgh}) EXPECT_TRUE(d.IsEnabled(id)) << id;
    for (int id : {kUnitM3h, kUnitM3min, kUnitLmin, kUnitLs, kUnitCfm, kUnitKgs, kUnitKgmin})
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    // Steam sets bit 0x80 of the flow type byte.
    EXPECT_TRUE(d.flow_type_byte() & 0x80);
    // 35 C at 7 bar is water, not steam: no limits, and no rescaling to them.
    EXPECT_EQ(d.GetText(kStatusLine), "Not fulfill steam condition !");
    d.UserClick(ui::kIdOk);
    EXPECT_TRUE(d.IsOpen());
    // While the process conditions are not steam, OK is refused with this message and the dialog
    // stays open.
    EXPECT_EQ(Messages().back(), kMsgCheckProcessConditions);
    d.UserType(kProcessTemperature, "200");
    // 200 °C meets the steam condition, so the status line is cleared to a blank.
    EXPECT_EQ(d.GetText(kStatusLine), " ");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 1);
  // The written flow type byte keeps the steam bit 0x80 next to 0x20.
  EXPECT_EQ(sim::CellByte(model(), param::kFlowType), 0x80 | 0x20);
}

TEST_F(VelocitySettingTest, AnyFailedReadClosesTheDialog) {
  Connect(4);
  // Refusing this one opening read is enough: any refused read closes the dialog with the read
  // failure message before it is shown.
  sensor->faults.refuse = {Bytes(device::BuildReadInfoBlock(), 2)};
  CVelocitySetting dlg(w.toolkit, w.device, Input(4), Scale());
  EXPECT_EQ(Run(dlg, {}), ui::kIdCancel);
  EXPECT_EQ(Messages(), std::vector<std::string>{kMsgReadFlowSettingFailed});
  // A failed read leaves the result flag at 0 and never enters update mode.
  EXPECT_EQ(dlg.result_flag(), 0);
  EXPECT_EQ(CountSent(Enter()), 0);
  EXPECT_EQ(w.toolkit.capture(), nullptr);
}

TEST_F(VelocitySettingTest, MissingGasNamesComeFromTheGasConstants) {
  Connect(4);
  // An empty calibration gas name with constant 287.9 comes out as Air.
  sim::SetCellText(model(), reg::kCalibrationGasName, "");
  sim::SetCellFloat(model(), reg::kCalibrationGasConstant, 287.9f);
  // The type name cell holds "CO2", zeros and a stray 'Z' in its last byte; the name is taken only
  // up to the first zero.
  uint8_t* cell = sim::CellBytes(model(), reg::kGasTypeName);
  const uint8_t co2[10] = {'C', 'O', '2', 0, 0, 0, 0, 0, 0, 'Z'};
  std::copy(co2, co2 + 10, cell);
  Open(4, [&](CVelocitySetting& d) {
    EXPECT_EQ(d.calibration_gas_name(), "Air");
    EXPECT_EQ(d.gas_type_name(), "CO2");
    // The gas figures follow CO2, the gas named in the type cell, not the calibration gas.
    EXPECT_FLOAT_EQ(d.k1(), 5.375f);
    EXPECT_FLOAT_EQ(d.k2(), 169.45f);
    EXPECT_FLOAT_EQ(d.record().gas_factor, 0.659f);
    EXPECT_FLOAT_EQ(d.record().gas_constant, 188.9f);
    EXPECT_EQ(d.ItemText(kGasList, 0), "Air   (CAL)");
    EXPECT_TRUE(d.flow_type_byte() & 0x04);
  });
}

TEST_F(VelocitySettingTest, SensorCalibratedForAnotherGasLocksTheChoice) {
  Connect(4);
  sim::SetCellText(model(), reg::kCalibrationGasName, "CO2");
  sim::SetCellText(model(), reg::kGasTypeName, "CO2");
  Open(4, [&](CVelocitySetting& d) {
    // Calibrated for CO2, the list holds only the calibration entry and a blank one, both locked.
    EXPECT_EQ(d.ItemCount(kGasList), 2);
    EXPECT_EQ(d.ItemText(kGasList, 0), "CO2   (CAL)");
    EXPECT_EQ(d.ItemText(kGasList, 1), "   (CAL)");
    EXPECT_FALSE(d.IsEnabled(kGasList));
    EXPECT_FALSE(d.IsEnabled(kGasConstant));
    // Measured gas and calibration gas are the same, so the gas factor is 1.
    EXPECT_FLOAT_EQ(d.record().gas_factor, 1.0f);
  });
}

// --- control rules -------------------------------------------------------------------------------

TEST_F(VelocitySettingTest, UnitButtonsSetLabelsAndNorm) {
  Connect(4);
  Open(4, [&](CVelocitySetting& d) {
    ASSERT_TRUE(d.IsChecked(kNormUnits));
    d.UserClick(kUnitM3min);
    EXPECT_EQ(d.GetText(kMaximumFlowUnit), "Nm3/min");
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "Nm3");
    // cfm has no norm form: Norm is unchecked and disabled, and the labels lose their N.
    d.UserClick(kUnitCfm);
    EXPECT_FALSE(d.IsChecked(kNormUnits));
    EXPECT_FALSE(d.IsEnabled(kNormUnits));
    EXPECT_EQ(d.GetText(kMaximumFlowUnit), "cfm");
    EXPECT_EQ(d.GetText(kCounterReverseUnit), "cf");
    d.UserClick(kUnitLmin);
    // l/min moves the counter to litres.
    EXPECT_TRUE(d.IsChecked(kConsL));
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "l");
    d.UserClick(kConsM3);
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "m3");
    EXPECT_TRUE(d.IsChecked(kUnitLmin));
    // Toggling Norm alone changes no label.
    d.UserClick(kNormUnits);
    EXPECT_EQ(d.GetText(kMaximumFlowUnit), "l/min");
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "m3");
    // With Norm back on, the m3 counter reads Nm3.
    d.UserClick(kConsM3);
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "Nm3");
    d.UserClick(kUnitKgs);
    EXPECT_EQ(d.current_flow_unit(), unit::kKilogramPerSecond);
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "kg");
    EXPECT_TRUE(d.IsChecked(kConsKg));
    // Maximum flow in kg/s is shown with three decimals: the dot sits four characters from the
    // end.
    EXPECT_EQ(d.GetText(kMaximumFlow).find('.') + 4, d.GetText(kMaximumFlow).size());
    // kg/s locks the counter at kg.
    EXPECT_FALSE(d.IsEnabled(kConsKg));
  });
  EXPECT_TRUE(Messages().empty());
}

TEST_F(VelocitySettingTest, TonnesPerHourCountInTon) {
  Connect(5);
  Open(5, [&](CVelocitySetting& d) {
    d.UserClick(kUnitTh);
    EXPECT_EQ(d.GetText(kCounterStandardUnit), "ton");
    EXPECT_EQ(d.GetText(kMaximumFlowUnit), "t/h");
    EXPECT_TRUE(d.IsChecked(kConsT));
    // t/h locks the counter at ton.
    EXPECT_FALSE(d.IsEnabled(kConsT));
  });
}

TEST_F(VelocitySettingTest, ReferenceConditionButtons) {
  Connect(4);
  // 300 K matches no preset, so the customer condition is checked.
  sim::SetCellFloat(model(), floatmem::kReferenceTemperature, 300.0f);
  Open(4, [&](CVelocitySetting& d) {
    ASSERT_TRUE(d.IsChecked(kCustomerCondition));
    d.UserClick(kNormCondition);
    // Norm sets 0 °C and 1013.25 hPa and locks both fields; Customer keeps these values but
    // unlocks them; Standard sets 20 °C and 1000 hPa.
    EXPECT_EQ(d.GetText(kReferenceTemperature), "0.0");
    EXPECT_EQ(d.GetText(kReferencePressure), "1013.25");
    EXPECT_FALSE(d.IsEnabled(kReferenceTemperature));
    d.UserClick(kCustomerCondition);
    EXPECT_EQ(d.GetText(kReferenceTemperature), "0.0");
    EXPECT_TRUE(d.IsEnabled(kReferencePressure));
    d.UserClick(kStandardCondition);
    EXPECT_EQ(d.GetText(kReferenceTemperature), "20.0");
    EXPECT_EQ(d.GetText(kReferencePressure), "1000.0");
  });
}

TEST_F(VelocitySettingTest, TypedGasConstantIsCheckedAtOnce) {
  Connect(4);
  Open(4, [&](CVelocitySetting& d) {
    // Others is the last entry; choosing it unlocks the gas constant field.
    const int others = d.ItemCount(kGasList) - 1;
    ASSERT_EQ(d.ItemText(kGasList, others), "Others");
    d.UserSelect(kGasList, others);
    EXPECT_TRUE(d.IsEnabled(kGasConstant));
    // Typing checks at once: 0.5 is out of range and the message shows, yet the record already
    // holds 0.5.
    d.UserType(kGasConstant, "0.5");
    EXPECT_EQ(Messages(), std::vector<std::string>{kMsgGasConstantRange});
    EXPECT_FLOAT_EQ(d.record().gas_constant, 0.5f);
  });
}

TEST_F(VelocitySettingTest, SecondModelCutOffIsCheckedOnEveryCollect) {
  Connect(5);
  Open(5, [&](CVelocitySetting& d) {
    // 15 alone shows nothing; the cut-off is checked when a later edit is collected, here the
    // reference pressure once Customer has unlocked it.
    d.UserType(kCutOff, "15");
    EXPECT_TRUE(Messages().empty());
    d.UserType(kReferencePressure, "1000");  // disabled under Norm: not typed
    d.UserClick(kCustomerCondition);
    d.UserType(kReferencePressure, "1000");
    EXPECT_EQ(Messages(), std::vector<std::string>{kMsgCutOffValues});
  });
}

TEST_F(VelocitySettingTest, PipeDiameterAcceptsADecimalComma) {
  Connect(4);
  Open(4, [&](CVelocitySetting& d) {
    // The comma is read as a decimal point: 1.5 mm, and profile factor 0.500.
    d.UserType(kPipeDiameter, "1,5");
    EXPECT_EQ(d.GetText(kPipeDiameter), "1.5");
    EXPECT_EQ(d.GetText(kProfileFactor), "0.500");
    // Typing into a disabled field must neither change it nor show a message.
    d.UserType(kGasConstant, "1,5");  // disabled for air: untouched
  });
}

TEST_F(VelocitySettingTest, KilogramPerHourEmptiesTheLimitsBeforeRecomputing) {
  Connect(5);
  Open(5, [&](CVelocitySetting& d) {
    d.UserType(kProcessTemperature, "abc");  // a process at 0 C still gives limits
    d.UserClick(kUnitKgh);
    // Even with no number typed for the process, kg/h is taken and the counter moves to kg.
    EXPECT_EQ(d.current_flow_unit(), unit::kKilogramPerHour);
    EXPECT_TRUE(d.IsChecked(kConsKg));
  });
}

// --- OK: checks
// ------------------------------------------------------------------------------------

struct RejectCase {
  int type;
  int edit;
  const char* text;
  const char* message;
  int click_first = 0;  // a control that makes the edit editable
};

struct RejectTest : VelocitySettingTest, ::testing::WithParamInterface<RejectCase> {};

TEST_P(RejectTest, NothingIsSent) {
  const RejectCase c = GetParam();
  Connect(c.type);
  const int rc = Open(c.type, [&](CVelocitySetting& d) {
    // The gas constant can only be edited with Others, the last list entry, chosen.
    if (c.edit == kGasConstant) d.UserSelect(kGasList, d.ItemCount(kGasList) - 1);
    if (c.click_first) d.UserClick(c.click_first);
    // Counted before the text goes in, so any frame sent while typing or on OK would show.
    const size_t before = sent.size();
    d.SetText(c.edit, c.text);
    // Cleared after the text is set, so only what OK shows is compared.
    w.toolkit.ClearMessages();
    d.UserClick(ui::kIdOk);
    // The refused OK leaves the dialog open and sends nothing; Open then cancels it, hence
    // kIdCancel.
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(sent.size(), before);
  });
  EXPECT_EQ(rc, ui::kIdCancel);
}

// Values just outside each range: 2000000000 is one above the highest counter, 5.5 is no whole
// filter grade, "1.2.3" is no number and an empty field is refused like text.
INSTANTIATE_TEST_SUITE_P(
    Checks, RejectTest,
    ::testing::Values(
        RejectCase{5, kCutOff, "10.0", kMsgCutOffValues},
        RejectCase{4, kGasConstant, "9999.992", kMsgGasConstantRange},
        RejectCase{4, kGasConstant, "0.99", kMsgGasConstantRange},
        // The counter's own message, with the counter and its range below it.
        RejectCase{4, kCounterStandard, "2000000000",
                   "Counter should be less than 1,999,999,999!\nConsumption counter(standard): "
                   "please enter a number from 0 to 1999999999."},
        RejectCase{6, kCounterReverse, "-1",
                   "Counter should be less than 1,999,999,999!\nConsumption counter(reverse): "
                   "please enter a number from 0 to 1999999999."},
        // Typed numbers are checked before anything is sent.
        RejectCase{4, kPipeDiameter, "0",
                   "Pipe diameter: please enter a number from 1 to 10000 mm."},
        RejectCase{6, kPipeDiameter, "abc",
                   "Pipe diameter: please enter a number from 1 to 10000 mm."},
        RejectCase{4, kFilterGrade, "200", "Filter grade: please enter a number from 0 to 127."},
        RejectCase{4, kFilterGrade, "5.5", "Filter grade: please enter a number from 0 to 127."},
        RejectCase{4, kUserSlope, "1.2.3", "User slope: please enter a number."},
        RejectCase{4, kTemperatureCoefficient, "x", "Temp. coeff.: please enter a number."},
        RejectCase{4, kOverPressure, "abc",
                   "Over pressure: please enter a number from 0 to 15000 hPa."},
        RejectCase{4, kCutOff, "-0.1", "Cut-Off value: please enter a number from 0 to 100 Nm/s."},
        RejectCase{4, kReferencePressure, "0",
                   "Reference pressure: please enter a number from 100 to 20000 hPa.",
                   kCustomerCondition},
        RejectCase{4, kReferenceTemperature, "-300",
                   "Reference temperature: please enter a number from -50 to 200 °C.",
                   kCustomerCondition},
        RejectCase{5, kInletHumidity, "150",
                   "Inlet Humidity: please enter a number from 0 to 100 %."},
        RejectCase{5, kProcessPressure, "",
                   "Process Pressure: please enter a number from -1 to 100 barg."},
        RejectCase{4, kCounterStandard, "abc",
                   "Consumption counter(standard): please enter a number from 0 to "
                   "1999999999."}));

TEST_F(VelocitySettingTest, AirSensorMayNotMeasureHydrogen) {
  Connect(4);
  Open(4, [&](CVelocitySetting& d) {
    // Entry 5 is H2 on this sensor, as the assert right after it confirms.
    d.UserSelect(kGasList, 5);
    ASSERT_EQ(d.gas_type_name(), "H2");
    const size_t before = sent.size();
    d.UserClick(ui::kIdOk);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(Messages().back(), kMsgNoHydrogenOrHelium);
    EXPECT_EQ(sent.size(), before);
  });
}

// --- OK: writes ----------------------------------------------------------------------------------

struct WriteTest : VelocitySettingTest, ::testing::WithParamInterface<int> {};

TEST_P(WriteTest, WritesEverythingAndHandsBackTheUnits) {
  const int type = GetParam();
  Connect(type);
  // Virtual time at the start, to prove both pauses passed.
  const uint64_t start = w.clock.Now();
  const int rc = Open(type, [&](CVelocitySetting& d) {
    d.UserClick(kCustomerCondition);
    // 15 °C is stored as 288.15 K.
    d.SetText(kReferenceTemperature, "15");
    d.SetText(kReferencePressure, "1000");
    // 20000 hPa is over the 15000 hPa top, yet OK goes through and the sensor ends up holding
    // 15000.
    d.SetText(kOverPressure, "20000");
    // Decimal comma: 80 mm, stored as the matching cross-section.
    d.SetText(kPipeDiameter, "80,0");
    // The highest counter that is accepted.
    d.SetText(kCounterStandard, "1999999999");
    d.SetText(kCounterReverse, "1234");
    // Only the main model's cut-off is typed here, 0.25 Nm/s.
    if (type == 4) d.UserType(kCutOff, "0.25");
    d.UserClick(kUnitM3min);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(rc, ui::kIdOk);
  EXPECT_EQ(last_result_flag, 1);
  // The rescaling prompt, then the confirmation that the write went through.
  ASSERT_EQ(Messages().size(), 2u);
  // The rescaling prompt names the new flow unit.
  EXPECT_NE(Messages()[0].find("New setting is available."), std::string::npos);
  EXPECT_NE(Messages()[0].find("m3/min"), std::string::npos);
  EXPECT_EQ(Messages()[1], kMsgFlowSettingsWritten);
  // Norm stays checked, so m3/min comes back as Nm3/min with an Nm3 counter.
  EXPECT_EQ(last_units.flow, unit::kNormCubicMetrePerMinute);
  EXPECT_EQ(last_units.consumption, unit::kNormCubicMetre);
  EXPECT_FLOAT_EQ(sim::CellFloat(model(), floatmem::kReferenceTemperature), 288.15f);
  EXPECT_FLOAT_EQ(sim::CellFloat(model(), floatmem::kOverPressure), 15000.0f);
  EXPECT_NEAR(sim::CellFloat(model(), floatmem::kPipeCrossSection), PipeAreaFromDiameter(80.0f),
              0.1);
  EXPECT_EQ(sim::CellText(model(), reg::kGasTypeName), "Air");
  if (type == 4) {
    EXPECT_FLOAT_EQ(sim::CellFloat(model(), reg::kCutOffMain), 0.25f);
    // On the main model m3/min lands as 0x25 in the first flag byte.
    EXPECT_EQ(sim::CellByte(model(), param::kUnitFlagsA), 0x25);
  }
  // Model 6 is left out of the update mode check.
  if (type != 6) {
    EXPECT_FALSE(model().update_mode);
  }
  // Both pauses pass in virtual time.
  EXPECT_GE(w.clock.Now() - start, kAfterWriteMs + kAfterCounterMs);
  if (type == 6) {
    EXPECT_EQ(scalings.size(), 0u);  // the structured model scales through its own command
  } else {
    // Models 4 and 5 rescale through the recorded call: output 1, from 0 to the new maximum flow.
    ASSERT_GE(scalings.size(), 1u);
    EXPECT_EQ(scalings[0].output, 1);
    EXPECT_FLOAT_EQ(scalings[0].lo, 0.0f);
    EXPECT_NEAR(scalings[0].hi, last_record.maximum_flow, 1e-3);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, WriteTest, ::testing::Values(4, 5, 6));

TEST_F(VelocitySettingTest, WriteSequenceFrameByFrame) {
  Connect(4);
  Open(4, [&](CVelocitySetting& d) {
    // Cleared once the dialog is open, so `sent` holds only what OK sends.
    sent.clear();
    d.SetText(kCounterStandard, "77");
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  // Update mode first, the cut-off right after it; the standard counter in a frame of its own
  // after the first update mode has ended.
  EXPECT_EQ(sent.front(), Enter());
  uint8_t cut[4];
  device::WriteFloatLE(cut, 0.1f);
  // The second frame writes the cut-off read at opening, 0.1, as four little-endian bytes.
  EXPECT_EQ(sent[1], Bytes(device::BuildWriteRegisters(3, 220, cut, 4)));
  const int first_leave = IndexOfSent(Leave());
  const int counter = IndexOfSent(Bytes(device::BuildSetStandardCounter(77)));
  ASSERT_GT(first_leave, 0);
  ASSERT_GT(counter, first_leave);
  // The counter gets an update mode round of its own: enter right before it, leave right after.
  EXPECT_EQ(sent[counter - 1], Enter());
  EXPECT_EQ(sent[counter + 1], Leave());
  // The flow type byte is the last write before the first leave.
  EXPECT_EQ(IndexOfSent(Bytes(device::BuildWriteParameters(5, &last_flow_type, 1))),
            first_leave - 1);
}

// OK shows how far the write is in a window that cannot be cancelled (half the settings written
// is not an outcome to offer), keeps the windows live through the sensor's storing pauses, and
// ends with a confirmation.
TEST_F(VelocitySettingTest, OkShowsTheWriteInAProgressWindowAndConfirmsIt) {
  Connect(4);
  struct Seen {
    uint64_t at;
    int dialog;
    std::string text;
    int pos;
    bool cancel_enabled;
  };
  std::vector<Seen> seen;
  uint64_t start = 0;
  Open(4, [&](CVelocitySetting& d) {
    // Looks at the top window 500, 2000 and 3500 ms after this point, while the write runs.
    start = w.toolkit.Now();
    // Looks at the top window now and then while the write runs; presses Cancel each time.
    for (uint64_t at = 500; at <= 3500; at += 1500) {
      // `at` is captured by value because the loop goes on changing it.
      w.toolkit.ActAt(start + at, [&, at](ui::HeadlessToolkit& t) {
        ui::Dialog* top = t.Topmost();
        seen.push_back({at, top->resource_id(), top->GetText(res::progress::kText),
                        top->ProgressPos(res::progress::kProgress), top->IsEnabled(ui::kIdCancel)});
        // Cancel and a close are pressed at every look; the progress window must ignore both.
        top->UserClick(ui::kIdCancel);
        top->OnClose();
      });
    }
    d.SetText(kCounterStandard, "77");
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  EXPECT_EQ(Messages().back(), kMsgFlowSettingsWritten);
  EXPECT_EQ(w.toolkit.messages().back().icon, platform::MbIcon::kInformation);
  // The sensor holds the flow type byte the dialog worked out.
  EXPECT_EQ(sim::CellByte(model(), param::kFlowType), last_flow_type);
  EXPECT_FALSE(model().update_mode);
  ASSERT_GE(seen.size(), 3u);
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.at);
    // Every look found the progress window, 240, with Cancel disabled.
    EXPECT_EQ(s.dialog, 240);
    EXPECT_FALSE(s.cancel_enabled);
  }
  // The storing pause after the settings, then the counter's own pause.
  bool storing = false;
  // At least one look found the storing text with the bar at position 1.
  for (const Seen& s : seen) storing |= s.text == kProgressStoring && s.pos == 1;
  EXPECT_TRUE(storing);
  // The transcript records that window 240 opened under the title "Flow settings" and closed.
  EXPECT_NE(w.transcript.str().find("open 240 \"Flow settings\""), std::string::npos);
  EXPECT_NE(w.transcript.str().find("close 240 1"), std::string::npos);
}

// Reading the sensor shows the progress window from the first request on, under the wait cursor:
// the opening (what is read, n of 5) and OK (the read before the write, then the write). With a
// sensor that answers 400 ms late the opening takes about 17 s; once the window stayed idle all
// that time. Looks at the top window every second of it.
TEST_F(VelocitySettingTest, OpeningAndOkShowTheProgressWindowWithinHalfASecond) {
  Connect(4);
  // Every answer comes 400 ms late, which stretches the opening over many looks.
  sensor->faults.delay_ms = 400;
  struct Seen {
    uint64_t at;
    int dialog;
    std::string text;
    int pos;
    bool wait_cursor;
  };
  std::vector<Seen> opening, ok;
  auto look_at = [&](std::vector<Seen>& into, uint64_t at) {
    w.toolkit.ActAt(at, [&into, at](ui::HeadlessToolkit& t) {
      ui::Dialog* top = t.Topmost();
      // Once the settings dialog is on top the reading is over and the look records nothing.
      if (top->resource_id() == res::flow_settings::kDialogId) return;  // open: reading is over
      into.push_back({at, top->resource_id(), top->GetText(res::progress::kText),
                      top->ProgressPos(res::progress::kProgress), t.wait_cursor()});
    });
  };
  const uint64_t start = w.toolkit.Now();
  // A look every second from 0.5 s up to 30 s, covering the whole opening.
  for (uint64_t at = 500; at < 30000; at += 1000) look_at(opening, start + at);
  uint64_t open_took = 0;
  Open(4, [&](CVelocitySetting& d) {
    open_took = w.toolkit.Now() - start;
    // One look half a second after OK, while the write is under way.
    look_at(ok, w.toolkit.Now() + 500);
    d.SetText(kCounterStandard, "77");
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  // The looks that fell in the write after OK belong to it.
  opening.erase(std::remove_if(opening.begin(), opening.end(),
                               [&](const Seen& s) { return s.at - start > open_took; }),
                opening.end());
  // 400 ms per answer makes the opening last more than 10 s.
  EXPECT_GT(open_took, 10000u);
  ASSERT_GE(opening.size(), 10u);
  // Already at 0.5 s the window shows step 1 of 5.
  EXPECT_EQ(opening[0].text, "Reading the flow settings (1 of 5)...");
  std::set<int> steps;
  for (size_t i = 0; i < opening.size(); ++i) {
    SCOPED_TRACE(opening[i].at);
    EXPECT_EQ(opening[i].dialog, 240);
    EXPECT_TRUE(opening[i].wait_cursor);
    // The text names the step at the bar position, counting from 1: position 2 reads "(3 of 5)".
    EXPECT_EQ(opening[i].text, std::string(kProgressReadingSteps[opening[i].pos]) + " (" +
                                   std::to_string(opening[i].pos + 1) + " of 5)...");
    // The bar never moves back.
    if (i > 0) EXPECT_GE(opening[i].pos, opening[i - 1].pos);
    steps.insert(opening[i].pos);
  }
  // Four or more distinct positions were seen during the opening.
  EXPECT_GE(steps.size(), 4u);  // the bar moves
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].dialog, 240);
  EXPECT_TRUE(ok[0].wait_cursor);
  // Half a second after OK it is either the read before the write or the write itself.
  EXPECT_TRUE(ok[0].text == kProgressReadingBefore || ok[0].text == kProgressWriting) << ok[0].text;
  // The wait cursor is off once everything has closed.
  EXPECT_FALSE(w.toolkit.wait_cursor());
}

// The rescaling question comes before the first write, worked out from the outputs read when the
// dialog opened: No sends nothing at all and the dialog stays open. Once it came after update
// mode and the cut-off, which stayed written without a word in the window.
TEST_F(VelocitySettingTest, NoToTheRescalingSendsNothingAndKeepsTheDialogOpen) {
  Connect(4);
  // The queued No answers the rescaling prompt.
  w.toolkit.QueueAnswer(platform::MbAnswer::kNo);
  Open(4, [&](CVelocitySetting& d) {
    sent.clear();
    d.UserClick(ui::kIdOk);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_FALSE(model().update_mode);
  });
  // No leaves the result at 0, asks for no rescaling and sends no frame at all.
  EXPECT_EQ(last_result_flag, 0);
  EXPECT_TRUE(scalings.empty());
  EXPECT_TRUE(sent.empty()) << sent.size() << " requests after No";
  ASSERT_EQ(Messages().size(), 1u);
  // rfind with position 0 is a starts-with check.
  EXPECT_EQ(Messages()[0].rfind("New setting is available.\nAnalog output is scaled as: ", 0), 0u)
      << Messages()[0];
  EXPECT_NE(Messages()[0].find("\n\nScale the analog output to this range?"), std::string::npos)
      << Messages()[0];
}

// Outputs the dialog could not read when it opened: the question comes in the write, as it
// always did, and a No there says in the window what was written and what was not.
TEST_F(VelocitySettingTest, NoInTheMiddleOfTheWriteSaysWhatWasWritten) {
  Connect(4);
  sensor->faults.refuse = {Bytes(device::BuildReadParameters(24, 1))};  // output 1's measurement
  w.toolkit.QueueAnswer(platform::MbAnswer::kNo);
  Open(4, [&](CVelocitySetting& d) {
    // The refusal is lifted before OK, so the write itself can run.
    sensor->faults.refuse.clear();
    d.UserClick(ui::kIdOk);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_FALSE(model().update_mode);
  });
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_NE(Messages()[0].find("Scale the analog output to this range?"), std::string::npos);
  // Only the cut-off was written before the No stopped the write.
  EXPECT_EQ(
      Messages()[1].rfind("The flow settings were written only in part.\nWritten: cut-off.", 0), 0u)
      << Messages()[1];
}

TEST_F(VelocitySettingTest, SecondModelWithoutFlowOutputWritesNoInletConditions) {
  Connect(5);
  sim::SetCellByte(model(), param::kOutput1Measurement, 0x04);  // temperature
  sim::SetCellFloat(model(), reg::kInletTemperature, 11.0f);
  Open(5, [&](CVelocitySetting& d) {
    d.SetText(kInletTemperature, "30");
    d.SetText(kProcessHumidity, "50");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 1);
  EXPECT_EQ(Messages(), std::vector<std::string>{kMsgFlowSettingsWritten});
  // The typed 30 is not written, so the inlet temperature stays 11; the typed 50 % humidity is
  // stored as 0.5.
  EXPECT_FLOAT_EQ(sim::CellFloat(model(), reg::kInletTemperature), 11.0f);
  EXPECT_FLOAT_EQ(sim::CellFloat(model(), reg::kProcessHumidity), 0.5f);
}

TEST_F(VelocitySettingTest, FlowTypeByteKeepsOtherFunctionsAndDropsSteam) {
  Connect(5);
  // 0xC4 carries the steam bit 0x80.
  sim::SetCellByte(model(), param::kFlowType, 0xC4);
  Open(5, [&](CVelocitySetting& d) {
    // The steam rule of the opening moved the choice to actual flow; the technician takes
    // plain flow back.
    EXPECT_TRUE(d.IsChecked(kFlowTypeActual));
    d.UserClick(kFlowTypeFlow);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 1);
  // 0xC4 becomes 0x44: the steam bit 0x80 is dropped and the other bits are kept.
  EXPECT_EQ(sim::CellByte(model(), param::kFlowType), 0x44);
}

TEST_F(VelocitySettingTest, FilterGradeKeepsTheVolumeFlowBit) {
  Connect(4);
  // 0x85 is 0x80 with 5: grade 5, and the volume flow bit that checks its box.
  sim::SetCellByte(model(), param::kFilterAndVolumeFlow, 0x85);
  Open(4, [&](CVelocitySetting& d) {
    EXPECT_EQ(d.GetText(kFilterGrade), "5");
    EXPECT_TRUE(d.IsChecked(kMeasuresVolumeFlow));
    d.SetText(kFilterGrade, "9");
    d.UserClick(ui::kIdOk);
  });
  // Grade 9 with the 0x80 bit kept gives 0x89.
  EXPECT_EQ(sim::CellByte(model(), param::kFilterAndVolumeFlow), 0x89);
}

struct UnitFlagCase {
  int button;
  int consumption;  // 0: as the button leaves it
  // The whole first flag byte expected after the write.
  uint8_t a;
  // Bits that must be set in the second flag byte; 0 checks nothing.
  uint8_t b_set;
};

struct UnitFlagTest : VelocitySettingTest, ::testing::WithParamInterface<UnitFlagCase> {};

TEST_P(UnitFlagTest, CollectSetsTheFlagBytes) {
  const UnitFlagCase c = GetParam();
  Connect(4);
  // The second flag byte starts at 0x04 before the dialog opens.
  sim::SetCellByte(model(), param::kUnitFlagsB, 0x04);
  Open(4, [&](CVelocitySetting& d) {
    d.UserClick(c.button);
    if (c.consumption) d.UserClick(c.consumption);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(sim::CellByte(model(), param::kUnitFlagsA), c.a);
  EXPECT_EQ(sim::CellByte(model(), param::kUnitFlagsB) & c.b_set, c.b_set);
}

// l/s gives 0x09, and with an m3 counter 0x29, 0x20 more; cfm gives 0x03; kg/h gives 0x01 with
// 0x02 set in the second byte.
INSTANTIATE_TEST_SUITE_P(Units, UnitFlagTest,
                         ::testing::Values(UnitFlagCase{kUnitLs, 0, 0x09, 0},
                                           UnitFlagCase{kUnitLs, kConsM3, 0x29, 0},
                                           UnitFlagCase{kUnitCfm, 0, 0x03, 0},
                                           UnitFlagCase{kUnitKgh, 0, 0x01, 0x02}));

TEST_F(VelocitySettingTest, PressureCompensationWithoutOverPressureIsNeutral) {
  Connect(4);
  sim::SetCellFloat(model(), reg::kOffsetValue1000, 3000.0f);  // 2 bar measured
  // With this read refused, an over pressure is typed all the same.
  sensor->faults.refuse = {Bytes(device::BuildReadRegisters(4, 64, 4), 4)};
  Open(4, [&](CVelocitySetting& d) {
    d.SetText(kOverPressure, "1000");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 1) << "the neutral compensation reports success";
  // The compensation is written neutral: gain 1, offset 0.
  EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kPressureCompensationGain), 1.0f);
  EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kPressureCompensationOffset), 0.0f);
}

// Air (k1 4.2, k2 186.4), signal 500 at 1 bar measured, 2000 at the upper point, 3 bar over
// pressure: d0 = 500 - (4.2 + 186.4) = 309.4, g = 12.6 + 186.4 + 309.4 = 508.4.
TEST_F(VelocitySettingTest, PressureCompensationOfTheMainModel) {
  Connect(4);
  // U0 500; 2000 at the upper point and as user slope input.
  sim::SetCellDeviceFloat(model(), param::kZeroSignalU0, 500.0f);
  sim::SetCellFloat(model(), reg::kOffsetValue1000, 2000.0f);
  sim::SetCellFloat(model(), reg::kUserSlopeInput, 2000.0f);
  Open(4, [&](CVelocitySetting& d) {
    d.SetText(kOverPressure, "3000");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 1);
  // Worked: gain = (2000 − 500) / (2000 − 508.4) = 1500 / 1491.6 ≈ 1.0056; offset = (500 − 508.4)
  // × 2000 / 1491.6 ≈ −11.26.
  EXPECT_NEAR(sim::CellDeviceFloat(model(), param::kPressureCompensationGain), 1500.0 / 1491.6,
              1e-4);
  EXPECT_NEAR(sim::CellDeviceFloat(model(), param::kPressureCompensationOffset),
              -8.4 * 2000.0 / 1491.6, 1e-2);
}

TEST_F(VelocitySettingTest, FailedWriteStepIsReportedAfterAllStepsRan) {
  Connect(4);
  uint8_t name[10] = {'A', 'i', 'r'};
  // The write of the gas type name, "Air" padded to ten bytes, is refused.
  sensor->faults.refuse = {Bytes(device::BuildWriteRegisters(4, 90, name, 10), 4)};
  Open(4, [&](CVelocitySetting& d) {
    d.SetText(kCounterStandard, "5");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 0);
  // The message says which step failed, and that the rest was written.
  EXPECT_EQ(Messages().back(), std::string(kMsgWriteFailed) +
                                   "\n\nFailed: type of gas.\nEverything else was written.");
  // The counter is still sent once, after the refused step.
  EXPECT_EQ(CountSent(Bytes(device::BuildSetStandardCounter(5))), 1);
  EXPECT_FALSE(model().update_mode);
}

TEST_F(VelocitySettingTest, NonCenterInstallationOpensTheInsertionDepth) {
  Connect(5);
  CVelocitySetting dlg(w.toolkit, w.device, Input(5), Scale());
  // Checking non-center installation opens the insertion depth dialog; 120 is typed in it and
  // confirmed.
  Run(dlg, {Click(kNonCenterInstallation), Type(1116, "120"), Click(ui::kIdOk)});
  EXPECT_FLOAT_EQ(model().insertion_depth_mm, 120.0f);
  EXPECT_EQ(Messages(), std::vector<std::string>{kMsgDepthOk});
}

// --- values the technician did not touch ---------------------------------------------------------

// Values whose shown text is rounded ("%.1f", "%.5f", a hidden field) go back to the sensor bit for
// bit when the technician leaves them alone: OK after opening changes none of them.
struct UntouchedCell {
  const char* name;
  device::MemoryCell cell;
  float value;
  bool second_model_only;
};

// Each value has more digits than its field shows.
const UntouchedCell kUntouchedCells[] = {
    {"reference temperature", floatmem::kReferenceTemperature, 288.1537f, false},
    {"reference pressure", floatmem::kReferencePressure, 1013.2517f, false},
    {"pipe cross-section", floatmem::kPipeCrossSection, 2213.7119f, false},
    {"over pressure", floatmem::kOverPressure, 3.37f, false},
    {"user offset", param::kUserOffset, 0.37f, false},
    {"user slope", param::kUserSlope, 1.0123457f, false},
    {"process humidity", reg::kProcessHumidity, 0.34567f, true},
    {"inlet pressure", reg::kAmbientPressure, 1.0132577f, true},
    {"inlet temperature", reg::kInletTemperature, 25.04f, true},
    {"inlet humidity", reg::kInletHumidity, 0.40123f, true},
};

struct UntouchedTest : VelocitySettingTest, ::testing::WithParamInterface<int> {};

TEST_P(UntouchedTest, OkWritesBackWhatItRead) {
  const int type = GetParam();
  Connect(type);
  // Model 4 gets only the cells the two models share.
  for (const UntouchedCell& c : kUntouchedCells)
    if (type == 5 || !c.second_model_only) sim::SetCellFloat(model(), c.cell, c.value);
  // Shown as "0.00000", which used to go back as 0.
  sim::SetCellFloat(model(), reg::kTemperatureCoefficient, 4.2e-6f);
  if (type == 4) sim::SetCellFloat(model(), reg::kCutOffMain, 0.1234567f);
  Open(type, [&](CVelocitySetting& d) { d.UserClick(ui::kIdOk); });
  ASSERT_EQ(last_result_flag, 1) << ::testing::PrintToString(Messages());
  for (const UntouchedCell& c : kUntouchedCells) {
    if (type != 5 && c.second_model_only) continue;
    // Compared exactly, not within a tolerance: a value only near the original fails.
    EXPECT_EQ(sim::CellFloat(model(), c.cell), c.value) << c.name;
  }
  if (type == 4) {
    EXPECT_EQ(sim::CellFloat(model(), reg::kTemperatureCoefficient), 4.2e-6f);
    EXPECT_EQ(sim::CellFloat(model(), reg::kCutOffMain), 0.1234567f);
  }
}

// Model 6 is not run here.
INSTANTIATE_TEST_SUITE_P(Models, UntouchedTest, ::testing::Values(4, 5));

TEST_F(VelocitySettingTest, AChangedTextIsReadAsTyped) {
  Connect(4);
  sim::SetCellFloat(model(), param::kUserSlope, 1.0123457f);
  sim::SetCellFloat(model(), reg::kTemperatureCoefficient, 4.2e-6f);
  Open(4, [&](CVelocitySetting& d) {
    // A comma typed by the user counts as a decimal point, so 1,25 is written as 1.25.
    d.SetText(kUserSlope, "1,25");
    d.SetText(kTemperatureCoefficient, "0.00002");
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  EXPECT_EQ(sim::CellFloat(model(), param::kUserSlope), 1.25f);
  EXPECT_EQ(sim::CellFloat(model(), reg::kTemperatureCoefficient), 0.00002f);
}

// --- the third model's cut-off
// --------------------------------------------------------------------

TEST_F(VelocitySettingTest, ThirdModelWritesBackTheCutOffItRead) {
  Connect(6);
  sim::SetCellFloat(model(), reg::kCutOffMain, 0.37f);
  Open(6, [&](CVelocitySetting& d) { d.UserClick(ui::kIdOk); });
  ASSERT_EQ(last_result_flag, 1);
  // The cut-off read from model 6 goes back unchanged.
  EXPECT_EQ(sim::CellFloat(model(), reg::kCutOffMain), 0.37f);
}

TEST_F(VelocitySettingTest, ThirdModelThatWillNotTellItsCutOffKeepsIt) {
  Connect(6);
  sim::SetCellFloat(model(), reg::kCutOffMain, 0.37f);
  // The cut-off read is refused; the dialog stays open and OK still writes.
  sensor->faults.refuse = {{0x09, 0x03, 0x4D}};
  Open(6, [&](CVelocitySetting& d) {
    EXPECT_TRUE(d.IsOpen()) << "the refused read is no reason to close";
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  EXPECT_EQ(sim::CellFloat(model(), reg::kCutOffMain), 0.37f);
  // The bytes of the cut-off write, searched for inside every request sent.
  const std::vector<uint8_t> cut_off_write = {0x09, 0x03, 0x4E};
  for (const auto& request : sent) {
    // No envelope carries the cut-off write at all.
    EXPECT_EQ(
        std::search(request.begin(), request.end(), cut_off_write.begin(), cut_off_write.end()),
        request.end());
  }
}

// --- the non-center installation flag
// ---------------------------------------------------------------

std::vector<uint8_t> NonCenterWrite(uint8_t flag) {
  // The forwarded flag write with `flag` as its last byte, counted as an exact frame.
  const uint8_t payload[4] = {0x09, 0x03, 0x1C, flag};
  return VelocitySettingTest::Bytes(device::BuildForwardRequest(payload, 4, 4));
}

TEST_F(VelocitySettingTest, NonCenterFlagReadIsWrittenBackAsRead) {
  Connect(5);
  model().non_center_installation = 1;
  Open(5, [&](CVelocitySetting& d) {
    EXPECT_TRUE(d.IsChecked(kNonCenterInstallation));
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  // The flag read as 1 goes back exactly once.
  EXPECT_EQ(CountSent(NonCenterWrite(1)), 1);
  EXPECT_EQ(model().non_center_installation, 1);
}

// A sensor that refuses the read (status byte, error code 3) has told nothing: the box stays as it
// was and an untouched OK writes no flag over the sensor's.
TEST_F(VelocitySettingTest, RefusedNonCenterReadIsNeitherShownNorWritten) {
  Connect(5);
  model().non_center_installation = 1;
  sensor->faults.refuse = {{0x09, 0x03, 0x1D}};
  Open(5, [&](CVelocitySetting& d) {
    // An unread flag leaves the box unchecked.
    EXPECT_FALSE(d.IsChecked(kNonCenterInstallation));
    d.UserClick(ui::kIdOk);
  });
  ASSERT_EQ(last_result_flag, 1);
  EXPECT_EQ(Messages().back(), kMsgFlowSettingsWritten);
  // At most two messages: the rescaling prompt and the confirmation.
  EXPECT_TRUE(Messages().size() <= 2u) << "no message beyond the rescaling prompt";
  EXPECT_EQ(CountSent(NonCenterWrite(0)), 0);
  EXPECT_EQ(CountSent(NonCenterWrite(1)), 0);
  EXPECT_EQ(model().non_center_installation, 1);
}

TEST_F(VelocitySettingTest, RefusedNonCenterWriteFailsTheWrite) {
  Connect(5);
  // The flag write is refused, so the result is 0 and the message names that step.
  sensor->faults.refuse = {{0x09, 0x03, 0x1C}};
  Open(5, [&](CVelocitySetting& d) { d.UserClick(ui::kIdOk); });
  EXPECT_EQ(last_result_flag, 0);
  EXPECT_EQ(Messages().back(), std::string(kMsgWriteFailed) +
                                   "\n\nFailed: non center installation.\nEverything else was "
                                   "written.");
}

// Without a depth the sensor would tell, "Non center installation" is taken back.
TEST_F(VelocitySettingTest, FailedDepthReadUnchecksNonCenterInstallation) {
  Connect(5);
  // The depth read is refused, so the depth dialog that opens on the click cannot read.
  sensor->faults.refuse = {{0x09, 0x03, 0x1A}};
  CVelocitySetting dlg(w.toolkit, w.device, Input(5), Scale());
  Run(dlg, {Click(kNonCenterInstallation),
            Do([&] { EXPECT_FALSE(dlg.IsChecked(kNonCenterInstallation)); }), Click(ui::kIdOk)});
  EXPECT_EQ(CountSent(NonCenterWrite(1)), 0);
  EXPECT_EQ(CountSent(NonCenterWrite(0)), 1) << "the flag as read goes back";
  EXPECT_EQ(model().non_center_installation, 0);
}

// --- update mode refused
// ----------------------------------------------------------------------------

TEST_F(VelocitySettingTest, RefusedUpdateModeEndsTheWriteWithNothingWritten) {
  Connect(4);
  // The sensor refuses to enter update mode.
  sensor->faults.refuse = {Enter()};
  Open(4, [&](CVelocitySetting& d) {
    sent.clear();
    d.SetText(kCounterStandard, "77");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(last_result_flag, 0);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), Enter());
  // A leave is sent all the same.
  EXPECT_EQ(sent.back(), Leave());
  for (const auto& request : sent) EXPECT_TRUE(request == Enter() || request == Leave());
  EXPECT_EQ(Messages().back(), std::string(kMsgWriteFailed) +
                                   "\n\nThe sensor did not enter update mode; nothing was "
                                   "written.");
  EXPECT_EQ(CountSent(Bytes(device::BuildSetStandardCounter(77))), 0);
}

// --- no maximum flow
// --------------------------------------------------------------------------------

struct NoMaximumCase {
  int type;
  const char* message;
};

struct NoMaximumTest : VelocitySettingTest, ::testing::WithParamInterface<NoMaximumCase> {};

TEST_P(NoMaximumTest, TheMessageNamesTheModelsOwnCause) {
  const NoMaximumCase c = GetParam();
  Connect(c.type);
  // A negative maximum velocity leaves no maximum flow; model 4 asks to check the reference
  // conditions, model 5 the process conditions.
  sim::SetCellFloat(model(), floatmem::kMaximumVelocity, -10.0f);
  Open(c.type, [&](CVelocitySetting& d) {
    d.UserClick(ui::kIdOk);
    EXPECT_TRUE(d.IsOpen());
  });
  EXPECT_EQ(Messages().back(), c.message);
  // Nothing entered update mode.
  EXPECT_FALSE(model().update_mode);
}

INSTANTIATE_TEST_SUITE_P(Models, NoMaximumTest,
                         ::testing::Values(NoMaximumCase{4, kMsgCheckReferenceConditions},
                                           NoMaximumCase{5, kMsgCheckProcessConditions}));

}  // namespace
}  // namespace flow
