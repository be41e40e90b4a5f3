#pragma once
// `velmor report FILE.pdf`: the main window without a screen connects with the stored channel
// settings, writes the service report and disconnects.
#include <ostream>

#include "app/app_context.h"
#include "app/options.h"
#include "ui/headless/headless_toolkit.h"

namespace app {

// 0 when the report was written; 1 when the sensor did not answer or the file could not be
// written (the reason on `err`).
int RunReportCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                     std::ostream& err);

}  // namespace app
