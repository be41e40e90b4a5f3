/*
 * Checksum8 negates the byte sum modulo 256; ChecksumFollows compares it with the byte at index
 * count.
 */
#include "device/checksum.h"

namespace device {

uint8_t Checksum8(const uint8_t* bytes, int count) {
  uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  // A sum of 0 casts 0x100 to 0.
  return static_cast<uint8_t>(0x100 - sum);
}

bool ChecksumFollows(const uint8_t* bytes, int count) {
  return Checksum8(bytes, count) == bytes[count];
}

}  // namespace device
