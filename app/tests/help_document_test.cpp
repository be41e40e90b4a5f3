// The help document covers the program as it is: every button of the main window and every check
// box a user ticks there, each window of our own, each command of the command line, and the
// folders the program keeps its files in.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "app/options.h"
#include "resources/dialogs.h"
#include "resources/main_window_ids.h"

namespace app {
namespace {

std::string HelpDocument() {
  std::ifstream in(VELMOR_HELP_DOCUMENT, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "&Help" as "Help", "Display " as "Display".
std::string Caption(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != '&') out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

TEST(HelpDocument, NamesEveryButtonOfTheMainWindow) {
  const std::string help = HelpDocument();
  ASSERT_FALSE(help.empty()) << VELMOR_HELP_DOCUMENT;
  int buttons = 0;
  for (const ui::ControlLayout& c : res::MainWindowDialog().controls) {
    if (c.kind != ui::Kind::kPushButton && c.kind != ui::Kind::kDefPushButton) continue;
    ++buttons;
    // About carries the version in its caption; the help names it by its first word.
    const std::string name = c.id == res::main_window::kAbout ? "About" : Caption(c.text);
    EXPECT_NE(help.find("<b>" + name + "</b>"), std::string::npos) << name;
  }
  EXPECT_GE(buttons, 24);
  // The buttons whose caption changes while the window runs.
  for (const char* name : {"Disconnect", "Off", "Stop recording"})
    EXPECT_NE(help.find(std::string("<b>") + name + "</b>"), std::string::npos) << name;
}

TEST(HelpDocument, NamesTheControlsOfOurOwnWindows) {
  const std::string help = HelpDocument();
  for (const ui::DialogLayout* d : {&res::TrafficDialog(), &res::HistoryDialog()}) {
    for (const ui::ControlLayout& c : d->controls) {
      if (c.kind != ui::Kind::kPushButton && c.kind != ui::Kind::kDefPushButton &&
          c.kind != ui::Kind::kCheckBox)
        continue;
      const std::string name = Caption(c.text);
      EXPECT_NE(help.find("<b>" + name + "</b>"), std::string::npos) << d->caption << ": " << name;
    }
  }
  // The trend window's controls (built in code, not from a table).
  for (const char* name :
       {"Pause", "Time span", "Axis", "Autoscale", "Export PNG...", "Open recording..."})
    EXPECT_NE(help.find(std::string("<b>") + name + "</b>"), std::string::npos) << name;
}

TEST(HelpDocument, ExplainsEveryCommandOfTheCommandLine) {
  const std::string help = HelpDocument();
  std::istringstream usage(UsageText());
  int commands = 0;
  // "line" in "velmor line save DIR | compare FILE": a command whose subcommands follow each "|",
  // also on the usage's next line, and are explained as "velmor line compare".
  std::string group;
  for (std::string line; std::getline(usage, line);) {
    // "       velmor record --interval ...", "       velmor save-settings FILE | compare ..."
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.empty() || words[0] != "|") group.clear();
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i - 1] != "velmor" && words[i - 1] != "|") continue;
      std::string word = words[i];
      if (word.rfind("--", 0) == 0 && word != "--script" && word != "--help") break;
      if (word == "[--script") word = "--script";
      std::string command = group.empty() ? word : group + " " + word;
      if (words[i - 1] == "velmor" && i + 1 < words.size() &&
          std::islower(static_cast<unsigned char>(words[i + 1][0]))) {
        group = word;
        command = word + " " + words[i + 1];
      }
      ++commands;
      EXPECT_NE(help.find("<code>velmor " + command), std::string::npos) << command;
    }
  }
  EXPECT_GE(commands, 8);
}

TEST(HelpDocument, NamesTheFilesAndFolders) {
  const std::string help = HelpDocument();
  for (const char* name :
       {"velmor.ini", "CommunicationMode.ini", "CommParameter.ini", "lumenmbusconfig.dat",
        "VelmorConnection.conf", "~/.config/velmor/", "history.sqlite", "~/.local/share/velmor/"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace app
