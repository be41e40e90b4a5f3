// What the user types for a recording.
#include "recording/settings_check.h"

#include <gtest/gtest.h>

namespace recording {
namespace {

// Each row gives the hours, minutes and seconds text, then either the expected total or a part of
// the refusal message. For example, "1", "2", "3" gives 1*3600 + 2*60 + 3 = 3723, so single digits
// are accepted. The highest accepted value is 99:59:59 = 359999 s.
TEST(SettingsCheck, IntervalFieldsAreCheckedByNameAndRange) {
  struct Case {
    const char *h, *m, *s;
    int total;          // -1: refused
    const char* names;  // the field the message names
  } cases[] = {
      {"00", "00", "05", 5, ""},
      {"00", "00", "02", 2, ""},
      {"1", "2", "3", 3723, ""},
      {"99", "59", "59", 359999, ""},
      {"00", "00", "01", -1, "at least 00:00:02"},
      {"00", "00", "00", -1, "at least"},
      {"", "00", "05", -1, "hours"},
      {"0x", "00", "05", -1, "hours"},
      {"00", "60", "00", -1, "minutes"},
      {"00", "00", "60", -1, "seconds"},
      {"00", "-1", "10", -1, "minutes"},
      {"100", "00", "00", -1, "hours"},
  };
  for (const Case& c : cases) {
    int total = 0;
    std::string error;
    bool ok = IntervalSeconds(c.h, c.m, c.s, total, error);
    // The fields, joined with colons, are streamed into the failure message so that the row that
    // failed can be found.
    EXPECT_EQ(ok, c.total >= 0) << c.h << ":" << c.m << ":" << c.s;
    if (ok) {
      EXPECT_EQ(total, c.total);
    } else {
      // Only a part of the message is matched, so "at least" alone serves both for a total of one
      // second and for a total of zero.
      EXPECT_NE(error.find(c.names), std::string::npos) << error;
    }
  }
}

// Exactly three colon-separated fields are accepted. Hours may pass 23 (48:00:00 is 172800 s), but
// minutes and seconds stop at 59, and an empty, signed or fourth field is refused.
TEST(SettingsCheck, ClockTimesOfTheCommandLine) {
  long s = 0;
  EXPECT_TRUE(ParseClockTime("00:00:06", s));
  EXPECT_EQ(s, 6);
  EXPECT_TRUE(ParseClockTime("48:00:00", s));
  EXPECT_EQ(s, 48 * 3600);
  for (const char* bad :
       {"", "6", "00:06", "00:60:00", "00:00:60", "a:00:00", "00::00", "00:00:00:00", "-1:00:00"}) {
    EXPECT_FALSE(ParseClockTime(bad, s)) << bad;
  }
  // Each field is written with two digits: 3723 s is 1 h, 2 min and 3 s.
  EXPECT_EQ(FormatClockTime(3723), "01:02:03");
}

TEST(SettingsCheck, FileNamesStayInTheChosenFolder) {
  std::string error;
  // An empty name is accepted.
  EXPECT_TRUE(CheckFileName("", error));
  EXPECT_TRUE(CheckFileName("boiler-3 line", error));
  // The longest name accepted has 19 characters; one more is refused.
  EXPECT_TRUE(CheckFileName("1234567890123456789", error));
  EXPECT_FALSE(CheckFileName("12345678901234567890", error));
  // A separator of either kind, a name of only dots, or a control character is refused, and each
  // refusal's message names the file name.
  for (const char* bad : {"../etc", "a/b", "a\\b", ".", "..", "tab\there"}) {
    EXPECT_FALSE(CheckFileName(bad, error)) << bad;
    EXPECT_NE(error.find("File name"), std::string::npos);
  }
  // Descriptions are accepted up to 99 characters and refused at 100.
  EXPECT_TRUE(CheckDescription(std::string(99, 'x'), error));
  EXPECT_FALSE(CheckDescription(std::string(100, 'x'), error));
}

}  // namespace
}  // namespace recording
