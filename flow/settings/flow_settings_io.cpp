/*
 * Dispatches the flow settings read and write on ctx.device_type. The main and second models go
 * through named memory cells one request at a time; the structured model goes through its own
 * commands; any other type returns kNoDeviceType without sending anything. The cell path uses
 * CellReader and CellWriter, which skip every call after the first failure and fold any failure
 * into kStepFailed. The structured path returns at once with a per-step code and rebuilds the flag
 * bytes from unit codes, so the record means the same for every model.
 */
#include "flow/settings/flow_settings_io.h"

#include <cmath>

#include "device/device_float.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/structured_transaction.h"
#include "flow/gas_correction.h"
#include "units/unit_catalogue.h"

namespace flow {
namespace {

using namespace device;
namespace st = device::structured;

// The structured model exchanges temperatures offset by this value from the kelvin the record
// holds: reads add it and the write subtracts it, so 15 on the wire reads as 288.15.
constexpr float kKelvinOffset = 273.15f;

// Reads that stop at the first failure; every failure counts as a failed step.
struct CellReader {
  DeviceContext& ctx;
  // Once false it stays false, so later calls send nothing and leave their targets untouched; a
  // failed read therefore keeps the caller's earlier values.
  bool ok = true;

  void Float(const MemoryCell& cell, float& v) {
    if (ok) ok = ReadFloatCell(ctx, cell, v) == kOk;
  }
  void DeviceFloat(const MemoryCell& cell, float& v) {
    if (ok) ok = ReadDeviceFloatCell(ctx, cell, v) == kOk;
  }
  void Byte(const MemoryCell& cell, uint8_t& v) {
    // Reads into a local so that v changes only when the read succeeded.
    uint8_t b = 0;
    if (ok) ok = ReadCell(ctx, cell, &b) == kOk;
    if (ok) v = b;
  }
};

// Has the same short-circuit as CellReader: after a failed write the remaining cells are not sent,
// so the sensor may hold only part of the update.
struct CellWriter {
  DeviceContext& ctx;
  bool ok = true;

