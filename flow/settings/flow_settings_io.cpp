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

constexpr float kKelvinOffset = 273.15f;

// Reads that stop at the first failure; every failure counts as a failed step.
struct CellReader {
  DeviceContext& ctx;
  bool ok = true;

  void Float(const MemoryCell& cell, float& v) {
    if (ok) ok = ReadFloatCell(ctx, cell, v) == kOk;
  }
  void DeviceFloat(const MemoryCell& cell, float& v) {
    if (ok) ok = ReadDeviceFloatCell(ctx, cell, v) == kOk;
  }
  void Byte(const MemoryCell& cell, uint8_t& v) {
    uint8_t b = 0;
    if (ok) ok = ReadCell(ctx, cell, &b) == kOk;
    if (ok) v = b;
  }
};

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

int ReadServiceModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  CellReader rd{ctx};
  rd.DeviceFloat(param::kGasCorrection, r.gasCorrection);
  rd.DeviceFloat(param::kFlowPerVelocity, r.flowPerVelocity);
  rd.Byte(param::kUnitFlagsA, r.unitFlagsA);
  rd.Byte(param::kUnitFlagsB, r.unitFlagsB);
  rd.Float(floatmem::kReferenceTemperature, r.referenceTemperature);
  rd.Float(floatmem::kGasConstant, r.gasConstant);
  rd.Float(floatmem::kReferencePressure, r.referencePressure);
  rd.Float(floatmem::kPipeCrossSection, r.pipeArea);
  rd.Float(floatmem::kCalibrationTemperature, r.calTemperature);
  rd.Float(floatmem::kCalibrationGasConstant, r.calGasConstant);
  rd.Float(floatmem::kCalibrationPressure, r.calPressure);
  rd.Byte(param::kFilterAndVolumeFlow, r.filterGrade);
  rd.Float(floatmem::kOverPressure, r.overPressure);
  rd.Float(param::kUserSlope, r.userSlope);
  rd.Float(reg::kTemperatureCoefficient, r.temperatureCoefficient);
  if (!rd.ok) return kStepFailed;
  r.pipeDiameter = PipeDiameterFromArea(r.pipeArea);
  return kOk;
}

// One structured read into `data`; `failed` is the step's code.
bool Structured(DeviceContext& ctx, const StructuredCommand& c, uint8_t* data, int n,
                const uint8_t* payload = nullptr) {
  return StructuredRead(ctx, c, data, n, payload) == kOk;
}

int ReadStructuredModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  uint8_t d[8] = {};
  if (!Structured(ctx, st::kReadFlowUnit, d, 4)) return flow_io::kFlowUnitFailed;
  r.flowUnitCode = d[0];
  if (!Structured(ctx, st::kReadVelocityUnit, d, 4)) return flow_io::kVelocityUnitFailed;
  r.velocityUnitCode = d[0];
  if (!Structured(ctx, st::kReadConsumptionUnit, d, 4)) return flow_io::kConsumptionUnitFailed;
  r.consumptionUnitCode = d[0];
  if (!Structured(ctx, st::kReadReferenceTemperature, d, 4))
    return flow_io::kReferenceTemperatureFailed;
  r.referenceTemperature = ReadFloatLE(d) + kKelvinOffset;
  if (!Structured(ctx, st::kReadReferencePressure, d, 4)) return flow_io::kReferencePressureFailed;
  r.referencePressure = ReadFloatLE(d);
  if (!Structured(ctx, st::kReadGasConstant, d, 5)) return flow_io::kGasConstantFailed;
  r.gasIndex = d[0];
  r.gasConstant = ReadFloatLE(d + 1);
  if (!Structured(ctx, st::kReadPipeDiameter, d, 4)) return flow_io::kPipeDiameterFailed;
  r.pipeDiameter = ReadFloatLE(d);
  r.pipeArea = PipeAreaFromDiameter(r.pipeDiameter);
  for (uint8_t selector = 0; selector < 2; ++selector) {
    if (!Structured(ctx, st::kReadCalibrationGas, d, 5, &selector))
      return flow_io::kCalibrationGasFailed;
    (selector == 0 ? r.calGasIndex : r.calGasIndex2) = d[0];
    (selector == 0 ? r.calGasConstant : r.calGasConstant2) = ReadFloatLE(d + 1);
  }
  const uint8_t first = 0;
  if (!Structured(ctx, st::kReadTemperatureAndValue, d, 8, &first))
    return flow_io::kCalibrationConditionsFailed;
  r.calTemperature = ReadFloatLE(d) + kKelvinOffset;
  r.calPressure = ReadFloatLE(d + 4);
  if (!Structured(ctx, st::kReadFlowSettingsByte, d, 4)) return flow_io::kFilterGradeFailed;
  r.filterGrade = d[0];
  if (!Structured(ctx, st::kReadFlowSettingsValue34, d, 4)) return flow_io::kOverPressureFailed;
  r.overPressure = ReadFloatLE(d);
  if (!Structured(ctx, st::kReadFlowSettingsSingle38, d, 4, &first))
    return flow_io::kUserSlopeFailed;
  r.userSlope = ReadFloatLE(d);
  if (!Structured(ctx, st::kReadFlowSettingsFlag, d, 4))
    return flow_io::kTemperatureCompensationFailed;
  const bool compensation = d[0] != 0;
  if (!Structured(ctx, st::kReadFlowSettingsValue46, d, 4))
    return flow_io::kTemperatureCoefficientFailed;
  r.temperatureCoefficient = ReadFloatLE(d);

  UnitFlagsFromCodes(r.flowUnitCode, r.consumptionUnitCode, r.unitFlagsA, r.unitFlagsB);
  if (r.velocityUnitCode == unit::kFeetPerMinute || r.velocityUnitCode == unit::kNormFeetPerMinute)
    r.unitFlagsA |= flags_a::kImperial;
  if (compensation)
    r.unitFlagsB |= flags_b::kTemperatureCompensation;
  else
    r.unitFlagsB &= static_cast<uint8_t>(~flags_b::kTemperatureCompensation);
  return kOk;
}

int WriteServiceModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  r.gasCorrection = GasCorrectionFactor(r);
  r.flowPerVelocity = r.pipeArea * 0.0036f * r.profileFactor;
  if (r.unitFlagsA & flags_a::kImperial) r.flowPerVelocity *= 0.002987f;
  r.massFactor = r.referencePressure * 0.02777f / (r.referenceTemperature * r.gasConstant);
  if (r.unitFlagsB & flags_b::kKilogramPerMinute) r.massFactor *= 60.0f;
  if (r.unitFlagsB & flags_b::kKilogramPerHour) r.massFactor *= 3600.0f;

  CellWriter wr{ctx};
  wr.DeviceFloat(param::kGasCorrection, r.gasCorrection);
  wr.DeviceFloat(param::kFlowPerVelocity, r.flowPerVelocity);
  wr.Byte(param::kUnitFlagsA, r.unitFlagsA);
  wr.Byte(param::kUnitFlagsB, r.unitFlagsB);
  wr.Float(floatmem::kReferenceTemperature, r.referenceTemperature);
  wr.Float(floatmem::kGasConstant, r.gasConstant);
  wr.Float(floatmem::kReferencePressure, r.referencePressure);
  wr.Float(floatmem::kPipeCrossSection, r.pipeArea);
  wr.Float(floatmem::kProfileFactor, r.profileFactor);
  if (wr.ok) {
    // Gain and offset travel together as one 8-byte write.
    uint8_t both[8];
    const DeviceFloatBytes gain = PackDeviceFloat(r.pressureGain);
    const DeviceFloatBytes offset = PackDeviceFloat(r.pressureOffset);
    for (int i = 0; i < 4; ++i) {
      both[i] = gain[i];
      both[4 + i] = offset[i];
    }
    const MemoryCell pair{Memory::kParameters, param::kBank,
                          param::kPressureCompensationGain.address, 8};
    wr.ok = WriteCell(ctx, pair, both) == kOk;
  }
  wr.Byte(param::kFilterAndVolumeFlow, r.filterGrade);
  wr.Float(floatmem::kOverPressure, r.overPressure);
  wr.DeviceFloat(param::kMassFactor, r.massFactor);
  wr.Float(param::kUserOffset, r.userOffset);
  wr.Float(param::kUserSlope, r.userSlope);
  wr.Float(reg::kMaximumFlow, r.maximumFlow);
  wr.Float(reg::kMinimumFlow, r.minimumFlow);
  wr.Float(reg::kTemperatureCoefficient, r.temperatureCoefficient);
  return wr.ok ? kOk : kStepFailed;
}

