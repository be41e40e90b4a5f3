#pragma once
// `velmor line save DIR | compare FILE | clone FILE | readdress OLD NEW | report FILE.pdf`: the
// batch work on the sensors of a Modbus line. The sensors are those of the stored Modbus port's
// last scan (or of a new one); the main window without a screen connects to each in turn, as its
// own journaled connection, with its slave address typed into Properties, does the work with the
// window's own operation, and disconnects. One line per sensor on standard output.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/options.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/service_report.h"

namespace app {

// Paints the batch report: the summary first, then a report per sensor, each from a new page.
using BatchReportWriter = std::function<bool(const std::vector<ui::ServiceReport>& reports,
                                             const std::string& path, std::string& error)>;

// Exit status: 0 every sensor done (no differences for compare); 1 a sensor failed or differs,
// the clone was not confirmed with --yes, a re-address was refused, or there was no list to work
// on; the reasons on `err`.
int RunLineCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                   std::ostream& out, std::ostream& err,
                   const BatchReportWriter& write_report = {});

}  // namespace app
