// The analogue output / alarm dialog and its scaling arithmetic, against virtual sensors in
// virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "device/device_float.h"
#include "device/memory_map.h"
#include "flow/profile_factor.h"
#include "flow/settings/flow_settings_io.h"
#include "outputs/analog_output_dlg.h"
#include "outputs/tests/outputs_world.h"
#include "resources/analog_output_ids.h"
#include "units/unit_catalogue.h"

namespace outputs::test {
namespace {

using namespace res::analog_output;
using device::MemoryCell;
using Texts = std::vector<std::string>;
namespace param = device::param;
namespace reg = device::reg;

// --- the output stage arithmetic ---------------------------------------------------------------

struct StageCase {
  // Scale values at 4 and 20 mA, the two calibration currents in mA, and the converter codes
  // measured at those currents.
  float lo, hi, i1, i2, d1, d2;
  // The codes expected at 4 and 20 mA, compared exactly after truncation to 16 bits.
  uint16_t code_4ma, code_20ma;
};

class OutputStageArithmetic : public ::testing::TestWithParam<StageCase> {};

// The hand-worked cases take x at a current as lo + (hi - lo) × (I - 4) / 16, the gain as (D2 -
// D1) / (x2 - x1) and the offset as D1 - gain × x1. The codes are then offset + gain × lo and
// offset + gain × hi, truncated: for the second case, 1488.24 - 12.549 × 50 gives 860.78, so 860.
TEST_P(OutputStageArithmetic, CodesFollowFromTheCalibrationPoints) {
  const StageCase& c = GetParam();
  OutputStage s;
  // ASSERT so that a refused case stops before the code comparisons.
  ASSERT_TRUE(ComputeOutputStage(c.lo, c.hi, c.i1, c.i2, c.d1, c.d2, s));
  EXPECT_EQ(s.code_4ma, c.code_4ma);
  EXPECT_EQ(s.code_20ma, c.code_20ma);
}

// Worked by hand: x(I1) and x(I2) are the measured values at the calibration currents, the gain
// maps them onto D1 and D2.
INSTANTIATE_TEST_SUITE_P(
    HandWorked, OutputStageArithmetic,
    ::testing::Values(
        // Calibrated at exactly 4 and 20 mA: the codes are the calibration values.
        StageCase{0.0f, 100.0f, 4.0f, 20.0f, 823.0f, 4018.0f, 823, 4018},
        // x1 = -46.875, x2 = 192.1875, gain 12.549, offset 1488.24: 860.78 and 3998.04.
        StageCase{-50.0f, 200.0f, 4.2f, 19.5f, 900.0f, 3900.0f, 860, 3998},
        // Falling scale: 4 mA carries the larger value.
        StageCase{100.0f, 0.0f, 4.0f, 20.0f, 823.0f, 4018.0f, 823, 4018},
        // Negative code -3.7: truncated toward zero to -3 and kept to 16 bits; in single
        // precision the 20 mA code comes out a hair below 1000 and truncates to 999.
        StageCase{0.0f, 100.0f, 4.0f, 20.0f, -3.7f, 1000.0f, 0xFFFD, 999},
        // 70000 does not fit 16 bits: only its low 16 bits are kept.
        StageCase{0.0f, 100.0f, 4.0f, 20.0f, 70000.0f, 100.0f, 70000 & 0xFFFF, 100}));

// Equal spans on either axis make the gain a division by zero. In the last case 4e30 over a span
// near 1e-30 gives a gain far beyond any 16-bit code.
TEST(OutputStage, UndefinedGainIsRefused) {
  OutputStage s;
  EXPECT_FALSE(ComputeOutputStage(5.0f, 5.0f, 4.0f, 20.0f, 823.0f, 4018.0f, s));     // lo == hi
  EXPECT_FALSE(ComputeOutputStage(0.0f, 100.0f, 12.0f, 12.0f, 823.0f, 4018.0f, s));  // I1 == I2
  EXPECT_FALSE(ComputeOutputStage(0.0f, 100.0f, 4.0f, 20.0f, NAN, 4018.0f, s));
  EXPECT_FALSE(ComputeOutputStage(0.0f, 1e-30f, 4.0f, 20.0f, 0.0f, 4e30f, s));  // code too big
}

// --- the maximum flow a flow output is scaled to --------------------------------------------

flow::FlowSettingsRecord PipeOf100mm() {
  flow::FlowSettingsRecord r;
  // About π × 50², the cross-section of a 100 mm bore in mm².
  r.pipe_area = 7853.9f;  // DN100
  r.reference_temperature = 293.15f;
  r.reference_pressure = 1000.0f;
  r.gas_constant = 287.1f;
  r.cal_temperature = 293.15f;
  // The calibration pressure differs from the reference pressure, so the expected flow carries the
  // ratio 1013.25 / 1000.
  r.cal_pressure = 1013.25f;
  r.cal_gas_constant = 287.1f;
  return r;
}

struct UnitCase {
  uint8_t flags_a, flags_b;
  double factor;  // of m3/h; negative: times the reference density divided by -factor
};

class MaximumFlowUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(MaximumFlowUnits, ConvertedIntoTheShownFlowUnit) {
  flow::FlowSettingsRecord r = PipeOf100mm();
  r.unit_flags_a = GetParam().flags_a;
  r.unit_flags_b = GetParam().flags_b;
  const double v = 92.7;
  // The diameter recovered from the area, about 100. It is passed to ProfileFactor with the same 4
  // that MaximumFlowInFlowUnit receives.
  const double d = std::sqrt(4.0 * r.pipe_area / 3.14156);
  // Volume flow in m3/h: velocity times the area in mm², divided by 1e6 for m², times 3600 for per
  // hour, times the profile factor and the pressure ratio.
  const double q = v * r.pipe_area * flow::ProfileFactor(static_cast<float>(d), 4) * 3600.0 *
                   (1013.25 / 1000.0) / 1e6;
  // Reference density from the reference pressure times 100, the reference temperature and the gas
  // constant: about 1.188.
  const double rho = 1000.0 * 100.0 / 293.15 / 287.1;
  const double f = GetParam().factor;
  // Mass units carry a negative factor. kg/h with -1 expects q × rho, and kg/s with -3600 expects
  // q × rho / 3600.
  const double expected = f > 0 ? q * f : q * rho / -f;
  // A relative tolerance of 1e-5 allows for the float arithmetic inside the function under test.
  EXPECT_NEAR(MaximumFlowInFlowUnit(r, static_cast<float>(v), 4), expected, expected * 1e-5);
}

INSTANTIATE_TEST_SUITE_P(ByUnitFlags, MaximumFlowUnits,
                         ::testing::Values(UnitCase{0x21, 0x00, 1.0},                      // m3/h
                                           UnitCase{0x25, 0x00, 0.01666},                  // m3/min
                                           UnitCase{0x29, 0x00, 0.27777},                  // l/s
                                           UnitCase{0x31, 0x00, 16.666},                   // l/min
                                           UnitCase{0x41, 0x00, -3600.0},                  // kg/s
                                           UnitCase{0x03, 0x00, 0.5885},                   // cfm
                                           UnitCase{0x01, 0x01, -60.0},                    // kg/min
                                           UnitCase{0x01, 0x02, -1.0},                     // kg/h
                                           UnitCase{0x81, 0x00, -1000.0},                  // t/h
                                           UnitCase{0x01, 0x40, -1.0 / 2.204622621849}));  // lb/h

// --- the dialog ---------------------------------------------------------------------------------

constexpr MemoryCell Bank0(const MemoryCell& c) {
  // The same address and length moved into register bank 0, for reading and seeding the main
  // model's output parameters there.
  return MemoryCell{device::Memory::kRegisters, 0, c.address, c.length};
}

struct AnalogTest : OutputsTest {
  // The dialog input as the main window would pass it; hart_address stays 0 unless a test gives
  // one.
  AnalogOutputInput Input(transport::CommMode channel, uint8_t hart_address = 0) {
    AnalogOutputInput in;
    in.device_type = w.device.device_type;
    in.channel = channel;
    in.hart_polling_address = hart_address;
    in.units = {14, 10, 24};  // m3/h, m/s, m3
    return in;
  }
  // These read the simulated sensor's memory directly, so checks add no requests to the line.
  uint8_t Byte(const MemoryCell& c) { return sim::CellByte(sensor->model, c); }
  float Float(const MemoryCell& c) { return sim::CellFloat(sensor->model, c); }
  uint16_t U16(const MemoryCell& c) { return sim::CellU16(sensor->model, c); }
  // Labels of the unit codes given in Input, used to compare unit texts.
  std::string Flow() { return flow::UnitLabel(14); }
  std::string Velocity() { return flow::UnitLabel(10); }
  std::string Consumption() { return flow::UnitLabel(24); }
  // Requests written to the service-kit line so far.
  size_t Writes() { return ComWrites(); }
};

TEST_F(AnalogTest, FactoryContentsArePresented) {
  ServiceKit(4);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  Run<CScale>(dlg, [&](CScale& d) {
    // Factory state: output 1 on flow from 0 to 100, output 2 on velocity up to 40, active
    // current, and pulses.
    EXPECT_EQ(d.GetCurSel(kOutput1Measurement), 1);  // flow
    EXPECT_EQ(d.GetText(kOutput1Low), "0.00");
    EXPECT_EQ(d.GetText(kOutput1High), "100.00");
    EXPECT_EQ(d.GetText(kOutput1LowUnit), Flow());
    EXPECT_EQ(d.GetCurSel(kOutput2Measurement), 0);  // velocity
    EXPECT_EQ(d.GetText(kOutput2High), "40.00");
    EXPECT_EQ(d.GetText(kOutput2HighUnit), Velocity());
    EXPECT_TRUE(d.IsChecked(kActiveCurrent));
    EXPECT_FALSE(d.IsChecked(kPassiveCurrent));
    // Pulses of the standard counter, one per ten units.
    EXPECT_TRUE(d.IsChecked(kPulseOutput));
    EXPECT_FALSE(d.IsChecked(kAlarmOutput));
    ASSERT_EQ(d.ItemCount(kRouting), 2);
    EXPECT_EQ(d.ItemText(kRouting, d.GetCurSel(kRouting)), "Std. Counter");
    EXPECT_TRUE(d.IsChecked(kPulsePer10));
    EXPECT_TRUE(d.IsEnabled(kPulsePer10));
    for (int id : {kUp, kDown, kThreshold, kHysteresis}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    EXPECT_FALSE(d.IsVisible(kThresholdUnit));
    EXPECT_EQ(d.GetText(kThreshold), "80.00");
    EXPECT_EQ(d.GetText(kHysteresis), "2.00");
    EXPECT_TRUE(d.IsEnabled(kOutput2Measurement));
  });
  // Presenting the factory contents raises no message box.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AnalogTest, OkWritesTheScalingStagesAndLeavesUpdateMode) {
  ServiceKit(4);
  // Calibration points that differ from the factory ones, so the stage must be recomputed.
  sim::SetCellFloat(sensor->model, Bank0(param::kOutput1CurrentI1), 4.2f);
  sim::SetCellFloat(sensor->model, Bank0(param::kOutput1CurrentI2), 19.5f);
  sim::SetCellFloat(sensor->model, Bank0(param::kOutput1ConverterD1), 900.0f);
  sim::SetCellFloat(sensor->model, Bank0(param::kOutput1ConverterD2), 3900.0f);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  uint64_t ok_at = 0;
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // A new measurement replaces the limits with that measurement's own range, here -50 and 200
    // for temperature.
    d.UserSelect(kOutput1Measurement, 2);  // temperature: -50 to 200
    EXPECT_EQ(d.GetText(kOutput1Low), "-50");
    EXPECT_EQ(d.GetText(kOutput1High), "200");
    EXPECT_EQ(d.GetText(kOutput1LowUnit), "C");
    d.UserType(kOutput2High, "12,5");
    // Virtual time at OK, used to measure the waits of the write sequence.
    ok_at = w.clock.Now();
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"The analog output settings were written to the sensor."});
  EXPECT_EQ(Byte(Bank0(param::kOutput1Measurement)), 0x04);
  EXPECT_EQ(Float(Bank0(param::kScaleLow)), -50.0f);
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 200.0f);
  EXPECT_EQ(U16(Bank0(param::kOutput1Code4mA)), 860);
  EXPECT_EQ(U16(Bank0(param::kOutput1Code20mA)), 3998);
  // Gain and offset are stored in the device's float format and match the hand-worked 12.549 and
  // 1488.24.
  EXPECT_NEAR(sim::CellDeviceFloat(sensor->model, Bank0(param::kOutput1Gain)), 12.549f, 1e-3);
  EXPECT_NEAR(sim::CellDeviceFloat(sensor->model, Bank0(param::kOutput1Offset)), 1488.235f, 1e-2);
  // "12,5" is read with a decimal comma; output 2 keeps calibration 4/20 mA at 823/4018.
  EXPECT_EQ(Float(reg::kOutput2ScaleHigh), 12.5f);
  EXPECT_EQ(U16(reg::kOutput2Code4mA), 823);
  EXPECT_EQ(U16(reg::kOutput2Code20mA), 4018);
  EXPECT_EQ(Byte(reg::kOutput2Measurement), 0x01);
  EXPECT_FALSE(sensor->model.update_mode);
  // At least 4000 ms of virtual time pass between OK and the end of the run.
  EXPECT_GE(w.clock.Now() - ok_at, 4000u);
}

