#include "app/options.h"

namespace app {

const char* UsageText() {
  return "usage: velmor [--script FILE] [--port COMn=PATH]... [--port-dir DIR] [--bt-sim PATH]\n"
         "              [--traffic] [--service-password-sha256 HEX]\n"
         "       velmor --help | --version\n"
         "  --script FILE      run the scenario FILE without a window and print a transcript\n"
         "  --port COMn=PATH   use the serial device PATH for COMn (n = 1 to 9)\n"
         "  --port-dir DIR     use DIR/COMn for COMn where it exists (virtual sensors put\n"
         "                     their pseudo-terminals there)\n"
         "  --bt-sim PATH      list and connect Bluetooth sensors of the virtual sensor\n"
         "                     served on the local socket PATH instead of the host's Bluetooth\n"
         "  --traffic          print every request and reply, with its channel and time,\n"
         "                     to standard error\n"
         "  --service-password-sha256 HEX\n"
         "                     the SHA-256 digest of the service password that opens the\n"
         "                     calibration dialogs (the default is the usual service password)\n"
         "  --help             print this text and the folders this run would use\n"
         "  --version          print the version\n"
         "Without --port, COMn is /dev/ttyS<n-1>.\n";
}

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
  out = Options{};
  out.empty_command_line = argc <= 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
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
    } else if (arg == "--service-password-sha256") {
      if (!value(out.password_sha256)) return false;
      if (out.password_sha256.size() != 64 ||
          out.password_sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
        error = "--service-password-sha256 takes 64 lower-case hexadecimal digits";
        return false;
      }
    } else if (arg == "--traffic") {
      out.traffic = true;
    } else if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--version") {
      out.version = true;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

}  // namespace app
