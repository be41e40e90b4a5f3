#include "ui/mnemonics.h"

#include <gtest/gtest.h>

#include <set>

namespace ui {
namespace {

TEST(Mnemonics, MarkedLettersAreRead) {
  EXPECT_EQ(MnemonicOf("&Help"), 'h');
  EXPECT_EQ(MnemonicOf("E&xit"), 'x');
  EXPECT_EQ(MnemonicOf("Save && quit"), 0);
  EXPECT_EQ(MnemonicOf("Plain"), 0);
}

TEST(Mnemonics, EveryTextOfTheWindowGetsItsOwnLetterFirstInitialsFirst) {
  std::vector<std::string> texts = {"Connect",
                                    "Properties",
                                    "Comm. setting",
                                    "Zero flow Cal.",
                                    "Zero pressure Cal.",
                                    "&Help",
                                    "Exit",
                                    "Clear",
                                    "On",
                                    "Copy",
                                    "Trend"};
  std::vector<std::string> marked = WithMnemonics(texts);
  EXPECT_EQ(marked[0], "&Connect");
  EXPECT_EQ(marked[1], "&Properties");
  EXPECT_EQ(marked[2], "Comm. &setting") << "another word's initial before any letter";
  EXPECT_EQ(marked[3], "&Zero flow Cal.");
  EXPECT_EQ(marked[5], "&Help") << "a text's own mark stays";
  EXPECT_EQ(marked[6], "&Exit");
  std::set<char> letters;
  for (size_t i = 0; i < marked.size(); ++i) {
    char letter = MnemonicOf(marked[i]);
    ASSERT_NE(letter, 0) << texts[i];
    EXPECT_TRUE(letters.insert(letter).second) << marked[i];
    if (texts[i].find('&') != std::string::npos) continue;
    std::string plain = marked[i];
    plain.erase(plain.find('&'), 1);
    EXPECT_EQ(plain, texts[i]) << "only the mark is added";
  }
}

// A text whose every letter went to others still gets one when the others can make room, even
// through a chain of moves: "Ca" gives up c by taking a, which "Az" gives up by taking z.
TEST(Mnemonics, ATextWhoseLettersAreTakenGetsOneThroughAChainOfMoves) {
  std::vector<std::string> marked = WithMnemonics({"Ca", "Lx", "Ey", "Az", "Rw", "Clear"});
  EXPECT_EQ(marked, (std::vector<std::string>{"C&a", "&Lx", "&Ey", "A&z", "&Rw", "&Clear"}));
  // No room anywhere: the last text goes without, nobody loses theirs.
  EXPECT_EQ(WithMnemonics({"Ab", "Ba", "ab"}), (std::vector<std::string>{"&Ab", "&Ba", "ab"}));
}

TEST(Mnemonics, AChangedTextKeepsItsLetterWhenItCan) {
  EXPECT_EQ(WithMnemonic("Disconnect", "cp", 'o'), "Disc&onnect");
  EXPECT_EQ(WithMnemonic("Off", "c", 'o'), "&Off");
  EXPECT_EQ(WithMnemonic("Stop recording", "s", 't'), "S&top recording");
  EXPECT_EQ(WithMnemonic("Stop recording", "st", 'x'), "Stop &recording");
  EXPECT_EQ(WithMnemonic("Ab", "ab"), "Ab") << "no free letter: unchanged";
  EXPECT_EQ(WithMnemonic("&Help", "h"), "&Help");
}

}  // namespace
}  // namespace ui
