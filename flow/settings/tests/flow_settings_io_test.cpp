/*
 * Checks the flow settings read and write against a simulated sensor through the FlowWorld
 * fixture. A parameterized suite runs the same read and round-trip checks for device types 4, 5
 * and 6. A service-model suite inspects the requests in sent: their order, the stop after a
 * refusal and the paired 8-byte write, plus the no-device-type code. A plain test round-trips unit
 * code pairs through UnitFlagsFromCodes and UnitCodesFromFlags. Values are planted with
 * sim::SetCell* and checked with sim::Cell*.
 */
#include "flow/settings/flow_settings_io.h"

#include <gtest/gtest.h>

#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "flow/gas_correction.h"
#include "flow/tests/flow_world.h"
#include "sim/model/sensor_model.h"
#include "units/unit_catalogue.h"

namespace flow {
namespace {

using namespace device;

struct FlowIoTest : FlowWorld, ::testing::WithParamInterface<int> {};

// What the sensor holds is what the record reads, for every model.
TEST_P(FlowIoTest, ReadGivesTheSensorsSettings) {
  Connect(GetParam());
  // The same cells are planted for every model, and the structured run must read the same values
  // from them.
  sim::SetCellFloat(model(), floatmem::kReferenceTemperature, 293.15f);
  sim::SetCellFloat(model(), floatmem::kReferencePressure, 1000.0f);
  sim::SetCellFloat(model(), floatmem::kGasConstant, 296.8f);
  sim::SetCellFloat(model(), floatmem::kPipeCrossSection, PipeAreaFromDiameter(80.0f));
  sim::SetCellFloat(model(), floatmem::kOverPressure, 2500.0f);
  sim::SetCellFloat(model(), param::kUserSlope, 1.25f);
  sim::SetCellFloat(model(), reg::kTemperatureCoefficient, 0.00125f);
  sim::SetCellByte(model(), param::kFilterAndVolumeFlow, 0x85);

  FlowSettingsRecord r;
  ASSERT_EQ(ReadFlowSettings(w.device, r), flow_io::kOk);
  EXPECT_FLOAT_EQ(r.reference_temperature, 293.15f);
  EXPECT_FLOAT_EQ(r.reference_pressure, 1000.0f);
  EXPECT_FLOAT_EQ(r.gas_constant, 296.8f);
  // Diameter and area each pass through a conversion, so these use tolerances rather than exact
  // equality.
  EXPECT_NEAR(r.pipe_diameter, 80.0f, 1e-3);
  EXPECT_NEAR(r.pipe_area, PipeAreaFromDiameter(80.0f), 0.05);
  EXPECT_FLOAT_EQ(r.over_pressure, 2500.0f);
  EXPECT_FLOAT_EQ(r.user_slope, 1.25f);
  EXPECT_FLOAT_EQ(r.temperature_coefficient, 0.00125f);
  EXPECT_EQ(r.filter_grade, 0x85);
  // The calibration cells are not planted; the read must match whatever the simulator starts with,
  // within 1e-3 for the kelvin conversion.
  EXPECT_NEAR(r.cal_temperature, sim::CellFloat(model(), floatmem::kCalibrationTemperature), 1e-3);
  EXPECT_FLOAT_EQ(r.cal_pressure, sim::CellFloat(model(), floatmem::kCalibrationPressure));
}

// Writing and reading back gives the same record; the derived values land in their cells.
TEST_P(FlowIoTest, WriteThenReadRoundTrips) {
  Connect(GetParam());
  FlowSettingsRecord r;
  ASSERT_EQ(ReadFlowSettings(w.device, r), flow_io::kOk);
  // 15 degrees as kelvin; the structured write converts it, and the record must still hold 288.15
  // afterwards.
  r.reference_temperature = 273.15f + 15.0f;
  r.reference_pressure = 1013.25f;
  r.gas_constant = 188.9f;
  r.gas_index = 3;
  r.pipe_diameter = 53.1f;
  r.pipe_area = PipeAreaFromDiameter(r.pipe_diameter);
  r.profile_factor = 0.812f;
  r.over_pressure = 7000.0f;
  r.user_slope = 0.98f;
  r.temperature_coefficient = 0.002f;
  r.filter_grade = 12;
  r.unit_flags_a = 0x21 | flags_a::kCubicMetrePerMinute;
  r.unit_flags_b = flags_b::kTemperatureCompensation;
  // Unit codes are taken from the flags, so the structured write sends the same units the service
  // write stores as flags.
  const UnitCodes codes = UnitCodesFromFlags(r.unit_flags_a, r.unit_flags_b);
  r.velocity_unit_code = codes.velocity;
  r.flow_unit_code = codes.flow;
  r.consumption_unit_code = codes.consumption;
  r.maximum_flow = 321.5f;
  r.minimum_flow = 1.5f;
  // The service writes are wrapped in update mode; the structured write is sent without it.
  if (GetParam() != kDeviceTypeStructured) device::EnterUpdateMode(w.device);
  ASSERT_EQ(WriteFlowSettings(w.device, r), flow_io::kOk);
  if (GetParam() != kDeviceTypeStructured) device::LeaveUpdateMode(w.device);
  EXPECT_FLOAT_EQ(r.reference_temperature, 288.15f);

  FlowSettingsRecord back;
  ASSERT_EQ(ReadFlowSettings(w.device, back), flow_io::kOk);
  EXPECT_NEAR(back.reference_temperature, 288.15f, 1e-3);
  EXPECT_FLOAT_EQ(back.reference_pressure, 1013.25f);
  EXPECT_FLOAT_EQ(back.gas_constant, 188.9f);
  EXPECT_NEAR(back.pipe_diameter, 53.1f, 1e-3);
  EXPECT_FLOAT_EQ(back.over_pressure, 7000.0f);
  EXPECT_FLOAT_EQ(back.user_slope, 0.98f);
  EXPECT_FLOAT_EQ(back.temperature_coefficient, 0.002f);
  EXPECT_EQ(back.filter_grade, 12);
  // The imperial bit is ignored because the structured read may set it from the velocity code.
  EXPECT_EQ(back.unit_flags_a & ~flags_a::kImperial, r.unit_flags_a);
  EXPECT_TRUE(back.unit_flags_b & flags_b::kTemperatureCompensation);
  // Only the structured model is checked for the gas index and unit codes; only the service models
  // are checked for the derived cells and the flow limits.
  if (GetParam() == kDeviceTypeStructured) {
    EXPECT_EQ(model().gas_index, 3);
    EXPECT_EQ(model().unit_codes[1], codes.flow);
  } else {
    EXPECT_FLOAT_EQ(sim::CellFloat(model(), reg::kMaximumFlow), 321.5f);
    EXPECT_FLOAT_EQ(sim::CellFloat(model(), reg::kMinimumFlow), 1.5f);
    EXPECT_FLOAT_EQ(sim::CellFloat(model(), floatmem::kProfileFactor), 0.812f);
    EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kGasCorrection), GasCorrectionFactor(r));
    EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kFlowPerVelocity),
                    r.pipe_area * 0.0036f * 0.812f);
    // unit_flags_b holds only the compensation bit, so neither the 60 nor the 3600 factor applies.
    EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kMassFactor),
                    1013.25f * 0.02777f / (288.15f * 188.9f));
  }
}

