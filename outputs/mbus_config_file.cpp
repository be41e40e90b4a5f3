/*
 * Loads and saves the fixed-size M-Bus settings block as raw bytes through the platform's
 * regular-file helpers, reporting either failure as no block or false.
 */
#include "outputs/mbus_config_file.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"

namespace outputs {

// Any read status other than kOk, or a read that brings back a number of bytes other than
// kBlockSize, gives no block.
std::optional<Block> ReadMBusConfig(const std::string& path) {
  std::vector<uint8_t> data;
  if (platform::ReadRegularFile(path, kBlockSize, data) != platform::FileStatus::kOk ||
      data.size() != static_cast<size_t>(kBlockSize)) {
    return std::nullopt;
  }
  Block block{};
  std::copy(data.begin(), data.end(), block.begin());
  return block;
}

// The block goes out as it is; success is only the platform's kOk status.
bool WriteMBusConfig(const Block& block, const std::string& path) {
  return platform::ReplaceRegularFile(path, block) == platform::FileStatus::kOk;
}

}  // namespace outputs
