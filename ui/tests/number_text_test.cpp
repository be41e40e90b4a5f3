// Typed numbers: the strict reading that guards every settings write, and the record of what a
// dialog showed so that untouched values go back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "ui/number_text.h"

namespace ui {
namespace {

// One case holds the text and what StrictDouble must return for it, with nullopt for a text it
// must refuse.
struct StrictCase {
  const char* text;
  std::optional<double> value;
};

TEST(StrictDouble, TakesNumbersAndNothingElse) {
  const StrictCase cases[] = {
      {"12.5", 12.5},  {" 12.5 ", 12.5}, {"1,5", 1.5},       {"-3", -3.0},   {"+4", 4.0},
      {".5", 0.5},     {"5.", 5.0},      {"4.2e-6", 4.2e-6}, {"1E3", 1000.0}, {"", std::nullopt},
      {"  ", std::nullopt},  {"abc", std::nullopt},  {"25x", std::nullopt},  {"1.2.3", std::nullopt},
      {"1,5,0", std::nullopt}, {"-", std::nullopt}, {"1e", std::nullopt},   {"inf", std::nullopt},
      {"nan", std::nullopt},   {"0x10", std::nullopt}, {"1e999", std::nullopt}, {"1 2", std::nullopt},
  };
  // Surrounding spaces and a single comma as decimal point pass. Trailing text, a second
  // separator, a lone sign, a bare exponent, inf, nan, hex, an inner space and 1e999, which
  // overflows a double, are refused.
  for (const StrictCase& c : cases) {
    EXPECT_EQ(StrictDouble(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(StrictInteger, TakesWholeNumbersOnly) {
  EXPECT_EQ(StrictInteger("1999999999"), 1999999999);
  EXPECT_EQ(StrictInteger(" -1 "), -1);
  EXPECT_EQ(StrictInteger("+7"), 7);
  EXPECT_EQ(StrictInteger("1.0"), std::nullopt);
  EXPECT_EQ(StrictInteger("12abc"), std::nullopt);
  EXPECT_EQ(StrictInteger(""), std::nullopt);
  // This value is too large to fit, so it is refused rather than clamped.
  EXPECT_EQ(StrictInteger("99999999999999999999999"), std::nullopt);
}

TEST(NumberInRange, EndsIncludedAndTheMessageNamesFieldAndRange) {
  const NumberRange pipe{"Pipe diameter", 1.0, 10000.0, "mm"};
  EXPECT_EQ(NumberInRange("1", pipe), 1.0);
  EXPECT_EQ(NumberInRange("10000", pipe), 10000.0);
  // Both ends count: 1 and 10000 pass, while 0 and 10000.5 lie just outside the range.
  EXPECT_EQ(NumberInRange("0", pipe), std::nullopt);
  EXPECT_EQ(NumberInRange("10000.5", pipe), std::nullopt);
  EXPECT_EQ(NumberInRange("abc", pipe), std::nullopt);
  EXPECT_EQ(RangeMessage(pipe), "Pipe diameter: please enter a number from 1 to 10000 mm.");
  EXPECT_EQ(RangeMessage({"Filter grade", 0, 127, ""}),
            "Filter grade: please enter a number from 0 to 127.");
  const double any = std::numeric_limits<double>::infinity();
  // With infinite bounds on both sides, the message leaves out the range.
  EXPECT_EQ(RangeMessage({"User slope", -any, any, ""}), "User slope: please enter a number.");
}

TEST(ShownValues, TheValueReadComesBackWhileItsTextStands) {
  ShownValues shown;
  const float coefficient = 4.2e-6f;  // shown as "0.00000"
  shown.Remember(1101, "0.00000", coefficient);
  // Unchanged gives the remembered value only while the text matches exactly, so an untouched
  // field writes back 4.2e-6 instead of the zero its text would read as.
  const std::optional<double> back = shown.Unchanged(1101, "0.00000");
  ASSERT_TRUE(back);
  // Float to double is exact, so turning the remembered double back into a float restores the same
  // bits.
  const float again = static_cast<float>(*back);
  EXPECT_EQ(std::memcmp(&again, &coefficient, sizeof again), 0) << "bit for bit";
  EXPECT_EQ(shown.Unchanged(1101, "0.00001"), std::nullopt);
  EXPECT_EQ(shown.Unchanged(1102, "0.00000"), std::nullopt);
  shown.Forget(1101);
  EXPECT_EQ(shown.Unchanged(1101, "0.00000"), std::nullopt);
}

}  // namespace
}  // namespace ui