TEST_F(AnalogTest, OnlyARealChangeOfMeasurementReplacesTheTypedValues) {
  ServiceKit(4);
  // Maximum velocity is seeded so that the default high limits for velocity and flow are known
  // numbers.
  sim::SetCellFloat(sensor->model, device::floatmem::kMaximumVelocity, 92.7f);
  flow::FlowSettingsRecord record;
  ASSERT_EQ(flow::ReadFlowSettings(w.device, record), flow::SettingsResult::kOk);
  // The expected flow text comes from the same function, applied to the settings read from the
  // sensor and printed as the dialog prints it, with two decimals.
  const float max_flow = MaximumFlowInFlowUnit(record, 92.7f, 4);
  char expected_flow[32];
  std::snprintf(expected_flow, sizeof expected_flow, "%.2f", max_flow);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  Run<CScale>(dlg, [&](CScale& d) {
    d.UserType(kOutput1Low, "3");
    d.UserType(kOutput1High, "77");
    d.UserSelect(kOutput1Measurement, 1);  // flow again: nothing changes
    EXPECT_EQ(d.GetText(kOutput1Low), "3");
    EXPECT_EQ(d.GetText(kOutput1High), "77");
    // Velocity fills in 0.00 up to the seeded maximum velocity.
    d.UserSelect(kOutput1Measurement, 0);
    EXPECT_EQ(d.GetText(kOutput1Low), "0.00");
    EXPECT_EQ(d.GetText(kOutput1High), "92.70");
    EXPECT_EQ(d.GetText(kOutput1HighUnit), Velocity());
    // Back on flow, the high limit is the maximum flow, not the 77 typed earlier.
    d.UserSelect(kOutput1Measurement, 1);
    EXPECT_EQ(d.GetText(kOutput1High), expected_flow);
    EXPECT_EQ(d.GetText(kOutput1HighUnit), Flow());
    // Output 2 keeps its own remembered position.
    d.UserType(kOutput2High, "33");
    d.UserSelect(kOutput2Measurement, 0);
    EXPECT_EQ(d.GetText(kOutput2High), "33");
  });
  // A positive maximum flow makes the comparison above meaningful.
  EXPECT_GT(max_flow, 0.0f);
}

