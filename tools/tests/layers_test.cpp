// The folders are layers and dependencies point downwards: a file includes only its own layer
// and the layers its own may use. A new folder must say where it stands before it builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each layer with the layers it may include (its own always). Support folders (tests, test
// fixtures, benchmarks, developer tools, fuzz targets) may include anything and are not listed.
const std::map<std::string, std::set<std::string>> kLayers = {
    {"bytes", {}},
    {"platform", {}},
    {"units", {}},
    {"recording", {"platform"}},
    {"history", {"recording", "platform"}},
    {"transport", {"platform"}},
    {"device", {"transport", "platform", "units"}},
    {"state", {"device", "platform"}},
    {"ui", {"platform", "recording"}},
    {"ui/headless", {"ui", "platform", "recording"}},
    {"ui/qt", {"ui", "platform", "recording"}},
    {"resources", {"ui"}},
    {"flow", {"device", "units"}},
    {"flow/settings", {"flow", "device", "transport", "units"}},
    {"outputs/settings", {"flow", "flow/settings", "state", "device", "transport", "units", "platform"}},
    {"areas", {"flow", "flow/settings", "outputs/settings", "state", "device", "transport", "units", "platform"}},
    {"configuration",
     {"areas", "history", "flow", "flow/settings", "outputs/settings", "state", "device", "transport", "units",
      "platform"}},
    {"flow/dialogs",
     {"configuration", "areas", "flow", "flow/settings", "history", "device", "transport", "units", "ui", "resources",
      "platform"}},
    {"connection", {"state", "device", "transport", "units", "ui", "resources", "platform"}},
    {"outputs",
     {"configuration", "areas", "outputs/settings", "flow", "flow/settings", "history", "state", "device", "transport", "units",
      "ui", "resources", "platform"}},
    {"calibration", {"areas", "history", "device", "transport", "units", "ui", "resources", "platform"}},
    {"app",
     {"configuration", "areas", "history", "calibration", "connection", "outputs", "outputs/settings", "flow",
      "flow/settings", "flow/dialogs", "state",
      "device", "transport", "units", "recording", "ui", "ui/headless", "ui/qt", "resources",
      "platform"}},
    {"sim", {"device", "transport", "units", "platform"}},
    {"sim/model", {"device", "units", "platform"}},
    {"sim/structured", {"sim/model", "device", "units"}},
    {"sim/commands", {"sim/model", "sim/structured", "device", "units"}},
    {"sim/frontends",
     {"sim/commands", "sim/structured", "sim/model", "device", "transport", "units", "platform"}},
    {"sim/inprocess", {"sim/frontends", "sim/model", "device", "transport", "platform"}},
    {"sim/process",
     {"sim/frontends", "sim/commands", "sim/model", "device", "transport", "units", "platform"}},
};

// Below every layer, and open to all of them.
const std::set<std::string> kBaseLayers = {"bytes"};

const std::set<std::string> kSupportFolders = {"testing", "bench", "tools", "fuzz", "build",
                                               "help",    "cmake", "scripts", "packaging"};

// The layer a path inside the tree belongs to: the longest listed folder it lies in.
std::string LayerOf(const std::string& path) {
  // Starts empty, so a path inside no listed folder comes back as the empty string, which callers
  // read as "no layer".
  std::string best;
  for (const auto& [layer, allowed] : kLayers) {
    // The `rfind(..., 0) == 0` test is a starts-with check on `layer + "/"`, so "flowx/a.h" does
    // not match "flow". For "flow/settings/x.h", both "flow" (4 chars) and "flow/settings" (13
    // chars) match, and the longer one wins.
    if ((path == layer || path.rfind(layer + "/", 0) == 0) && layer.size() > best.size())
      best = layer;
  }
  return best;
}

// Only a "tests" folder below some other folder counts, because the pattern needs a slash before
// it; a path starting with "tests/" does not match.
bool IsTestFile(const std::string& path) {
  return path.find("/tests/") != std::string::npos;
}

TEST(Layers, NoIncludeReachesUpOrSideways) {
  const fs::path root = VELMOR_SOURCE_DIR;
  // Captures the folder part of a quoted include whose folders are lowercase letters and
  // underscores. For `#include "flow/settings/x.h"` it captures "flow/settings". Angle-bracket
  // includes and quoted includes with no folder do not match.
  const std::regex include_line(R"re(^\s*#\s*include\s+"([a-z_]+(?:/[a-z_]+)*)/[^/"]+")re");
  std::vector<std::string> faults;
  int files = 0;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path rel = fs::relative(it->path(), root);
    const std::string top = rel.begin()->string();
    // Build trees (any folder CMake configured, whatever its name) hold generated files.
    const bool build_tree = it->is_directory() && fs::exists(it->path() / "CMakeCache.txt");
    // Skips hidden folders, support folders and any folder holding a CMakeCache.txt.
    if (it->is_directory() &&
        (top.empty() || top[0] == '.' || kSupportFolders.count(top) || build_tree)) {
      // Recursion is cut only when the entry is the top-level folder itself, so its whole subtree
      // is never visited.
      if (rel == fs::path(top)) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string path = rel.generic_string();
    // Files lying directly in the root belong to no folder and are not checked, and neither are
    // test files.
    if (IsTestFile(path) || rel.has_parent_path() == false) continue;
    const std::string layer = LayerOf(path);
    // This is how a new folder is made to declare its layer: each of its sources is reported until
    // the folder is added to kLayers.
    if (layer.empty()) {
      faults.push_back(path + ": its folder is in no layer");
      continue;
    }
    ++files;
    std::ifstream in(it->path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include_line)) continue;
      const std::string target = LayerOf(m[1].str());
      // Allowed without a table lookup: includes into folders outside every layer, into the file's
      // own layer, or into a base layer.
      if (target.empty() || target == layer || kBaseLayers.count(target)) continue;
      // Here `layer` is always a key of kLayers, since LayerOf returns only keys and the empty
      // case was handled above. A file in "flow/settings" including "flow/x.h" gets target "flow",
      // which is in its allowed set.
      if (!kLayers.at(layer).count(target))
        faults.push_back(path + " (" + layer + ") includes " + m[1].str() + " (" + target + ")");
    }
  }
  // If the root is wrong, the walk finds nothing and `faults` stays empty, so this file count is
  // what makes the test fail in that case.
  EXPECT_GT(files, 100) << "the tree was not found at " << root;
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// Checks the table itself: a layer must not list itself, since its own layer is allowed
// implicitly. Every name it lists must also be a key, or the include check could never place a
// file in that layer.
TEST(Layers, EveryAllowedLayerExistsAndNoneAllowsItself) {
  for (const auto& [layer, allowed] : kLayers) {
    EXPECT_EQ(allowed.count(layer), 0u) << layer;
    for (const std::string& a : allowed) EXPECT_TRUE(kLayers.count(a)) << layer << " -> " << a;
  }
}

}  // namespace
