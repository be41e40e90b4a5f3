/*
 * Runs dialogs through HeadlessToolkit, which needs no screen. A modal loop applies queued
 * FunctionSteps to the topmost modal dialog, and timers fire against a FakeClock as steps call
 * Wait. Opens, closes and message boxes are written as lines to a transcript stream. A test queues
 * steps, then calls DoModal, or for a window kept open, OpenModal, RunSteps and FinishModal. Waits
 * through transport's pumping helpers move time and fire timers but never take steps.
 */
#include "ui/headless/headless_toolkit.h"

#include <gtest/gtest.h>

#include <sstream>

#include "transport/countdown.h"
#include "ui/headless/script.h"
#include "ui/tests/test_dialog.h"

namespace ui {
namespace {

using platform::MbAnswer;
using platform::MbButtons;
using platform::MbIcon;

// Members initialise in declaration order, so clock and transcript exist before tk takes them, and
// the step source is set before any dialog opens.
struct HeadlessFixture : ::testing::Test {
  platform::FakeClock clock{0};
  std::ostringstream transcript;
  HeadlessToolkit tk{clock, &transcript};
  FunctionSteps steps;
  HeadlessFixture() { tk.SetStepSource(&steps); }
};

TEST_F(HeadlessFixture, ModalLoopRunsStepsOnTheTopmostDialogAndReportsOpenAndClose) {
  test::SampleDialog dlg(tk);
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(10); });
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(kIdOk); });
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "click 10"}));
  EXPECT_EQ(transcript.str(), "open 500 \"Sample\"\nclose 500 1\n");
  EXPECT_FALSE(dlg.IsOpen());
}

// A window beside the modal ones: its timers run while the owner's loop takes the steps, and it
// goes at once when it ends.
TEST_F(HeadlessFixture, AModelessDialogLivesBesideItsOwnerUntilItEnds) {
  test::SampleDialog owner(tk);
  test::SampleDialog log(tk, test::LogLayout());
  log.on_init = [](test::SampleDialog& d) { d.SetTimer(3, 100); };
  steps.Add([&](HeadlessToolkit& t) {
    log.ShowModeless(owner);
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(t.Topmost(), &owner);
    EXPECT_EQ(t.Modeless(), std::vector<Dialog*>{&log});
    // With the log's 100 ms timer, 250 ms of virtual time fires it at 100 and at 200.
    t.Wait(250);
  });
  steps.Add([&](HeadlessToolkit& t) {
    t.Topmost()->UserClick(10);  // the owner still takes the steps
    log.UserClick(kIdOk);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(t.Modeless().empty());
    t.Wait(500);  // its timer went with it
  });
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(kIdOk); });
  EXPECT_EQ(owner.DoModal(), kIdOk);
  EXPECT_EQ(log.events, (std::vector<std::string>{"init", "timer 3 @100", "timer 3 @200"}));
  EXPECT_EQ(owner.events, (std::vector<std::string>{"init", "click 10"}));
  EXPECT_EQ(transcript.str(), "open 500 \"Sample\"\nopen 501 \"Log\"\nclose 501 1\nclose 500 1\n");
}

// A list that grows at the end keeps at most its limit; the selection stays on its item.
TEST_F(HeadlessFixture, AppendItemsDropsTheOldestAndKeepsTheSelectedItem) {
  test::SampleDialog log(tk, test::LogLayout());
  log.AppendItems(30, {"a", "b", "c"}, 4);
  log.SetCurSel(30, 2);
  // Five items exceed the limit of four, so "a" goes; "c" moves from index 2 to 1 and the
  // selection moves with it.
  log.AppendItems(30, {"d", "e"}, 4);
  EXPECT_EQ(log.ItemCount(30), 4);
  EXPECT_EQ(log.ItemText(30, 0), "b");
  EXPECT_EQ(log.ItemText(30, 3), "e");
  EXPECT_EQ(log.GetCurSel(30), 1);  // still "c"
  // Two more push out "b" and "c", leaving d to g, and the selection loses its item.
  log.AppendItems(30, {"f", "g"}, 4);
  EXPECT_EQ(log.GetCurSel(30), -1);  // "c" is gone
  EXPECT_EQ(log.ItemText(30, 0), "d");
}

TEST_F(HeadlessFixture, TimersFireInVirtualTimeAndStopWithTheirDialog) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [](test::SampleDialog& d) { d.SetTimer(7, 500); };
  dlg.on_timer = [](test::SampleDialog& d, int) {
    // The event is recorded before on_timer runs, so the size reaches 4 (init plus three timers)
    // at the 1500 call; killing the timer there leaves no event at 2000, though Wait still runs
    // the clock to 2000.
    if (d.events.size() == 4) d.KillTimer(7);
  };
  steps.Add([](HeadlessToolkit& t) { t.Wait(2000); });
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(kIdCancel); });
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_EQ(dlg.events,
            (std::vector<std::string>{"init", "timer 7 @500", "timer 7 @1000", "timer 7 @1500"}));
  EXPECT_EQ(clock.Now(), 2000u);
}

