#pragma once
// `velmor scan [--range A-B] [--all-settings] [--csv FILE | --json FILE]`: the sensors of the
// Modbus line on the stored Modbus port, found without a window, one line each.
#include <ostream>
#include <string>

#include "app/app_context.h"
#include "app/options.h"
#include "connection/modbus_scan.h"
#include "state/state_files.h"
#include "ui/headless/headless_toolkit.h"

namespace app {

// "Address 3: type 4, S/N 23051234, \"Tank A\", firmware 6.0, Analog Module with Modbus"; a
// collision says what to do about it.
std::string ScannedSensorLine(const connection::ScannedSensor& s);
// "9600 baud, 8,E,1"
std::string LineSettingText(const connection::LineSetting& setting);
// The list as CSV (a header, then a record per address) and as JSON (the setting and a list).
std::string ScanCsv(const connection::ScanResult& result);
std::string ScanJson(const connection::ScanResult& result);

// The scan of the stored Modbus channel `params`: its port, the range of `options`, its line
// setting first and, with --all-settings, every other.
connection::ScanRequest StoredLineScan(const CommParameters& params, const Options& options);

// Exit status: 0 at least one sensor answered; 1 none did, the port could not be opened, no
// Modbus channel is stored or the file could not be written. The list on `out`, the rest on
// `err`. A scan that was not interrupted is kept as the port's last scan (app/line_list.h).
int RunScanCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                   std::ostream& out, std::ostream& err);

}  // namespace app