struct ThresholdCase {
  const char* typed;
  bool accepted;
};

class CounterThreshold : public AnalogTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(CounterThreshold, OnlyOneTo1999999999IsAcceptedAndWrittenAsAnInteger) {
  ServiceKit(4);
  // A snapshot of the threshold cell's four bytes, to show that a refused value leaves it
  // untouched.
  const std::vector<uint8_t> before(sim::CellBytes(sensor->model, reg::kAlarmThreshold),
                                    sim::CellBytes(sensor->model, reg::kAlarmThreshold) + 4);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  size_t writes_before = 0;
  bool open_after = false;
  int result = Run<CScale>(dlg, [&](CScale& d) {
    d.UserClick(kAlarmOutput);
    // A counter routing makes the threshold an integer count.
    d.UserSelect(kRouting, 2);  // Rev. Counter
    d.UserType(kThreshold, GetParam().typed);
    // Requests sent so far, to show that a refused OK sends none.
    writes_before = Writes();
    d.UserClick(ui::kIdOk);
    // A refused OK keeps the dialog topmost, and Cancel then closes it so that Run can finish.
    open_after = w.toolkit.Topmost() == &d;
    if (open_after) d.UserClick(ui::kIdCancel);
  });
  if (GetParam().accepted) {
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(Messages(), Texts{"The analog output settings were written to the sensor."});
    // Written as a 32-bit integer of the typed text, not as a float.
    EXPECT_EQ(sim::CellU32(sensor->model, reg::kAlarmThreshold),
              static_cast<uint32_t>(std::atoll(GetParam().typed)));
    // A counter alarm always counts up, so the up bit is set although no direction was clicked.
    EXPECT_EQ(Byte(reg::kAlarmPulseRouting), kRouteReverseCounter | kRouteUp);
    // A counter alarm gets a zero hysteresis.
    EXPECT_EQ(sim::CellDeviceFloat(sensor->model, reg::kHysteresis), 0.0f);
  } else {
    EXPECT_TRUE(open_after);
    EXPECT_EQ(
        Messages(),
        Texts{"Input threshold is out of the range !\nThreshold: please enter a number from 1 to "
              "1999999999 " +
              Consumption() + "."});
    EXPECT_EQ(Writes(), writes_before);
    EXPECT_EQ(std::vector<uint8_t>(sim::CellBytes(sensor->model, reg::kAlarmThreshold),
                                   sim::CellBytes(sensor->model, reg::kAlarmThreshold) + 4),
              before);
  }
}

