// velmor-sim: virtual sensors for the program on a machine without any. Serves the sensors of
// the command line until interrupted; prints what it serves and then "ready" on standard output.
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/virtual_sensor_folder.h"
#include "sim/process/sim_options.h"
#include "sim/process/sim_server.h"
#include "velmor_version.h"

namespace {

// OnSignal sets this flag and SimServer::Run reads it between rounds; volatile sig_atomic_t is the
// type a handler may write.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  sim::SimOptions options;
  std::string error;
  // A bad command line exits with status 2 and prints the usage on standard error. --help and
  // --version exit with 0 before any folder is claimed or handler installed.
  if (!sim::ParseSimOptions(argc, argv, options, error, platform::DefaultVirtualSensorFolder())) {
    std::fprintf(stderr, "velmor-sim: %s\n%s", error.c_str(), sim::SimUsageText());
    return 2;
  }
  if (options.help) {
    std::fputs(sim::SimUsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs("velmor-sim " VELMOR_VERSION "\n", stdout);
    return 0;
  }
  // The handler only raises g_stop; Run then ends after its current round, which waits at most one
  // second.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // With SIGPIPE ignored, a write to a client that has closed returns an error instead of ending
  // the process.
  std::signal(SIGPIPE, SIG_IGN);

  // The shared folder is set only when ParseSimOptions chose the default for a missing --port-dir
  // or --bt-socket; it is released again below.
  if (!options.shared_folder.empty() &&
      !platform::ClaimVirtualSensorFolder(options.shared_folder, error)) {
    std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  {
    // The server lives in this block so that its destructor closes the lines and removes the
    // socket before the folder is released.
    sim::SimServer server(options);
    if (server.Start(error)) {
      std::fputs(server.Describe().c_str(), stdout);
      std::fputs("ready\n", stdout);
      // When standard output is not a terminal it is fully buffered; the flush lets a reader see
      // "ready" at once.
      std::fflush(stdout);
      server.Run(g_stop);
    } else {
      std::fprintf(stderr, "velmor-sim: %s\n", error.c_str());
      status = 1;
    }
  }
  if (!options.shared_folder.empty()) platform::ReleaseVirtualSensorFolder(options.shared_folder);
  return status;
}
