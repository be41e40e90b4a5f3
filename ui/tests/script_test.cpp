/*
 * Tests the headless script language from text to transcript. ParseScript turns a script into
 * numbered steps and error strings, and ScriptRunner hands those steps to a HeadlessToolkit as its
 * step source while a dialog runs modally. The toolkit writes each open, report, dump and close to
 * a stream, and the tests compare that stream. ReadScriptFile loads a script from disk under a
 * size limit. A run needs its steps parsed and the runner installed before DoModal starts the
 * loop.
 */
#include "ui/headless/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/tests/test_dialog.h"

namespace ui {
namespace {

TEST(ParseScript, ReadsEveryStepAndReportsBadLinesByNumber) {
  ParseResult r = ParseScript(
      "# a comment\n"
      "\n"
      "click 10   # trailing comment\n"
      "type 16 12 # 34\n"
      "type 16\n"
      "select 18 2\n"
      "answer Yes\n"
      "wait 1500\n"
      "dump\n"
      "quit\n"
      "press 10\n"
      "click ten\n"
      "answer Maybe\n"
      "wait -5\n");
  ASSERT_EQ(r.steps.size(), 8u);
  EXPECT_EQ(r.steps[0].verb, "click");
  EXPECT_EQ(r.steps[0].id, 10);
  EXPECT_EQ(r.steps[0].line, 3);
  EXPECT_EQ(r.steps[1].text, "12 # 34");  // the text of type is the rest of the line
  // A type step with no text is valid and types an empty string.
  EXPECT_EQ(r.steps[2].text, "");
  EXPECT_EQ(r.steps[3].number, 2);
  EXPECT_EQ(r.steps[4].text, "Yes");
  EXPECT_EQ(r.steps[5].number, 1500);
  // Each error names its line counted from 1 in the script text, blank and comment lines included.
  EXPECT_EQ(r.errors, (std::vector<std::string>{"line 11: unknown step \"press\"",
                                                "line 12: click needs a control id",
                                                "line 13: answer needs OK, Cancel, Yes or No",
                                                "line 14: wait needs milliseconds"}));
}

TEST(ParseScript, AFileStepTakesTheRestOfTheLineAndNothingCancels) {
  // Trailing spaces are trimmed but '#' stays, because a file step's text is the whole rest of the
  // line.
  ParseResult r = ParseScript(
      "file /tmp/my settings #2.json  \n"
      "file\n");
  ASSERT_TRUE(r.errors.empty());
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0].verb, "file");
  EXPECT_EQ(r.steps[0].text, "/tmp/my settings #2.json");
  EXPECT_EQ(r.steps[1].text, "");
}

// The clock and the stream are declared before tk, so they are built first and tk can refer to
// them.
struct ScriptFixture : ::testing::Test {
  platform::FakeClock clock{0};
  std::ostringstream out;
  HeadlessToolkit tk{clock, &out};

  // Runs the sample dialog on `script`; returns whether the script failed.
  bool Run(test::SampleDialog& dlg, const std::string& script) {
    ParseResult r = ParseScript(script);
    // EXPECT rather than ASSERT, so the steps that did parse still run.
    EXPECT_TRUE(r.errors.empty());
    ScriptRunner runner(r.steps, out);
    // The toolkit takes its steps from the runner during the modal loop, so the runner must be
    // installed before DoModal.
    tk.SetStepSource(&runner);
    dlg.DoModal();
    return runner.failed();
  }
};

TEST_F(ScriptFixture, AFileStepAnswersTheNextFileDialog) {
  test::SampleDialog dlg(tk);
  std::string chosen = "none";
  dlg.on_click = [&](test::SampleDialog& d, int id) {
    // Control 14 is a radio button; clicking it here opens a file dialog, which takes the answer
    // queued by the earlier file step.
    if (id == 14) chosen = tk.ChooseFile(d, FileChoice{false, "Open", "", ""});
  };
  // The file step comes before the click it answers; click 1 presses OK and ends the loop.
  EXPECT_FALSE(Run(dlg, "file /tmp/a.json\nclick 14\nclick 1\n"));
  EXPECT_EQ(chosen, "/tmp/a.json");
  EXPECT_NE(out.str().find("file dialog \"Open\": \"/tmp/a.json\""), std::string::npos) << out.str();
}

TEST_F(ScriptFixture, StepsActLikeAUserAndTheDumpShowsEveryControl) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [](test::SampleDialog& d) {
    d.AddItem(18, "one");
    d.AddItem(18, "two");
  };
  // The digits-only edit 16, limited to 4 characters, turns 9x87654 into 9876. Clicking the
  // disabled 11 and selecting a missing item 5 are reported as steps 4 and 5, but they do not fail
  // the run.
  EXPECT_FALSE(Run(dlg,
                   "click 14\n"
                   "type 16 9x87654\n"
                   "select 18 1\n"
                   "click 11\n"
                   "select 18 5\n"
                   "dump\n"
                   "click 1\n"));
  // Only accepted actions reach the handlers; the refused click and selection add no event.
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "click 14", "edit 16 9876", "sel 18 1"}));
  // Each dump line gives id, kind, enabled state, visibility, text, then kind-specific extras.
  // Radio 14 is checked by the click, the static prints as -1, and OK ends with result 1.
  EXPECT_EQ(out.str(),
            "open 500 \"Sample\"\n"
            "step 4: control 11 is disabled\n"
            "step 5: control 18 has no item 5\n"
            "dump 500 \"Sample\"\n"
            "  10 button enabled visible \"Go\"\n"
            "  11 button disabled visible \"Off\"\n"
            "  12 checkbox enabled visible unchecked \"Check\"\n"
            "  13 radio enabled visible unchecked \"A\"\n"
            "  14 radio enabled visible checked \"B\"\n"
            "  15 radio enabled visible unchecked \"C\"\n"
            "  16 edit enabled visible \"9876\"\n"
            "  17 edit enabled visible \"fixed\"\n"
            "  18 droplist enabled visible \"two\" items [\"one\", \"two\"] sel 1\n"
            "  19 progress enabled visible \"\" pos 0 range 0..100\n"
            "  -1 static enabled visible \"Label\"\n"
            "  20 edit enabled hidden \"\"\n"
            "  1 button enabled visible \"OK\"\n"
            "  2 button enabled visible \"Cancel\"\n"
            "close 500 1\n");
}

