/*
 * Turns argv into an Options value, or into false with a one-line reason in `error`. The first
 * argument may name a command (record, history, report, trend, scan, save-settings, compare,
 * restore, or line with its subcommand in the second). The loop then matches each later argument
 * against the options, where many are accepted only under the command that set its flag. Once the
 * loop ends, a run of checks rejects combinations and missing operands. Most of those checks are
 * skipped when --help was given, so that `velmor <command> --help` always parses.
 */
#include "app/options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/files.h"
#include "platform/sensor_text.h"
#include "recording/settings_check.h"

namespace app {
namespace {

// Exactly 64 characters from the lower-case hex set. Upper-case digits, a trailing newline or any
// other length fail, so a pasted digest must be trimmed before it gets here.
bool IsDigest(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The first word of the file: a digest alone, or the output of sha256sum, both fit.
bool ReadDigestFile(const std::string& path, std::string& digest, std::string& error) {
  // The cap is passed to ReadWholeFile. Any status other than kOk is reported as the same "cannot
  // read" message, whatever the cause.
  constexpr size_t kMaxBytes = 4096;
  std::vector<uint8_t> bytes;
  if (platform::ReadWholeFile(path, kMaxBytes, bytes) != platform::FileStatus::kOk) {
    error = "cannot read the service password file " + path;
    return false;
  }
  const std::string text(bytes.begin(), bytes.end());
  // Takes the first whitespace-delimited word. For example, "  <64 digits>  pw.txt\n" gives
  // begin=2 and end at the blank after the digits. With no whitespace after the word, end is npos
  // and substr keeps the rest of the text. A file that is empty or all whitespace leaves the
  // digest empty, which then fails IsDigest.
  const size_t begin = text.find_first_not_of(" \t\r\n");
  const size_t end = begin == std::string::npos ? begin : text.find_first_of(" \t\r\n", begin);
  digest = begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
  if (!IsDigest(digest)) {
    // Cleared so that the caller's out.password_sha256, passed in as `digest`, stays empty on
    // failure.
    digest.clear();
    error = "the service password file " + path +
            " must begin with 64 lower-case hexadecimal digits (the SHA-256 digest)";
    return false;
  }
  return true;
}

// "A-B" with 1 <= A <= B <= 247; "A" alone is the range of one address.
bool ParseSlaveRange(const std::string& text, int& first, int& last) {
  // Without a dash, a is the whole text (substr(0, npos)) and b repeats it. "5-9" gives 5 and 9,
  // "12" gives 12 and 12. "5-" leaves b empty and fails. "3-4-5" puts "4-5" in b, which fails the
  // digit test.
  const size_t dash = text.find('-');
  const std::string a = text.substr(0, dash);
  const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
  auto number = [](const std::string& t, int& out) {
    // The three-digit limit keeps atoi from overflowing. Leading zeros pass: "007" reads as 7,
    // while "0" and "248" fail the 1..247 test.
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::atoi(t.c_str());
    return out >= 1 && out <= 247;
  };
  int x = 0, y = 0;
  // `first` and `last` are written only on success, so a failed parse leaves the caller's values
  // untouched.
  if (!number(a, x) || !number(b, y) || x > y) return false;
  first = x;
  last = y;
  return true;
}

// The arguments of `velmor line`: true when `arg` was one of them (its value taken from argv),
// false when not, with `error` set when it was but its value was bad.
bool ParseLineArgument(int argc, char** argv, int& i, Options& out, std::string& error) {
  const std::string arg = argv[i];
  if (arg == "--rescan") {
    out.line_rescan = true;
  } else if (arg == "--yes" && out.line_command == "clone") {
    out.line_yes = true;
  } else if (arg == "--stop-on-failure" && out.line_command == "clone") {
    out.line_stop_on_failure = true;
  } else if (arg == "--sensors") {
    // A missing value gives an empty list. The loop then still runs once on an empty piece and
    // reports the error.
    const std::string list = i + 1 < argc ? argv[++i] : "";
    // Walks comma-separated pieces. The bound is inclusive and comma is clamped to size(), so the
    // last piece ends at the end of the text. at = size()+1 then ends the loop. "3,5-9" adds
    // 3,5,6,7,8,9. "3," fails on its empty second piece. Duplicates and repeated --sensors options
    // all append.
    for (size_t at = 0; at <= list.size();) {
      const size_t comma = std::min(list.find(',', at), list.size());
      int first = 0, last = 0;
      if (!ParseSlaveRange(list.substr(at, comma - at), first, last)) {
        error = "--sensors takes slave addresses and ranges, as 3,5-9, not \"" + list + "\"";
        return false;
      }
      for (int a = first; a <= last; ++a) out.line_sensors.push_back(a);
      at = comma + 1;
    }
  } else if (!arg.empty() && arg[0] != '-') {
    // Any bare word is taken as an operand here. Whether the count fits the subcommand is checked
    // only after the loop, in CheckLineOptions.
    out.line_operands.push_back(arg);
  } else {
    // Returns false with `error` left empty, and the caller turns that into "unknown option".
    return false;
  }
  return true;
}

// What each `velmor line` command needs.
bool CheckLineOptions(const Options& out, std::string& error) {
  const std::string& c = out.line_command;
  // Only readdress takes two operands (OLD NEW); save, compare, clone and report take one.
  const size_t need = c == "readdress" ? 2 : 1;
  // "line" with no subcommand arrives here as "(none)" from ParseOptions and gets this list of
  // subcommands.
  if (c != "save" && c != "compare" && c != "clone" && c != "readdress" && c != "report") {
    error = "line takes save DIR, compare FILE, clone FILE, readdress OLD NEW or report FILE.pdf";
    return false;
  }
  if (!out.script.empty()) {
    error = "line and --script do not go together";
    return false;
  }
  if (out.line_operands.size() != need) {
    error = "line " + c + " needs " +
            (c == "save"        ? "the folder DIR"
             : c == "readdress" ? "the slave addresses OLD and NEW"
             : c == "report"    ? "the FILE.pdf to write"
                                : "the settings FILE");
    return false;
  }
  if (c == "readdress") {
    for (const std::string& a : out.line_operands) {
      int first = 0, last = 0;
      // first != last rejects ranges such as "3-5", so each operand must be a single address from
      // 1 to 247.
      if (!ParseSlaveRange(a, first, last) || first != last) {
        error = "line readdress takes two slave addresses from 1 to 247, not \"" + a + "\"";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

const char* UsageText() {
  return "usage: velmor [--script FILE] [--port COMn=PATH]... [--port-dir DIR] [--bt-sim PATH]\n"
         "              [--traffic] [--traffic-file PATH]\n"
         "              [--service-password-sha256 HEX | --service-password-file FILE]\n"
         "       velmor history [--serial N] [--csv FILE]\n"
         "       velmor history sync [--team-history FILE]\n"
         "       velmor history server-init\n"
         "       velmor report [--technician NAME] [--port COMn=PATH]... [--port-dir DIR]\n"
         "              [--bt-sim PATH] FILE.pdf\n"
         "       velmor trend FILE.csv\n"
         "       velmor scan [--range A-B] [--all-settings] [--csv FILE | --json FILE]\n"
         "              [--port COMn=PATH]... [--port-dir DIR] [--traffic]\n"
         "       velmor line save DIR | compare FILE | clone FILE [--yes] [--stop-on-failure]\n"
         "              | readdress OLD NEW | report FILE.pdf  [--sensors LIST] [--rescan]\n"
         "       velmor --help | --version\n"
         "       velmor record --interval HH:MM:SS [--average] [--duration HH:MM:SS]\n"
         "              [--port COMn=PATH]... [--port-dir DIR] [--bt-sim PATH] [--traffic]\n"
         "              FILE.csv\n"
         "       velmor save-settings FILE | compare FILE | restore FILE [--yes]\n"
         "              [--port COMn=PATH]... [--port-dir DIR] [--bt-sim PATH] [--traffic]\n"
         "  --script FILE      run the scenario FILE without a window and print a transcript\n"
         "  --port COMn=PATH   use the serial device PATH for COMn (n = 1 to 9); PATH may be\n"
         "                     a serial device server's port: tcp://HOST:PORT (raw) or\n"
         "                     rfc2217://HOST:PORT (Telnet COM port control)\n"
         "  --port-dir DIR     use DIR/COMn for COMn where it exists (virtual sensors put\n"
         "                     their pseudo-terminals there)\n"
         "  --bt-sim PATH      list and connect Bluetooth sensors of the virtual sensor\n"
         "                     served on the local socket PATH instead of the host's Bluetooth\n"
         "  --traffic          print every request and reply, with its channel and time,\n"
         "                     to standard error\n"
         "  --traffic-file PATH\n"
         "                     write the same lines into the file PATH (created, or emptied),\n"
         "                     each as it happens; also with record, report and the settings\n"
         "                     commands\n"
         "  --service-password-sha256 HEX\n"
         "                     the SHA-256 digest of the service password that opens the\n"
         "                     calibration dialogs (the default is the usual service password)\n"
         "  --service-password-file FILE\n"
         "                     the same digest read from FILE (its first word), out of sight\n"
         "                     of other users' process lists\n"
         "  --history PATH     keep the service history in the database PATH (default:\n"
         "                     $XDG_DATA_HOME/velmor/history.sqlite)\n"
         "  --no-history       run without a service history\n"
         "  --technician NAME  the technician named on the service report (default: the\n"
         "                     login account's full name, else its login name)\n"
         "  --code-page NAME   read the sensor's texts (device name, Bluetooth name, gas name)\n"
         "                     that are not UTF-8 in the code page NAME, and write typed\n"
         "                     names in it (default WINDOWS-1252; for instance GB2312)\n"
         "  --help             print this text and the folders this run would use\n"
         "  --version          print the version\n"
         "  record             connect with the stored channel settings and record the online\n"
         "                     values into the new file FILE.csv, one row every --interval\n"
         "                     (the last poll, or with --average the mean of the polls of\n"
         "                     the interval),\n"
         "                     until --duration has passed or the program is interrupted\n"
         "  save-settings      connect with the stored channel settings and save every\n"
         "                     settings area of the sensor to the settings file FILE\n"
         "  compare            list the fields in which the sensor differs from FILE\n"
         "                     (exit status 1 when any does)\n"
         "  restore            write the areas that differ from FILE to the sensor; onto\n"
         "                     another serial number only with --yes\n"
         "  history            print the service history newest first (--serial N: of one\n"
         "                     sensor), or write it as CSV to --csv FILE\n"
         "  history sync       push this laptop's entries to the team's server and pull the\n"
         "                     others' (exit status 1 when the server cannot be reached or\n"
         "                     refuses, with the reason)\n"
         "  history server-init\n"
         "                     print the SQL that sets up the team's server, for review\n"
         "  --team-history FILE\n"
         "                     the team's server as a connection string in FILE, mode 0600\n"
         "                     (default: team-history.conf in the state folder); the password\n"
         "                     goes into the password file ~/.pgpass\n"
         "  report             connect with the stored channel settings and write the service\n"
         "                     report FILE.pdf\n"
         "  trend              show the recording FILE.csv in the trend window (no sensor)\n"
         "  scan               ask every Modbus slave address (--range A-B: A to B) on the\n"
         "                     stored Modbus port and settings and list each sensor that\n"
         "                     answers, one a line (--csv or --json FILE: also into FILE);\n"
         "                     --all-settings tries every baud rate and parity until one\n"
         "                     answers (exit status 1 when no sensor answered)\n"
         "  line               each sensor of the stored Modbus port's last scan (--rescan:\n"
         "                     a new scan; --sensors 3,5-9: these addresses) connected in\n"
         "                     turn: save its settings into DIR/SERIAL.json, compare it with\n"
         "                     FILE, clone FILE onto it (listed only, written with --yes),\n"
         "                     give the sensor at OLD the address NEW, or one report PDF\n"
         "Without --port, COMn is /dev/ttyS<n-1>.\n";
}

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  // Starts from defaults so that nothing from an earlier call survives, even when parsing fails
  // partway.
  out = Options{};
  out.empty_command_line = argc <= 1;
  int first = 1;
  // Only argv[1] is looked at, so at most one command flag is set. Setting `first` to 2 keeps the
  // command word out of the option loop.
  if (argc > 1 && std::string(argv[1]) == "record") {
    out.record = true;
    first = 2;
  } else if (argc > 1 && std::string(argv[1]) == "history") {
    out.history = true;
    first = 2;
  } else if (argc > 1 && std::string(argv[1]) == "report") {
    out.report = true;
    first = 2;
  } else if (argc > 1 && std::string(argv[1]) == "trend") {
    out.trend = true;
    first = 2;
  } else if (argc > 1 && std::string(argv[1]) == "scan") {
    out.scan = true;
    first = 2;
  }
  if (argc > 1) {
    const std::string command = argv[1];
    if (command == "save-settings" || command == "compare" || command == "restore") {
      out.settings_command = command;
      first = 2;
    }
  }
  if (argc > 1 && std::string(argv[1]) == "line") {
    // The subcommand is argv[2]. When "line" is the only argument, first = min(argc, 3) = 2 =
    // argc, so the loop does not run, and "(none)" is rejected after it.
    out.line_command = argc > 2 ? argv[2] : "(none)";
    first = std::min(argc, 3);
  }
  const bool settings = !out.settings_command.empty();
  // Sets `error` itself, so callers only need to return false.
  auto clock_time = [&](const std::string& option, const std::string& text, long& seconds) {
    if (!recording::ParseClockTime(text, seconds)) {
      error = option + " takes HH:MM:SS, not \"" + text + "\"";
      return false;
    }
    return true;
  };
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and advances i past it, so the loop does not see the value again. As
    // the last argument, the option fails with "<option> needs a value".
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--script") {
      if (!value(out.script)) return false;
    } else if (arg == "--port") {
      std::string v;
      if (!value(v)) return false;
      out.port_overrides.push_back(v);
    } else if (arg == "--port-dir") {
      if (!value(out.port_dir)) return false;
    } else if (arg == "--bt-sim") {
      if (!value(out.bluetooth_sim)) return false;
    } else if (arg == "--service-password-sha256" || arg == "--service-password-file") {
      // Both forms fill the same field, so giving either form twice, or one of each, is rejected.
      if (!out.password_sha256.empty()) {
        error = "the service password digest is given twice";
        return false;
      }
      std::string v;
      if (!value(v)) return false;
      if (arg == "--service-password-file") {
        if (!ReadDigestFile(v, out.password_sha256, error)) return false;
      } else if (IsDigest(v)) {
        out.password_sha256 = v;
      } else {
        error = "--service-password-sha256 takes 64 lower-case hexadecimal digits";
        return false;
      }
    } else if (arg == "--traffic") {
      out.traffic = true;
    } else if (arg == "--traffic-file") {
      if (!value(out.traffic_file)) return false;
      if (out.traffic_file.empty()) {
        error = "--traffic-file needs a file name";
        return false;
      }
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else if (out.record && arg == "--interval") {
      std::string v;
      if (!value(v) || !clock_time(arg, v, out.record_interval_s)) return false;
      // Compared with recording::kMinIntervalSeconds after ParseClockTime succeeds.
      if (out.record_interval_s < recording::kMinIntervalSeconds) {
        error = "--interval must be at least 00:00:02 (the values are read every 2 seconds)";
        return false;
      }
    } else if (out.record && arg == "--duration") {
      std::string v;
      if (!value(v) || !clock_time(arg, v, out.record_duration_s)) return false;
      if (out.record_duration_s == 0) {
        error = "--duration must be longer than 00:00:00";
        return false;
      }
    } else if (arg == "--history") {
      if (!value(out.history_path)) return false;
      if (out.history_path.empty()) {
        error = "--history needs a file name";
        return false;
      }
    } else if (arg == "--technician") {
      if (!value(out.technician)) return false;
    } else if (arg == "--code-page") {
      if (!value(out.code_page)) return false;
      if (!platform::KnownCodePage(out.code_page)) {
        error = "--code-page: the code page \"" + out.code_page + "\" is not known here";
        return false;
      }
    } else if (arg == "--no-history") {
      out.no_history = true;
    } else if (out.history && arg == "--serial") {
      std::string v;
      if (!value(v)) return false;
      char* end = nullptr;
      errno = 0;
      // The checks on errno and `end` reject "", "12x" and out-of-range text. The comparison with
      // the INT32 bounds covers platforms where long is wider than 32 bits. Negative serials such
      // as "-5" are accepted.
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != 0 || errno != 0 || n < INT32_MIN || n > INT32_MAX) {
        error = "--serial takes a serial number, not \"" + v + "\"";
        return false;
      }
      out.history_serial = static_cast<int32_t>(n);
      out.history_serial_given = true;
    } else if (out.history && arg == "--csv") {
      if (!value(out.history_csv)) return false;
    } else if (out.history && (arg == "sync" || arg == "server-init") &&
               out.history_action.empty()) {
      out.history_action = arg;
    } else if (arg == "--team-history") {
      if (!value(out.team_history_file)) return false;
      if (out.team_history_file.empty()) {
        error = "--team-history needs a file name";
        return false;
      }
    } else if (out.scan && arg == "--range") {
      std::string v;
      if (!value(v)) return false;
      if (!ParseSlaveRange(v, out.scan_first, out.scan_last)) {
        error = "--range takes A-B, slave addresses 1 to 247 with A at most B, not \"" + v + "\"";
        return false;
      }
    } else if (out.scan && arg == "--all-settings") {
      out.scan_all_settings = true;
    } else if (out.scan && arg == "--csv") {
      if (!value(out.scan_csv)) return false;
    } else if (out.scan && arg == "--json") {
      if (!value(out.scan_json)) return false;
    } else if (out.report && !arg.empty() && arg[0] != '-' && out.report_file.empty()) {
      out.report_file = arg;
    } else if (out.trend && !arg.empty() && arg[0] != '-' && out.trend_file.empty()) {
      out.trend_file = arg;
    } else if (out.record && arg == "--average") {
      out.record_average = true;
    } else if (out.record && !arg.empty() && arg[0] != '-' && out.record_file.empty()) {
      out.record_file = arg;
    } else if (out.settings_command == "restore" && arg == "--yes") {
      out.settings_yes = true;
    } else if (settings && !arg.empty() && arg[0] != '-' && out.settings_file.empty()) {
      out.settings_file = arg;
    } else if (!out.line_command.empty() && ParseLineArgument(argc, argv, i, out, error)) {
    } else {
      // Keeps the message ParseLineArgument may have set for a bad --sensors value, instead of the
      // generic one.
      if (error.empty()) error = "unknown option " + arg;
      return false;
    }
  }
  // Runs after the loop so that options given after the operands still count. It is skipped for
  // --help, which is matched earlier in the loop.
  if (!out.line_command.empty() && !out.help && !CheckLineOptions(out, error)) return false;
  if (settings && !out.help) {
    if (!out.script.empty()) {
      error = out.settings_command + " and --script do not go together";
      return false;
    }
    if (out.settings_file.empty()) {
      error = out.settings_command + " needs the settings FILE";
      return false;
    }
  }
  // Help is let through here as well. Main dispatches history before looking at --help only when
  // help is not set.
  if ((out.history || out.report) && !out.script.empty() && !out.help) {
    error = std::string(out.history ? "history" : "report") + " and --script do not go together";
    return false;
  }
  if (out.scan && !out.help) {
    if (!out.script.empty()) {
      error = "scan and --script do not go together";
      return false;
    }
    if (!out.scan_csv.empty() && !out.scan_json.empty()) {
      error = "scan writes either --csv FILE or --json FILE, not both";
      return false;
    }
  }
  // This conflict check has no help exemption: `history sync --csv F --help` still fails.
  if (!out.history_action.empty() && (out.history_serial_given || !out.history_csv.empty())) {
    error = "history " + out.history_action + " takes no --serial or --csv";
    return false;
  }
  if (out.history && out.no_history && !out.help) {
    error = "history and --no-history do not go together";
    return false;
  }
  // A report needs its PDF path even though the file is written only later, by the report command.
  if (out.report && out.report_file.empty() && !out.help) {
    error = "report needs the FILE.pdf to write";
    return false;
  }
  if (out.trend && !out.help) {
    if (!out.script.empty()) {
      error = "trend and --script do not go together";
      return false;
    }
    if (out.trend_file.empty()) {
      error = "trend needs the recording FILE.csv to show";
      return false;
    }
  }
  if (out.record && !out.help) {
    if (!out.script.empty()) {
      error = "record and --script do not go together";
      return false;
    }
    // A zero interval here means --interval was never accepted, since record has no other default
    // for it.
    if (out.record_interval_s == 0) {
      error = "record needs --interval HH:MM:SS";
      return false;
    }
    // Checked after the interval, so a command line missing both reports the interval first.
    if (out.record_file.empty()) {
      error = "record needs the FILE.csv to write";
      return false;
    }
  }
  return true;
}

}  // namespace app
