#pragma once
// The 8-bit checksum of the 'J', 'I' and 'V' commands and of the structured envelope: the two's
// complement of the byte sum, so that the covered bytes plus the checksum sum to 0 modulo 256.
#include <cstdint>

namespace device {

uint8_t Checksum8(const uint8_t* bytes, int count);

// True when the byte right after the `count` covered bytes is their Checksum8.
bool ChecksumFollows(const uint8_t* bytes, int count);

}  // namespace device