  void Float(const MemoryCell& cell, float v) {
    if (ok) ok = WriteFloatCell(ctx, cell, v) == kOk;
  }
  void DeviceFloat(const MemoryCell& cell, float v) {
    if (ok) ok = WriteDeviceFloatCell(ctx, cell, v) == kOk;
  }
  void Byte(const MemoryCell& cell, uint8_t v) {
    if (ok) ok = WriteCell(ctx, cell, &v) == kOk;
  }
};

SettingsResult ReadServiceModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  CellReader rd{ctx};
  rd.DeviceFloat(param::kGasCorrection, r.gas_correction);
  rd.DeviceFloat(param::kFlowPerVelocity, r.flow_per_velocity);
  rd.Byte(param::kUnitFlagsA, r.unit_flags_a);
  rd.Byte(param::kUnitFlagsB, r.unit_flags_b);
  rd.Float(floatmem::kReferenceTemperature, r.reference_temperature);
  rd.Float(floatmem::kGasConstant, r.gas_constant);
  rd.Float(floatmem::kReferencePressure, r.reference_pressure);
  rd.Float(floatmem::kPipeCrossSection, r.pipe_area);
  rd.Float(floatmem::kCalibrationTemperature, r.cal_temperature);
  rd.Float(floatmem::kCalibrationGasConstant, r.cal_gas_constant);
  rd.Float(floatmem::kCalibrationPressure, r.cal_pressure);
  rd.Byte(param::kFilterAndVolumeFlow, r.filter_grade);
  rd.Float(floatmem::kOverPressure, r.over_pressure);
  rd.Float(param::kUserSlope, r.user_slope);
  rd.Float(reg::kTemperatureCoefficient, r.temperature_coefficient);
  if (!rd.ok) return flow_io::kStepFailed;
  // The service models store only the cross-section, so the diameter is worked back from it; the
  // structured read does the reverse.
  r.pipe_diameter = PipeDiameterFromArea(r.pipe_area);
  return flow_io::kOk;
}

// One structured read into `data`; `failed` is the step's code.
bool Structured(DeviceContext& ctx, const StructuredCommand& c, uint8_t* data, int n,
                const uint8_t* payload = nullptr) {
  return StructuredRead(ctx, c, data, n, payload) == kOk;
}

// Each step reuses the 8-byte buffer d; only the bytes that step asks for are meaningful, read as
// little-endian floats, sometimes after a leading index byte.
SettingsResult ReadStructuredModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  uint8_t d[8] = {};
  if (!Structured(ctx, st::kReadFlowUnit, d, 4)) return flow_io::kFlowUnitFailed;
  r.flow_unit_code = d[0];
  if (!Structured(ctx, st::kReadVelocityUnit, d, 4)) return flow_io::kVelocityUnitFailed;
  r.velocity_unit_code = d[0];
  if (!Structured(ctx, st::kReadConsumptionUnit, d, 4)) return flow_io::kConsumptionUnitFailed;
  r.consumption_unit_code = d[0];
  if (!Structured(ctx, st::kReadReferenceTemperature, d, 4))
    return flow_io::kReferenceTemperatureFailed;
  r.reference_temperature = ReadFloatLE(d) + kKelvinOffset;
  if (!Structured(ctx, st::kReadReferencePressure, d, 4)) return flow_io::kReferencePressureFailed;
  r.reference_pressure = ReadFloatLE(d);
  if (!Structured(ctx, st::kReadGasConstant, d, 5)) return flow_io::kGasConstantFailed;
  r.gas_index = d[0];
  // Five bytes: the gas index in byte 0 and the gas constant in bytes 1 to 4.
  r.gas_constant = ReadFloatLE(d + 1);
  if (!Structured(ctx, st::kReadPipeDiameter, d, 4)) return flow_io::kPipeDiameterFailed;
  r.pipe_diameter = ReadFloatLE(d);
  r.pipe_area = PipeAreaFromDiameter(r.pipe_diameter);
  // The selector is sent as the request payload: 0 fills the first calibration gas and 1 fills the
  // second.
  for (uint8_t selector = 0; selector < 2; ++selector) {
    if (!Structured(ctx, st::kReadCalibrationGas, d, 5, &selector))
      return flow_io::kCalibrationGasFailed;
    (selector == 0 ? r.cal_gas_index : r.cal_gas_index2) = d[0];
    (selector == 0 ? r.cal_gas_constant : r.cal_gas_constant2) = ReadFloatLE(d + 1);
  }
  const uint8_t first = 0;
  // One 8-byte reply carries the calibration temperature, converted to kelvin, and the calibration
  // pressure.
  if (!Structured(ctx, st::kReadTemperatureAndValue, d, 8, &first))
    return flow_io::kCalibrationConditionsFailed;
  r.cal_temperature = ReadFloatLE(d) + kKelvinOffset;
  r.cal_pressure = ReadFloatLE(d + 4);
  if (!Structured(ctx, st::kReadFlowSettingsByte, d, 4)) return flow_io::kFilterGradeFailed;
  r.filter_grade = d[0];
  if (!Structured(ctx, st::kReadFlowSettingsValue34, d, 4)) return flow_io::kOverPressureFailed;
  r.over_pressure = ReadFloatLE(d);
  if (!Structured(ctx, st::kReadFlowSettingsSingle38, d, 4, &first))
    return flow_io::kUserSlopeFailed;
  r.user_slope = ReadFloatLE(d);
  if (!Structured(ctx, st::kReadFlowSettingsFlag, d, 4))
    return flow_io::kTemperatureCompensationFailed;
  // Compensation is kept only as a bit of unit_flags_b, so it is applied after the flag bytes are
  // rebuilt below.
  const bool compensation = d[0] != 0;
  if (!Structured(ctx, st::kReadFlowSettingsValue46, d, 4))
    return flow_io::kTemperatureCoefficientFailed;
  r.temperature_coefficient = ReadFloatLE(d);

  // UnitFlagsFromCodes rebuilds flag byte a completely but clears only the unit bits of b, so b
  // keeps the other bits it held before the read.
  UnitFlagsFromCodes(r.flow_unit_code, r.consumption_unit_code, r.unit_flags_a, r.unit_flags_b);
  // The velocity unit also sets the imperial bit; from the flow code alone, UnitFlagsFromCodes
  // sets it only for cubic feet per minute.
  if (r.velocity_unit_code == unit::kFeetPerMinute ||
      r.velocity_unit_code == unit::kNormFeetPerMinute)
    r.unit_flags_a |= flags_a::kImperial;
  if (compensation)
    r.unit_flags_b |= flags_b::kTemperatureCompensation;
  else
    r.unit_flags_b &= static_cast<uint8_t>(~flags_b::kTemperatureCompensation);
  return flow_io::kOk;
}

