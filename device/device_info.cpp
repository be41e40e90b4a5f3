/*
 * Fills a DeviceInfo record through a chain of step functions, each reading one group of values
 * through the context's transport. Each step picks structured commands when ctx.device_type is the
 * structured model, and parameter, register or other memory reads otherwise, so the type must be
 * set before any step runs. A step writes its fields only when its read returns kOk, so a failure
 * leaves them as they were. ReadDeviceInfo runs all steps in a fixed order, showing a message box
 * for the first failure. ReadSensorIdentity reuses three of the steps without messages.
 */
#include "device/device_info.h"

#include <cstring>

#include "device/device_float.h"
#include "device/identification.h"
#include "device/memory_map.h"
#include "device/messages.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/structured_transaction.h"

namespace device {
namespace {

bool IsStructured(const DeviceContext& ctx) {
  return ctx.device_type == kDeviceTypeStructured;
}

Result ReadParameterCell(DeviceContext& ctx, const MemoryCell& cell, uint8_t* out) {
  return ReadParameters(ctx, cell.address, cell.length, out);
}

Result ReadRegisterCell(DeviceContext& ctx, const MemoryCell& cell, uint8_t* out) {
  return ReadRegisters(ctx, cell.bank, cell.address, cell.length, out);
}

// Steps that read one cell for the first two models and one structured item for the third.
Result ReadCellOrStructured(DeviceContext& ctx, const MemoryCell& cell,
                            const StructuredCommand& command, uint8_t* out, int length) {
  // The structured check comes first, so the cell is ignored for that model and only the command
  // and length matter.
  if (IsStructured(ctx)) return StructuredRead(ctx, command, out, length);
  if (cell.memory == Memory::kParameters) return ReadParameterCell(ctx, cell, out);
  return ReadRegisterCell(ctx, cell, out);
}

Result StepOutputUnits(DeviceContext& ctx, DeviceInfo& info) {
  // Seeded with the current value so that a failed read hands back the field unchanged.
  int output_unit = info.output_unit;
  Result code = ReadOutputUnits(ctx, output_unit);
  if (code == kOk) info.output_unit = output_unit;
  return code;
}

Result StepIdentification(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t id[7] = {};
  Result code = Identify(ctx, id);
  if (code != kOk) return code;
  std::memcpy(info.identification, id, 7);
  // Bytes 3 and 5 hold the version digits, so "5.9" gives 59.
  info.firmware_version = FirmwareVersionNumber(id);
  return kOk;
}

Result StepProductionDate(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[8];
  Result code =
      ReadCellOrStructured(ctx, param::kProductionDate, structured::kReadProductionDate, b, 8);
  // The date is eight bytes read as a little-endian double.
  if (code == kOk) info.production_date = ReadDoubleLE(b);
  return code;
}

Result StepSerialNumber(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[4];
  Result code =
      ReadCellOrStructured(ctx, param::kSerialNumber, structured::kReadSerialNumber, b, 4);
  if (code == kOk) info.serial_number = static_cast<int32_t>(ReadU32(b));
  return code;
}

Result StepItemNumber(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[4];
  Result code = ReadCellOrStructured(ctx, param::kItemNumber, structured::kReadItemNumber, b, 4);
  if (code == kOk) info.item_number = static_cast<int32_t>(ReadU32(b));
  return code;
}

Result StepIdentifiers(DeviceContext& ctx, DeviceInfo& info) {
  if (!IsStructured(ctx)) {
    // Bytes 0-1 hold the main identifier, byte 9 the main hardware version, bytes 10-11 the option
    // identifier, and bytes 12 and 13 the option software and hardware versions.
    uint8_t block[14];
    Result code = ReadInfoBlock(ctx, block);
    if (code != kOk) return code;
    info.main_identifier = ReadU16(block);
    info.main_hardware_version = block[9];
    info.option_identifier = ReadU16(block + 10);
    info.option_software_version = block[12];
    info.option_hardware_version = block[13];
    return kOk;
  }
  // Three reads whose results are combined; each field is taken from the read that succeeded.
  uint8_t main_id[4], option[4], hardware[4];
  // All three reads are sent even when an earlier one fails, so one bad item does not cost the
  // others; their codes go to FirstFailure in the same a, b, c order.
  const Result a = StructuredRead(ctx, structured::kReadMainIdentifier, main_id, 4);
  const Result b = StructuredRead(ctx, structured::kReadOptionModule, option, 4);
  const Result c = StructuredRead(ctx, structured::kReadMainHardwareVersion, hardware, 4);
  if (a == kOk) info.main_identifier = ReadU16(main_id);
  if (b == kOk) {
    info.option_identifier = ReadU16(option);
    info.option_software_version = option[2];
    info.option_hardware_version = option[3];
  }
  if (c == kOk) info.main_hardware_version = hardware[0];
  FirstFailure result;
  result.Add(a);
  result.Add(b);
  result.Add(c);
  return result.result();
}

Result StepErrorCode(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[4];
  Result code = ReadCellOrStructured(ctx, reg::kErrorCode, structured::kReadErrorCode, b, 4);
  if (code == kOk) std::memcpy(info.error_code, b, 4);
  return code;
}

Result StepSingleBit(DeviceContext& ctx, const MemoryCell& cell, uint8_t& field) {
  if (IsStructured(ctx)) {
    // The structured model has no such register; the field is forced to 0 without a read, so bit 0
    // reads as clear.
    field = 0;
    return kOk;
  }
  uint8_t b = 0;
  Result code = ReadRegisterCell(ctx, cell, &b);
  if (code == kOk) field = b;
  return code;
}

Result StepOperatingHours(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[4];
  Result code;
  if (IsStructured(ctx)) {
    // Operating hours and hours since reset share the kReadHours command and differ only in the
    // item passed as the last argument.
    code = StructuredRead(ctx, structured::kReadHours, b, 4, &structured::kOperatingHours);
  } else {
    code = ReadRegisterCell(ctx, reg::kOperatingHours, b);
  }
  if (code == kOk) info.operating_hours = ReadU32(b);
  return code;
}

Result StepTemperatures(DeviceContext& ctx, DeviceInfo& info) {
  if (IsStructured(ctx)) {
    uint8_t b[16];
    // The structured reply orders minimum before maximum, ambient then medium, the reverse of the
    // register reads below.
    Result code = StructuredRead(ctx, structured::kReadTemperatureExtremes, b, 16);
    if (code != kOk) return code;
    info.min_ambient_temperature = ReadFloatLE(b);
    info.max_ambient_temperature = ReadFloatLE(b + 4);
    info.min_medium_temperature = ReadFloatLE(b + 8);
    info.max_medium_temperature = ReadFloatLE(b + 12);
    return kOk;
  }
  uint8_t max_ambient[4], min_ambient[4], max_medium[4], min_medium[4];
  // The || chain stops at the first failing register, and kStepFailed replaces that read's own
  // code; no temperature is written unless all four succeed.
  if (ReadRegisterCell(ctx, reg::kMaxAmbientTemperature, max_ambient) != kOk ||
      ReadRegisterCell(ctx, reg::kMinAmbientTemperature, min_ambient) != kOk ||
      ReadRegisterCell(ctx, reg::kMaxMediumTemperature, max_medium) != kOk ||
      ReadRegisterCell(ctx, reg::kMinMediumTemperature, min_medium) != kOk) {
    return kStepFailed;
  }
  info.max_ambient_temperature = ReadFloatLE(max_ambient);
  info.min_ambient_temperature = ReadFloatLE(min_ambient);
  info.max_medium_temperature = ReadFloatLE(max_medium);
  info.min_medium_temperature = ReadFloatLE(min_medium);
  return kOk;
}

Result StepHoursSinceReset(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[4];
  Result code;
  if (IsStructured(ctx)) {
    code = StructuredRead(ctx, structured::kReadHours, b, 4, &structured::kHoursSinceReset);
  } else {
    // Hours since reset come from runtime memory at the cell's address, four bytes.
    code = ReadRuntimeExact(ctx, runtime::kHoursSinceReset.address, 4, b);
  }
  if (code == kOk) info.hours_since_reset = ReadU32(b);
  return code;
}

Result StepDeviceName(DeviceContext& ctx, DeviceInfo& info, transport::CommMode channel) {
  // Over HART the name is never read; the field is zeroed first and filled from kHartDeviceName,
  // and the sizeof minus 1 leaves its terminator out.
  if (channel == transport::CommMode::Hart) {
    std::memset(info.device_name, 0, sizeof info.device_name);
    std::memcpy(info.device_name, kHartDeviceName, sizeof kHartDeviceName - 1);
    return kOk;
  }
  uint8_t b[16];
  Result code = ReadCellOrStructured(ctx, reg::kDeviceName, structured::kReadDeviceName, b, 16);
  // All 16 bytes are copied as they came, zero padding included.
  if (code == kOk) std::memcpy(info.device_name, b, 16);
  return code;
}

Result StepReverseCounter(DeviceContext& ctx, DeviceInfo& info) {
  // The structured model skips this counter and keeps whatever reverse_counter held, still
  // reporting success.
  if (IsStructured(ctx)) return kOk;
  CounterValue v = info.reverse_counter;
  // Counter 4 is the one stored as reverse_counter.
  Result code = ReadConsumption(ctx, 4, v);
  if (code == kOk) info.reverse_counter = v;
  return code;
}

Result StepChannel(DeviceContext& ctx, int program_channel, ChannelValue& field) {
  return ReadChannel(ctx, program_channel, field);
}

Result StepMediumTemperature(DeviceContext& ctx, DeviceInfo& info) {
  if (!IsStructured(ctx))
    return ReadChannel(ctx, channel::kMediumTemperature, info.medium_temperature);
  // The structured model reports one temperature channel; the medium field takes its format.
  info.medium_temperature.decimals = info.ambient_temperature.decimals;
  info.medium_temperature.unit = info.ambient_temperature.unit;
  // The status is set to the fixed value 4, not read from the sensor.
  info.medium_temperature.status = 4;
  return kOk;
}

Result StepScale(DeviceContext& ctx, DeviceInfo& info) {
  float low = 0.0f, high = 0.0f;
  Result code = ReadScale(ctx, low, high);
  if (code == kOk) {
    info.scale_low = low;
    info.scale_high = high;
  }
  return code;
}

Result StepCalibrationDate(DeviceContext& ctx, DeviceInfo& info) {
  uint8_t b[8];
  Result code;
  if (IsStructured(ctx)) {
    code = StructuredRead(ctx, structured::kReadCalibrationDate, b, 8,
                          &structured::kLastCalibrationDate);
  } else {
    code = ReadFloatMemory(ctx, floatmem::kLastCalibrationDate.address, 8, b);
  }
  if (code == kOk) info.last_calibration_date = ReadDoubleLE(b);
  return code;
}

}  // namespace

// Serial number, then identifiers, then name; the first failing step's code ends the sequence.
Result ReadSensorIdentity(DeviceContext& ctx, DeviceInfo& info, transport::CommMode channel) {
  Result code;
  if ((code = StepSerialNumber(ctx, info)) != kOk) return code;
  if ((code = StepIdentifiers(ctx, info)) != kOk) return code;
  return StepDeviceName(ctx, info, channel);
}

Result ReadDeviceInfo(DeviceContext& ctx, DeviceInfo& info, transport::CommMode channel,
                      const std::function<void()>& progress) {
  // Progress is optional; on full success it runs five times, once after each group of reads.
  auto step = [&progress] {
    if (progress) progress();
  };
  // The box has only an OK button; the step's own code is returned unchanged, so callers see the
  // device result, not a message.
  auto fail = [&ctx](Result code, const char* message) {
    ctx.transport.boxes.Show(message, platform::MbIcon::kNone, platform::MbButtons::kOk);
    return code;
  };
  Result code;
  // Output units come first and are the only read before the unit selection is taken.
  if ((code = StepOutputUnits(ctx, info)) != kOk) return fail(code, kMsgGetOutputUnitFailed);
  int velocity = 0, flow = 0, consumption = 0;
  // GetUnitSelection's result is not consulted; the three unit fields are overwritten from these
  // locals on every call.
  GetUnitSelection(ctx, velocity, flow, consumption);
  info.velocity_unit = velocity;
  info.flow_unit = flow;
  info.consumption_unit = consumption;
  // This identification also sets firmware_version for the record.
  if ((code = StepIdentification(ctx, info)) != kOk) {
    return fail(code, kMsgGetSoftwareReleaseFailed);
  }
  step();
  if ((code = StepProductionDate(ctx, info)) != kOk) return fail(code, kMsgReadDataFailed);
  if ((code = StepSerialNumber(ctx, info)) != kOk) return fail(code, kMsgReadSerialNumberFailed);
  if ((code = StepItemNumber(ctx, info)) != kOk) return fail(code, kMsgReadItemNumberFailed);
  // On the structured model this step may have filled some identifier fields before it reports a
  // failure.
  if ((code = StepIdentifiers(ctx, info)) != kOk) return fail(code, kMsgReadDeviceInfoFailed);
  step();
  if ((code = StepErrorCode(ctx, info)) != kOk) return fail(code, kMsgGetErrorCodeFailed);
  // On the structured model both single-bit steps set their field to 0 and succeed without a read.
  if ((code = StepSingleBit(ctx, reg::kExApproval, info.ex_approval)) != kOk) {
    return fail(code, kMsgGetExApproveFailed);
  }
  if ((code = StepSingleBit(ctx, reg::kTwoDirection, info.two_direction)) != kOk) {
    return fail(code, kMsgGetControl3Failed);
  }
  if ((code = StepOperatingHours(ctx, info)) != kOk) {
    return fail(code, kMsgGetOperationHourFailed);
  }
  if ((code = StepTemperatures(ctx, info)) != kOk) return fail(code, kMsgGetTemperatureFailed);
  step();
  if ((code = StepHoursSinceReset(ctx, info)) != kOk) {
    return fail(code, kMsgReadLastRunningTimeFailed);
  }
  if ((code = StepDeviceName(ctx, info, channel)) != kOk) {
    return fail(code, kMsgGetDeviceNameFailed);
  }
  step();
  if ((code = StepReverseCounter(ctx, info)) != kOk) return fail(code, kMsgGetConsumption2Failed);
  // Ambient precedes medium temperature because the structured medium step copies the ambient
  // format.
  if ((code = StepChannel(ctx, channel::kAmbientTemperature, info.ambient_temperature)) != kOk) {
    return fail(code, kMsgGetChannel8Failed);
  }
  if ((code = StepMediumTemperature(ctx, info)) != kOk) return fail(code, kMsgGetChannel5Failed);
  if ((code = StepChannel(ctx, channel::kAnalogOutput1, info.analog_output1)) != kOk) {
    return fail(code, kMsgGetChannel6Failed);
  }
  if ((code = StepChannel(ctx, channel::kAnalogOutput2, info.analog_output2)) != kOk) {
    return fail(code, kMsgGetChannel7Failed);
  }
  if ((code = StepChannel(ctx, channel::kSensorOutput, info.sensor_output)) != kOk) {
    return fail(code, kMsgGetChannel0Failed);
  }
  step();
  if ((code = StepScale(ctx, info)) != kOk) return fail(code, kMsgGetScaleFailed);
  // The calibration date is the last step; reaching kOk means every field of this read came from
  // the sensor.
  if ((code = StepCalibrationDate(ctx, info)) != kOk) {
    return fail(code, kMsgReadCalculationDataFailed);
  }
  return kOk;
}

}  // namespace device
