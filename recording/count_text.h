#pragma once
// "1 row", "2 rows": a count with its noun in the number it takes.
#include <string>

namespace recording {

inline std::string CountText(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace recording
