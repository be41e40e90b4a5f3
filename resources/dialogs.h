#pragma once
// Every dialog's resource table, by numeric id.
#include "ui/dialog_spec.h"

namespace res {

// The table of dialog `id`; nullptr for an unknown id.
const ui::DialogSpec* FindDialog(int id);
// The table of a dialog the program is known to have (aborts on an unknown id: a build fault).
const ui::DialogSpec& DialogById(int id);

const ui::DialogSpec& AboutDialog();       // 100
const ui::DialogSpec& MainWindowDialog();  // 102
const ui::DialogSpec& AnalogOutputDialog();  // 111
const ui::DialogSpec& DisplaySettingsDialog();  // 133
const ui::DialogSpec& ZeroFlowDialog();    // 134
const ui::DialogSpec& FlowSettingsDialog();  // 142
const ui::DialogSpec& PasswordDialog();    // 143
const ui::DialogSpec& ConnectDialog();     // 146
const ui::DialogSpec& CommSettingsDialog();  // 177
const ui::DialogSpec& PropertiesDialog();  // 180
const ui::DialogSpec& MBusSettingsDialog();  // 181
const ui::DialogSpec& PressureDialog();    // 183
const ui::DialogSpec& InsertionDepthDialog();  // 186

}  // namespace res