// Both bounds pass. Zero, a negative, one past the maximum, a number beyond 32 bits and plain text
// are all refused.
INSTANTIATE_TEST_SUITE_P(Bounds, CounterThreshold,
                         ::testing::Values(ThresholdCase{"1", true},
                                           ThresholdCase{"1999999999", true},
                                           ThresholdCase{"0", false}, ThresholdCase{"-5", false},
                                           ThresholdCase{"2000000000", false},
                                           ThresholdCase{"99999999999", false},
                                           ThresholdCase{"abc", false}));

TEST_F(AnalogTest, ACounterAlarmForcesUpAndAZeroHysteresis) {
  ServiceKit(4);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  Run<CScale>(dlg, [&](CScale& d) {
    d.UserClick(kAlarmOutput);
    // The alarm routing list has five entries, against two in pulse mode.
    ASSERT_EQ(d.ItemCount(kRouting), 5);
    EXPECT_EQ(d.ItemText(kRouting, d.GetCurSel(kRouting)), "Flow");
    EXPECT_FALSE(d.IsEnabled(kPulsePer10));
    EXPECT_TRUE(d.IsVisible(kThresholdUnit));
    // Down and a hysteresis are chosen first, so that switching to a counter shows both
    // overridden.
    d.UserClick(kDown);
    d.UserType(kHysteresis, "4.5");
    d.UserSelect(kRouting, 1);  // Std. Counter
    EXPECT_EQ(d.GetText(kHysteresis), "0");
    EXPECT_FALSE(d.IsEnabled(kHysteresis));
    EXPECT_TRUE(d.IsChecked(kUp));
    EXPECT_FALSE(d.IsChecked(kDown));
    EXPECT_FALSE(d.IsEnabled(kDown));
    EXPECT_EQ(d.GetText(kThresholdUnit), Consumption());
    // A non-counter routing enables hysteresis and direction again and labels the hysteresis with
    // its unit.
    d.UserSelect(kRouting, 3);  // Temperature
    EXPECT_TRUE(d.IsEnabled(kHysteresis));
    EXPECT_TRUE(d.IsEnabled(kDown));
    EXPECT_EQ(d.GetText(kHysteresisUnit), "C");
  });
}

TEST_F(AnalogTest, PulseOutputWritesRoutingExactly0x80WhateverUpShows) {
  ServiceKit(4);
  // An alarm on velocity, upwards.
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteVelocity | kRouteUp);
  sim::SetCellByte(sensor->model, Bank0(param::kSwitchingOutputFlags), 0x01);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    EXPECT_TRUE(d.IsChecked(kAlarmOutput));
    EXPECT_TRUE(d.IsChecked(kUp));
    EXPECT_EQ(d.ItemText(kRouting, d.GetCurSel(kRouting)), "Velocity");
    EXPECT_EQ(d.GetText(kThresholdUnit), Velocity());
    // Pulse scaling choices are disabled while the alarm is chosen.
    EXPECT_FALSE(d.IsEnabled(kPulsePer100));
    d.UserClick(kPulseOutput);
    // Switching to pulses leaves Up shown as checked, but the write ignores it.
    EXPECT_TRUE(d.IsChecked(kUp));
    d.UserSelect(kRouting, 1);  // Rev. Counter
    d.UserClick(kPulsePer100);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  // In pulse mode the routing byte is exactly 0x80, with neither the up bit nor a measurement.
  EXPECT_EQ(Byte(reg::kAlarmPulseRouting), 0x80);
  // Bit 0 travels through; reverse counter, one pulse per 100 units.
  EXPECT_EQ(Byte(Bank0(param::kSwitchingOutputFlags)), 0x01 | kFlagsReverseCounter | kFlagsPer100);
}

