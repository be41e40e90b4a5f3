#pragma once
// `velmor history [--serial N] [--csv FILE]`: the service history without a window and without a
// sensor, newest first, as text on standard output or as a CSV file.
#include <ostream>

#include "app/options.h"
#include "history/journal.h"

namespace app {

// 0 on success; 1 when the history cannot be read or the CSV file cannot be written (the reason
// on `err`).
int RunHistoryCommand(const Options& options, history::Journal& journal, std::ostream& out,
                      std::ostream& err);

}  // namespace app
