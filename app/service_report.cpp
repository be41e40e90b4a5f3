#include "app/service_report.h"

#include <cstdio>
#include <functional>

#include "app/history_fields.h"
#include "configuration/settings_document.h"
#include "device/device_float.h"
#include "device/device_type.h"
#include "flow/flow_at_velocity.h"
#include "flow/flow_limits.h"
#include "flow/gas_table.h"
#include "history/entry_text.h"
#include "outputs/settings/analog_outputs_words.h"
#include "outputs/settings/display_record.h"
#include "platform/sensor_text.h"
#include "recording/csv_text.h"
#include "units/unit_catalogue.h"

namespace app {
namespace {

using device::SettingsCell;
using device::SettingsCells;

// Subtracted from a stored Kelvin value to show Celsius, so 293.15 K is shown as "20.00 °C".
constexpr float kKelvinOffset = 273.15f;
// The filter_and_volume_flow byte keeps the filter grade in its low seven bits and the volume-flow
// switch in the top bit, so 0x85 is grade 5, measuring volume flow.
constexpr uint8_t kFilterGradeBits = 0x7F;
constexpr uint8_t kVolumeFlowBit = 0x80;

// Seven significant digits: the value exactly as a settings file keeps it.
std::string Number(double v, const std::string& unit = "") {
  char text[32];
  // %.7g keeps seven significant digits and drops trailing zeros. A float 0.1f, widened to
  // 0.100000001490116 as a double, prints as "0.1", and 80 prints as "80".
  std::snprintf(text, sizeof text, "%.7g", v);
  return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}

// A fixed count of decimals from the recording formatter, then a space and the unit; used for
// converted values such as Kelvin to Celsius or a fraction to percent.
std::string Fixed(double v, int decimals, const std::string& unit) {
  return recording::FixedNumber(v, decimals) + " " + unit;
}

// Each reader gives 0 when a cell's bytes lack the size it expects, so a short or empty cell shows
// as 0 and is never read past its end. FloatOf reads a little-endian float, DeviceFloatOf the
// device's packed float and ByteOf the first byte.
float FloatOf(const SettingsCell& c) {
  return c.bytes.size() == 4 ? device::ReadFloatLE(c.bytes.data()) : 0.0f;
}
float DeviceFloatOf(const SettingsCell& c) {
  return c.bytes.size() == 4 ? device::UnpackDeviceFloat(c.bytes.data()) : 0.0f;
}
uint8_t ByteOf(const SettingsCell& c) {
  return c.bytes.empty() ? 0 : c.bytes[0];
}

std::string YesNo(bool v) {
  return v ? "yes" : "no";
}

// An index beyond the built-in gas table is shown by number, so index 40 gives "gas no. 40".
std::string GasName(int index) {
  if (index >= 0 && index < flow::kBuiltInGasCount) return flow::kBuiltInGases[index].name;
  return "gas no. " + std::to_string(index);
}

// The name comes from the type the byte maps to; the steam bit is then tested on the raw byte and
// appended, so a steam flow reads "Flow, steam".
std::string FlowTypeName(uint8_t byte) {
  std::string name;
  switch (flow::FlowTypeFromByte(byte)) {
    case flow::FlowType::kFlow:
      name = "Flow";
      break;
    case flow::FlowType::kDryAirFlow:
      name = "Dry air flow";
      break;
    case flow::FlowType::kFreeAirDelivery:
      name = "FAD";
      break;
    case flow::FlowType::kActualFlow:
      name = "Actual flow";
      break;
    case flow::FlowType::kNone:
      name = "none";
      break;
  }
  if (byte & flow::flow_type_bits::kSteam) name += ", steam";
  return name;
}

// "output1_at_20mA" as "Output1 at 20mA".
std::string Caption(const std::string& name) {
  // Underscores become spaces and only a leading ASCII lowercase letter is raised (subtracting 32
  // turns 'a' into 'A'); the rest keeps its case.
  std::string text = name;
  for (char& c : text) {
    if (c == '_') c = ' ';
  }
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

bool EndsWith(const std::string& s, const std::string& end) {
  // True only when s is strictly longer than end, so a name that is just "_ms" counts as having no
  // suffix and keeps a non-empty caption.
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A named field of a module's block with the unit its name carries ("response_delay_ms").
void BlockField(const std::string& name, const nlohmann::ordered_json& v, std::string& caption,
                std::string& value) {
  // Strings are shown without their JSON quotes; numbers, booleans and nested values are shown as
  // their JSON text.
  const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
  struct Suffix {
    const char* end;
    const char* unit;
  };
  // Checked in order and the first match wins. "_100ms" must come before "_ms", which it also ends
  // with. For example, "response_delay_ms" with 50 gives "Response delay" and "50 ms".
  static const Suffix kSuffixes[] = {
      {"_100ms", "× 100 ms"}, {"_ms", "ms"}, {"_us", "µs"}, {"_half_chars", "half characters"}};
  for (const Suffix& s : kSuffixes) {
    if (EndsWith(name, s.end)) {
      caption = Caption(name.substr(0, name.size() - std::string(s.end).size()));
      value = text + " " + s.unit;
      return;
    }
  }
  caption = Caption(name);
  // Without a unit suffix, only baud_rate gets a unit appended ("Bd").
  value = name == "baud_rate" ? text + " Bd" : text;
}

// The units the flow settings name: the scalings and thresholds of the outputs are in them.
flow::UnitCodes UnitsOf(int device_type, const SettingsCells& flow_cells) {
  // Structured sensors keep each unit in its own byte cell, and a missing cell leaves that unit at
  // its UnitCodes default. Other types pack the units into two flag bytes, each read as 0 when
  // absent.
  if (device_type == device::kDeviceTypeStructured) {
    flow::UnitCodes u;
    if (const SettingsCell* c = device::FindCell(flow_cells, "velocity_unit"))
      u.velocity = ByteOf(*c);
    if (const SettingsCell* c = device::FindCell(flow_cells, "flow_unit")) u.flow = ByteOf(*c);
    if (const SettingsCell* c = device::FindCell(flow_cells, "consumption_unit"))
      u.consumption = ByteOf(*c);
    return u;
  }
  const SettingsCell* a = device::FindCell(flow_cells, "unit_flags_a");
  const SettingsCell* b = device::FindCell(flow_cells, "unit_flags_b");
  return flow::UnitCodesFromFlags(a ? ByteOf(*a) : 0, b ? ByteOf(*b) : 0);
}

// Adds one area's rows to the shared output. Each row gets the area's title and the value passed
// through SensorText. Its source names are prefixed with the area name, giving keys such as
// "flow.pipe_cross_section_mm2".
class Rows {
 public:
  Rows(std::vector<SettingRow>& out, const std::string& area)
      : out_(out), area_(area), title_(history::AreaTitle(area)) {}
  void Add(const std::string& caption, const std::string& value, const std::string& source) {
    Add(caption, value, std::vector<std::string>{source});
  }
  void Add(const std::string& caption, const std::string& value,
           const std::vector<std::string>& sources) {
    std::vector<std::string> keys;
    for (const std::string& s : sources) keys.push_back(area_ + "." + s);
    out_.push_back({title_, caption, platform::SensorText(value), keys});
  }

 private:
  // A reference, so a Rows must not outlive the vector that SettingsRows fills.
  std::vector<SettingRow>& out_;
  std::string area_, title_;
};

// The flow settings in the words and units of the Flow Settings dialog.
void FlowRows(int device_type, const SettingsCells& cells, const std::string& code_page,
              Rows& rows) {
  // Computed once for the whole area because the unit_flags_a cell alone yields all three unit
  // rows, decoded together with unit_flags_b.
  const flow::UnitCodes units = UnitsOf(device_type, cells);
  for (const SettingsCell& c : cells) {
    const std::string& n = c.name;
    if (n == "gas_type_name") {
      const std::string name = configuration::CellText(c, code_page);
      rows.Add("Type of gas", name.empty() ? "(no name stored)" : name, n);
    } else if (n == "gas") {
      // The combined gas cell is a gas-index byte followed by a little-endian float gas constant;
      // a cell of any other size adds no row.
      if (c.bytes.size() == 5) {
        rows.Add("Gas", GasName(c.bytes[0]), n + ".gas_index");
        rows.Add("Gas constant", Number(device::ReadFloatLE(c.bytes.data() + 1), "J/(kg·K)"),
                 n + ".gas_constant_J_per_kg_K");
      }
    } else if (n == "gas_constant_J_per_kg_K") {
      rows.Add("Gas constant", Number(FloatOf(c), "J/(kg·K)"), n);
    } else if (n == "reference_temperature_K") {
      rows.Add("Reference temperature", Fixed(FloatOf(c) - kKelvinOffset, 2, "°C"), n);
    } else if (n == "reference_temperature_C") {
      rows.Add("Reference temperature", Number(FloatOf(c), "°C"), n);
    } else if (n == "reference_pressure_hPa") {
      rows.Add("Reference pressure", Number(FloatOf(c), "hPa"), n);
    } else if (n == "over_pressure_hPa") {
      rows.Add("Over pressure", Number(FloatOf(c), "hPa"), n);
    } else if (n == "pipe_cross_section_mm2") {
      // One cell gives two rows with the same source: the diameter derived from the stored
      // cross-section, shown with one decimal, and the area as stored.
      rows.Add("Pipe diameter", Fixed(flow::PipeDiameterFromArea(FloatOf(c)), 1, "mm"), n);
      rows.Add("Pipe cross-section", Number(FloatOf(c), "mm²"), n);
    } else if (n == "pipe_diameter_mm") {
      rows.Add("Pipe diameter", Number(FloatOf(c), "mm"), n);
    } else if (n == "process_humidity") {
      // Stored as a fraction, so 0.45 shows as "45.0 %".
      rows.Add("Process humidity", Fixed(FloatOf(c) * 100.0f, 1, "%"), n);
    } else if (n == "profile_factor") {
      rows.Add("Profile factor", Number(FloatOf(c)), n);
    } else if (n == "filter_and_volume_flow") {
      rows.Add("Filter grade", std::to_string(ByteOf(c) & kFilterGradeBits), n);
      rows.Add("Measures", (ByteOf(c) & kVolumeFlowBit) ? "Volume flow" : "Velocity", n);
    } else if (n == "user_offset") {
      rows.Add("User offset", Number(FloatOf(c), "mV"), n);
    } else if (n == "user_slope") {
      rows.Add("User slope", Number(FloatOf(c)), n);
    } else if (n == "cut_off_velocity") {
      rows.Add("Cut-Off value", Number(FloatOf(c), "Nm/s"), n);
    } else if (n == "temperature_coefficient") {
      rows.Add("Temp. coeff. (drift per °C)", Number(FloatOf(c), "1/°C"), n);
    } else if (n == "temperature_compensation") {
      rows.Add("Temperature compensation", ByteOf(c) ? "on" : "off", n);
    } else if (n == "unit_flags_a") {
      rows.Add("Flow unit", flow::UnitLabel(units.flow), n);
      rows.Add("Velocity unit", flow::UnitLabel(units.velocity), n);
      rows.Add("Consumption unit", flow::UnitLabel(units.consumption), n);
    } else if (n == "unit_flags_b") {
      rows.Add("Temperature compensation",
               (ByteOf(c) & flow::flags_b::kTemperatureCompensation) ? "on" : "off", n);
    } else if (n == "flow_unit") {
      rows.Add("Flow unit", flow::UnitLabel(ByteOf(c)), n);
    } else if (n == "velocity_unit") {
      rows.Add("Velocity unit", flow::UnitLabel(ByteOf(c)), n);
    } else if (n == "consumption_unit") {
      rows.Add("Consumption unit", flow::UnitLabel(ByteOf(c)), n);
    } else if (n == "maximum_flow") {
      rows.Add("Maximum flow", Number(FloatOf(c), "m3/h"), n);
    } else if (n == "minimum_flow") {
      rows.Add("Minimum flow", Number(FloatOf(c), "m3/h"), n);
    } else if (n == "flow_type") {
      rows.Add("Flow type", FlowTypeName(ByteOf(c)), n);
    } else if (n == "gas_correction") {
      // These derived values are in the device's packed float format, not the little-endian floats
      // of the other cells.
      rows.Add("Gas correction (derived)", Number(DeviceFloatOf(c)), n);
    } else if (n == "flow_per_velocity") {
      rows.Add("Flow per velocity (derived)", Number(DeviceFloatOf(c), "m3/h per m/s"), n);
    } else if (n == "mass_factor") {
      rows.Add("Mass factor (derived)", Number(DeviceFloatOf(c)), n);
    } else if (n == "pressure_compensation" && c.bytes.size() == 8) {
      rows.Add("Pressure compensation gain", Number(device::UnpackDeviceFloat(c.bytes.data())),
               n + ".gain");
      rows.Add("Pressure compensation offset",
               Number(device::UnpackDeviceFloat(c.bytes.data() + 4)), n + ".offset");
    } else {
      // Any cell not named above still gets a row, captioned from its name, with the text the
      // configuration formats for it.
      rows.Add(Caption(n), configuration::CellText(c), n);
    }
  }
}

void AnalogRows(int device_type, const SettingsCells& cells, const flow::UnitCodes& units,
                Rows& rows) {
  outputs::AnalogOutputsRecord r;
  // When no outputs record can be built from the cells for this device type, each cell is listed
  // raw instead.
  if (!configuration::AnalogOutputsRecordOf(device_type, cells, r)) {
    for (const SettingsCell& c : cells)
      rows.Add(Caption(c.name), configuration::CellText(c), c.name);
    return;
  }
  // One described line may name several source fields. The unit codes come from the flow area and
  // give the units of the scalings and thresholds.
  for (const outputs::OutputLine& l : outputs::DescribeAnalogOutputs(device_type, r, units))
    rows.Add(l.caption, l.value, l.sources);
}

void DisplayRows(const SettingsCells& cells, Rows& rows) {
  for (const SettingsCell& c : cells) {
    if (c.name == "contrast") {
      rows.Add("Contrast", std::to_string(ByteOf(c)), c.name);
    } else if (c.name == "display_flags") {
      const uint8_t f = ByteOf(c);
      // One flag byte yields three rows; the temperature page shows "yes" when its off bit is
      // clear.
      rows.Add("Display upside down", YesNo(f & outputs::kDisplayUpsideDown), c.name);
      rows.Add("Arrow for forward direction",
               (f & outputs::kDisplayArrowLeftToRight) ? "Left to right" : "Right to left", c.name);
      rows.Add("Display temperature page", YesNo(!(f & outputs::kDisplayTemperaturePageOff)),
               c.name);
    } else {
      rows.Add(Caption(c.name), configuration::CellText(c), c.name);
    }
  }
}

// Any other area as a settings file names it: a row per field, a block's fields one by one.
void NamedRows(const configuration::AreaSnapshot& area, Rows& rows) {
  // A top-level value that is an object is a block, and each of its fields gets its own row with
  // source NAME.FIELD. A plain value gets one row.
  const nlohmann::ordered_json fields = configuration::NamedFields(area);
  for (const auto& [name, value] : fields.items()) {
    std::string caption, text;
    if (!value.is_object()) {
      BlockField(name, value, caption, text);
      rows.Add(caption, text, name);
      continue;
    }
    for (const auto& [field, v] : value.items()) {
      BlockField(field, v, caption, text);
      rows.Add(caption, text, name + "." + field);
    }
  }
}

}  // namespace

std::vector<SettingRow> SettingsRows(int device_type,
                                     const std::vector<configuration::AreaSnapshot>& areas,
                                     const std::string& code_page) {
  std::vector<SettingRow> out;
  // Found in a pass before any rows are made, so the analog outputs get the flow units whatever
  // order the areas come in. With no flow area the units keep their defaults; with several flow
  // areas the last one wins.
  flow::UnitCodes units;
  for (const configuration::AreaSnapshot& a : areas) {
    if (a.name == configuration::kAreaFlow) units = UnitsOf(device_type, a.cells);
  }
  for (const configuration::AreaSnapshot& a : areas) {
    // Each area gets its own Rows, so titles and source prefixes follow the area, while all rows
    // land in the one vector in area order.
    Rows rows(out, a.name);
    if (a.name == configuration::kAreaFlow) {
      FlowRows(device_type, a.cells, code_page, rows);
    } else if (a.name == configuration::kAreaAnalogOutputs) {
      AnalogRows(device_type, a.cells, units, rows);
    } else if (a.name == configuration::kAreaDisplay) {
      DisplayRows(a.cells, rows);
    } else {
      NamedRows(a, rows);
    }
  }
  return out;
}

std::vector<ui::ReportSection> SettingsSections(const std::vector<SettingRow>& rows) {
  std::vector<ui::ReportSection> out;
  for (const SettingRow& r : rows) {
    // A linear search by title puts each row into the section made when its title first appeared,
    // even if other areas came in between. s is set afresh after push_back, which may move the
    // sections.
    ui::ReportSection* s = nullptr;
    for (ui::ReportSection& existing : out) {
      if (existing.title == r.area) s = &existing;
    }
    if (!s) {
      out.push_back({r.area, {}, ""});
      s = &out.back();
    }
    s->rows.push_back({r.field, r.value});
  }
  return out;
}

ui::ReportTable HistoryTable(const std::vector<history::Entry>& entries) {
  ui::ReportTable t;
  t.title = "Service history (last entries)";
  t.columns = {"Time (local)", "Area", "Result", "Changed (before > after)"};
  for (const history::Entry& e : entries) {
    t.rows.push_back({EntryLocalTime(e), history::AreaTitle(e.area), history::ResultText(e),
                      ChangedFieldsText(e, ">")});
  }
  // Rows keep the order of the entries given. An empty list still yields the columns, with a note
  // instead of rows.
  if (entries.empty()) t.note = "No entries for this sensor.";
  return t;
}

}  // namespace app
