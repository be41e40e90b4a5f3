#pragma once
// The differences between a settings file and a sensor (or any two sets of areas), field by field.
#include <string>
#include <vector>

#include "configuration/sensor_areas.h"
#include "platform/sensor_text.h"

namespace configuration {

struct Difference {
  std::string area;
  std::string field;
  std::string file_value;
  std::string sensor_value;
};

// Cells whose bytes differ, in the areas' order; an area only one side has is one line. Texts
// are read in `code_page` where they are not UTF-8.
std::vector<Difference> Compare(const std::vector<AreaSnapshot>& file,
                                const std::vector<AreaSnapshot>& sensor,
                                const std::string& code_page = platform::kDefaultCodePage);

// The names of the areas with at least one difference, in the order of `file`.
std::vector<std::string> AreasThatDiffer(const std::vector<Difference>& differences);

// The differences as lines under a heading, the sensor's value first: for Compare "area /
// field: sensor | file", for Restore "area / field: sensor -> file" (what is there now, then
// what will be written over it).
enum class DifferencesFor { kCompare, kRestore };
// One line of it: "area / field: sensor | file" (or "->" for a restore).
std::string DifferenceLine(const Difference& d, DifferencesFor purpose);
std::string DifferencesText(const std::vector<Difference>& differences,
                            DifferencesFor purpose = DifferencesFor::kCompare);

}  // namespace configuration
