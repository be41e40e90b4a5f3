#pragma once
// `velmor record`: the main window without a screen connects with the stored channel settings,
// records into a new file and disconnects when the duration has passed or `stop` is set (by
// SIGINT or SIGTERM).
#include <csignal>
#include <ostream>

#include "app/app_context.h"
#include "app/options.h"
#include "ui/headless/headless_toolkit.h"

namespace app {

// Exit status: 0 when the recording ran to its end or was interrupted, 1 when it could not start
// or stopped on a failure (the reason is written to `err`).
int RunRecordCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                     const volatile std::sig_atomic_t& stop, std::ostream& err);

}  // namespace app
