#pragma once
// Checks of what the user types for a recording, with a message that names the field.
#include <string>
#include <string_view>

namespace recording {

inline constexpr int kMinIntervalSeconds = 2;  // the poll period: a shorter interval has no poll
inline constexpr int kMaxFileNameLength = 19;
inline constexpr int kMaxDescriptionLength = 99;  // bytes of UTF-8

// The interval from its hours (0 to 99), minutes and seconds (0 to 59), one or two digits each;
// false with the message when a field is not such a number or the whole is below two seconds.
bool IntervalSeconds(std::string_view hours, std::string_view minutes, std::string_view seconds,
                     int& total, std::string& error);
// "HH:MM:SS" (hours may have more digits) as seconds; false when it is not such a time.
bool ParseClockTime(std::string_view text, long& seconds);
// "HH:MM:SS".
std::string FormatClockTime(long seconds);
// The file name: at most 19 characters, no path separators or control characters; empty is allowed
// (the file is then named by its date and time alone).
bool CheckFileName(std::string_view name, std::string& error);
bool CheckDescription(std::string_view text, std::string& error);

}  // namespace recording
