/*
 * Converts between each settings area's device record and an AreaSnapshot, a list of named byte
 * cells, so areas can be saved, compared and written back the same way. Reading goes sensor to
 * record to cells (ReadArea, ReadAllAreas). Writing goes cells to record to the area's step list
 * to RunSteps (WriteArea). The flow area's cells are read and written directly instead. AreasOf
 * picks which areas exist from the device type, option module and channel.
 */
#include "configuration/sensor_areas.h"

#include <cstring>

#include "areas/analog_outputs_area.h"
#include "areas/bus_settings_area.h"
#include "areas/display_area.h"
#include "areas/flow_area.h"
#include "areas/step_runner.h"
#include "device/device_float.h"
#include "device/result_codes.h"

namespace configuration {

namespace {

using device::CellKind;
using device::SettingsCell;
using device::SettingsCells;

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
  return std::vector<uint8_t>(p, p + n);
}
std::vector<uint8_t> FloatBytes(float v) {
  uint8_t b[4];
  device::WriteFloatLE(b, v);
  return Bytes(b, 4);
}
std::vector<uint8_t> Byte(uint8_t v) {
  return {v};
}

// Missing or mis-sized cells leave `ok` false.
struct CellSource {
  const SettingsCells& cells;
  bool ok = true;
  // Returns the bytes only on an exact size match: a 4-byte cell asked for as 1 byte yields
  // nullptr. A failed read leaves its target field untouched, so callers check ok once after all
  // reads.
  const uint8_t* Get(const char* name, size_t length) {
    const SettingsCell* c = device::FindCell(cells, name);
    if (!c || c->bytes.size() != length) {
      ok = false;
      return nullptr;
    }
    return c->bytes.data();
  }
  void Float(const char* name, float& v) {
    // Floats are kept little-endian in the cells, the same way FloatBytes writes them.
    if (const uint8_t* b = Get(name, 4)) v = device::ReadFloatLE(b);
  }
  void Byte(const char* name, uint8_t& v) {
    if (const uint8_t* b = Get(name, 1)) v = b[0];
  }
  void Four(const char* name, std::array<uint8_t, 4>& v) {
    if (const uint8_t* b = Get(name, 4)) std::memcpy(v.data(), b, 4);
  }
};

// The threshold holds a counter rather than a device float when the output is in a mode and not
// routed to pulses, and routes a standard or reverse counter without flow. AnalogCells then labels
// that cell kU32.
bool CounterAlarm(const outputs::AnalogOutputsRecord& r) {
  const bool alarm = !(r.flags & outputs::kFlagsNoMode) && !(r.routing & outputs::kRoutePulse);
  return alarm && (r.routing & (outputs::kRouteStandardCounter | outputs::kRouteReverseCounter)) &&
         !(r.routing & outputs::kRouteFlow);
}

// The structured model has its own four-cell layout; the other types share one, with output 2's
// range present only on the main model. The cell names are what settings files and Compare match
// on.
SettingsCells AnalogCells(int device_type, const outputs::AnalogOutputsRecord& r) {
  SettingsCells c;
  if (device_type == device::kDeviceTypeStructured) {
    c.push_back({"output1_measurement_code", CellKind::kByte, Byte(r.structured_code)});
    c.push_back({"output1_at_4mA", CellKind::kFloat, FloatBytes(r.low1)});
    c.push_back({"output1_at_20mA", CellKind::kFloat, FloatBytes(r.high1)});
    c.push_back({"pulse_divider", CellKind::kByte, Byte(r.pulse_divider)});
    return c;
  }
  const bool main_model = device_type == device::kDeviceTypeMain;
  c.push_back({"switching_output_flags", CellKind::kFlags, Byte(r.flags)});
  c.push_back({"output1_measurement", CellKind::kFlags, Byte(r.measurement1)});
  c.push_back({"output1_at_4mA", CellKind::kFloat, FloatBytes(r.low1)});
  c.push_back({"output1_at_20mA", CellKind::kFloat, FloatBytes(r.high1)});
  c.push_back({"output2_measurement", CellKind::kFlags, Byte(r.output2)});
  if (main_model) {
    c.push_back({"output2_at_4mA", CellKind::kFloat, FloatBytes(r.low2)});
    c.push_back({"output2_at_20mA", CellKind::kFloat, FloatBytes(r.high2)});
  }
  c.push_back({"alarm_pulse_routing", CellKind::kFlags, Byte(r.routing)});
  c.push_back({"alarm_threshold", CounterAlarm(r) ? CellKind::kU32 : CellKind::kDeviceFloat,
               Bytes(r.threshold.data(), 4)});
  c.push_back({"hysteresis", CellKind::kDeviceFloat, Bytes(r.hysteresis.data(), 4)});
  return c;
}

// The reverse of AnalogCells. For the structured model, measurement1 and flags are derived from
// the code and divider instead of being read from cells.
bool AnalogRecord(int device_type, const SettingsCells& cells, outputs::AnalogOutputsRecord& r) {
  CellSource s{cells};
  s.Float("output1_at_4mA", r.low1);
  s.Float("output1_at_20mA", r.high1);
  if (device_type == device::kDeviceTypeStructured) {
    s.Byte("output1_measurement_code", r.structured_code);
    s.Byte("pulse_divider", r.pulse_divider);
    r.measurement1 = 0;
    // Codes 1 to 5 each become one bit: code 3 gives 1 << 2 = 4. Any other code leaves
    // measurement1 at 0.
    if (r.structured_code >= 1 && r.structured_code <= 5)
      r.measurement1 = static_cast<uint8_t>(1u << (r.structured_code - 1));
    r.flags = 0;
    // A divider of 10 or 100 selects the matching flag; any other value leaves flags at 0.
    if (r.pulse_divider == 10) r.flags = outputs::kFlagsPer10;
    if (r.pulse_divider == 100) r.flags = outputs::kFlagsPer100;
    // ok reflects only the cell reads; the derived fields are set even when a read failed.
    return s.ok;
  }
  s.Byte("switching_output_flags", r.flags);
  s.Byte("output1_measurement", r.measurement1);
  s.Byte("output2_measurement", r.output2);
  if (device_type == device::kDeviceTypeMain) {
    s.Float("output2_at_4mA", r.low2);
    s.Float("output2_at_20mA", r.high2);
  }
  s.Byte("alarm_pulse_routing", r.routing);
  s.Four("alarm_threshold", r.threshold);
  s.Four("hysteresis", r.hysteresis);
  return s.ok;
}

SettingsCells BusCells(const outputs::BusSettingsRecord& r) {
  // Three layouts by option module: M-Bus stores a full block, HART two bytes (preambles kept in
  // hart_identity[3]), and Modbus a full or seven-byte short block. The Modbus cell's name tells
  // BusRecord which decoder to use.
  if (outputs::IsMBusModule(r.option))
    return {{"mbus_block", CellKind::kBytes, Bytes(r.mbus_block.data(), outputs::kBlockSize)}};
  if (r.option == device::kOptionHart) {
    return {{"preambles", CellKind::kByte, Byte(r.hart_identity[3])},
            {"polling_address", CellKind::kByte, Byte(r.polling_address)}};
  }
  const size_t length = r.short_block ? 7 : outputs::kBlockSize;
  return {{r.short_block ? "modbus_short_block" : "modbus_block", CellKind::kBytes,
           Bytes(r.modbus_block.data(), length)}};
}

bool BusRecord(uint16_t option, const SettingsCells& cells, outputs::BusSettingsRecord& r) {
  CellSource s{cells};
  r.option = option;
  if (outputs::IsMBusModule(option)) {
    // The M-Bus block is copied raw, while a Modbus block is decoded into r.modbus.
    if (const uint8_t* b = s.Get("mbus_block", outputs::kBlockSize))
      std::memcpy(r.mbus_block.data(), b, outputs::kBlockSize);
    return s.ok;
  }
  if (option == device::kOptionHart) {
    s.Byte("preambles", r.hart_identity[3]);
    s.Byte("polling_address", r.polling_address);
    return s.ok;
  }
  // The presence of the short-block cell, not its size, chooses the decoder. A short-block cell of
  // the wrong size then clears ok instead of falling back to the full block.
  if (device::FindCell(cells, "modbus_short_block")) {
    const uint8_t* b = s.Get("modbus_short_block", 7);
    if (b) r.modbus = outputs::DecodeShortModbusBlock(b);
  } else {
    const uint8_t* b = s.Get("modbus_block", outputs::kBlockSize);
    if (b) r.modbus = outputs::DecodeModbusBlock(b);
  }
  return s.ok;
}

}  // namespace

