// The progress window: its work starts before any user step, reports move the line and the bar,
// Cancel asks a cancellable work to stop and is ignored by one that must run to its end.
#include "ui/progress_dialog.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "transport/countdown.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/headless/script.h"

namespace ui {
namespace {

constexpr int kText = 1;
constexpr int kBar = 2;
constexpr int kTimer = 3;

const DialogLayout& Layout() {
  static const DialogLayout kLayout{240,
                                    "Progress",
                                    200,
                                    64,
                                    {
                                        {kText, Kind::kStatic, "", {10, 8, 180, 10}},
                                        {kBar, Kind::kProgress, "", {10, 22, 180, 12}},
                                        {kIdCancel, Kind::kPushButton, "Cancel", {75, 42, 50, 14}},
                                    }};
  return kLayout;
}

struct ProgressTest : ::testing::Test {
  platform::FakeClock clock{5000};
  HeadlessToolkit toolkit{clock, nullptr};
  FunctionSteps steps;
  ProgressTest() { toolkit.SetStepSource(&steps); }

  // Work of `n` steps of a second each that checks for a cancel before each step; records the
  // bar's position at each step.
  int done = 0;
  std::vector<int> bar;
  ProgressDialog::Work Counting(int n) {
    return [this, n](ProgressDialog& d) {
      for (int i = 0; i < n && !d.cancel_requested(); ++i) {
        d.Report("Step " + std::to_string(i + 1) + " of " + std::to_string(n), i, n);
        bar.push_back(d.ProgressPos(kBar));
        transport::WaitPumpingMs(clock, toolkit.Pump(), 1000);
        ++done;
      }
    };
  }
};

TEST_F(ProgressTest, WorkRunsAtOnceBeforeAnyStepAndEndsTheWindowWithOk) {
  bool step_taken = false;
  steps.Add([&](HeadlessToolkit&) { step_taken = true; });
  ProgressDialog d(toolkit, Layout(), {kText, kBar, kTimer}, "Searching", Counting(3), true);
  const uint64_t start = clock.Now();
  EXPECT_EQ(d.DoModal(), kIdOk);
  EXPECT_FALSE(step_taken);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(bar, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(clock.Now() - start, 3000u);
  EXPECT_EQ(d.Caption(), "Searching");
}

TEST_F(ProgressTest, CancelStopsACancellableWorkAtItsNextCheck) {
  bool told = false;
  ProgressDialog d(toolkit, Layout(), {kText, kBar, kTimer}, "Searching", Counting(5), true);
  d.on_cancel = [&] { told = true; };
  toolkit.ActAt(toolkit.Now() + 1500, [&](HeadlessToolkit& t) {
    EXPECT_EQ(t.Topmost()->GetText(kText), "Step 2 of 5");
    t.Topmost()->UserClick(kIdCancel);
    EXPECT_EQ(t.Topmost()->GetText(kText), kCancellingText);
    EXPECT_FALSE(t.Topmost()->IsEnabled(kIdCancel));
    // A second press (or the close box) changes nothing.
    t.Topmost()->OnClose();
  });
  EXPECT_EQ(d.DoModal(), kIdCancel);
  EXPECT_TRUE(told);
  EXPECT_TRUE(d.cancel_requested());
  EXPECT_EQ(done, 2);  // the step under way ran to its end
  // Later reports of the ending work do not overwrite the line.
  EXPECT_EQ(d.GetText(kText), kCancellingText);
}

TEST_F(ProgressTest, AWorkThatMustFinishIgnoresCancelAndTheCloseBox) {
  ProgressDialog d(toolkit, Layout(), {kText, kBar, kTimer}, "Flow settings", Counting(3), false);
  toolkit.ActAt(toolkit.Now() + 500, [&](HeadlessToolkit& t) {
    EXPECT_FALSE(t.Topmost()->IsEnabled(kIdCancel));
    t.Topmost()->OnCancel();
    t.Topmost()->OnClose();
  });
  EXPECT_EQ(d.DoModal(), kIdOk);
  EXPECT_EQ(done, 3);
  EXPECT_FALSE(d.cancel_requested());
}

}  // namespace
}  // namespace ui