// Every case expects kOk, so each of 4, 5 and 6 must be a type the dispatch accepts.
INSTANTIATE_TEST_SUITE_P(AllModels, FlowIoTest, ::testing::Values(4, 5, 6));

struct FlowIoServiceTest : FlowWorld {};

// The first refused read ends the reader: nothing after it is asked.
TEST_F(FlowIoServiceTest, FirstFailedReadStopsTheReader) {
  Connect(kDeviceTypeMain);
  // The reference pressure is the seventh read. Refusing it must stop the reader before the
  // cross-section read and leave over_pressure, read later, at its sentinel.
  const auto pressure = Bytes(BuildReadFloatMemory(floatmem::kReferencePressure.address, 4));
  sensor->faults.refuse = {pressure};
  FlowSettingsRecord r;
  r.over_pressure = -7.0f;
  EXPECT_EQ(ReadFlowSettings(w.device, r), flow_io::kStepFailed);
  EXPECT_EQ(CountSent(Bytes(BuildReadFloatMemory(floatmem::kPipeCrossSection.address, 4))), 0);
  EXPECT_FLOAT_EQ(r.over_pressure, -7.0f);
}

// Without an identified device type nothing is sent, and the result says so with a code of its
// own: it once was 22, the structured model's failed filter-grade step.
TEST_F(FlowIoServiceTest, NoDeviceTypeIsToldApartFromAFailedStep) {
  Connect(kDeviceTypeMain);
  // Cleared after connecting, so the fixture still has a link but the dispatch sees no type.
  w.device.device_type = kDeviceTypeNone;
  const size_t before = sent.size();
  FlowSettingsRecord r;
  EXPECT_EQ(ReadFlowSettings(w.device, r), flow_io::kNoDeviceType);
  EXPECT_EQ(WriteFlowSettings(w.device, r), flow_io::kNoDeviceType);
  EXPECT_NE(flow_io::kNoDeviceType, flow_io::kFilterGradeFailed);
  EXPECT_EQ(sent.size(), before);
}

