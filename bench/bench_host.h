#pragma once
// The host services of a run against the virtual sensor's ports in `port_dir`, without a service
// history: what the benchmarks that drive the program's own code need before they connect.
#include <cstdio>
#include <string>
#include <vector>

#include "app/host_services.h"
#include "app/options.h"

namespace bench {

inline bool HostForPortDir(const std::string& port_dir, app::HostServices& host) {
  std::vector<std::string> args = {"velmor", "--port-dir", port_dir, "--no-history"};
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  app::Options options;
  std::string error;
  if (!app::ParseOptions(static_cast<int>(argp.size()), argp.data(), options, error) ||
      !app::MakeHostServices(options, port_dir, host, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace bench