TEST_F(AnalogTest, NoModeChosenOpensWithNeitherButtonAndOkWritesPulses) {
  ServiceKit(4);
  // The no-mode bit together with a bit that no control shows.
  sim::SetCellByte(sensor->model, Bank0(param::kSwitchingOutputFlags), kFlagsNoMode | 0x10);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    EXPECT_FALSE(d.IsChecked(kAlarmOutput));
    EXPECT_FALSE(d.IsChecked(kPulseOutput));
    EXPECT_FALSE(d.IsEnabled(kThreshold));
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Byte(reg::kAlarmPulseRouting), 0x80);
  // OK with neither button writes pulse mode, so the no-mode bit is cleared and the other bit
  // kept.
  EXPECT_EQ(Byte(Bank0(param::kSwitchingOutputFlags)), 0x10);
}

TEST_F(AnalogTest, RoutingBit6WithoutPulseLeavesTheListEmptyUntilAModeIsChosen) {
  ServiceKit(4);
  // The no-list bit with temperature opens in alarm mode, but the routing list is left unfilled.
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteNoList | kRouteTemperature);
  sim::SetCellByte(sensor->model, Bank0(param::kSwitchingOutputFlags), 0x00);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    EXPECT_TRUE(d.IsChecked(kAlarmOutput));
    EXPECT_EQ(d.ItemCount(kRouting), 0);
    // Clicking alarm again fills the list.
    d.UserClick(kAlarmOutput);
    ASSERT_EQ(d.ItemCount(kRouting), 5);
    d.UserSelect(kRouting, 3);  // Temperature
    d.UserType(kThreshold, "55,5");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  // Written back without the no-list bit.
  EXPECT_EQ(Byte(reg::kAlarmPulseRouting), kRouteTemperature);
  // A non-counter threshold is written as a device float, and the decimal comma is accepted.
  EXPECT_EQ(sim::CellDeviceFloat(sensor->model, reg::kAlarmThreshold), 55.5f);
}

TEST_F(AnalogTest, AStoredCounterThresholdOutOfRangeFailsThePresentation) {
  ServiceKit(4);
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteStandardCounter);
  sim::SetCellByte(sensor->model, Bank0(param::kSwitchingOutputFlags), 0x00);
  // Zero lies outside the counter range of 1 to 1999999999, so presenting the stored value fails.
  sim::SetCellU32(sensor->model, reg::kAlarmThreshold, 0);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  // The dialog returns cancelled, with the two messages, before the user does anything.
  EXPECT_EQ(Run<CScale>(dlg), ui::kIdCancel);
  EXPECT_EQ(Messages(), (Texts{"Illigal Threshold value !", "Read for Scale-2 failed !"}));
}

TEST_F(AnalogTest, AStoredCounterThresholdIsShownAsAnInteger) {
  ServiceKit(4);
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteStandardCounter);
  sim::SetCellByte(sensor->model, Bank0(param::kSwitchingOutputFlags), 0x00);
  sim::SetCellU32(sensor->model, reg::kAlarmThreshold, 123456);
  // A counter alarm shows its hysteresis as the integer part, so 7.9 appears as 7.
  sim::SetCellDeviceFloat(sensor->model, reg::kHysteresis, 7.9f);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  Run<CScale>(dlg, [&](CScale& d) {
    EXPECT_EQ(d.GetText(kThreshold), "123456");
    EXPECT_EQ(d.GetText(kHysteresis), "7");
    EXPECT_FALSE(d.IsEnabled(kHysteresis));
    EXPECT_FALSE(d.IsEnabled(kDown));
    EXPECT_EQ(d.GetText(kThresholdUnit), Consumption());
  });
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AnalogTest, EqualValuesAt4And20mAAreRefusedBeforeAnythingIsSent) {
  ServiceKit(4);
  // Equal values at both ends would leave the gain undefined, so OK is refused and the dialog
  // stays open.
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  size_t writes_before = 0;
  Run<CScale>(dlg, [&](CScale& d) {
    d.UserType(kOutput2Low, "10");
    // "10" and "10.0" differ as text but are the same number.
    d.UserType(kOutput2High, "10.0");
    writes_before = Writes();
    d.UserClick(ui::kIdOk);
    EXPECT_EQ(w.toolkit.Topmost(), &d);
    EXPECT_EQ(Writes(), writes_before);
  });
  EXPECT_EQ(Messages(), Texts{"The values at 4 mA and 20 mA must not be equal !"});
}

