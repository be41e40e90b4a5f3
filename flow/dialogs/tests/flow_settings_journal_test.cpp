// The flow settings OK is journaled: the flow settings area as the sensor held it and as the
// write leaves it, and the result with the step that failed.
#include <gtest/gtest.h>

#include "device/service_frames.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/tests/flow_world.h"
#include "history/tests/temp_journal.h"
#include "resources/flow_settings_ids.h"
#include "units/unit_catalogue.h"

namespace flow {
namespace {

using namespace res::flow_settings;
using history::Outcome;
using Names = std::vector<std::string>;

struct FlowSettingsJournalTest : FlowWorld {
  vtest::TempJournal history{w.dir.path()};

  // Opens the dialog, runs `steps` on it, then OK, then `then`; returns the newest entry.
  history::Entry OkWith(int type, std::vector<Step> steps, std::vector<Step> then = {}) {
    FlowSettingsInput in;
    in.device_type = type;
    in.channel = transport::kModeServiceKit;
    in.flow_unit = unit::kNormCubicMetrePerHour;
    in.velocity_unit = unit::kNormMetrePerSecond;
    // The rescaling of an output to the new maximum flow goes through and is not looked at.
    CVelocitySetting dlg(w.toolkit, w.device, in,
                         [](device::DeviceContext&, int, float, float) { return device::kOk; });
    dlg.UseJournal(history.Target(type, 4711));
    steps.push_back(Click(ui::kIdOk));
    steps.insert(steps.end(), then.begin(), then.end());
    // Steps of its own only: no step may be left over for the next dialog of the test.
    for (const Step& s : steps) w.Step(s);
    dlg.DoModal();
    const auto list = history.journal.List(std::nullopt, 1);
    if (list.empty()) {
      ADD_FAILURE() << "no entry";
      return {};
    }
    return list[0];
  }
};

struct EditCase {
  int type;
  int field;
  const char* typed;
  Names changed;  // the field, and what the write works out from it
};

class FlowSettingsEdit : public FlowSettingsJournalTest,
                         public ::testing::WithParamInterface<EditCase> {};

TEST_P(FlowSettingsEdit, BeforeAndAfterDifferInTheEditedFieldOnly) {
  const EditCase c = GetParam();
  Connect(c.type);
  // The first OK stores what the dialog works out from the settings (gas correction, limits, ...)
  // as the sensor's own; the second changes one field only.
  const history::Entry first = OkWith(c.type, {});
  EXPECT_EQ(first.outcome, Outcome::kWritten) << first.detail;
  const history::Entry e = OkWith(c.type, {Type(c.field, c.typed)});
  EXPECT_EQ(e.area, "flow");
  EXPECT_EQ(e.outcome, Outcome::kWritten) << e.detail;
  EXPECT_EQ(e.failed_step, 0);
  EXPECT_EQ(vtest::ChangedFields(e), c.changed) << e.before_json << "\n" << e.after_json;
  EXPECT_EQ(history.journal.List(std::nullopt, 10).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Models, FlowSettingsEdit,
    ::testing::Values(EditCase{4, kCutOff, "0.2", {"cut_off_velocity"}},
                      // The second model's minimum flow follows from its cut-off.
                      EditCase{5, kCutOff, "30", {"cut_off_velocity", "minimum_flow"}},
                      EditCase{6, kPipeDiameter, "60", {"pipe_diameter_mm"}}));

TEST_F(FlowSettingsJournalTest, ARefusedStepIsRecordedAsRefusedAtThatStep) {
  Connect(4);
  uint8_t name[10] = {'A', 'i', 'r'};
  sensor->faults.refuse = {Bytes(device::BuildWriteRegisters(4, 90, name, 10), 4)};
  const history::Entry e = OkWith(4, {});
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_GT(e.failed_step, 2);  // after update mode and the cut-off
  EXPECT_EQ(e.detail, "failed: type of gas; everything else was written");
}

TEST_F(FlowSettingsJournalTest, RefusedUpdateModeIsRefusedAtTheFirstStep) {
  Connect(4);
  sensor->faults.refuse = {Bytes(device::BuildEnterUpdateMode())};
  const history::Entry e = OkWith(4, {});
  EXPECT_EQ(e.outcome, Outcome::kRefused);
  EXPECT_EQ(e.failed_step, 1);
  EXPECT_EQ(e.detail, "the sensor did not enter update mode; nothing was written");
  EXPECT_FALSE(model().update_mode);
}

// The rescaling is asked before anything is written: a No writes nothing, so there is nothing to
// journal either.
TEST_F(FlowSettingsJournalTest, NoToTheRescalingMakesNoEntry) {
  Connect(4);
  w.toolkit.QueueAnswer(platform::MbAnswer::kNo);
  FlowSettingsInput in;
  in.device_type = 4;
  in.channel = transport::kModeServiceKit;
  in.flow_unit = unit::kNormCubicMetrePerHour;
  in.velocity_unit = unit::kNormMetrePerSecond;
  CVelocitySetting dlg(w.toolkit, w.device, in,
                       [](device::DeviceContext&, int, float, float) { return device::kOk; });
  dlg.UseJournal(history.Target(4, 4711));
  w.Step(Click(ui::kIdOk));
  w.Step(Click(ui::kIdCancel));
  dlg.DoModal();
  EXPECT_TRUE(history.journal.List(std::nullopt, 1).empty());
}

}  // namespace
}  // namespace flow
