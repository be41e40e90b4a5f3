#pragma once
// SHA-256, for keeping the service password as a digest rather than as text.
#include <array>
#include <cstdint>
#include <string>

namespace app {

std::array<uint8_t, 32> Sha256(const std::string& data);
std::string Sha256Hex(const std::string& data);

}  // namespace app
