// The insertion depth write is journaled: the depth read, the depth written, the outcome.
#include <gtest/gtest.h>

#include "flow/dialogs/insertion_depth_dlg.h"
#include "flow/tests/flow_world.h"
#include "history/tests/temp_journal.h"
#include "resources/insertion_depth_ids.h"

namespace flow {
namespace {

using res::insertion_depth::kDepth;

struct InsertionDepthJournalTest : FlowWorld {
  vtest::TempJournal history{w.dir.path()};
  // Gives the dialog a journal target for model 5 and serial 4711, so each entry's sensor serial
  // can be checked against 4711; Run then plays the steps on the open dialog.
  int RunWith(std::vector<Step> steps) {
    CInsertionDepth dlg(w.toolkit, w.device, history.Target(5, 4711));
    return Run(dlg, steps);
  }
};

TEST_F(InsertionDepthJournalTest, AWrittenDepthIsJournaledWithTheDepthItReplaced) {
  Connect(5);
  model().insertion_depth_mm = 87.25f;
  // Typing 60 and OK makes one write, so history.Only() has exactly one entry to return.
  RunWith({Type(kDepth, "60"), Click(ui::kIdOk)});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "insertion_depth");
  // The before side holds the stored 87.25 as read, not the one-decimal text the dialog shows for
  // it.
  EXPECT_EQ(e.before_json, R"({"insertion_depth_mm":87.25})");
  EXPECT_EQ(e.after_json, R"({"insertion_depth_mm":60.0})");
  EXPECT_EQ(e.outcome, history::Outcome::kWritten);
  EXPECT_EQ(e.sensor.serial_number, 4711);
}

TEST_F(InsertionDepthJournalTest, ARefusedWriteIsJournaledAsRefusedAtTheWriteStep) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  // The same refusal pattern the plain depth tests use for the depth write; update mode is step 1
  // and the depth write step 2, so that is where the entry marks the failure.
  sensor->faults.refuse = {{0x09, 0x03, 0x1B}};
  RunWith({Type(kDepth, "80"), Click(ui::kIdOk)});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.outcome, history::Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 2);
  // The after side holds what the dialog tried to write, 80, even though the sensor refused it.
  EXPECT_EQ(e.after_json, R"({"insertion_depth_mm":80.0})");
}

TEST_F(InsertionDepthJournalTest, ASilentSensorIsJournaledAsFailed) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  // The sensor goes silent only after the dialog has read, so OK's write gets no answer; a silent
  // sensor is journaled as failed, not as refused.
  RunWith({Do([&] { sensor->faults.silent = true; }), Click(ui::kIdOk)});
  EXPECT_EQ(history.Only().outcome, history::Outcome::kFailed);
}

TEST_F(InsertionDepthJournalTest, ADepthThatIsNotWrittenLeavesNoEntry) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  // Text that fails the 20 to 150 mm check never reaches the sensor, so the journal stays empty.
  RunWith({Type(kDepth, "abc"), Click(ui::kIdOk)});
  EXPECT_TRUE(history.journal.List(std::nullopt, 10).empty());
}

}  // namespace
}  // namespace flow