// Clicking 10 runs the child's DoModal inside the parent's handler; the child takes the next two
// steps, Cancel returns kIdCancel to the handler, and only then does the parent's loop take the
// last step.
TEST_F(HeadlessFixture, NestedDialogGetsTheNextStepsAndItsParentResumesAfterIt) {
  test::SampleDialog parent(tk);
  test::SampleDialog child(tk);
  int child_result = -1;
  parent.on_click = [&](test::SampleDialog&, int id) {
    if (id == 10) child_result = child.DoModal();
  };
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(10); });
  steps.Add([&](HeadlessToolkit& t) {
    EXPECT_EQ(t.Topmost(), &child);
    t.Topmost()->UserClick(12);
  });
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(kIdCancel); });
  steps.Add([&](HeadlessToolkit& t) {
    EXPECT_EQ(t.Topmost(), &parent);
    t.Topmost()->UserClick(kIdOk);
  });
  EXPECT_EQ(parent.DoModal(), kIdOk);
  EXPECT_EQ(child_result, kIdCancel);
  EXPECT_EQ(child.events, (std::vector<std::string>{"init", "click 12"}));
  EXPECT_TRUE(child.IsChecked(12));
}

TEST_F(HeadlessFixture, MessageBoxesTakeQueuedAnswersThatFitElseTheFirstButton) {
  tk.QueueAnswer(MbAnswer::kNo);
  tk.QueueAnswer(MbAnswer::kYes);  // does not fit an OK/Cancel box
  EXPECT_EQ(tk.Show("Save?", MbIcon::kQuestion, MbButtons::kYesNo), MbAnswer::kNo);
  // The queued kYes does not fit OK/Cancel, so this box falls back to its first button, OK.
  EXPECT_EQ(tk.Show("Line 1\nLine \"2\"", MbIcon::kWarning, MbButtons::kOkCancel), MbAnswer::kOk);
  EXPECT_EQ(tk.Show("Plain", MbIcon::kNone, MbButtons::kOk), MbAnswer::kOk);
  // The transcript escapes the newline and the quotes in the message text.
  EXPECT_EQ(transcript.str(),
            "message \"Save?\" Yes|No -> No\n"
            "message \"Line 1\\nLine \\\"2\\\"\" OK|Cancel -> OK\n"
            "message \"Plain\" OK -> OK\n");
  ASSERT_EQ(tk.messages().size(), 3u);
  EXPECT_EQ(tk.messages()[1].icon, MbIcon::kWarning);
}

TEST_F(HeadlessFixture, TransportWaitsFireTimersButNeverTakeSteps) {
  test::SampleDialog dlg(tk);
  bool waited = false;
  dlg.on_init = [](test::SampleDialog& d) { d.SetTimer(3, 100); };
  dlg.on_click = [&](test::SampleDialog& d, int) {
    // A wait of 350 ms inside a handler: the timer runs, the queued steps wait their turn.
    waited = transport::WaitPumpingMs(d.toolkit().Clock(), d.toolkit().Pump(), 350);
    d.KillTimer(3);
  };
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(10); });
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(kIdOk); });
  dlg.DoModal();
  EXPECT_TRUE(waited);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "click 10", "timer 3 @100",
                                                  "timer 3 @200", "timer 3 @300"}));
  // The wait ran the clock from 0 to 350, firing at 100, 200 and 300, and the OK step was taken
  // only after the handler returned.
  EXPECT_EQ(clock.Now(), 350u);
}

TEST_F(HeadlessFixture, QuitMessageEndsAWaitOnce) {
  tk.PostQuitMessage();
  // The posted quit ends the first wait at once with false, before the clock moves; the second
  // wait is not affected by it.
  EXPECT_FALSE(transport::WaitPumping(clock, tk.Pump(), 5));
  EXPECT_EQ(clock.Now(), 0u);
  EXPECT_TRUE(transport::WaitPumping(clock, tk.Pump(), 1));
}

