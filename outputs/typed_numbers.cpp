/*
 * Both parsers skip leading spaces and tabs, read digits up to the first character that is not
 * one, and clamp the magnitude at 2^40 after every digit. Text without digits therefore yields 0,
 * and a long run of digits cannot overflow int64.
 */
#include "outputs/typed_numbers.h"

#include <cctype>

namespace outputs {
namespace {

// Far beyond every field, small enough never to overflow while digits are added.
constexpr int64_t kSaturation = int64_t{1} << 40;

size_t SkipBlanks(const std::string& s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int64_t LenientWideInt(const std::string& text) {
  size_t i = SkipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Because the clamp runs after each digit, v stays at most 2^40 before the next multiply;
    // 2147483648 is still read exactly, so it is seen as too big for a 32-bit field.
    if (v > kSaturation) v = kSaturation;
  }
  return negative ? -v : v;
}

int64_t LenientHex(const std::string& text) {
  size_t i = SkipBlanks(text, 0);
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i = SkipBlanks(text, i + 2);
  }
  int64_t v = 0;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
    v = v * 16 + HexDigit(text[i]);
    if (v > kSaturation) v = kSaturation;
  }
  return v;
}

}  // namespace outputs
