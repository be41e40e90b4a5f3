#pragma once
// `velmor save-settings FILE`, `velmor compare FILE`, `velmor restore FILE [--yes]`: the main
// window without a screen connects with the stored channel settings, runs the settings-file
// operation of its window, and disconnects.
#include <ostream>

#include "app/app_context.h"
#include "app/options.h"
#include "ui/headless/headless_toolkit.h"

namespace app {

// Exit status: 0 saved, no differences or restored; 1 differences, a refused or failed restore,
// or no connection; the reason or the differences on `err` (compare lists them on `out`).
int RunSettingsCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                       std::ostream& out, std::ostream& err);

}  // namespace app