// A window kept open across several runs of steps: each run ends with the window still open and
// its timer still running; a step missing inside a nested dialog closes that dialog and the run
// is closing down; the window ends as RunModal ends it.
TEST_F(HeadlessFixture, AWindowKeptOpenTakesSeveralRunsOfStepsAndEndsAsRunModalEndsIt) {
  test::SampleDialog dlg(tk);
  test::SampleDialog child(tk);
  dlg.on_init = [](test::SampleDialog& d) { d.SetTimer(7, 500); };
  dlg.on_click = [&](test::SampleDialog&, int id) {
    if (id == 10) child.DoModal();
  };
  // OpenModal shows the window without running a loop; each RunSteps takes what is queued and
  // returns true while the window stays open. The 600 ms wait fires the timer once, at 500.
  tk.OpenModal(dlg);
  steps.Add([](HeadlessToolkit& t) { t.Wait(600); });
  EXPECT_TRUE(tk.RunSteps());
  EXPECT_TRUE(dlg.IsOpen());
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(12); });
  EXPECT_TRUE(tk.RunSteps());
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "timer 7 @500", "click 12"}));
  steps.Add([](HeadlessToolkit& t) { t.Topmost()->UserClick(10); });
  EXPECT_FALSE(tk.RunSteps());  // the child found no step and closed
  EXPECT_FALSE(child.IsOpen());
  EXPECT_EQ(tk.Topmost(), &dlg);
  // FinishModal ends the window left open by OpenModal and returns kIdCancel, since no step ended
  // it.
  EXPECT_EQ(tk.FinishModal(dlg), kIdCancel);
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(transcript.str(),
            "open 500 \"Sample\"\nopen 500 \"Sample\"\nclose 500 2\nclose 500 2\n");
}

// The clock set back (a fuzz target going back to a snapshot): a timer keeps its distance.
TEST_F(HeadlessFixture, ATimerKeepsItsDistanceWhenTheClockIsSetBack) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [](test::SampleDialog& d) { d.SetTimer(7, 500); };
  tk.OpenModal(dlg);
  steps.Add([](HeadlessToolkit& t) { t.Wait(1200); });
  EXPECT_TRUE(tk.RunSteps());
  // Firings at 500 and 1000 leave the next one due at 1500, 300 ms past 1200; with the clock set
  // to 100 it comes due at 400, inside the following 400 ms wait.
  tk.SetClock([&] { clock.Set(100); });
  steps.Add([](HeadlessToolkit& t) { t.Wait(400); });
  EXPECT_TRUE(tk.RunSteps());
  EXPECT_EQ(dlg.events,
            (std::vector<std::string>{"init", "timer 7 @500", "timer 7 @1000", "timer 7 @400"}));
  tk.Quit();
  tk.FinishModal(dlg);
}

TEST_F(HeadlessFixture, WithoutStepsTheDialogsCloseFromTheTop) {
  test::SampleDialog parent(tk);
  test::SampleDialog child(tk);
  parent.on_init = [&](test::SampleDialog&) { child.DoModal(); };
  // The child opened from the parent's init closes first, then the parent, and DoModal returns
  // kIdCancel.
  EXPECT_EQ(parent.DoModal(), kIdCancel);
  EXPECT_EQ(transcript.str(),
            "open 500 \"Sample\"\nopen 500 \"Sample\"\nclose 500 2\nclose 500 2\n");
}

TEST_F(HeadlessFixture, DisabledHiddenAndReadOnlyControlsRefuseTheUser) {
  test::SampleDialog dlg(tk);
  steps.Add([](HeadlessToolkit& t) {
    Dialog& d = *t.Topmost();
    // Control 11 is disabled, 20 is hidden and 17 is read-only; each refused action returns false,
    // leaves the text as it was and records no event.
    EXPECT_FALSE(d.UserClick(11));
    EXPECT_FALSE(d.UserType(20, "1"));
    EXPECT_FALSE(d.UserType(17, "new"));
    EXPECT_FALSE(d.UserClick(16));
    EXPECT_EQ(d.GetText(17), "fixed");
    d.Enable(11, true);
    EXPECT_TRUE(d.UserClick(11));
  });
  dlg.DoModal();
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "click 11"}));
}

TEST_F(HeadlessFixture, CodeTouchingAControlTheTableLacksIsRecorded) {
  test::SampleDialog dlg(tk);
  dlg.SetText(999, "x");
  EXPECT_EQ(dlg.GetText(998), "");
  // Both ids are recorded in order of use, and reading a missing control gives an empty text.
  EXPECT_EQ(dlg.missing_ids(), (std::vector<int>{999, 998}));
}

TEST_F(HeadlessFixture, ProgressBarStepsAndStartsOverPastItsEnd) {
  test::SampleDialog dlg(tk);
  dlg.SetProgressRange(19, 0, 3);
  dlg.SetProgressStep(19, 1);
  for (int i = 0; i < 3; ++i) dlg.StepProgress(19);
  EXPECT_EQ(dlg.ProgressPos(19), 3);
  // With range 0 to 3 and step 1, three steps reach 3; the fourth passes the end and starts again
  // at 0.
  dlg.StepProgress(19);
  EXPECT_EQ(dlg.ProgressPos(19), 0);
}

}  // namespace
}  // namespace ui