// Values whose shown text is not their stored value ("%.2f" of them reads back as another
// number): an untouched OK must send them back bit for bit.
TEST_F(AnalogTest, UntouchedValuesGoBackExactlyAsRead) {
  ServiceKit(4);
  sim::SetCellFloat(sensor->model, Bank0(param::kScaleLow), 0.37f);
  sim::SetCellFloat(sensor->model, Bank0(param::kScaleHigh), 123.456f);
  sim::SetCellFloat(sensor->model, reg::kOutput2ScaleLow, -0.004f);
  sim::SetCellFloat(sensor->model, reg::kOutput2ScaleHigh, 40.005f);
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteFlow);  // a flow alarm
  // 4.2e-6 shows as "0.00", and sending that text back would zero the threshold.
  sim::SetCellDeviceFloat(sensor->model, reg::kAlarmThreshold, 4.2e-6f);
  sim::SetCellDeviceFloat(sensor->model, reg::kHysteresis, 0.375f);
  auto bytes = [&](const MemoryCell& c) {
    return std::vector<uint8_t>(sim::CellBytes(sensor->model, c),
                                sim::CellBytes(sensor->model, c) + c.length);
  };
  const auto threshold = bytes(reg::kAlarmThreshold);
  const auto hysteresis = bytes(reg::kHysteresis);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  size_t from = 0;
  int result = Run<CScale>(dlg, [&](CScale& d) {
    EXPECT_EQ(d.GetText(kOutput1Low), "0.37");
    EXPECT_EQ(d.GetText(kOutput1High), "123.46");
    EXPECT_EQ(d.GetText(kThreshold), "0.00");
    EXPECT_EQ(d.GetText(kHysteresis), "0.38");
    // Typed over with the same text it showed: still untouched.
    d.UserType(kOutput2High, d.GetText(kOutput2High));
    // Requests are counted from here, so only the writes made by OK are compared.
    from = Writes();
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"The analog output settings were written to the sensor."});
  EXPECT_EQ(Float(Bank0(param::kScaleLow)), 0.37f);
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 123.456f);
  EXPECT_EQ(Float(reg::kOutput2ScaleLow), -0.004f);
  EXPECT_EQ(Float(reg::kOutput2ScaleHigh), 40.005f);
  // On the wire: the threshold and hysteresis cells exactly as read, once each.
  EXPECT_EQ(RegisterWrites(reg::kAlarmThreshold, from), Frames{threshold});
  EXPECT_EQ(RegisterWrites(reg::kHysteresis, from), Frames{hysteresis});
  // Output 1's high scale value is written once, with exactly the bytes it had.
  EXPECT_EQ(RegisterWrites(Bank0(param::kScaleHigh), from),
            Frames{bytes(Bank0(param::kScaleHigh))});
}

TEST_F(AnalogTest, AnEditedValueIsReadFromItsText) {
  ServiceKit(4);
  sim::SetCellFloat(sensor->model, Bank0(param::kScaleHigh), 123.456f);
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteFlow);
  sim::SetCellDeviceFloat(sensor->model, reg::kHysteresis, 0.375f);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  Run<CScale>(dlg, [&](CScale& d) {
    // The edited text 123.45 replaces the stored 123.456.
    d.UserType(kOutput1High, "123.45");
    // A decimal comma is accepted in the hysteresis too.
    d.UserType(kHysteresis, "0,5");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 123.45f);
  EXPECT_EQ(sim::CellDeviceFloat(sensor->model, reg::kHysteresis), 0.5f);
}

struct TypedCase {
  int id;
  const char* typed;
  const char* message;
};

class TypedNumbers : public AnalogTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNumbers, TextThatIsNotAPossibleValueIsRefusedBeforeAnythingIsSent) {
  ServiceKit(4);
  // An alarm on temperature, so threshold and hysteresis are checked against ranges in C.
  sim::SetCellByte(sensor->model, reg::kAlarmPulseRouting, kRouteTemperature);  // an alarm
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  size_t writes_before = 0;
  Run<CScale>(dlg, [&](CScale& d) {
    // Output 2 on temperature gives its fields the range -273.15 to 1000 C.
    d.UserSelect(kOutput2Measurement, 2);  // temperature
    d.UserType(GetParam().id, GetParam().typed);
    writes_before = Writes();
    d.UserClick(ui::kIdOk);
    EXPECT_EQ(w.toolkit.Topmost(), &d);
  });
  EXPECT_EQ(Writes(), writes_before);
  // A refused OK never enters update mode.
  EXPECT_FALSE(sensor->model.update_mode);
  const std::string message = std::string(GetParam().message);
  const std::string flow_unit = Flow();
  // Where message is "flow", the expected text is output 1's range message ending in the flow unit
  // label; any other message is compared as given.
  EXPECT_EQ(Messages(), Texts{message == "flow" ? "Output 1 at 20 mA: please enter a number from "
                                                  "-1000000000 to 1000000000 " +
                                                      flow_unit + "."
                                                : message});
}

// Empty text, a trailing letter, 1e10 beyond the ±1e9 range, -300 below -273.15 and a doubled
// point are all refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypedNumbers,
    ::testing::Values(
        TypedCase{kOutput1High, "abc", "flow"}, TypedCase{kOutput1High, "", "flow"},
        TypedCase{kOutput1High, "1e10", "flow"}, TypedCase{kOutput1High, "12x", "flow"},
        TypedCase{kOutput2Low, "-300",
                  "Output 2 at 4 mA: please enter a number from -273.15 to 1000 C."},
        TypedCase{kThreshold, "warm",
                  "Threshold: please enter a number from -1000000000 to 1000000000 C."},
        TypedCase{kHysteresis, "1..5",
                  "Hysteresis: please enter a number from -1000000000 to 1000000000 C."}));

TEST_F(AnalogTest, AReadFailureClosesWithScale1) {
  ServiceKit(4);
  sensor->faults.refuse = {{0x4A, 0x03, 95, 8}};  // the routing byte
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  EXPECT_EQ(Run<CScale>(dlg), ui::kIdCancel);
  // When the first read fails, the dialog is never shown.
  EXPECT_FALSE(opened);
  EXPECT_EQ(Messages(), Texts{"Read for Scale-1 failed !"});
}

