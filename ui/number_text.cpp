/*
 * Reads numbers typed into fields in two ways. The lenient readers take the leading number of a
 * text and fall back to 0. The strict ones accept a text only when the whole of it is a plain
 * decimal number. The range helpers build on StrictDouble to check a value and word its message,
 * and ShownValues lets a dialog reuse a value as read while its field text is unchanged.
 */
#include "ui/number_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui {

int LenientInt(const std::string& text) {
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  // strtol gives 0 when no digits lead and saturates at LONG_MIN or LONG_MAX; the clamp then fits
  // int, so "  42abc" is 42 and "99999999999" is INT_MAX.
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

double LenientDouble(const std::string& text) {
  // strtod would also take "inf", "nan" and hexadecimal numbers, which nobody types as a setting.
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0.0;
  size_t j = i;
  if (text[j] == '+' || text[j] == '-') ++j;
  // After the optional sign a digit or point must follow, which turns away "inf" and "nan";
  // "-.5kg" reads as -0.5.
  if (j >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
    return 0.0;
  }
  if (text.compare(j, 2, "0x") == 0 || text.compare(j, 2, "0X") == 0) return 0.0;
  return std::strtod(text.c_str() + i, nullptr);
}

double LenientDoubleComma(std::string text) {
  // "1,5" reads as 1.5.
  std::replace(text.begin(), text.end(), ',', '.');
  return LenientDouble(text);
}

namespace {

// The text without the blanks around it.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Sign, digits with at most one point, an exponent only when `exponent`; at least one digit.
bool IsPlainNumber(const std::string& t, bool point_allowed) {
  // point_allowed governs the exponent too: ".5", "5." and "-2e3" pass, while "1e", "-" and
  // "1.2.3" fail.
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    if (IsDigit(t[i])) {
      digits = true;
    } else if (t[i] == '.' && point_allowed && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size() && point_allowed && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size() || !IsDigit(t[i])) return false;
    while (i < t.size() && IsDigit(t[i])) ++i;
  }
  return i == t.size();
}

std::string Figure(double v) {
  char text[32];
  // %.10g keeps ten significant digits and drops trailing zeros, so 2.5 shows as "2.5".
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

std::optional<double> StrictDouble(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  std::string t = Trimmed(text);
  if (!IsPlainNumber(t, true)) return std::nullopt;
  // from_chars reads the same number whatever the locale; it takes no leading '+'.
  const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  // "1e999" is out of range for from_chars and fails on ec.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int64_t> StrictInteger(const std::string& text) {
  std::string t = Trimmed(text);
  if (!IsPlainNumber(t, false)) return std::nullopt;
  const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  // A whole number beyond int64_t fails as out of range.
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

std::string RangeMessage(const NumberRange& range) {
  // With both bounds infinite there is no range to name. Otherwise field "Gain", 0 to 10, unit
  // "dB" gives "Gain: please enter a number from 0 to 10 dB."
  if (std::isinf(range.lo) && std::isinf(range.hi))
    return std::string(range.field) + ": please enter a number.";
  std::string text = std::string(range.field) + ": please enter a number from " + Figure(range.lo) +
                     " to " + Figure(range.hi);
  if (range.unit && *range.unit) text += std::string(" ") + range.unit;
  return text + ".";
}

std::string WithRangeLine(const std::string& message, const NumberRange& range) {
  return message + "\n" + RangeMessage(range);
}

std::optional<double> NumberInRange(const std::string& text, const NumberRange& range) {
  const std::optional<double> v = StrictDouble(text);
  // Both ends of the range are allowed.
  if (!v || *v < range.lo || *v > range.hi) return std::nullopt;
  return v;
}

std::optional<double> ShownValues::Unchanged(int id, const std::string& text) const {
  const auto it = shown_.find(id);
  // The text must match exactly, blanks included; any edit sends the caller back to parsing.
  if (it == shown_.end() || it->second.text != text) return std::nullopt;
  return it->second.value;
}

}  // namespace ui
