/*
 * Holds the unit label table and lookups on it, decodes the sensor's two unit flag bytes into
 * velocity, flow and consumption codes, scales flows from m3/h into any flow unit and picks the
 * flow settings labels. UnitLabel bounds every lookup, and NamesNoUnit and OwnUnitText build on
 * it. The Norm step in UnitCodesFromFlags depends on each Norm volume code lying a fixed distance
 * above its plain one.
 */
#include "units/unit_catalogue.h"

namespace flow {
namespace {

// Every entry starts as one space, so codes without a label read as reserved; the position in
// first is the code, so its 54 entries fill codes 0 to 53.
constexpr std::array<const char*, kUnitCodeCount> MakeUnitLabels() {
  std::array<const char*, kUnitCodeCount> t{};
  for (auto& label : t) label = " ";
  const char* const first[] = {
      " ",    "C",     "F",       "%",       "C td",    "F td",    "mg/kg",   "mg/m3", "g/kg",
      "g/m3", "m/s",   "ft/min",  "Nm/s",    "Nft/min", "m3/h",    "m3/min",  "l/min", "l/s",
      "cfm",  "Nm3/h", "Nm3/min", "Nl/min",  "Nl/s",    "Ncfm",    "m3",      "l",     "cf",
      "Nm3",  "Nl",    "Ncf",     "ppm",     "C td at", "F td at", "Pa",      "hPa",   "kPa",
      "MPa",  "mbar",  "bar",     "",        "mV",      "V",       "uV",      "kV",    "mA",
      "A",    "kg/s",  "kg",      "m3/h AV", "l/h AV",  "kg/h AV", "cf/h AV", "kg/h",  "kg/min"};
  int code = 0;
  for (const char* label : first) t[code++] = label;
  t[117] = "t/h";
  t[118] = "lb/h";
  t[119] = "t";
  t[120] = "lb";
  return t;
}

}  // namespace

const std::array<const char*, kUnitCodeCount> kUnitLabels = MakeUnitLabels();

const char* UnitLabel(int code) {
  if (code < 0 || code >= kUnitCodeCount) return " ";
  return kUnitLabels[code];
}

bool NamesNoUnit(int code) {
  const char* label = UnitLabel(code);
  // True for an empty label (code 39) or a single space (reserved codes, 0, or out of range via
  // UnitLabel); label[1] is only read when label[0] is a space, so an empty label is never read
  // past.
  return label[0] == '\0' || (label[0] == ' ' && label[1] == '\0');
}

std::string OwnUnitText(int code, Measure measure) {
  if (NamesNoUnit(code)) {
    switch (measure) {
      case Measure::kTemperature:
        return "°C";
      case Measure::kAnalogOutput:
        return UnitLabel(unit::kMilliampere);
      case Measure::kOther:
        return "";
    }
    // Reached only for a Measure value outside the three enumerators.
    return "";
  }
  // Only C and F get the degree sign; dew point labels such as C td keep their plain text.
  if (code == unit::kCelsius || code == unit::kFahrenheit)
    return std::string("°") + UnitLabel(code);
  return UnitLabel(code);
}

UnitCodes UnitCodesFromFlags(uint8_t a, uint8_t b, FlowRuleOrder order) {
  UnitCodes u;
  u.velocity = (a & flags_a::kImperial) ? unit::kFeetPerMinute : unit::kMetrePerSecond;
  // Used by the litre rules only: the m3 flag switches litre flows to count in m3.
  const UnitCode litre_consumption =
      (a & flags_a::kConsumptionCubicMetre) ? unit::kCubicMetre : unit::kLitre;

  struct Rule {
    bool set;
    UnitCode flow;
    UnitCode consumption;
  };
  const Rule per_minute_m3{(a & flags_a::kCubicMetrePerMinute) != 0, unit::kCubicMetrePerMinute,
                           unit::kCubicMetre};
  const Rule litre_s{(a & flags_a::kLitrePerSecond) != 0, unit::kLitrePerSecond, litre_consumption};
  const Rule litre_min{(a & flags_a::kLitrePerMinute) != 0, unit::kLitrePerMinute,
                       litre_consumption};
  const Rule kg_s{(a & flags_a::kKilogramPerSecond) != 0, unit::kKilogramPerSecond,
                  unit::kKilogram};
  const Rule kg_min{(b & flags_b::kKilogramPerMinute) != 0, unit::kKilogramPerMinute,
                    unit::kKilogram};
  const Rule kg_h{(b & flags_b::kKilogramPerHour) != 0, unit::kKilogramPerHour, unit::kKilogram};
  const Rule lb_h{(b & flags_b::kPoundPerHour) != 0, unit::kPoundPerHour, unit::kPound};
  const Rule t_h{(a & flags_a::kTonnePerHour) != 0, unit::kTonnePerHour, unit::kTonne};
  // Fires from the velocity, not a flow bit, and is last in both orders, so cfm wins only when no
  // other flow bit is set.
  const Rule imperial{u.velocity == unit::kFeetPerMinute, unit::kCubicFeetPerMinute,
                      unit::kCubicFeet};

  const Rule catalogue[] = {per_minute_m3, litre_s, litre_min, kg_s,    kg_min,
                            kg_h,          lb_h,    t_h,       imperial};
  const Rule output_read[] = {per_minute_m3, litre_min, litre_s, kg_s,    t_h,
                              kg_min,        kg_h,      lb_h,    imperial};
  const Rule* rules = order == FlowRuleOrder::kCatalogue ? catalogue : output_read;

  // With no rule set, the flow stays m3/h and the consumption m3.
  u.flow = unit::kCubicMetrePerHour;
  u.consumption = unit::kCubicMetre;
  // The first set rule in the chosen order wins; 9 is the length of both arrays.
  for (int i = 0; i < 9; ++i) {
    if (rules[i].set) {
      u.flow = rules[i].flow;
      u.consumption = rules[i].consumption;
      break;
    }
  }

  if (b & flags_b::kNorm) {
    if (u.velocity == unit::kMetrePerSecond) u.velocity = unit::kNormMetrePerSecond;
    if (u.velocity == unit::kFeetPerMinute) u.velocity = unit::kNormFeetPerMinute;
    // Volume flows 14 to 18 move to their Norm forms 19 to 23 and volumes 24 to 26 to 27 to 29,
    // e.g. l/min 16 becomes 21; mass codes are larger and stay unchanged.
    if (u.flow <= unit::kCubicFeetPerMinute) u.flow += 5;
    if (u.consumption <= unit::kCubicFeet) u.consumption += 3;
  }
  return u;
}

// Density times m3/h gives kg/h, and the other mass units divide or multiply that, e.g. 1.2 kg/m3
// gives 1.2 kg/h per m3/h and 0.0012 t/h. Norm volume codes share the plain factor.
double FlowUnitFactor(int code, double density) {
  switch (code) {
    case unit::kCubicMetrePerHour:
    case unit::kNormCubicMetrePerHour:
      return 1.0;
    case unit::kCubicMetrePerMinute:
    case unit::kNormCubicMetrePerMinute:
      return 0.01666666;
    case unit::kLitrePerMinute:
    case unit::kNormLitrePerMinute:
      return 16.66666;
    case unit::kLitrePerSecond:
    case unit::kNormLitrePerSecond:
      return 0.277777;
    case unit::kCubicFeetPerMinute:
    case unit::kNormCubicFeetPerMinute:
      return 0.588577779;
    case unit::kKilogramPerHour:
      return density;
    case unit::kKilogramPerSecond:
      return density / 3600.0;
    case unit::kKilogramPerMinute:
      return density / 60.0;
    case unit::kTonnePerHour:
      return density / 1000.0;
    case unit::kPoundPerHour:
      return density * 2.204622621849;
    default:
      return 1.0;
  }
}

const std::array<FlowUnitLabelRow, kFlowUnitLabelRowCount> kFlowUnitLabelRows = {{
    {unit::kCubicMetrePerHour, "m3/h", "Nm3/h", "m3", "Nm3", false},
    {unit::kCubicMetrePerMinute, "m3/min", "Nm3/min", "m3", "Nm3", false},
    {unit::kLitrePerMinute, "l/min", "Nl/min", "l", "Nl", true},
    {unit::kLitrePerSecond, "l/s", "Nl/s", "l", "Nl", true},
    {unit::kCubicFeetPerMinute, "cfm", nullptr, "cf", nullptr, false},
    {unit::kKilogramPerSecond, "kg/s", nullptr, "kg", nullptr, false},
    {unit::kKilogramPerMinute, "kg/min", nullptr, "kg", nullptr, false},
    {unit::kKilogramPerHour, "kg/h", nullptr, "kg", nullptr, false},
    {unit::kTonnePerHour, "t/h", nullptr, "t", nullptr, false},
    {unit::kPoundPerHour, "lb/h", nullptr, "lb", nullptr, false},
}};

FlowUnitLabels FlowSettingsLabels(int flow_code, bool norm, bool consumption_in_cubic_metres) {
  for (const FlowUnitLabelRow& row : kFlowUnitLabelRows) {
    if (row.flow_code != flow_code) continue;
    FlowUnitLabels out;
    out.norm_available = row.flow_norm != nullptr;
    // A Norm request on a row without a Norm form falls back to the plain labels.
    const bool use_norm = norm && out.norm_available;
    out.flow = use_norm ? row.flow_norm : row.flow_plain;
    // Only the l/min and l/s rows let the m3 choice override l.
    if (row.consumption_selectable && consumption_in_cubic_metres) {
      out.consumption = use_norm ? "Nm3" : "m3";
    } else {
      out.consumption = use_norm ? row.consumption_norm : row.consumption_plain;
    }
    return out;
  }
  // No row for the code gives empty labels and norm_available false.
  return {};
}

}  // namespace flow
