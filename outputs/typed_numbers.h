#pragma once
// Numbers typed into the settings dialogs, read as leniently as everywhere else in the program
// (the longest leading number counts, no number reads as 0) but wide enough that a value too big
// for its field is seen as too big instead of being cut down to fit.
#include <cstdint>
#include <string>

namespace outputs {

// Leading blanks, an optional sign and decimal digits; saturates far outside any 32-bit field.
int64_t LenientWideInt(const std::string& text);
// Leading blanks, an optional "0x" (blanks may follow it, as a "0x%4X" text has them), then
// hexadecimal digits; saturates far outside any 32-bit field.
int64_t LenientHex(const std::string& text);

}  // namespace outputs