// The reads go out in the sensor's documented order, one request per field.
TEST_F(FlowIoServiceTest, ReadOrder) {
  Connect(kDeviceTypeSecond);
  FlowSettingsRecord r;
  ASSERT_EQ(ReadFlowSettings(w.device, r), flow_io::kOk);
  // Each entry mirrors one CellReader call in ReadServiceModel, in the same order.
  const std::vector<std::vector<uint8_t>> order = {
      Bytes(BuildReadParameters(51, 4)),    Bytes(BuildReadParameters(55, 4)),
      Bytes(BuildReadParameters(59, 1)),    Bytes(BuildReadParameters(177, 1)),
      Bytes(BuildReadFloatMemory(40, 4)),   Bytes(BuildReadFloatMemory(44, 4)),
      Bytes(BuildReadFloatMemory(48, 4)),   Bytes(BuildReadFloatMemory(52, 4)),
      Bytes(BuildReadFloatMemory(56, 4)),   Bytes(BuildReadFloatMemory(60, 4)),
      Bytes(BuildReadFloatMemory(64, 4)),   Bytes(BuildReadParameters(68, 1)),
      Bytes(BuildReadFloatMemory(198, 4)),  Bytes(BuildReadParameters(194, 4)),
      Bytes(BuildReadRegisters(3, 157, 4)),
  };
  ASSERT_EQ(sent.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(sent[i], order[i]) << i;
}

// The pressure compensation pair goes out as one 8-byte write of two device floats.
TEST_F(FlowIoServiceTest, PressureCompensationIsOneEightByteWrite) {
  Connect(kDeviceTypeMain);
  FlowSettingsRecord r;
  ASSERT_EQ(ReadFlowSettings(w.device, r), flow_io::kOk);
  r.pressure_gain = 1.5f;
  r.pressure_offset = -0.25f;
  device::EnterUpdateMode(w.device);
  ASSERT_EQ(WriteFlowSettings(w.device, r), flow_io::kOk);
  EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kPressureCompensationGain), 1.5f);
  EXPECT_FLOAT_EQ(sim::CellDeviceFloat(model(), param::kPressureCompensationOffset), -0.25f);
  const DeviceFloatBytes g = PackDeviceFloat(1.5f), o = PackDeviceFloat(-0.25f);
  const uint8_t both[8] = {g[0], g[1], g[2], g[3], o[0], o[1], o[2], o[3]};
  // The pair is built at the gain's parameter address; exactly one such request shows it was not
  // split into two writes.
  EXPECT_EQ(CountSent(Bytes(BuildWriteParameters(60, both, 8))), 1);
}

TEST(UnitFlagsFromCodes, DecodeBackToTheSameCodes) {
  // Flow codes are taken from both the plain and the normalized ranges. b starts with compensation
  // set, to show that the unit rewrite keeps it.
  const int flows[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 46, 52, 53, 117, 118};
  for (int flow : flows) {
    for (int consumption : {24, 25, 27, 28}) {
      uint8_t a = 0, b = flags_b::kTemperatureCompensation;
      UnitFlagsFromCodes(flow, consumption, a, b);
      EXPECT_TRUE(b & flags_b::kTemperatureCompensation);
      const UnitCodes u = UnitCodesFromFlags(a, b);
      EXPECT_EQ(u.flow, flow) << flow;
      // For these four flow codes the comparison checks only whether consumption is 25 or 28, not
      // the exact consumption code.
      const bool litre_flow = flow == 16 || flow == 17 || flow == 21 || flow == 22;
      if (litre_flow) {
        EXPECT_EQ(u.consumption == 25 || u.consumption == 28,
                  consumption == 25 || consumption == 28)
            << flow << " " << consumption;
      }
    }
  }
}

}  // namespace
}  // namespace flow
