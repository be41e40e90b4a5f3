#pragma once
// Numbers as the user types them: read leniently, the longest leading decimal number counts and
// text without one reads as 0.
#include <string>

namespace ui {

// Leading blanks, an optional sign and digits; overflow saturates.
int LenientInt(const std::string& text);
// Leading blanks, an optional sign, digits with one decimal point, an optional exponent.
double LenientDouble(const std::string& text);
// The same with every "," read as "." first, so that a decimal comma is accepted.
double LenientDoubleComma(std::string text);

}  // namespace ui
