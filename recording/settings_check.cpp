/*
 * Checks recording fields as typed, each failure writing a sentence that names its field into
 * error. The interval parts go through SmallNumber, one or two digits under a cap; ParseClockTime
 * and FormatClockTime convert between seconds and HH:MM:SS.
 */
#include "recording/settings_check.h"

#include <cstdio>

namespace recording {
namespace {

// One or two digits.
bool SmallNumber(std::string_view text, int max, int& out) {
  // Three or more characters fail before any digit is read, so "007" is refused though it means 7.
  if (text.empty() || text.size() > 2) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

}  // namespace

bool IntervalSeconds(std::string_view hours, std::string_view minutes, std::string_view seconds,
                     int& total, std::string& error) {
  int h = 0, m = 0, s = 0;
  if (!SmallNumber(hours, 99, h)) {
    error = "Interval hours: enter a number from 0 to 99.";
    return false;
  }
  if (!SmallNumber(minutes, 59, m)) {
    error = "Interval minutes: enter a number from 0 to 59.";
    return false;
  }
  if (!SmallNumber(seconds, 59, s)) {
    error = "Interval seconds: enter a number from 0 to 59.";
    return false;
  }
  // total is set before the minimum check, so it is written even on failure; 0, 0, 1 gives 1 and
  // is refused.
  total = h * 3600 + m * 60 + s;
  if (total < kMinIntervalSeconds) {
    error = "Interval: at least 00:00:02 (the values are read every 2 seconds).";
    return false;
  }
  return true;
}

bool ParseClockTime(std::string_view text, long& seconds) {
  long parts[3] = {0, 0, 0};
  int part = 0;
  int digits = 0;
  for (char c : text) {
    if (c == ':') {
      // A colon needs a digit before it and at most two are allowed, so "::5" and "1:2:3:4" fail.
      if (digits == 0 || ++part > 2) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > (part == 0 ? 6 : 2)) return false;
      parts[part] = parts[part] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  // Needs exactly two colons and a digit after the last: "100:05:09" gives 360309 seconds.
  if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] > 59) return false;
  seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
  return true;
}

std::string FormatClockTime(long seconds) {
  char text[32];
  // Hours do not wrap at 24: 90061 seconds prints "25:01:01".
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

bool CheckFileName(std::string_view name, std::string& error) {
  if (name.size() > static_cast<size_t>(kMaxFileNameLength)) {
    error = "File name: at most 19 characters.";
    return false;
  }
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
      error = "File name: a name without path separators (/ or \\); the folder is chosen apart.";
      return false;
    }
  }
  // Only these exact names are refused; "..." passes.
  if (name == "." || name == "..") {
    error = "File name: \".\" and \"..\" are no file names.";
    return false;
  }
  return true;
}

bool CheckDescription(std::string_view text, std::string& error) {
  if (text.size() > static_cast<size_t>(kMaxDescriptionLength)) {
    error = "Description: at most 99 characters.";
    return false;
  }
  return true;
}

}  // namespace recording