TEST_F(ScriptFixture, AnUnknownControlEndsTheRunAsAFailure) {
  test::SampleDialog dlg(tk);
  // The unknown control fails the run and no later step runs, so click 10 never reaches the
  // dialog.
  EXPECT_TRUE(Run(dlg, "click 4242\nclick 10\n"));
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init"}));
  EXPECT_NE(out.str().find("step 1: dialog 500 has no control 4242"), std::string::npos);
}

TEST_F(ScriptFixture, QuitClosesTheWindowAsItsCloseBoxDoes) {
  test::SampleDialog dlg(tk);
  // Quit ends the dialog with result 2, the id the dump gives the Cancel button.
  EXPECT_FALSE(Run(dlg, "quit\nclick 10\n"));
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init"}));
  EXPECT_EQ(out.str(), "open 500 \"Sample\"\nclose 500 2\n");
}

TEST_F(ScriptFixture, AnswerIsUsedByTheNextMessageBox) {
  test::SampleDialog dlg(tk);
  platform::MbAnswer got = platform::MbAnswer::kOk;
  dlg.on_click = [&](test::SampleDialog& d, int) {
    got = d.MessageBox("Sure?", platform::MbIcon::kQuestion, platform::MbButtons::kYesNo);
  };
  // The answer is queued before the click whose handler opens the message box.
  Run(dlg, "answer No\nclick 10\n");
  EXPECT_EQ(got, platform::MbAnswer::kNo);
  EXPECT_NE(out.str().find("message \"Sure?\" Yes|No -> No\n"), std::string::npos);
}

// A password edit is dumped masked, one mark per character as the window shows it; the text
// itself stays what was typed.
TEST_F(ScriptFixture, DumpMasksAPasswordEdit) {
  static const DialogLayout kLayout{501,
                                    "Secret",
                                    100,
                                    40,
                                    {{30, Kind::kEdit, "", {5, 5, 60, 12}, kPassword, 19},
                                     {31, Kind::kEdit, "", {5, 20, 60, 12}},
                                     {kIdOk, Kind::kDefPushButton, "OK", {70, 5, 25, 14}}}};
  struct Secret : Dialog {
    explicit Secret(Toolkit& tk) : Dialog(tk, kLayout) {}
  } dlg(tk);
  // The password text is 7 bytes but 6 characters, so the dump shows six marks.
  ParseResult r = ParseScript("type 30 p\xC3\xA4ss 1\ntype 31 plain\ndump\nclick 1\n");
  ASSERT_TRUE(r.errors.empty());
  ScriptRunner runner(r.steps, out);
  tk.SetStepSource(&runner);
  dlg.DoModal();
  EXPECT_EQ(dlg.GetText(30), "p\xC3\xA4ss 1");
  EXPECT_NE(out.str().find("  30 edit enabled visible \"******\"\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("  31 edit enabled visible \"plain\"\n"), std::string::npos);
  // The typed text's tail appears nowhere in the transcript.
  EXPECT_EQ(out.str().find("ss 1"), std::string::npos);
}

// A bad line is repeated in its message at most 40 bytes long, without control characters.
TEST(ParseScript, ABadLineIsEchoedCapped) {
  const std::string long_word(5000, 'x');
  ParseResult r =
      ParseScript(long_word + "\nbeep\x07\x1b[2J\n" + std::string(39, 'y') + "\xC3\xA4z\n");
  EXPECT_EQ(r.errors,
            (std::vector<std::string>{"line 1: unknown step \"" + std::string(40, 'x') + "...\"",
                                      "line 2: unknown step \"beep??[2J\"",
                                      // not cut inside the two bytes of one character
                                      "line 3: unknown step \"" + std::string(39, 'y') + "...\""}));
}

struct ScriptFileTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in this buffer and creates a fresh directory; TearDown removes
    // it with its contents.
    char tmpl[] = "/tmp/velmor-script-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Write(const std::string& name, size_t size) {
    std::string path = dir + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned.
    std::ofstream(path) << std::string(size, '#');
    return path;
  }
};

// A file of exactly kScriptMaxBytes is accepted and one byte more is refused. A missing path and a
// directory both give the cannot-read message.
TEST_F(ScriptFileTest, IsReadUpToItsLimit) {
  std::string text, error;
  EXPECT_TRUE(ReadScriptFile(Write("fits", kScriptMaxBytes), text, error));
  EXPECT_EQ(text.size(), kScriptMaxBytes);
  EXPECT_FALSE(ReadScriptFile(Write("big", kScriptMaxBytes + 1), text, error));
  EXPECT_EQ(error, "the script " + dir + "/big is longer than 1 MiB");
  EXPECT_FALSE(ReadScriptFile(dir + "/none", text, error));
  EXPECT_EQ(error, "cannot read the script " + dir + "/none");
  EXPECT_FALSE(ReadScriptFile(dir, text, error));
  EXPECT_EQ(error, "cannot read the script " + dir);
}

}  // namespace
}  // namespace ui
