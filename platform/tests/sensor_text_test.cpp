// The rule for sensor texts: UTF-8 as it is, anything else in the run's code page, never invalid
// UTF-8 out; and typed text encoded back into the code page or refused by its character.
#include "platform/sensor_text.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using platform::CutSensorBytes;
using platform::EncodeSensorText;
using platform::IsValidUtf8;
using platform::SensorText;

// Pairs raw bytes with a code page and the UTF-8 that SensorText must give for them; `what` only
// labels a failing case.
struct DecodeCase {
  const char* what;
  std::string bytes;
  std::string code_page;
  std::string text;
};

// Valid UTF-8 input is kept whatever the code page, as the last case shows under GB2312. Every
// other input goes through the code page: unmapped or cut-short bytes must become a replacement
// character rather than be dropped.
TEST(SensorText, ReadsUtf8AsItIsAndAnythingElseInTheCodePage) {
  const DecodeCase cases[] = {
      {"plain ASCII", "Tank A", platform::kDefaultCodePage, "Tank A"},
      {"UTF-8 stays UTF-8", "K\xC3\xBChler", platform::kDefaultCodePage, "K\xC3\xBChler"},
      {"Western European byte", "K\xFChler", platform::kDefaultCodePage, "K\xC3\xBChler"},
      {"euro sign of Windows-1252", "\x80", platform::kDefaultCodePage, "\xE2\x82\xAC"},
      {"byte Windows-1252 leaves empty", "A\x81Z", platform::kDefaultCodePage, "A\xEF\xBF\xBDZ"},
      {"GB2312 name", "\xD6\xD0\xCE\xC4", "GB2312", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文
      {"GB2312 cut in the middle", "\xD6\xD0\xCE", "GB2312", "\xE4\xB8\xAD\xEF\xBF\xBD"},
      {"the bytes of the issue", "\xFF\xFE\xC3", platform::kDefaultCodePage,
       "\xC3\xBF\xC3\xBE\xC3\x83"},
      {"another code page", "\xB9", "CP1250", "\xC4\x85"},  // ą
      {"UTF-8 sequence cut short", "a\xC3", platform::kDefaultCodePage, "a\xC3\x83"},
      {"overlong UTF-8", "\xC0\xAF", platform::kDefaultCodePage, "\xC3\x80\xC2\xAF"},
      {"UTF-16 surrogate", "\xED\xA0\x80", platform::kDefaultCodePage,
       "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"German in UTF-8",
       "Gr\xC3\xBC\xC3\x9F"
       "e",
       "GB2312",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(SensorText(c.bytes, c.code_page), c.text) << c.what;
    // This is checked apart from equality, so a wrong expected value in the table cannot hide
    // invalid output.
    EXPECT_TRUE(IsValidUtf8(SensorText(c.bytes, c.code_page))) << c.what;
  }
}

// Random byte strings of length 0 to 19 are run through four code pages, including a UTF-16 one
// and a name with no conversion. Each result must still be valid UTF-8.
TEST(SensorText, AnyBytesGiveValidUtf8InEveryCodePage) {
  // A fixed seed gives the same 8000 inputs on every run, so a failure can be reproduced.
  std::mt19937 random(23);
  for (const char* code_page : {platform::kDefaultCodePage, "GB2312", "UTF-16LE", "NO-SUCH"}) {
    for (int i = 0; i < 2000; ++i) {
      std::string bytes(random() % 20, '\0');
      for (char& b : bytes) b = static_cast<char>(random());
      EXPECT_TRUE(IsValidUtf8(SensorText(bytes, code_page))) << code_page;
    }
  }
}

// Holds either the encoded bytes or the refused character, depending on `ok`.
struct EncodeCase {
  const char* what;
  std::string text;
  std::string code_page;
  bool ok;
  std::string bytes_or_refused;
};

// On refusal, `refused` holds only the offending character, not the text before it. In the
// Windows-1252 case the leading "A" is left out.
TEST(SensorText, TypedTextIsEncodedInTheCodePageOrRefusedByItsCharacter) {
  const EncodeCase cases[] = {
      {"ASCII", "Tank", platform::kDefaultCodePage, true, "Tank"},
      {"umlaut", "K\xC3\xBChler", platform::kDefaultCodePage, true, "K\xFChler"},
      {"Chinese in Windows-1252", "A\xE4\xB8\xAD", platform::kDefaultCodePage, false,
       "\xE4\xB8\xAD"},
      {"Chinese in GB2312", "\xE4\xB8\xAD\xE6\x96\x87", "GB2312", true, "\xD6\xD0\xCE\xC4"},
      {"euro sign in GB2312", "\xE4\xB8\xAD\xE2\x82\xAC", "GB2312", false, "\xE2\x82\xAC"},
      {"euro sign", "5\xE2\x82\xAC", platform::kDefaultCodePage, true, "5\x80"},
  };
  for (const EncodeCase& c : cases) {
    std::string bytes, refused;
    EXPECT_EQ(EncodeSensorText(c.text, c.code_page, bytes, refused), c.ok) << c.what;
    EXPECT_EQ(c.ok ? bytes : refused, c.bytes_or_refused) << c.what;
    if (c.ok) {
      // An accepted encoding must decode back to exactly the typed text, so encoding and
      // SensorText agree for each code page.
      EXPECT_EQ(SensorText(bytes, c.code_page), c.text) << c.what << ": read back";
    }
  }
}

struct CutCase {
  const char* what;
  std::string bytes;
  std::string code_page;
  std::string kept;
};

// The limit is 15 bytes, and a cut may not split a character. Eight two-byte GB2312 characters
// make 16 bytes; 15 would split the eighth, so 14 are kept. With a leading "A" the 15 bytes end on
// a boundary; a two-byte UTF-8 character at bytes 15–16 is dropped whole.
TEST(SensorText, AFieldOfFixedSizeIsCutBetweenTwoCharacters) {
  const std::string zhong = "\xD6\xD0";  // 中 in GB2312
  std::string eight, seven;
  for (int i = 0; i < 8; ++i) eight += zhong;
  // Seven of the two-byte characters, 14 bytes: the most of them that fits in 15.
  seven = eight.substr(0, 14);
  const CutCase cases[] = {
      {"single-byte code page", "Tank A, pipe 1234", platform::kDefaultCodePage, "Tank A, pipe 12"},
      {"short name", "Tank", platform::kDefaultCodePage, "Tank"},
      {"double-byte characters ending at 16", eight, "GB2312", seven},
      {"double-byte characters ending at 15", "A" + eight, "GB2312", "A" + seven},
      {"ASCII after double-byte characters", seven + "AB", "GB2312", seven + "A"},
      {"UTF-8", std::string(14, 'a') + "\xC3\xBC", "UTF-8", std::string(14, 'a')},
      {"no conversion for the code page", eight, "NO-SUCH", eight.substr(0, 15)},
  };
  // When the code page has no conversion, the field is cut at the plain byte limit.
  for (const CutCase& c : cases)
    EXPECT_EQ(CutSensorBytes(c.bytes, c.code_page, 15), c.kept) << c.what;
}

TEST(SensorText, CodePagesAreCheckedByName) {
  EXPECT_TRUE(platform::KnownCodePage(platform::kDefaultCodePage));
  EXPECT_TRUE(platform::KnownCodePage("GB2312"));
  EXPECT_FALSE(platform::KnownCodePage("NO-SUCH"));
  // An empty name is not taken for the default code page.
  EXPECT_FALSE(platform::KnownCodePage(""));
}

}  // namespace
