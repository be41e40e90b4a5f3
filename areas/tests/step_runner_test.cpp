// The step runner against a virtual sensor: update mode around the steps, the entry before the
// first byte, the list's rule after a failure, and the end a step may call.
#include "areas/step_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/service_frames.h"
#include "testing/dialog_world.h"

namespace areas {
namespace {

using device::Result;

struct StepRunnerTest : vtest::DialogWorld {
  std::vector<std::string> done;  // the steps' sends and the hooks, in order

  Step Recorded(const std::string& name, Result result = device::kOk) {
    return Step::Send(name, [this, name, result] {
      done.push_back(name);
      return result;
    });
  }
  RunHooks Hooks() {
    RunHooks h;
    h.before_first_byte = [this] { done.push_back("journal " + std::to_string(sent.size())); };
    h.pause = [this](uint32_t ms) { done.push_back("pause " + std::to_string(ms)); };
    return h;
  }
  bool Sent(const device::ServiceRequest& r) { return CountSent(Bytes(r)) > 0; }
  // Update mode was left after the last request that entered it.
  bool LeftUpdateModeLast() {
    return !sent.empty() && sent.back() == Bytes(device::BuildLeaveUpdateMode());
  }
};

TEST_F(StepRunnerTest, AStoppingListTriesNothingAfterAFailureAndStillLeavesUpdateMode) {
  ConnectServiceKit(4);
  StepList list;
  list.steps = {Recorded("first"), Recorded("second", device::kStepFailed), Recorded("third"),
                Step::Leave("leaving update mode"), Step::Pause(4000)};
  const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, Hooks());
  // The entry is made before a single byte of the write went out.
  EXPECT_EQ(done, (std::vector<std::string>{"journal 0", "first", "second", "pause 4000"}));
  EXPECT_TRUE(run.report.stopped);
  EXPECT_EQ(run.report.Summary(), "written: update mode, first; failed: second; not tried: third");
  EXPECT_TRUE(Sent(device::BuildEnterUpdateMode()));
  EXPECT_TRUE(LeftUpdateModeLast());
}

TEST_F(StepRunnerTest, AListThatGoesOnTriesEveryStepAndReportsEachFailure) {
  ConnectServiceKit(4);
  StepList list;
  list.after_failure = AfterFailure::kGoOn;
  list.steps = {Recorded("first", device::kStepFailed), Recorded("second"),
                Step::Leave("update mode"), Recorded("third", device::kStepFailed)};
  const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, Hooks());
  EXPECT_EQ(done, (std::vector<std::string>{"journal 0", "first", "second", "third"}));
  EXPECT_FALSE(run.report.stopped);
  EXPECT_EQ(run.report.Summary(), "written: update mode, second; failed: first, third");
  EXPECT_EQ(run.report.FirstFailedStep(), 2);
}

TEST_F(StepRunnerTest, ARefusedUpdateModeSendsNoStepAndAsksTheSensorToLeaveIt) {
  ConnectServiceKit(4);
  sensor->faults.refuse = {Bytes(device::BuildEnterUpdateMode())};
  StepList list;
  list.steps = {Recorded("first"), Recorded("second")};
  const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, Hooks());
  EXPECT_TRUE(run.update_mode_refused);
  EXPECT_EQ(done, (std::vector<std::string>{"journal 0"}));
  EXPECT_EQ(run.report.Summary(), "failed: update mode; not tried: first, second");
  EXPECT_TRUE(LeftUpdateModeLast());
}

TEST_F(StepRunnerTest, AnEndCalledByAStepLeavesUpdateModeAndSendsNothingAfterIt) {
  ConnectServiceKit(4);
  StepList list;
  list.after_failure = AfterFailure::kGoOn;
  list.steps = {Recorded("first"), Step::EndIf([] { return true; }), Recorded("second")};
  const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, Hooks());
  EXPECT_TRUE(run.ended_early);
  EXPECT_EQ(done, (std::vector<std::string>{"journal 0", "first"}));
  EXPECT_TRUE(LeftUpdateModeLast());
}

TEST_F(StepRunnerTest, AnIncompleteListIsJournaledAndSendsNothing) {
  ConnectServiceKit(4);
  StepList list;
  list.area = "display";
  list.incomplete = true;
  list.steps = {Recorded("first")};
  const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, Hooks());
  EXPECT_EQ(done, (std::vector<std::string>{"journal 0"}));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(run.report.Summary(), "not tried: display (the settings are incomplete)");
}

TEST_F(StepRunnerTest, OverBluetoothAFailedConnectionCheckStopsAStoppingListBeforeUpdateMode) {
  ConnectBluetooth(4);
  sensor->faults.refuse = {Bytes(device::BuildHeartbeat(), 2)};
  StepList list;
  list.steps = {Recorded("first"), Recorded("closing check").OnlyAfterSuccess()};
  const RunResult run = RunSteps(w.device, transport::kModeBluetooth, list, Hooks());
  EXPECT_EQ(done, (std::vector<std::string>{"journal 0"}));
  EXPECT_FALSE(Sent(device::BuildEnterUpdateMode()));
  EXPECT_EQ(run.report.Summary(), "failed: connection check; not tried: first");
}

