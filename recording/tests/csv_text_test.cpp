// The text of the recording file.
#include "recording/csv_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace recording {
namespace {

// Each case pairs an input with its field: quotes wrap a field holding a comma, quote, CR, LF or
// end spaces, inner quotes are doubled, and UTF-8 letters stay bare.
TEST(CsvText, FieldsAreQuotedOnlyWhereRfc4180NeedsIt) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {" padded ", "\" padded \""},
      {"Grüße", "Grüße"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
  // Fields join with commas and the record ends in CR LF; an empty last field leaves a trailing
  // comma.
  EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(CsvText, NumbersUseAPointAndGiveNoNegativeZero) {
  EXPECT_EQ(FixedNumber(12.345, 2), "12.35");
  // -0.001 rounds to -0.00 and must print as 0.00.
  EXPECT_EQ(FixedNumber(-0.001, 2), "0.00");
  EXPECT_EQ(FixedNumber(-1.5, 1), "-1.5");
  EXPECT_EQ(FixedNumber(1234567.0, 0), "1234567");
  // 0.0 / 0.0 is NaN, which gives an empty field.
  EXPECT_EQ(FixedNumber(0.0 / 0.0, 2), "");
  EXPECT_EQ(FixedNumber(3.0, 9), "3.000000");  // clamped to six decimals
}

TEST(CsvText, LocalTimeCarriesItsUtcOffset) {
  // TZ is saved here and restored at the end; tzset after each change makes the C library reread
  // it.
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  // 2026-12-13 01:02:03.456 UTC
  const int64_t t = 1797123723456;
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(LocalIso8601(t), "2026-12-13T01:02:03+00:00");
  EXPECT_EQ(FileTimeStamp(t), "2026-12-13_01-02-03");
  // POSIX TZ gives the offset west of UTC, so "CET-1" is an hour ahead and "NST+3:30" three and a
  // half hours behind.
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(LocalIso8601(t), "2026-12-13T02:02:03+01:00");
  setenv("TZ", "NST+3:30", 1);
  tzset();
  EXPECT_EQ(LocalIso8601(t), "2026-12-12T21:32:03-03:30");
  EXPECT_EQ(LocalTimeText(t), "2026-12-12 21:32:03 -03:30");
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace recording

namespace recording {
namespace {

// The time stamps this program writes read back as the instant they name, whatever their offset;
// anything else is no time.
TEST(CsvText, Iso8601TimesReadBackToTheirInstant) {
  const int64_t t = 1797123723000;  // 2026-12-13 01:02:03 UTC
  struct Case {
    const char* text;
    std::optional<int64_t> ms;
  };
  const Case cases[] = {
      {"2026-12-13T01:02:03Z", t},
      {"2026-12-13T02:02:03+01:00", t},
      {"2026-12-12T21:32:03-03:30", t},
      {"2026-12-13 01:02:03Z", t},
      {"1970-01-01T00:00:00Z", 0},
      {"2024-02-29T12:00:00Z", 1709208000000},
      {"2026-12-13T01:02:03", std::nullopt},
      {"2026-13-13T01:02:03Z", std::nullopt},
      {"2026-12-13T01:02:03+1:00", std::nullopt},
      {"2026-12-13T01:02:0xZ", std::nullopt},
      {"", std::nullopt},
      {"yesterday at noon, roughly", std::nullopt},
  };
  // A time with no zone, month 13, a one-digit offset hour or a stray letter gives nullopt.
  for (const Case& c : cases) EXPECT_EQ(ParseIso8601(c.text), c.ms) << c.text;
}

}  // namespace
}  // namespace recording