TEST_F(AnalogTest, AFailedSwitchingWriteKeepsTheDialogOpen) {
  ServiceKit(4);
  sensor->faults.refuse = {{0x49, 0x01, 62, 8}};  // the output 2 byte
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  Run<CScale>(dlg, [&](CScale& d) {
    // Pulse per unit and velocity on output 1 change the flags and the measurement, so both are
    // written before output 2's byte.
    d.UserClick(kPulsePerUnit);
    d.UserSelect(kOutput1Measurement, 0);
    d.UserClick(ui::kIdOk);
    // A failed switching write keeps the dialog topmost.
    EXPECT_EQ(w.toolkit.Topmost(), &d);
  });
  // The text of old, and on a line of its own what was and was not written.
  EXPECT_EQ(Messages(), Texts{"set scale1 failed !\nWritten: update mode, switching output flags, "
                              "output 1 measurement; failed: output 2 measurement; not tried: "
                              "alarm threshold, hysteresis, alarm and pulse routing, output 1 "
                              "scaling, output 2 scaling."});
  // The dialog stays open for another try, but the sensor leaves update mode: the last request
  // was the leave.
  EXPECT_FALSE(sensor->model.update_mode);
  EXPECT_EQ(Commands().back(), device::kCmdLeaveUpdateMode);
  // Written before the failure: the flags and output 1's measurement; its scaling was not.
  EXPECT_EQ(Byte(Bank0(param::kSwitchingOutputFlags)), 0x00);
  EXPECT_EQ(Byte(Bank0(param::kOutput1Measurement)), kMeasureVelocity);
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 100.0f);
}

TEST_F(AnalogTest, AFailedScalingWriteClosesAsCancelledAfterLeavingUpdateMode) {
  ServiceKit(4);
  sensor->faults.refuse = {{0x49, 0x01, 20, 0}};  // output 1 offset
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // Output 2 is changed so that its write shows the sequence went on after output 1's scaling
    // failed.
    d.UserType(kOutput2High, "50");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  ASSERT_EQ(Messages().size(), 1u);
  // rfind at position 0 checks that the message starts with the old text and the list of written
  // steps.
  EXPECT_EQ(Messages()[0].rfind("Write Eeprom for scale failed !\nWritten: ", 0), 0u)
      << Messages()[0];
  EXPECT_NE(Messages()[0].find("failed: output 1 scaling"), std::string::npos) << Messages()[0];
  EXPECT_FALSE(sensor->model.update_mode);
  // Output 2 is scaled even after output 1 failed.
  EXPECT_EQ(Float(reg::kOutput2ScaleHigh), 50.0f);
}

TEST_F(AnalogTest, SecondModelHasOneOutput) {
  // ServiceKit(5) gives the second model, which has a single output.
  ServiceKit(5);
  // Bit 7 is output 1's drive (passive): shown nowhere on this model, so it must go back as read.
  sim::SetCellByte(sensor->model, reg::kOutput2Measurement, 0x80 | kMeasureFlow);
  sim::SetCellDeviceFloat(sensor->model, reg::kOutput2Gain, 1.25f);
  // Output 2's value at 20 mA is never asked for.
  sensor->faults.refuse = {{0x4A, 0x03, 67, 8}};
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    for (int id :
         {kOutput2Measurement, kOutput2Low, kOutput2High, kActiveCurrent, kPassiveCurrent}) {
      // Output 2's controls and both drive buttons are disabled.
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    EXPECT_TRUE(d.IsChecked(kActiveCurrent));
    EXPECT_EQ(d.GetText(kOutput2High), "0.00");
    // No entry is selected in output 2's measurement list.
    EXPECT_EQ(d.GetCurSel(kOutput2Measurement), -1);
    d.UserType(kOutput1High, "250");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 250.0f);
  // Output 2's gain stays as seeded.
  EXPECT_EQ(sim::CellDeviceFloat(sensor->model, reg::kOutput2Gain), 1.25f);
  EXPECT_EQ(Byte(reg::kOutput2Measurement), 0x80 | kMeasureFlow);
}

// Output 2's byte on the main model: the list and the drive buttons set their bits, the bits no
// control shows go back as the sensor had them.
struct Output2Case {
  uint8_t stored;
  int select;  // -1: the list untouched
  bool passive;
  // The byte expected on the sensor after OK.
  uint8_t written;
};

class Output2Byte : public AnalogTest, public ::testing::WithParamInterface<Output2Case> {};

TEST_P(Output2Byte, BitsNoControlShowsGoBackAsRead) {
  const Output2Case& c = GetParam();
  ServiceKit(4);
  sim::SetCellByte(sensor->model, reg::kOutput2Measurement, c.stored);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // -1 leaves the list as it opened.
    if (c.select >= 0) d.UserSelect(kOutput2Measurement, c.select);
    // A drive button is clicked in every case, including the active one.
    d.UserClick(c.passive ? kPassiveCurrent : kActiveCurrent);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Byte(reg::kOutput2Measurement), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Output2Byte,
    ::testing::Values(Output2Case{0x49, -1, false, 0x49},   // velocity, bits 3 and 6 kept
                      Output2Case{0x49, 1, true, 0xCA},     // flow and passive chosen
                      Output2Case{0x88, -1, true, 0x88},    // no measurement the list shows
                      Output2Case{0x30, 2, false, 0x34}));  // temperature chosen

