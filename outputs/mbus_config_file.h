#pragma once
// lumenmbusconfig.dat: the last M-Bus settings block written to a sensor, 22 raw bytes in the
// state folder, so that a replacement sensor can be given the same settings.
#include <optional>
#include <string>

#include "outputs/settings/bus_blocks.h"

namespace outputs {

inline constexpr char kMBusConfigFile[] = "lumenmbusconfig.dat";

// The first 22 bytes of the file; nothing when it is missing, unreadable, shorter or not a
// regular file (a FIFO or link of that name is left alone).
std::optional<Block> ReadMBusConfig(const std::string& path);
// Replaces the file as a whole (written beside it, then renamed), so that a failed write never
// leaves a damaged file behind. False when it could not be written or something other than a
// regular file has its name.
bool WriteMBusConfig(const Block& block, const std::string& path);

}  // namespace outputs
