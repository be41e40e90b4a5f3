/*
 * Reads and writes the flow settings area as named byte cells (SettingsCells). Two tables drive
 * both directions: kServiceCells maps names to memory cells for the service models, and
 * kStructuredCells maps names to read and write commands for the structured model. ReadFlowArea
 * fills the cells in write order, and FlowAreaCells builds the same names from a
 * FlowSettingsRecord. FlowAreaSteps turns them into steps that look each cell up by name when they
 * run. A FlowDialogParts, when given, splices extra steps in, bundles the record's cells into one
 * step and switches failure handling from stopping to going on.
 */
#include "areas/flow_area.h"

#include <algorithm>

#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "transport/transport.h"
#include "units/unit_catalogue.h"

namespace areas {

namespace {

using namespace device;
namespace st = device::structured;
using Kind = CellKind;

// The pause after leaving update mode, while the sensor stores the settings.
constexpr uint32_t kAfterWriteMs = 4000;

// A service-model cell of the area, in the order the dialog writes them.
struct ServiceCell {
  const char* name;
  Kind kind;
  MemoryCell cell;
};

// Eight bytes from the pressure compensation gain's address, read and written as one cell.
// FlowAreaCells fills them with the packed gain followed by the packed offset.
const MemoryCell kPressureCompensationPair{Memory::kParameters, param::kBank,
                                           param::kPressureCompensationGain.address, 8};

// This order is used for both the read and the write. The names must match those FlowAreaCells
// builds, because steps find their bytes by name.
const ServiceCell kServiceCells[] = {
    {"gas_correction", Kind::kDeviceFloat, param::kGasCorrection},
    {"flow_per_velocity", Kind::kDeviceFloat, param::kFlowPerVelocity},
    {"unit_flags_a", Kind::kFlags, param::kUnitFlagsA},
    {"unit_flags_b", Kind::kFlags, param::kUnitFlagsB},
    {"reference_temperature_K", Kind::kFloat, floatmem::kReferenceTemperature},
    {"gas_constant_J_per_kg_K", Kind::kFloat, floatmem::kGasConstant},
    {"reference_pressure_hPa", Kind::kFloat, floatmem::kReferencePressure},
    {"pipe_cross_section_mm2", Kind::kFloat, floatmem::kPipeCrossSection},
    {"profile_factor", Kind::kFloat, floatmem::kProfileFactor},
    {"pressure_compensation", Kind::kBytes, kPressureCompensationPair},
    {"filter_and_volume_flow", Kind::kFlags, param::kFilterAndVolumeFlow},
    {"over_pressure_hPa", Kind::kFloat, floatmem::kOverPressure},
    {"mass_factor", Kind::kDeviceFloat, param::kMassFactor},
    {"user_offset", Kind::kFloat, param::kUserOffset},
    {"user_slope", Kind::kFloat, param::kUserSlope},
    {"maximum_flow", Kind::kFloat, reg::kMaximumFlow},
    {"minimum_flow", Kind::kFloat, reg::kMinimumFlow},
    {"temperature_coefficient", Kind::kFloat, reg::kTemperatureCoefficient},
};

// A structured-model value: read by one command (with an optional selector byte), written by
// another with the same bytes (behind `prefix` selector bytes when the write takes one).
struct StructuredCell {
  const char* name;
  Kind kind;
  StructuredCommand read;
  int length;  // bytes kept from the reply
  StructuredCommand write;
  bool selector;  // the read takes selector 0 and the write leads with it
};

// In the order the dialog writes them.
const StructuredCell kStructuredCells[] = {
    {"velocity_unit", Kind::kByte, st::kReadVelocityUnit, 1, st::kWriteVelocityUnit, false},
    {"flow_unit", Kind::kByte, st::kReadFlowUnit, 1, st::kWriteFlowUnit, false},
    {"consumption_unit", Kind::kByte, st::kReadConsumptionUnit, 1, st::kWriteConsumptionUnit,
     false},
    {"reference_temperature_C", Kind::kFloat, st::kReadReferenceTemperature, 4,
     st::kWriteReferenceTemperature, false},
    {"reference_pressure_hPa", Kind::kFloat, st::kReadReferencePressure, 4,
     st::kWriteReferencePressure, false},
    {"gas", Kind::kBytes, st::kReadGasConstant, 5, st::kWriteGasConstant, false},
    {"pipe_diameter_mm", Kind::kFloat, st::kReadPipeDiameter, 4, st::kWritePipeDiameter, false},
    {"filter_and_volume_flow", Kind::kFlags, st::kReadFlowSettingsByte, 1,
     st::kWriteFlowSettingsByte, false},
    {"over_pressure_hPa", Kind::kFloat, st::kReadFlowSettingsValue34, 4,
     st::kWriteFlowSettingsValue34, false},
    {"user_slope", Kind::kFloat, st::kReadFlowSettingsSingle38, 4, st::kWriteFlowSettingsSingle38,
     true},
    {"temperature_compensation", Kind::kByte, st::kReadFlowSettingsFlag, 1,
     st::kWriteFlowSettingsFlag, false},
    {"temperature_coefficient", Kind::kFloat, st::kReadFlowSettingsValue46, 4,
     st::kWriteFlowSettingsValue46, false},
};

// The gas type name is read and written as 10 raw bytes.
constexpr int kGasNameSize = 10;
// The record keeps the reference temperature in kelvin, the unit of the service cell
// reference_temperature_K. The structured model takes Celsius, so 293.15 goes out as 20.0.
constexpr float kKelvinOffset = 273.15f;

bool IsStructured(const DeviceContext& ctx) {
  return ctx.device_type == kDeviceTypeStructured;
}

// The second model's flow settings write the process humidity on every OK.
bool HasProcessHumidity(int device_type) {
  return device_type == kDeviceTypeSecond;
}

constexpr char kProcessHumidityCell[] = "process_humidity";

}  // namespace

// Returns kNoDeviceType before touching cells. Otherwise it clears them and stops at the first
// failed read, so on failure cells holds only the values read before it.
Result ReadFlowArea(DeviceContext& ctx, transport::CommMode channel, SettingsCells& cells) {
  if (!IsKnownDeviceType(ctx.device_type)) return kNoDeviceType;
  cells.clear();
  if (const auto rc = ReadyLineForReads(ctx, channel); rc != kOk) return rc;
  if (!IsStructured(ctx)) {
    // Only the service models have a cut-off cell. The value is stored as 4 little-endian bytes,
    // the form FlowAreaCells also gives it.
    float cut_off = 0.0f;
    if (const auto rc = ReadCutOff(ctx, cut_off); rc != kOk) return rc;
    std::vector<uint8_t> bytes(4);
    WriteFloatLE(bytes.data(), cut_off);
    cells.push_back({"cut_off_velocity", Kind::kFloat, bytes});
  }
  if (HasProcessHumidity(ctx.device_type)) {
    std::vector<uint8_t> bytes(reg::kProcessHumidity.length);
    if (const auto rc = ReadCell(ctx, reg::kProcessHumidity, bytes.data()); rc != kOk) return rc;
    cells.push_back({kProcessHumidityCell, Kind::kFloat, std::move(bytes)});
  }
  std::vector<uint8_t> name(kGasNameSize);
  if (const auto rc = ReadGasTypeName(ctx, name.data()); rc != kOk) return rc;
  cells.push_back({"gas_type_name", Kind::kText, name});
  if (IsStructured(ctx)) {
    for (const StructuredCell& c : kStructuredCells) {
      // Each structured reply lands in an 8-byte buffer, and only its first c.length bytes are
      // kept. Selector 0 is passed only for cells flagged to take it.
      uint8_t reply[8] = {};
      const uint8_t selector = 0;
      const Result rc =
          StructuredRead(ctx, c.read, reply, c.read.reply_data, c.selector ? &selector : nullptr);
      if (rc != kOk) return rc;
      cells.push_back({c.name, c.kind, std::vector<uint8_t>(reply, reply + c.length)});
    }
    return kOk;
  }
  for (const ServiceCell& c : kServiceCells) {
    std::vector<uint8_t> bytes(c.cell.length);
    if (const auto rc = ReadCell(ctx, c.cell, bytes.data()); rc != kOk) return rc;
    cells.push_back({c.name, c.kind, std::move(bytes)});
  }
  // flow_type is read last, after the table, matching its place in the write.
  std::vector<uint8_t> flow_type(1);
  if (const auto rc = ReadCell(ctx, param::kFlowType, flow_type.data()); rc != kOk) return rc;
  cells.push_back({"flow_type", Kind::kFlags, flow_type});
  return kOk;
}

// Builds the cells in the order ReadFlowArea produces them, so a record plus its extras can stand
// in for a read.
SettingsCells FlowAreaCells(int device_type, const FlowSettingsRecord& r, const FlowAreaExtras& x) {
  auto float_bytes = [](float v) {
    std::vector<uint8_t> b(4);
    WriteFloatLE(b.data(), v);
    return b;
  };
  auto device_float = [](float v) {
    const DeviceFloatBytes b = PackDeviceFloat(v);
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  auto byte = [](uint8_t v) { return std::vector<uint8_t>{v}; };
  SettingsCells cells;
  const std::vector<uint8_t> name(x.gas_type_name, x.gas_type_name + kGasNameSize);
  if (device_type == kDeviceTypeStructured) {
    // The gas cell is the gas index byte followed by the gas constant as a little-endian float: 5
    // bytes, as kStructuredCells expects.
    std::vector<uint8_t> gas(5);
    gas[0] = r.gas_index;
    WriteFloatLE(gas.data() + 1, r.gas_constant);
    // The temperature compensation bit of unit_flags_b becomes a byte, 1 or 0.
    const bool compensation = r.unit_flags_b & flow::flags_b::kTemperatureCompensation;
    cells = {{"gas_type_name", Kind::kText, name},
             {"velocity_unit", Kind::kByte, byte(r.velocity_unit_code)},
             {"flow_unit", Kind::kByte, byte(r.flow_unit_code)},
             {"consumption_unit", Kind::kByte, byte(r.consumption_unit_code)},
             {"reference_temperature_C", Kind::kFloat,
              float_bytes(r.reference_temperature - kKelvinOffset)},
             {"reference_pressure_hPa", Kind::kFloat, float_bytes(r.reference_pressure)},
             {"gas", Kind::kBytes, gas},
             {"pipe_diameter_mm", Kind::kFloat, float_bytes(r.pipe_diameter)},
             {"filter_and_volume_flow", Kind::kFlags, byte(r.filter_grade)},
             {"over_pressure_hPa", Kind::kFloat, float_bytes(r.over_pressure)},
             {"user_slope", Kind::kFloat, float_bytes(r.user_slope)},
             {"temperature_compensation", Kind::kByte, byte(compensation ? 1 : 0)},
             {"temperature_coefficient", Kind::kFloat, float_bytes(r.temperature_coefficient)}};
    return cells;
  }
  // The packed gain followed by the packed offset, matching kPressureCompensationPair.
  std::vector<uint8_t> compensation = device_float(r.pressure_gain);
  const std::vector<uint8_t> offset = device_float(r.pressure_offset);
  compensation.insert(compensation.end(), offset.begin(), offset.end());
  cells = {{"cut_off_velocity", Kind::kFloat, float_bytes(x.cut_off)}};
  // process_humidity follows cut_off only on the second model.
  if (HasProcessHumidity(device_type))
    cells.push_back({kProcessHumidityCell, Kind::kFloat, float_bytes(x.process_humidity)});
  cells.insert(cells.end(),
               {{"gas_type_name", Kind::kText, name},
                {"gas_correction", Kind::kDeviceFloat, device_float(r.gas_correction)},
                {"flow_per_velocity", Kind::kDeviceFloat, device_float(r.flow_per_velocity)},
                {"unit_flags_a", Kind::kFlags, byte(r.unit_flags_a)},
                {"unit_flags_b", Kind::kFlags, byte(r.unit_flags_b)},
                {"reference_temperature_K", Kind::kFloat, float_bytes(r.reference_temperature)},
                {"gas_constant_J_per_kg_K", Kind::kFloat, float_bytes(r.gas_constant)},
                {"reference_pressure_hPa", Kind::kFloat, float_bytes(r.reference_pressure)},
                {"pipe_cross_section_mm2", Kind::kFloat, float_bytes(r.pipe_area)},
                {"profile_factor", Kind::kFloat, float_bytes(r.profile_factor)},
                {"pressure_compensation", Kind::kBytes, compensation},
                {"filter_and_volume_flow", Kind::kFlags, byte(r.filter_grade)},
                {"over_pressure_hPa", Kind::kFloat, float_bytes(r.over_pressure)},
                {"mass_factor", Kind::kDeviceFloat, device_float(r.mass_factor)},
                {"user_offset", Kind::kFloat, float_bytes(r.user_offset)},
                {"user_slope", Kind::kFloat, float_bytes(r.user_slope)},
                {"maximum_flow", Kind::kFloat, float_bytes(r.maximum_flow)},
                {"minimum_flow", Kind::kFloat, float_bytes(r.minimum_flow)},
                {"temperature_coefficient", Kind::kFloat, float_bytes(r.temperature_coefficient)},
                {"flow_type", Kind::kFlags, byte(x.flow_type)}});
  return cells;
}

StepList FlowAreaSteps(DeviceContext& ctx, transport::CommMode channel, const SettingsCells& cells,
                       const FlowDialogParts* dialog) {
  StepList list;
  list.area = "flow settings";
  // Without dialog parts a failure stops the run; with them every later step is still tried.
  list.after_failure = dialog ? areas::AfterFailure::kGoOn : areas::AfterFailure::kStop;
  // A cell's bytes as the step is sent; the list is marked incomplete when it is missing now.
  auto need = [&](const std::string& name, size_t length) {
    const SettingsCell* c = FindCell(cells, name);
    if (!c || c->bytes.size() != length) list.incomplete = true;
  };
  // Looks the cell up again when the step is sent. cells must therefore outlive the run and still
  // hold that name then; need has already flagged a cell that is missing or of the wrong length.
  auto bytes = [&cells](const std::string& name) { return FindCell(cells, name)->bytes.data(); };
  // need runs now, while the list is built; the captured send runs only when the step does.
  auto cell_step = [&](const std::string& step, const std::string& name, size_t length,
                       std::function<Result(const uint8_t*)> send) {
    need(name, length);
    return Step::Send(step, [bytes, name, send] { return send(bytes(name)); });
  };
  auto add = [&list](const std::vector<Step>& more) {
    list.steps.insert(list.steps.end(), more.begin(), more.end());
  };

  if (!IsStructured(ctx)) {
    // Service models take the cut-off from the cells. The structured model sends one only when the
    // dialog supplies a value, which is captured by value.
    list.steps.push_back(cell_step("cut-off", "cut_off_velocity", 4, [&ctx](const uint8_t* b) {
      return WriteCutOff(ctx, ReadFloatLE(b));
    }));
  } else if (dialog && dialog->structured_cut_off) {
    const float v = *dialog->structured_cut_off;
    list.steps.push_back(Step::Send("cut-off", [&ctx, v] { return WriteCutOff(ctx, v); }));
  }
  if (dialog) add(dialog->after_cut_off);
  // Settings files saved before the area held the process humidity lack it: the sensor keeps
  // its own then.
  if (HasProcessHumidity(ctx.device_type) && FindCell(cells, kProcessHumidityCell)) {
    list.steps.push_back(
        cell_step("process humidity", kProcessHumidityCell, reg::kProcessHumidity.length,
                  [&ctx](const uint8_t* b) { return WriteCell(ctx, reg::kProcessHumidity, b); }));
  }
  list.steps.push_back(cell_step("type of gas", "gas_type_name", kGasNameSize,
                                 [&ctx](const uint8_t* b) { return WriteGasTypeName(ctx, b); }));
  // The record's cells, each a step; the dialog sends them as one step that stops at the first
  // failure.
  std::vector<Step> record;
  if (IsStructured(ctx)) {
    for (const StructuredCell& c : kStructuredCells) {
      // The payload is zeros, then selector byte 0 when the cell takes one, then the cell's bytes.
      // For example, user_slope goes out as 0 followed by its 4 float bytes.
      record.push_back(cell_step(c.name, c.name, c.length, [&ctx, &c](const uint8_t* b) {
        uint8_t payload[8] = {};
        const int lead = c.selector ? 1 : 0;
        std::copy(b, b + c.length, payload + lead);
        return StructuredWrite(ctx, c.write, payload);
      }));
    }
  } else {
    for (const ServiceCell& c : kServiceCells) {
      record.push_back(cell_step(c.name, c.name, c.cell.length, [&ctx, &c](const uint8_t* b) {
        return WriteCell(ctx, c.cell, b);
      }));
    }
  }
  if (dialog) {
    // The bundled step stops at the first failing cell and reports kStepFailed, whatever that cell
    // returned.
    list.steps.push_back(Step::Send("flow settings", [record] {
      for (const Step& s : record)
        if (s.send() != kOk) return kStepFailed;
      return kOk;
    }));
    add(dialog->before_display_unit);
  } else {
    // Without a dialog each cell is its own named step, and the run stops at the first failure
    // (kStop).
    add(record);
  }
  list.steps.push_back(Step::Send("display unit", [&ctx] { return RefreshOutputUnits(ctx); }));
  if (!IsStructured(ctx)) {
    // The flow type goes after the display unit refresh, on the service models only.
    list.steps.push_back(cell_step("flow type", "flow_type", 1, [&ctx](const uint8_t* b) {
      return WriteCell(ctx, param::kFlowType, b);
    }));
  }
  if (dialog) {
    // With dialog parts the leave and the pause are added on every model, and the pause carries
    // the dialog's storing phase.
    list.steps.push_back(Step::Leave("update mode"));
    list.steps.push_back(
        Step::Pause(kAfterWriteMs, dialog->storing_phase, dialog->storing_phase_number));
  } else if (!IsStructured(ctx)) {
    // The structured model takes settings without update mode and needs no time to store them.
    list.steps.push_back(Step::Leave("leaving update mode"));
    list.steps.push_back(Step::Pause(kAfterWriteMs));
  }
  if (dialog) add(dialog->after_storing);
  if (channel == transport::kModeBluetooth) {
    Step check = Step::Send("connection check", [&ctx] { return SendHeartbeat(ctx); });
    // With dialog parts the check always runs; without them, only when every earlier step
    // succeeded.
    list.steps.push_back(dialog ? std::move(check) : std::move(check).OnlyAfterSuccess());
  }
  if (dialog) add(dialog->after_check);
  return list;
}

WriteReport WriteFlowArea(DeviceContext& ctx, transport::CommMode channel,
                          const SettingsCells& cells, const RunHooks& hooks) {
  // No dialog parts are given, so this write stops at its first failure.
  return RunSteps(ctx, channel, FlowAreaSteps(ctx, channel, cells), hooks).report;
}

}  // namespace areas
