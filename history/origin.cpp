/*
 * Gives each laptop a lasting id of 32 lower-case hex digits, kept in the config folder and made
 * on first use, and random keys of the same shape for entries. LaptopId reads the file, trims
 * trailing newlines, carriage returns and spaces, and accepts only the exact shape IsKey checks.
 * Only a missing file leads to a new id being made and stored; a read failure or other content
 * gives "" with a reason.
 */
#include "history/origin.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <vector>

#include "platform/files.h"

namespace history {
namespace {

bool IsKey(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string RandomKey() {
  std::random_device source;
  std::string key;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    // Each of four 32-bit draws prints as eight zero-padded hex digits, so the key is always 32
    // characters.
    std::snprintf(part, sizeof part, "%08x", static_cast<uint32_t>(source()));
    key += part;
  }
  return key;
}

std::string LaptopId(const std::string& folder, std::string& error) {
  const std::string path = folder + "/" + kLaptopIdFile;
  std::vector<uint8_t> data;
  const platform::FileStatus read = platform::ReadRegularFile(path, 256, data);
  if (read == platform::FileStatus::kOk) {
    std::string text(data.begin(), data.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    if (IsKey(text)) return text;
    // Anything else in the file is not ours to guess at: it is left as it is.
    error = path + " does not hold a laptop id (32 hex digits)";
    return "";
  }
  if (read != platform::FileStatus::kMissing) {
    error = "cannot read " + path;
    return "";
  }
  const std::string id = RandomKey();
  const std::string text = id + "\n";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const platform::FileStatus wrote = platform::ReplaceRegularFile(path, bytes);
  if (wrote != platform::FileStatus::kOk) {
    error = path + " " + platform::WriteFailureReason(wrote);
    return "";
  }
  return id;
}

}  // namespace history
