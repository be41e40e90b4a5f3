#include "outputs/mbus_config_file.h"

#include <cstdio>
#include <fstream>

namespace outputs {

std::optional<Block> ReadMBusConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Block block{};
  in.read(reinterpret_cast<char*>(block.data()), kBlockSize);
  if (in.gcount() != kBlockSize) return std::nullopt;
  return block;
}

bool WriteMBusConfig(const Block& block, const std::string& path) {
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(block.data()), kBlockSize);
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace outputs