SettingsResult WriteServiceModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  // The values are derived first so the correction, flow-per-velocity and mass-factor cells agree
  // with the settings written beside them; the record keeps the derived values.
  DeriveStoredValues(r);

  CellWriter wr{ctx};
  wr.DeviceFloat(param::kGasCorrection, r.gas_correction);
  wr.DeviceFloat(param::kFlowPerVelocity, r.flow_per_velocity);
  wr.Byte(param::kUnitFlagsA, r.unit_flags_a);
  wr.Byte(param::kUnitFlagsB, r.unit_flags_b);
  wr.Float(floatmem::kReferenceTemperature, r.reference_temperature);
  wr.Float(floatmem::kGasConstant, r.gas_constant);
  wr.Float(floatmem::kReferencePressure, r.reference_pressure);
  wr.Float(floatmem::kPipeCrossSection, r.pipe_area);
  wr.Float(floatmem::kProfileFactor, r.profile_factor);
  // Checked by hand because the raw 8-byte WriteCell bypasses CellWriter's short-circuit and must
  // also feed its ok flag.
  if (wr.ok) {
    // Gain and offset travel together as one 8-byte write.
    uint8_t both[8];
    const DeviceFloatBytes gain = PackDeviceFloat(r.pressure_gain);
    const DeviceFloatBytes offset = PackDeviceFloat(r.pressure_offset);
    for (int i = 0; i < 4; ++i) {
      both[i] = gain[i];
      both[4 + i] = offset[i];
    }
    // Starts at the gain's address with length 8, so the offset lands in the four bytes right
    // after the gain.
    const MemoryCell pair{Memory::kParameters, param::kBank,
                          param::kPressureCompensationGain.address, 8};
    wr.ok = WriteCell(ctx, pair, both) == kOk;
  }
  wr.Byte(param::kFilterAndVolumeFlow, r.filter_grade);
  wr.Float(floatmem::kOverPressure, r.over_pressure);
  wr.DeviceFloat(param::kMassFactor, r.mass_factor);
  wr.Float(param::kUserOffset, r.user_offset);
  wr.Float(param::kUserSlope, r.user_slope);
  wr.Float(reg::kMaximumFlow, r.maximum_flow);
  wr.Float(reg::kMinimumFlow, r.minimum_flow);
  wr.Float(reg::kTemperatureCoefficient, r.temperature_coefficient);
  return wr.ok ? flow_io::kOk : flow_io::kStepFailed;
}

bool WriteByte(DeviceContext& ctx, const StructuredCommand& c, uint8_t v) {
  return StructuredWrite(ctx, c, &v) == kOk;
}

bool WriteFloat(DeviceContext& ctx, const StructuredCommand& c, float v) {
  uint8_t p[4];
  WriteFloatLE(p, v);
  return StructuredWrite(ctx, c, p) == kOk;
}

// Units go first, and the code of the first failing step is returned. Nothing is derived, and
// update mode is not entered here.
SettingsResult WriteStructuredModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  if (!WriteByte(ctx, st::kWriteVelocityUnit, r.velocity_unit_code))
    return flow_io::kVelocityUnitFailed;
  if (!WriteByte(ctx, st::kWriteFlowUnit, r.flow_unit_code)) return flow_io::kFlowUnitFailed;
  if (!WriteByte(ctx, st::kWriteConsumptionUnit, r.consumption_unit_code))
    return flow_io::kConsumptionUnitFailed;
  // Only the sent value is converted; the record keeps kelvin, so 288.15 goes out as 15.
  if (!WriteFloat(ctx, st::kWriteReferenceTemperature, r.reference_temperature - kKelvinOffset))
    return flow_io::kReferenceTemperatureFailed;
  if (!WriteFloat(ctx, st::kWriteReferencePressure, r.reference_pressure))
    return flow_io::kReferencePressureFailed;
  // Index byte first, then the constant, mirroring the 5-byte read.
  uint8_t gas[5] = {r.gas_index};
  WriteFloatLE(gas + 1, r.gas_constant);
  if (StructuredWrite(ctx, st::kWriteGasConstant, gas) != kOk) return flow_io::kGasConstantFailed;
  if (!WriteFloat(ctx, st::kWritePipeDiameter, r.pipe_diameter))
    return flow_io::kPipeDiameterFailed;
  if (!WriteByte(ctx, st::kWriteFlowSettingsByte, r.filter_grade))
    return flow_io::kFilterGradeFailed;
  if (!WriteFloat(ctx, st::kWriteFlowSettingsValue34, r.over_pressure))
    return flow_io::kOverPressureFailed;
  // Leading byte 0 selects the same entry the read asks for with payload 0.
  uint8_t slope[5] = {0};
  WriteFloatLE(slope + 1, r.user_slope);
  if (StructuredWrite(ctx, st::kWriteFlowSettingsSingle38, slope) != kOk)
    return flow_io::kUserSlopeFailed;
  const uint8_t compensation = (r.unit_flags_b & flags_b::kTemperatureCompensation) ? 1 : 0;
  if (!WriteByte(ctx, st::kWriteFlowSettingsFlag, compensation))
    return flow_io::kTemperatureCompensationFailed;
  if (!WriteFloat(ctx, st::kWriteFlowSettingsValue46, r.temperature_coefficient))
    return flow_io::kTemperatureCoefficientFailed;
  return flow_io::kOk;
}

}  // namespace

