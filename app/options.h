#pragma once
// The program's command line.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sensor_text.h"

namespace app {

struct Options {
  std::string script;                       // --script FILE: headless run of a scenario
  std::vector<std::string> port_overrides;  // --port COMn=PATH
  std::string port_dir;                     // --port-dir DIR
  std::string bluetooth_sim;                // --bt-sim PATH: virtual Bluetooth devices on a socket
  std::string password_sha256;              // --service-password-sha256 HEX, or read from
                                            // --service-password-file FILE
  bool traffic = false;                     // --traffic: every request and reply to standard error
  std::string traffic_file;                 // --traffic-file PATH: the same lines into PATH
  bool help = false;
  bool version = false;  // --version
  // velmor record --interval HH:MM:SS [--average] [--duration HH:MM:SS] FILE.csv
  bool record = false;
  long record_interval_s = 0;
  bool record_average = false;
  long record_duration_s = 0;  // 0: until interrupted
  std::string record_file;
  // velmor save-settings FILE | compare FILE | restore FILE [--yes]
  std::string settings_command;  // "save-settings", "compare" or "restore"; empty otherwise
  std::string settings_file;
  bool settings_yes = false;  // restore: yes to every question (another serial number)
  // The service history: --history PATH chooses the database, --no-history runs without one.
  std::string history_path;
  bool no_history = false;
  // velmor history [--serial N] [--csv FILE]
  bool history = false;
  bool history_serial_given = false;
  int32_t history_serial = 0;
  std::string history_csv;
  // velmor history sync | server-init; --team-history FILE: the team's server (a libpq
  // connection string; default: team-history.conf in the state folder)
  std::string history_action;
  std::string team_history_file;
  // velmor report FILE.pdf
  bool report = false;
  std::string report_file;
  // velmor trend FILE.csv: a recording in the trend window, no sensor
  bool trend = false;
  std::string trend_file;
  // velmor scan [--range A-B] [--all-settings] [--csv FILE | --json FILE]
  bool scan = false;
  int scan_first = 1;
  int scan_last = 247;
  bool scan_all_settings = false;
  std::string scan_csv;
  std::string scan_json;
  // velmor line save DIR | compare FILE | clone FILE [--yes] [--stop-on-failure] |
  //   readdress OLD NEW | report FILE.pdf, each with [--sensors LIST] [--rescan]
  std::string line_command;                // one of those words; empty otherwise
  std::vector<std::string> line_operands;  // DIR, FILE, or OLD and NEW
  std::vector<int> line_sensors;           // --sensors 3,5-9: these addresses; empty: all listed
  bool line_rescan = false;                // --rescan: scan the line first, not the last scan
  bool line_yes = false;                   // clone: the batch confirmed beforehand
  bool line_stop_on_failure = false;       // clone: stop after the first sensor that failed
  // The technician named on the service report (window and report); empty: the login account's.
  std::string technician;
  // The code page of the sensor's texts that are not UTF-8 (platform/sensor_text.h).
  std::string code_page = platform::kDefaultCodePage;
  // An empty command line drives the service-kit lines differently (every DTR/RTS change
  // clears both); any argument, our own options included, counts as a command line.
  bool empty_command_line = true;
};

// Parses argv; on a bad command line returns false with the reason in `error`.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* UsageText();

}  // namespace app
