/*
 * Lines up two sets of area snapshots by area name and cell name, and lists each cell whose bytes
 * differ as display text. Compare walks the file's areas first, then adds the areas and cells only
 * the sensor has. AreasThatDiffer and DifferencesText condense or print that list, so the order of
 * Compare's output is the order in which areas are named and lines are shown.
 */
#include "configuration/compare.h"

#include <algorithm>

#include "configuration/settings_document.h"
#include "history/journal_target.h"

namespace configuration {

namespace {

// A linear search that returns the first match, so of two areas with the same name only the first
// is compared.
const AreaSnapshot* FindArea(const std::vector<AreaSnapshot>& areas, const std::string& name) {
  for (const AreaSnapshot& a : areas)
    if (a.name == name) return &a;
  return nullptr;
}

// The value of a cell for the list; the bytes as well when the value alone does not show the
// difference.
std::string Shown(const device::SettingsCell& c, bool with_bytes, const std::string& code_page) {
  std::string text = CellText(c, code_page);
  if (!with_bytes) return text;
  return text + " (" + history::HexBytes(c.bytes.data(), c.bytes.size()) + ")";
}

std::string Text(const nlohmann::ordered_json& v) {
  return v.is_string() ? v.get<std::string>() : v.dump();
}

}  // namespace

std::vector<Difference> Compare(const std::vector<AreaSnapshot>& file,
                                const std::vector<AreaSnapshot>& sensor,
                                const std::string& code_page) {
  std::vector<Difference> out;
  for (const AreaSnapshot& f : file) {
    const AreaSnapshot* s = FindArea(sensor, f.name);
    if (!s) {
      out.push_back({f.name, "(whole area)", "present", "not on this sensor or channel"});
      continue;
    }
    for (const device::SettingsCell& fc : f.cells) {
      const device::SettingsCell* sc = device::FindCell(s->cells, fc.name);
      if (!sc) {
        out.push_back({f.name, fc.name, CellText(fc, code_page), "(none)"});
        continue;
      }
      // Equal bytes count as equal settings, whatever the text says; only cells whose bytes differ
      // go on to be shown.
      if (sc->bytes == fc.bytes) continue;
      // A block with a layout of its own differs field by field.
      const nlohmann::ordered_json fv = CellJson(fc, code_page), sv = CellJson(*sc, code_page);
      if (fv.is_object() && sv.is_object()) {
        const size_t before = out.size();
        for (const auto& [key, value] : fv.items()) {
          if (sv.contains(key) && sv[key] == value) continue;
          out.push_back({f.name, fc.name + "." + key, Text(value),
                         sv.contains(key) ? Text(sv[key]) : "(none)"});
        }
        // When at least one field differed, the field lines stand for the cell. If the objects
        // matched field by field although the bytes did not, control falls through to a whole-cell
        // line so the difference still appears.
        if (out.size() > before) continue;
      }
      // When both cells read as the same text while their bytes differ, each side gets its bytes
      // in hex appended, so the line shows something that differs.
      const bool same_text = CellText(fc, code_page) == CellText(*sc, code_page);
      out.push_back(
          {f.name, fc.name, Shown(fc, same_text, code_page), Shown(*sc, same_text, code_page)});
    }
    for (const device::SettingsCell& sc : s->cells) {
      if (!device::FindCell(f.cells, sc.name))
        out.push_back({f.name, sc.name, "(none)", CellText(sc, code_page)});
    }
  }
  for (const AreaSnapshot& s : sensor) {
    if (!FindArea(file, s.name))
      out.push_back({s.name, "(whole area)", "not in the file", "present"});
  }
  return out;
}

std::vector<std::string> AreasThatDiffer(const std::vector<Difference>& differences) {
  std::vector<std::string> areas;
  for (const Difference& d : differences)
    if (std::find(areas.begin(), areas.end(), d.area) == areas.end()) areas.push_back(d.area);
  return areas;
}

std::string DifferenceLine(const Difference& d, DifferencesFor purpose) {
  // Both purposes put the sensor's value first. A restore uses an arrow toward what will be
  // written; a comparison uses a bar.
  const char* between = purpose == DifferencesFor::kRestore ? " -> " : " | ";
  return d.area + " / " + d.field + ": " + d.sensor_value + between + d.file_value;
}

std::string DifferencesText(const std::vector<Difference>& differences, DifferencesFor purpose) {
  if (differences.empty()) return "The sensor's settings are the same as the file's.";
  std::string text = purpose == DifferencesFor::kRestore
                         ? "Area / field: on the sensor now -> will be written\n"
                         : "Area / field: on the sensor now | in the file\n";
  for (const Difference& d : differences) text += DifferenceLine(d, purpose) + "\n";
  return text;
}

}  // namespace configuration