// Flow per velocity is the cross-section × 0.0036 × the profile factor, scaled by 0.002987 when
// imperial. The mass factor is pressure × 0.02777 / (temperature × gas constant): 1013.25 ×
// 0.02777 / (288.15 × 188.9) ≈ 0.000517. It is multiplied by 60 for kg/min or 3600 for kg/h. A
// zero temperature or gas constant gives an infinite or NaN factor.
void DeriveStoredValues(FlowSettingsRecord& r) {
  r.gas_correction = GasCorrectionFactor(r);
  r.flow_per_velocity = r.pipe_area * 0.0036f * r.profile_factor;
  if (r.unit_flags_a & flags_a::kImperial) r.flow_per_velocity *= 0.002987f;
  r.mass_factor = r.reference_pressure * 0.02777f / (r.reference_temperature * r.gas_constant);
  if (r.unit_flags_b & flags_b::kKilogramPerMinute) r.mass_factor *= 60.0f;
  if (r.unit_flags_b & flags_b::kKilogramPerHour) r.mass_factor *= 3600.0f;
}

SettingsResult ReadFlowSettings(DeviceContext& ctx, FlowSettingsRecord& record) {
  if (ctx.device_type == kDeviceTypeStructured) return ReadStructuredModel(ctx, record);
  if (ctx.device_type == kDeviceTypeMain || ctx.device_type == kDeviceTypeSecond)
    return ReadServiceModel(ctx, record);
  return flow_io::kNoDeviceType;
}

SettingsResult WriteFlowSettings(DeviceContext& ctx, FlowSettingsRecord& record) {
  if (ctx.device_type == kDeviceTypeStructured) return WriteStructuredModel(ctx, record);
  if (ctx.device_type == kDeviceTypeMain || ctx.device_type == kDeviceTypeSecond)
    return WriteServiceModel(ctx, record);
  return flow_io::kNoDeviceType;
}

// Byte a is rebuilt from scratch, starting from the written and cubic-metre consumption bits; byte
// b loses only its mass and norm unit bits. Codes in the normalized range are treated as the code
// five below them, and then kNorm is set.
void UnitFlagsFromCodes(int flow_code, int consumption_code, uint8_t& a, uint8_t& b) {
  a = flags_a::kWritten | flags_a::kConsumptionCubicMetre;
  b &= static_cast<uint8_t>(~(flags_b::kKilogramPerMinute | flags_b::kKilogramPerHour |
                              flags_b::kPoundPerHour | flags_b::kNorm));
  const bool norm =
      flow_code >= unit::kNormCubicMetrePerHour && flow_code <= unit::kNormCubicFeetPerMinute;
  const int code = norm ? flow_code - 5 : flow_code;
  const bool litres = consumption_code == unit::kLitre || consumption_code == unit::kNormLitre;
  // Litre flows drop cubic-metre consumption only when consumption is in litres; cubic feet and
  // the mass units always drop it.
  const uint8_t no_m3 = static_cast<uint8_t>(~flags_a::kConsumptionCubicMetre);
  switch (code) {
    case unit::kCubicMetrePerMinute:
      a |= flags_a::kCubicMetrePerMinute;
      break;
    case unit::kLitrePerSecond:
      a |= flags_a::kLitrePerSecond;
      if (litres) a &= no_m3;
      break;
    case unit::kLitrePerMinute:
      a |= flags_a::kLitrePerMinute;
      if (litres) a &= no_m3;
      break;
    case unit::kCubicFeetPerMinute:
      a = (a & no_m3) | flags_a::kImperial;
      break;
    case unit::kKilogramPerSecond:
      a = (a & no_m3) | flags_a::kKilogramPerSecond;
      break;
    case unit::kKilogramPerMinute:
      b |= flags_b::kKilogramPerMinute;
      a &= no_m3;
      break;
    case unit::kKilogramPerHour:
      b |= flags_b::kKilogramPerHour;
      a &= no_m3;
      break;
    case unit::kTonnePerHour:
      a = (a & no_m3) | flags_a::kTonnePerHour;
      break;
    case unit::kPoundPerHour:
      b |= flags_b::kPoundPerHour;
      a &= no_m3;
      break;
    // Codes without a case keep just the initial bits of a.
    default:
      break;
  }
  if (norm) b |= flags_b::kNorm;
}

}  // namespace flow
