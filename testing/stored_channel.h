#pragma once
// The channel choice as Properties and OK store it, for tests that start the program in a folder.
#include <filesystem>
#include <fstream>

namespace vtest {

// The service kit on COM1: CommunicationMode.ini and CommParameter.ini in `dir`.
inline void StoreServiceKitOnCom1(const std::filesystem::path& dir) {
  std::ofstream(dir / "CommunicationMode.ini", std::ios::binary).put(1);
  const char params[28] = {1};
  std::ofstream(dir / "CommParameter.ini", std::ios::binary).write(params, sizeof params);
}

}  // namespace vtest
