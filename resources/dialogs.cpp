/*
 * Maps numeric dialog ids to their layout tables. FindDialog returns a pointer, or null for an
 * unknown id. DialogById wraps it for ids that must exist and stops the program otherwise.
 */
#include "resources/dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace res {

// Each case returns the address of the static table inside the matching function, so repeated
// calls give the same pointer. For example, FindDialog(111) always points at the analog output
// layout.
const ui::DialogLayout* FindDialog(int id) {
  switch (id) {
    case 100:
      return &AboutDialog();
    case 102:
      return &MainWindowDialog();
    case 111:
      return &AnalogOutputDialog();
    case 133:
      return &DisplaySettingsDialog();
    case 134:
      return &ZeroFlowDialog();
    case 142:
      return &FlowSettingsDialog();
    case 143:
      return &PasswordDialog();
    case 146:
      return &ConnectDialog();
    case 177:
      return &CommSettingsDialog();
    case 181:
      return &MBusSettingsDialog();
    case 180:
      return &PropertiesDialog();
    case 183:
      return &PressureDialog();
    case 186:
      return &InsertionDepthDialog();
    case 210:
      return &RecordSettingsDialog();
    case 220:
      return &HistoryDialog();
    case 231:
      return &CompareSettingsDialog();
    case 240:
      return &WorkProgressDialog();
    case 241:
      return &TrafficDialog();
    case 250:
      return &NetworkPortDialog();
    // Any id not listed gives nullptr.
    default:
      return nullptr;
  }
}

const ui::DialogLayout& DialogById(int id) {
  const ui::DialogLayout* layout = FindDialog(id);
  if (!layout) {
    std::fprintf(stderr, "velmor: dialog resource %d is missing from this build\n", id);
    // abort ends the process at once without returning, so no null reference can reach the caller.
    // For id 999, the message names 999 before the process stops.
    std::abort();
  }
  return *layout;
}

}  // namespace res
