#pragma once
// Numbers as the user types them: read leniently, the longest leading decimal number counts and
// text without one reads as 0.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ui {

// Leading blanks, an optional sign and digits; overflow saturates.
int LenientInt(const std::string& text);
// Leading blanks, an optional sign, digits with one decimal point, an optional exponent.
double LenientDouble(const std::string& text);
// The same with every "," read as "." first, so that a decimal comma is accepted.
double LenientDoubleComma(std::string text);

// A number typed into a settings field, read strictly before anything is sent: blanks around it,
// an optional sign, digits with one decimal point (a decimal comma counts as one) and an optional
// exponent, and nothing else. Empty for any other text, and for infinities and NaN.
std::optional<double> StrictDouble(std::string text);
// The same for a whole number (no point, no exponent).
std::optional<int64_t> StrictInteger(const std::string& text);

// A typed number checked against what the quantity can be.
struct NumberRange {
  const char* field;  // the field's label as the dialog shows it, without its colon, spelled right
  double lo;
  double hi;
  const char* unit;  // may be empty
};
// The message for a text that is not a number in `range`, naming the field and its range.
std::string RangeMessage(const NumberRange& range);
// A message the technicians have always seen for a value out of range, kept as it is, with the
// field and its range on a line of their own below it.
std::string WithRangeLine(const std::string& message, const NumberRange& range);
// The number in `text` when it is one and lies within the range (ends included).
std::optional<double> NumberInRange(const std::string& text, const NumberRange& range);

// What a settings dialog showed of values read from the sensor: the text it put into a field and
// the value behind that text. While a field still holds its text the user has not changed the
// value, and the value read goes back to the sensor bit for bit (a float survives the double);
// only a changed text is parsed.
class ShownValues {
 public:
  void Remember(int id, const std::string& text, double value) { shown_[id] = {text, value}; }
  void Forget(int id) { shown_.erase(id); }
  // The value behind `text` when it is still the text shown in field `id`.
  std::optional<double> Unchanged(int id, const std::string& text) const;

 private:
  struct Shown {
    std::string text;
    double value;
  };
  std::map<int, Shown> shown_;
};

}  // namespace ui