// A put-back step runs only when an earlier step failed, also in a list that stops, and before
// update mode is left; after a clean run it is neither sent nor reported.
TEST_F(StepRunnerTest, AStepForAfterAFailureRunsOnlyWhenOneFailed) {
  struct Case {
    Result second;
    std::vector<std::string> done;
    std::string summary;
  };
  const Case kCases[] = {
      {device::kOk, {"first", "second", "third"}, "written: update mode, first, second, third"},
      {device::kRefused,
       {"first", "second", "put back"},
       "written: update mode, first, put back; failed: second; not tried: third"},
  };
  ConnectServiceKit(4);
  for (const Case& c : kCases) {
    done.clear();
    StepList list;
    list.steps = {Recorded("first"), Recorded("second", c.second), Recorded("third"),
                  Recorded("put back").OnlyAfterFailure(), Step::Leave("update mode")};
    const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, Hooks());
    ASSERT_FALSE(done.empty());
    done.erase(done.begin());  // the entry, made before the first byte as every list's
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(run.report.Summary(), c.summary);
    EXPECT_TRUE(LeftUpdateModeLast());
  }
}

// A list whose dialog checked the Bluetooth link itself sends no connection check of its own.
TEST_F(StepRunnerTest, AListWithoutItsConnectionCheckSendsNoHeartbeatOverBluetooth) {
  ConnectBluetooth(4);
  const int before = CountSent(Bytes(device::BuildHeartbeat()));
  StepList list;
  list.connection_check = false;
  list.steps = {Recorded("first"), Step::Leave("update mode")};
  const RunResult run = RunSteps(w.device, transport::kModeBluetooth, list, Hooks());
  EXPECT_EQ(CountSent(Bytes(device::BuildHeartbeat())), before);
  EXPECT_EQ(run.report.Summary(), "written: update mode, first");
}

// In a list that goes on after a failure, a step marked to stop the run ends it when it fails
// (the steps after it are not tried, update mode is still left); other failures do not.
TEST_F(StepRunnerTest, AFailedStepThatStopsTheRunEndsAListThatGoesOn) {
  struct Case {
    const char* failing;
    std::vector<std::string> done;
    const char* summary;
    bool stopped;
  };
  const Case cases[] = {
      {"guard",
       {"journal 0", "guard"},
       "written: update mode; failed: guard; not tried: go on, last",
       true},
      {"go on",
       {"journal 0", "guard", "go on", "last"},
       "written: update mode, guard, leaving update mode, last; failed: go on",
       false},
  };
  ConnectServiceKit(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    done.clear();
    auto result = [&c](const char* name) {
      return std::string(c.failing) == name ? device::kStepFailed : device::kOk;
    };
    StepList list;
    list.after_failure = AfterFailure::kGoOn;
    list.steps = {Recorded("guard", result("guard")).StopsRun(), Recorded("go on", result("go on")),
                  Step::Leave("leaving update mode"), Recorded("last")};
    RunHooks hooks = Hooks();
    hooks.before_first_byte = [this] { done.push_back("journal 0"); };
    const RunResult run = RunSteps(w.device, transport::kModeServiceKit, list, hooks);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(run.report.Summary(), c.summary);
    EXPECT_EQ(run.report.stopped, c.stopped);
    EXPECT_TRUE(LeftUpdateModeLast() || !c.stopped);
  }
}

// Over Bluetooth a list that goes on after a failure goes on after a failed connection check too,
// unless it says a write without the connection must stop; a list that checks the connection at
// its end only sends no check first.
TEST_F(StepRunnerTest, OverBluetoothTheListSaysWhatAFailedOrMissingConnectionCheckDoes) {
  struct Case {
    const char* name;
    bool check, stop_without_connection, refuse_check;
    std::vector<std::string> done;
    bool update_mode_sent;
  };
  const Case cases[] = {
      {"goes on", true, false, true, {"journal 0", "first"}, true},
      {"stops", true, true, true, {"journal 0"}, false},
      {"no check", false, false, false, {"journal 0", "first"}, true},
  };
  ConnectBluetooth(4);
  // The requests of `prefix` sent from `from` on.
  auto sent_since = [this](size_t from, const std::vector<uint8_t>& prefix) {
    int n = 0;
    for (size_t i = from; i < sent.size(); ++i)
      n += sent[i].size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), sent[i].begin());
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sensor->faults.refuse.clear();
    if (c.refuse_check) sensor->faults.refuse = {Bytes(device::BuildHeartbeat(), 2)};
    done.clear();
    const size_t from = sent.size();
    StepList list;
    list.after_failure = AfterFailure::kGoOn;
    list.connection_check = c.check;
    list.stop_without_connection = c.stop_without_connection;
    list.steps = {Recorded("first")};
    RunHooks hooks = Hooks();
    hooks.before_first_byte = [this] { done.push_back("journal 0"); };
    (void)RunSteps(w.device, transport::kModeBluetooth, list, hooks);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(sent_since(from, Bytes(device::BuildEnterUpdateMode())) > 0, c.update_mode_sent);
    EXPECT_EQ(sent_since(from, Bytes(device::BuildHeartbeat())) > 0, c.check);
  }
}

}  // namespace
}  // namespace areas
