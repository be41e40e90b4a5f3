/*
 * Reads and writes the sensor's analog outputs settings area on two paths. The structured model
 * exchanges whole records through structured commands, and the other models read and write single
 * memory cells. ReadAnalogOutputs fills an AnalogOutputsRecord, AnalogOutputsSteps turns a record
 * into a StepList, and WriteAnalogOutputs runs that list with RunSteps and returns its report.
 * Scaling an output is more than a cell write: WriteAnalogScaling reads the stage's calibration
 * points, lets ComputeOutputStage derive offset, gain and the 4 mA and 20 mA codes, and writes
 * them with the new range.
 */
#include "areas/analog_outputs_area.h"

#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/structured_transaction.h"
#include "transport/transport.h"

namespace areas {

using device::MemoryCell;
using namespace outputs;

namespace {

// The pause step after leaving update mode, in milliseconds.
constexpr uint32_t kAfterWriteMs = 4000;

// Parameter-memory cells reached through register bank 0, which holds the same cells.
constexpr MemoryCell InBank0(const MemoryCell& cell) {
  // Address and length are kept; only the memory and bank change.
  return MemoryCell{device::Memory::kRegisters, device::param::kBank, cell.address, cell.length};
}

// The cells of one output stage.
struct StageCells {
  MemoryCell low, high, measurement, i1, i2, d1, d2, offset, gain, code_4ma, code_20ma;
};
// Output 1's cells are reached through bank 0 and output 2's through its registers directly; both
// are read and written the same way in WriteAnalogScaling.
constexpr StageCells kStage1{
    InBank0(device::param::kScaleLow),           InBank0(device::param::kScaleHigh),
    InBank0(device::param::kOutput1Measurement), InBank0(device::param::kOutput1CurrentI1),
    InBank0(device::param::kOutput1CurrentI2),   InBank0(device::param::kOutput1ConverterD1),
    InBank0(device::param::kOutput1ConverterD2), InBank0(device::param::kOutput1Offset),
    InBank0(device::param::kOutput1Gain),        InBank0(device::param::kOutput1Code4mA),
    InBank0(device::param::kOutput1Code20mA)};
constexpr StageCells kStage2{device::reg::kOutput2ScaleLow,    device::reg::kOutput2ScaleHigh,
                             device::reg::kOutput2Measurement, device::reg::kOutput2CurrentI1,
                             device::reg::kOutput2CurrentI2,   device::reg::kOutput2ConverterD1,
                             device::reg::kOutput2ConverterD2, device::reg::kOutput2Offset,
                             device::reg::kOutput2Gain,        device::reg::kOutput2Code4mA,
                             device::reg::kOutput2Code20mA};

bool IsStructured(const device::DeviceContext& ctx) {
  return ctx.device_type == device::kDeviceTypeStructured;
}

// The structured model: the pulse divider, then output 1's measurement code and scaling.
StepList StructuredSteps(device::DeviceContext& ctx, const AnalogOutputsRecord& r) {
  using namespace device;
  StepList list;
  list.area = "analog outputs";
  list.update_mode = false;  // the structured model takes its settings without it
  // The per-100 flag takes precedence over per-10; with neither set, the divider is 1.
  list.steps.push_back(Step::Send("pulse divider", [&ctx, &r] {
    uint8_t divider = 1;
    if (r.flags & kFlagsPer100) {
      divider = 100;
    } else if (r.flags & kFlagsPer10) {
      divider = 10;
    }
    return StructuredWrite(ctx, structured::kWriteOutputFactor, &divider);
  }));
  list.steps.push_back(Step::Send("output 1 scaling", [&ctx, &r] {
    uint8_t code = r.structured_code;
    const int bit = FirstSetBit(r.measurement1, 3);
    // When FirstSetBit finds a bit, the code is its index plus one, so bit 2 gives code 3, the
    // reverse of the read's 1 << (code - 1); otherwise the record's own code is sent.
    if (bit >= 0) code = static_cast<uint8_t>(bit + 1);
    uint8_t scale[structured::kWriteScale.payload_length];
    // Payload layout: the code byte, then low at bytes 1 to 4 and high at bytes 5 to 8,
    // little-endian.
    scale[0] = code;
    WriteFloatLE(scale + 1, r.low1);
    WriteFloatLE(scale + 5, r.high1);
    return StructuredWrite(ctx, structured::kWriteScale, scale);
  }));
  return list;
}

}  // namespace

device::Result WriteAnalogScaling(device::DeviceContext& ctx, int output, float lo, float hi) {
  // Any output other than 1 or 2 is rejected before any exchange with the sensor.
  if (output != 1 && output != 2) return device::kOutOfRange;
  const StageCells& c = output == 1 ? kStage1 : kStage2;
  // The present values are read as the sensor's own procedure does; only the measurement byte
  // is used further.
  uint8_t present[4];
  uint8_t measurement = 0;
  float i1 = 0, i2 = 0, d1 = 0, d2 = 0;
  // The reads stop at the first failure, and nothing is written then.
  if (device::ReadCell(ctx, c.low, present) != device::kOk ||
      device::ReadCell(ctx, c.high, present) != device::kOk ||
      device::ReadCell(ctx, c.measurement, &measurement) != device::kOk ||
      device::ReadFloatCell(ctx, c.i1, i1) != device::kOk ||
      device::ReadFloatCell(ctx, c.i2, i2) != device::kOk ||
      device::ReadFloatCell(ctx, c.d1, d1) != device::kOk ||
      device::ReadFloatCell(ctx, c.d2, d2) != device::kOk) {
    return device::kStepFailed;
  }
  OutputStage stage;
  // When ComputeOutputStage fails, nothing is written.
  if (!ComputeOutputStage(lo, hi, i1, i2, d1, d2, stage)) return device::kStepFailed;
  uint8_t code_4ma[2], code_20ma[2];
  device::WriteU16(code_4ma, stage.code_4ma);
  device::WriteU16(code_20ma, stage.code_20ma);
  // Offset, gain, range, the unchanged measurement byte and the codes are written in this order; a
  // failure partway leaves the earlier cells written.
  if (device::WriteDeviceFloatCell(ctx, c.offset, stage.offset) != device::kOk ||
      device::WriteDeviceFloatCell(ctx, c.gain, stage.gain) != device::kOk ||
      device::WriteFloatCell(ctx, c.low, lo) != device::kOk ||
      device::WriteFloatCell(ctx, c.high, hi) != device::kOk ||
      device::WriteCell(ctx, c.measurement, &measurement) != device::kOk ||
      device::WriteCell(ctx, c.code_4ma, code_4ma) != device::kOk ||
      device::WriteCell(ctx, c.code_20ma, code_20ma) != device::kOk) {
    return device::kStepFailed;
  }
  return device::kOk;
}

bool HasAnalogOutputs(int device_type, uint16_t option) {
  // The main model always has the outputs; types other than the main, second and structured models
  // never do.
  if (device_type == device::kDeviceTypeMain) return true;
  if (device_type != device::kDeviceTypeSecond && device_type != device::kDeviceTypeStructured)
    return false;
  // These modules take the place of the outputs on the second and structured models.
  return option != device::kOptionModbus && option != device::kOptionMBus;
}

device::Result ReadAnalogOutputCells(device::DeviceContext& ctx, AnalogOutputsRecord& r) {
  using namespace device;
  if (IsStructured(ctx)) {
    // The output record: measurement code, and the values at 4 mA and 20 mA.
    uint8_t record[structured::kReadOutputConfiguration.reply_data] = {};
    uint8_t factor[structured::kReadOutputFactor.reply_data] = {};
    FirstFailure rc;
    rc.Add(StructuredRead(ctx, structured::kReadOutputConfiguration, record, sizeof record));
    rc.Add(StructuredRead(ctx, structured::kReadOutputFactor, factor, sizeof factor));
    if (!rc.ok()) return kStepFailed;
    r.structured_code = record[0];
    // Codes 1 to 5 become one bit, so code 3 gives 0b100; any other code leaves measurement1 as it
    // was.
    if (record[0] >= 1 && record[0] <= 5)
      r.measurement1 = static_cast<uint8_t>(1u << (record[0] - 1));
    // Low and high are read as little-endian floats at offsets 13 and 17 of the reply.
    r.low1 = ReadFloatLE(record + 13);
    r.high1 = ReadFloatLE(record + 17);
    r.routing = kRoutePulse;
    r.pulse_divider = factor[0];
    // Any divider other than 10 or 100 leaves the flags untouched.
    if (factor[0] == 10) r.flags = kFlagsPer10;
    if (factor[0] == 100) r.flags = kFlagsPer100;
    return kOk;
  }
  // Only the second model has one output, yet its output 2 low is still read.
  const bool two_outputs = ctx.device_type != kDeviceTypeSecond;
  // Every read runs even after one has failed; the outcome is judged once.
  FirstFailure rc;
  rc.Add(ReadFloatCell(ctx, param::kScaleLow, r.low1));
  rc.Add(ReadFloatCell(ctx, param::kScaleHigh, r.high1));
  rc.Add(ReadFloatCell(ctx, reg::kOutput2ScaleLow, r.low2));
  if (two_outputs) rc.Add(ReadFloatCell(ctx, reg::kOutput2ScaleHigh, r.high2));
  rc.Add(ReadCell(ctx, InBank0(param::kOutput1Measurement), &r.measurement1));
  if (two_outputs) rc.Add(ReadCell(ctx, reg::kOutput2Measurement, &r.output2));
  rc.Add(ReadCell(ctx, InBank0(param::kSwitchingOutputFlags), &r.flags));
  rc.Add(ReadCell(ctx, reg::kHysteresis, r.hysteresis.data()));
  rc.Add(ReadCell(ctx, reg::kAlarmPulseRouting, &r.routing));
  // The reads go on after a failure, and any failure gives kStepFailed.
  return rc.ok() ? kOk : kStepFailed;
}

device::Result ReadAlarmThreshold(device::DeviceContext& ctx, AnalogOutputsRecord& r) {
  // The structured model has no alarm threshold, so the threshold is left as it was.
  if (IsStructured(ctx)) return device::kOk;
  return device::ReadCell(ctx, device::reg::kAlarmThreshold, r.threshold.data());
}

device::Result ReadAnalogOutputs(device::DeviceContext& ctx, AnalogOutputsRecord& r) {
  const auto rc = ReadAnalogOutputCells(ctx, r);
  if (rc != device::kOk) return rc;
  // The second model's output 2 byte holds only output 1's drive; the dialog sets it without
  // reading it, a whole read of the area keeps it so that a restore puts it back as it was.
  if (ctx.device_type == device::kDeviceTypeSecond &&
      device::ReadCell(ctx, device::reg::kOutput2Measurement, &r.output2) != device::kOk) {
    return device::kStepFailed;
  }
  return ReadAlarmThreshold(ctx, r) == device::kOk ? device::kOk : device::kStepFailed;
}

StepList AnalogOutputsSteps(device::DeviceContext& ctx, transport::CommMode channel,
                            const AnalogOutputsRecord& r) {
  using namespace device;
  // The structured model uses its own short list, without update mode.
  if (IsStructured(ctx)) return StructuredSteps(ctx, r);
  StepList list;
  list.area = "analog outputs";
  list.after_failure = AfterFailure::kGoOn;
  list.stop_without_connection = true;
  // The switching output stops at the first failure; cells written before it keep their values.
  struct Cell {
    const char* name;
    MemoryCell cell;
    const uint8_t* data;
  };
  const Cell cells[] = {
      {"switching output flags", InBank0(param::kSwitchingOutputFlags), &r.flags},
      {"output 1 measurement", InBank0(param::kOutput1Measurement), &r.measurement1},
      {"output 2 measurement", reg::kOutput2Measurement, &r.output2},
      {"alarm threshold", reg::kAlarmThreshold, r.threshold.data()},
      {"hysteresis", reg::kHysteresis, r.hysteresis.data()},
      {"alarm and pulse routing", reg::kAlarmPulseRouting, &r.routing},
  };
  // Each cell lambda keeps a copy of its Cell, but the data pointer still points into r.
  for (const Cell& c : cells) {
    list.steps.push_back(
        Step::Send(c.name, [&ctx, c] { return WriteCell(ctx, c.cell, c.data); }).StopsRun());
  }
  // From here on every step is tried even after one has failed.
  list.steps.push_back(Step::Send(
      "output 1 scaling", [&ctx, &r] { return WriteAnalogScaling(ctx, 1, r.low1, r.high1); }));
  // Output 2 is scaled only on the main model.
  if (ctx.device_type == kDeviceTypeMain) {
    list.steps.push_back(Step::Send(
        "output 2 scaling", [&ctx, &r] { return WriteAnalogScaling(ctx, 2, r.low2, r.high2); }));
  }
  // After a failed switching output neither of these is named in the report.
  list.steps.push_back(
      Step::Send("display unit", [&ctx] { return RefreshOutputUnits(ctx); }).SilentAfterStop());
  list.steps.push_back(Step::Leave("leaving update mode"));
  list.steps.push_back(Step::Pause(kAfterWriteMs));
  // The connection check is sent only over Bluetooth, after the pause.
  if (channel == transport::kModeBluetooth) {
    list.steps.push_back(
        Step::Send("connection check", [&ctx] { return SendHeartbeat(ctx); }).SilentAfterStop());
  }
  return list;
}

device::WriteReport WriteAnalogOutputs(device::DeviceContext& ctx, transport::CommMode channel,
                                       const AnalogOutputsRecord& record, const RunHooks& hooks) {
  // The step list is built and run at once, so the references it holds to ctx and record stay
  // valid.
  return RunSteps(ctx, channel, AnalogOutputsSteps(ctx, channel, record), hooks).report;
}

}  // namespace areas
