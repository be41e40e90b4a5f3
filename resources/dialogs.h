#pragma once
// Every dialog's resource table, by numeric id.
#include "ui/dialog_layout.h"

namespace res {

// The table of dialog `id`; nullptr for an unknown id.
const ui::DialogLayout* FindDialog(int id);
// The table of a dialog the program is known to have (aborts on an unknown id: a build fault).
const ui::DialogLayout& DialogById(int id);

const ui::DialogLayout& AboutDialog();            // 100
const ui::DialogLayout& MainWindowDialog();       // 102
const ui::DialogLayout& AnalogOutputDialog();     // 111
const ui::DialogLayout& DisplaySettingsDialog();  // 133
const ui::DialogLayout& ZeroFlowDialog();         // 134
const ui::DialogLayout& FlowSettingsDialog();     // 142
const ui::DialogLayout& PasswordDialog();         // 143
const ui::DialogLayout& ConnectDialog();          // 146
const ui::DialogLayout& CommSettingsDialog();     // 177
const ui::DialogLayout& PropertiesDialog();       // 180
const ui::DialogLayout& MBusSettingsDialog();     // 181
const ui::DialogLayout& PressureDialog();         // 183
const ui::DialogLayout& InsertionDepthDialog();   // 186
const ui::DialogLayout& RecordSettingsDialog();   // 210, our own
const ui::DialogLayout& HistoryDialog();          // 220, our own
const ui::DialogLayout& CompareSettingsDialog();  // 231, our own
const ui::DialogLayout& WorkProgressDialog();     // 240, our own
const ui::DialogLayout& TrafficDialog();          // 241, our own
const ui::DialogLayout& NetworkPortDialog();      // 250, our own

}  // namespace res
