#include "ui/number_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ui {

int LenientInt(const std::string& text) {
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

double LenientDouble(const std::string& text) {
  // strtod would also take "inf", "nan" and hexadecimal numbers, which nobody types as a setting.
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0.0;
  size_t j = i;
  if (text[j] == '+' || text[j] == '-') ++j;
  if (j >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
    return 0.0;
  }
  if (text.compare(j, 2, "0x") == 0 || text.compare(j, 2, "0X") == 0) return 0.0;
  return std::strtod(text.c_str() + i, nullptr);
}

double LenientDoubleComma(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return LenientDouble(text);
}

}  // namespace ui