TEST_F(AnalogTest, HartWithAPollingAddressWritesOutput1BackUnchanged) {
  // HART line with polling address 3, the same address that is handed to the dialog.
  Hart(3);
  sim::SetCellFloat(sensor->model, Bank0(param::kScaleLow), 1.25f);
  sim::SetCellFloat(sensor->model, Bank0(param::kScaleHigh), 87.5f);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeHart, 3));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    for (int id : {kOutput1Measurement, kOutput1Low, kOutput1High}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    // Choosing passive current on the HART line brings up the power warning before the write
    // confirmation.
    d.UserClick(kPassiveCurrent);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(),
            (Texts{"please check if the external power source is connected to analog output1 ",
                   "The analog output settings were written to the sensor."}));
  // Output 1's scaling goes back unchanged, because its controls were disabled.
  EXPECT_EQ(Float(Bank0(param::kScaleLow)), 1.25f);
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 87.5f);
  EXPECT_EQ(Byte(Bank0(param::kOutput1Measurement)), kMeasureFlow);
  // Output 1's passive drive is stored as a bit in output 2's measurement byte.
  EXPECT_EQ(Byte(reg::kOutput2Measurement) & kOutput1Passive, kOutput1Passive);
}

TEST_F(AnalogTest, ModbusLeavesOutput2Disabled) {
  Modbus(4, 7);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeModbus));
  Run<CScale>(dlg, [&](CScale& d) {
    // On Modbus, output 2 cannot be edited but output 1 can.
    EXPECT_FALSE(d.IsEnabled(kOutput2Measurement));
    EXPECT_FALSE(d.IsEnabled(kOutput2High));
    EXPECT_TRUE(d.IsEnabled(kOutput1High));
    d.UserClick(kPassiveCurrent);  // no warning off the HART line
  });
  // The power warning appears only on the HART line.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AnalogTest, BluetoothHeartbeatFailureReadsNothing) {
  Bluetooth(4);
  // One refused request is enough for the dialog to close cancelled, with a single message.
  sensor->faults.refuse = {{0x49, 0x06}};
  CScale dlg(w.toolkit, w.device, Input(transport::kModeBluetooth));
  EXPECT_EQ(Run<CScale>(dlg), ui::kIdCancel);
  EXPECT_EQ(Messages(), Texts{"Read scaling failed !"});
}

TEST_F(AnalogTest, BluetoothRoundTrip) {
  Bluetooth(4);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeBluetooth));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // The decimal comma is accepted over Bluetooth too, and 1.5 is written as typed.
    d.UserType(kOutput1High, "1,5");
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"The analog output settings were written to the sensor."});
  EXPECT_EQ(Float(Bank0(param::kScaleHigh)), 1.5f);
}

TEST_F(AnalogTest, StructuredModelUsesItsOwnCommands) {
  // ServiceKit(6) gives the structured model, whose parameters sit at the cells' own addresses
  // rather than in bank 0.
  ServiceKit(6);
  // Seeded at the param cell's own address, not through Bank0.
  sim::SetCellByte(sensor->model, param::kOutput1Measurement, kMeasureFlow);
  sim::SetCellByte(sensor->model, param::kSwitchingOutputFlags, kFlagsPer100);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // The structured model lists two measurements, with flow at index 1.
    EXPECT_EQ(d.ItemCount(kOutput1Measurement), 2);
    EXPECT_EQ(d.GetCurSel(kOutput1Measurement), 1);
    EXPECT_TRUE(d.IsChecked(kPulseOutput));
    EXPECT_TRUE(d.IsChecked(kPulsePer100));
    // Routing, both mode buttons, output 2 and the drive are all disabled.
    for (int id : {kRouting, kAlarmOutput, kPulseOutput, kOutput2Measurement, kPassiveCurrent}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    EXPECT_EQ(d.GetText(kThreshold), "0.00");
    d.UserSelect(kOutput1Measurement, 0);
    d.UserType(kOutput1High, "60");
    d.UserClick(kPulsePerUnit);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Messages(), Texts{"The analog output settings were written to the sensor."});
  EXPECT_EQ(Byte(param::kOutput1Measurement), kMeasureVelocity);
  EXPECT_EQ(Float(param::kScaleHigh), 60.0f);
  // Pulse per unit clears both the per-10 and the per-100 bits.
  EXPECT_EQ(Byte(param::kSwitchingOutputFlags) & (kFlagsPer10 | kFlagsPer100), 0);
  EXPECT_FALSE(sensor->model.update_mode);
}

TEST_F(AnalogTest, StructuredTemperatureOutputKeepsItsCode) {
  ServiceKit(6);
  sim::SetCellByte(sensor->model, param::kOutput1Measurement, kMeasureTemperature);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // Temperature is not one of the structured model's two entries, so nothing is selected.
    EXPECT_EQ(d.GetCurSel(kOutput1Measurement), -1);
    d.UserClick(ui::kIdOk);
  });
  EXPECT_EQ(result, ui::kIdOk);
  // An untouched OK keeps the temperature code that the list cannot show.
  EXPECT_EQ(Byte(param::kOutput1Measurement), kMeasureTemperature);
}

TEST_F(AnalogTest, CancelSendsNothing) {
  ServiceKit(4);
  CScale dlg(w.toolkit, w.device, Input(transport::kModeServiceKit));
  size_t writes_before = 0;
  int result = Run<CScale>(dlg, [&](CScale& d) {
    // A typed change is not sent when the dialog is cancelled.
    d.UserType(kOutput1High, "5");
    writes_before = Writes();
    d.UserClick(ui::kIdCancel);
  });
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(Writes(), writes_before);
}

}  // namespace
}  // namespace outputs::test