bool WriteByte(DeviceContext& ctx, const StructuredCommand& c, uint8_t v) {
  return StructuredWrite(ctx, c, &v) == kOk;
}

bool WriteFloat(DeviceContext& ctx, const StructuredCommand& c, float v) {
  uint8_t p[4];
  WriteFloatLE(p, v);
  return StructuredWrite(ctx, c, p) == kOk;
}

int WriteStructuredModel(DeviceContext& ctx, FlowSettingsRecord& r) {
  if (!WriteByte(ctx, st::kWriteVelocityUnit, r.velocityUnitCode))
    return flow_io::kVelocityUnitFailed;
  if (!WriteByte(ctx, st::kWriteFlowUnit, r.flowUnitCode)) return flow_io::kFlowUnitFailed;
  if (!WriteByte(ctx, st::kWriteConsumptionUnit, r.consumptionUnitCode))
    return flow_io::kConsumptionUnitFailed;
  if (!WriteFloat(ctx, st::kWriteReferenceTemperature, r.referenceTemperature - kKelvinOffset))
    return flow_io::kReferenceTemperatureFailed;
  if (!WriteFloat(ctx, st::kWriteReferencePressure, r.referencePressure))
    return flow_io::kReferencePressureFailed;
  uint8_t gas[5] = {r.gasIndex};
  WriteFloatLE(gas + 1, r.gasConstant);
  if (StructuredWrite(ctx, st::kWriteGasConstant, gas) != kOk) return flow_io::kGasConstantFailed;
  if (!WriteFloat(ctx, st::kWritePipeDiameter, r.pipeDiameter)) return flow_io::kPipeDiameterFailed;
  if (!WriteByte(ctx, st::kWriteFlowSettingsByte, r.filterGrade))
    return flow_io::kFilterGradeFailed;
  if (!WriteFloat(ctx, st::kWriteFlowSettingsValue34, r.overPressure))
    return flow_io::kOverPressureFailed;
  uint8_t slope[5] = {0};
  WriteFloatLE(slope + 1, r.userSlope);
  if (StructuredWrite(ctx, st::kWriteFlowSettingsSingle38, slope) != kOk)
    return flow_io::kUserSlopeFailed;
  const uint8_t compensation = (r.unitFlagsB & flags_b::kTemperatureCompensation) ? 1 : 0;
  if (!WriteByte(ctx, st::kWriteFlowSettingsFlag, compensation))
    return flow_io::kTemperatureCompensationFailed;
  if (!WriteFloat(ctx, st::kWriteFlowSettingsValue46, r.temperatureCoefficient))
    return flow_io::kTemperatureCoefficientFailed;
  return kOk;
}

}  // namespace

int ReadFlowSettings(DeviceContext& ctx, FlowSettingsRecord& record) {
  if (ctx.device_type == kDeviceTypeStructured) return ReadStructuredModel(ctx, record);
  if (ctx.device_type == kDeviceTypeMain || ctx.device_type == kDeviceTypeSecond)
    return ReadServiceModel(ctx, record);
  return kNoDeviceType;
}

int WriteFlowSettings(DeviceContext& ctx, FlowSettingsRecord& record) {
  if (ctx.device_type == kDeviceTypeStructured) return WriteStructuredModel(ctx, record);
  if (ctx.device_type == kDeviceTypeMain || ctx.device_type == kDeviceTypeSecond)
    return WriteServiceModel(ctx, record);
  return kNoDeviceType;
}

void UnitFlagsFromCodes(int flow_code, int consumption_code, uint8_t& a, uint8_t& b) {
  a = flags_a::kWritten | flags_a::kConsumptionCubicMetre;
  b &= static_cast<uint8_t>(~(flags_b::kKilogramPerMinute | flags_b::kKilogramPerHour |
                              flags_b::kPoundPerHour | flags_b::kNorm));
  const bool norm =
      flow_code >= unit::kNormCubicMetrePerHour && flow_code <= unit::kNormCubicFeetPerMinute;
  const int code = norm ? flow_code - 5 : flow_code;
  const bool litres = consumption_code == unit::kLitre || consumption_code == unit::kNormLitre;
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
    default:
      break;
  }
  if (norm) b |= flags_b::kNorm;
}

}  // namespace flow
