#pragma once
// The one rule for text that comes from a sensor (its device name, the Bluetooth module's name,
// the gas name the flow settings keep) and for text typed to go to one. Sensors carry the bytes
// the PC that named them wrote, in that PC's code page; the program shows, saves and journals
// UTF-8. Valid UTF-8 is taken as it is; anything else is read in the code page chosen for the
// run (Windows-1252 unless told otherwise). The bytes themselves are kept beside the text by
// whoever keeps the text (settings files and the history's raw cells), so nothing is lost.
// Conversions go through the host (platform/code_page.h).
#include <string>
#include <string_view>

namespace platform {

// The code page of a sensor text that is not UTF-8 unless the run names another.
inline constexpr char kDefaultCodePage[] = "WINDOWS-1252";

// True when the C library can convert between `code_page` and UTF-8 ("GB2312", "CP1250", ...).
bool KnownCodePage(const std::string& code_page);

bool IsValidUtf8(std::string_view bytes);

// The text of sensor bytes as UTF-8: the bytes as they are when they are valid UTF-8, else read
// in `code_page`; a byte that code page does not hold reads as U+FFFD. Never fails, and the
// result is always valid UTF-8.
std::string SensorText(std::string_view bytes, const std::string& code_page = kDefaultCodePage);

// The bytes of `text` (UTF-8, as typed) in `code_page`: pure ASCII as it is, anything else
// converted. False when the code page cannot hold a character; `refused` is then that character
// (as UTF-8), or the whole text when it is not UTF-8 at all.
bool EncodeSensorText(std::string_view text, const std::string& code_page, std::string& bytes,
                      std::string& refused);

// The longest start of `bytes` (text in `code_page`, as EncodeSensorText gives it) that is at
// most `max_bytes` long and ends between two characters: a field of fixed size never keeps half
// of a double-byte character (GB2312 and the like). Without a conversion for the code page, the
// first `max_bytes` bytes.
std::string_view CutSensorBytes(std::string_view bytes, const std::string& code_page,
                                size_t max_bytes);

}  // namespace platform