bool AnalogOutputsRecordOf(int device_type, const device::SettingsCells& cells,
                           outputs::AnalogOutputsRecord& record) {
  return AnalogRecord(device_type, cells, record);
}

AreaSnapshot AnalogOutputsSnapshot(int device_type, const outputs::AnalogOutputsRecord& record) {
  return {kAreaAnalogOutputs, AnalogCells(device_type, record)};
}

AreaSnapshot DisplaySnapshot(const outputs::DisplayRecord& record) {
  return {kAreaDisplay,
          {{"display_flags", CellKind::kFlags, Byte(record.flags)},
           {"contrast", CellKind::kByte, Byte(record.contrast)}}};
}

AreaSnapshot BusSnapshot(const outputs::BusSettingsRecord& record) {
  return {kAreaBus, BusCells(record)};
}

std::vector<std::string> AreasOf(int device_type, uint16_t option, transport::CommMode channel) {
  std::vector<std::string> areas;
  // An unknown device type gets no areas, so ReadAllAreas reads nothing and returns kOk.
  if (!device::IsKnownDeviceType(device_type)) return areas;
  // Flow comes first, then the optional areas in a fixed order; ReadAllAreas reads and reports
  // progress in this order.
  areas.push_back(kAreaFlow);
  if (areas::HasAnalogOutputs(device_type, option)) areas.push_back(kAreaAnalogOutputs);
  if (areas::HasDisplay(device_type)) areas.push_back(kAreaDisplay);
  if (areas::HasBusSettings(option, channel)) areas.push_back(kAreaBus);
  return areas;
}

device::Result ReadArea(SensorLink& link, const std::string& area, AreaSnapshot& out) {
  out.name = area;
  // The cells are cleared first, so an area read that fails after this point leaves a snapshot
  // with the area's name and no stale cells from a previous use.
  out.cells.clear();
  const int type = link.device.device_type;
  if (area == kAreaFlow) return areas::ReadFlowArea(link.device, link.channel, out.cells);
  if (area == kAreaAnalogOutputs) {
    outputs::AnalogOutputsRecord r;
    const auto rc = areas::ReadAnalogOutputs(link.device, r);
    if (rc == device::kOk) out = AnalogOutputsSnapshot(type, r);
    return rc;
  }
  if (area == kAreaDisplay) {
    outputs::DisplayRecord r;
    const auto rc = areas::ReadDisplayArea(link.device, link.channel, r);
    if (rc == device::kOk) out = DisplaySnapshot(r);
    return rc;
  }
  if (area == kAreaBus) {
    outputs::BusSettingsRecord r;
    const auto rc = areas::ReadBusSettings(link.device, link.channel, link.option, r);
    if (rc == device::kOk) out = BusSnapshot(r);
    return rc;
  }
  // An area name none of the branches know.
  return device::kNotForDeviceType;
}

device::Result ReadAllAreas(SensorLink& link, std::vector<AreaSnapshot>& out,
                            std::string& failed_area) {
  out.clear();
  const std::vector<std::string> areas =
      AreasOf(link.device.device_type, link.option, link.channel);
  for (const std::string& area : areas) {
    // The progress index is 1-based (the third of four areas reports 3 of 4); false marks a read,
    // while Restore passes true for its writes.
    if (link.on_area)
      link.on_area(area, false, static_cast<int>(out.size()) + 1, static_cast<int>(areas.size()));
    AreaSnapshot snapshot;
    if (const auto rc = ReadArea(link, area, snapshot); rc != device::kOk) {
      // Reading stops at the first failing area; out keeps the areas read before it.
      failed_area = area;
      return rc;
    }
    out.push_back(std::move(snapshot));
  }
  return device::kOk;
}

device::WriteReport WriteArea(SensorLink& link, const AreaSnapshot& area,
                              const std::function<void()>& before_first_byte) {
  const int type = link.device.device_type;
  areas::RunHooks hooks;
  hooks.before_first_byte = before_first_byte;
  // Flow is written from its cells directly, with no record, step list or incomplete flag.
  if (area.name == kAreaFlow)
    return areas::WriteFlowArea(link.device, link.channel, area.cells, hooks);
  // The records the steps write from; cells the snapshot lacks leave the list incomplete.
  outputs::AnalogOutputsRecord analog;
  outputs::DisplayRecord display;
  outputs::BusSettingsRecord bus;
  // An area name none of the branches know keeps complete false and an empty list, so RunSteps
  // receives a list marked incomplete.
  bool complete = false;
  areas::StepList list;
  if (area.name == kAreaAnalogOutputs) {
    complete = AnalogOutputsRecordOf(type, area.cells, analog);
    list = areas::AnalogOutputsSteps(link.device, link.channel, analog);
  } else if (area.name == kAreaDisplay) {
    CellSource s{area.cells};
    s.Byte("display_flags", display.flags);
    s.Byte("contrast", display.contrast);
    complete = s.ok;
    list = areas::DisplaySteps(link.device, display);
  } else if (area.name == kAreaBus) {
    complete = BusRecord(link.option, area.cells, bus);
    list = areas::BusSettingsSteps(link.device, link.channel, bus);
  }
  list.area = area.name;
  // Record fields that no cell filled keep the values they had on construction; the incomplete
  // flag is how RunSteps learns of this.
  list.incomplete = !complete;
  return areas::RunSteps(link.device, link.channel, list, hooks).report;
}

}  // namespace configuration
