// The insertion depth dialog against the second model, in virtual time.
#include <gtest/gtest.h>

#include "device/device_float.h"
#include "device/service_frames.h"
#include "flow/dialogs/insertion_depth_dlg.h"
#include "flow/dialogs/messages.h"
#include "flow/tests/flow_world.h"
#include "resources/insertion_depth_ids.h"

namespace flow {
namespace {

using res::insertion_depth::kDepth;

// What every rejected text shows: the dialog's wrong-depth message, then the field name and its
// range on the next line.
const std::string kDepthRangeMessage =
    std::string(kMsgDepthWrong) + "\nInsertion depth: please enter a number from 20 to 150 mm.";

struct InsertionDepthTest : FlowWorld {
  std::string shown;
  int RunWith(std::vector<Step> steps) {
    CInsertionDepth dlg(w.toolkit, w.device);
    // Put in front of every other step, so `shown` holds the field's text as the dialog opened,
    // before any later step types over it.
    steps.insert(steps.begin(), Do([&] { shown = dlg.GetText(kDepth); }));
    return Run(dlg, steps);
  }
};

TEST_F(InsertionDepthTest, ShowsTheStoredDepth) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  RunWith({});
  EXPECT_EQ(shown, "60.0");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(InsertionDepthTest, AnUnsetDepthShowsTheDefaultAndOkWritesIt) {
  Connect(5);
  model().insertion_depth_mm = 0.0f;
  // A stored 0 counts as unset: the dialog shows the default 100 and OK writes it; the first
  // message reports the unset depth, the second the write.
  EXPECT_EQ(RunWith({Click(ui::kIdOk)}), ui::kIdOk);
  EXPECT_EQ(shown, "100.0");
  EXPECT_EQ(Messages(), (std::vector<std::string>{kMsgDepthNotOk, kMsgDepthOk}));
  EXPECT_FLOAT_EQ(model().insertion_depth_mm, 100.0f);
  EXPECT_FALSE(model().update_mode);
}

struct DepthCase {
  const char* text;
  bool accepted;
};

struct DepthRangeTest : InsertionDepthTest, ::testing::WithParamInterface<DepthCase> {};

// Both ends, 20 and 150, are written; 19.9 and 150.1 just outside, text with trailing characters
// and an empty field are all refused with the same message and leave the stored 60.
TEST_P(DepthRangeTest, OnlyTwentyToOneHundredFiftyAreWritten) {
  const DepthCase c = GetParam();
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  const int rc = RunWith({Type(kDepth, c.text), Click(ui::kIdOk)});
  if (c.accepted) {
    EXPECT_EQ(rc, ui::kIdOk);
    EXPECT_EQ(Messages(), std::vector<std::string>{kMsgDepthOk});
    // The accepted text parsed as a number must be what the sensor now holds, e.g. "150" gives
    // 150.0f.
    EXPECT_FLOAT_EQ(model().insertion_depth_mm, static_cast<float>(std::atof(c.text)));
  } else {
    EXPECT_EQ(rc, ui::kIdCancel);  // still open after the refusal; the test cancels it
    EXPECT_EQ(Messages(), std::vector<std::string>{kDepthRangeMessage});
    EXPECT_FLOAT_EQ(model().insertion_depth_mm, 60.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthRangeTest,
                         ::testing::Values(DepthCase{"20", true}, DepthCase{"150", true},
                                           DepthCase{"19.9", false}, DepthCase{"150.1", false},
                                           DepthCase{"abc", false}, DepthCase{"25x", false},
                                           DepthCase{"", false}));

// The depth shown is rounded; OK with the text untouched writes the depth read, not the rounding.
TEST_F(InsertionDepthTest, AnUntouchedDepthGoesBackBitForBit) {
  Connect(5);
  model().insertion_depth_mm = 87.25f;
  // Forgets the frames sent while connecting, so CountSent below sees only the dialog's own.
  sent.clear();
  EXPECT_EQ(RunWith({Click(ui::kIdOk)}), ui::kIdOk);
  EXPECT_EQ(shown, "87.2");
  EXPECT_EQ(model().insertion_depth_mm, 87.25f);
  // The expected write: these three leading bytes followed by 87.25 as a little-endian float,
  // forwarded in one request that must go out exactly once.
  uint8_t payload[7] = {0x09, 0x03, 0x1B};
  device::WriteFloatLE(payload + 3, 87.25f);
  EXPECT_EQ(CountSent(Bytes(device::BuildForwardRequest(payload, 7, 4))), 1);
}

// A sensor that answers the forwarded write with a refusal did not take the depth.
TEST_F(InsertionDepthTest, ARefusedWriteSaysFailed) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  sensor->faults.refuse = {{0x09, 0x03, 0x1B}};
  // A refused write still closes with OK; the failure is told in the message, which names update
  // mode as written and the depth as failed.
  EXPECT_EQ(RunWith({Type(kDepth, "80"), Click(ui::kIdOk)}), ui::kIdOk);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{std::string(kMsgDepthFailed) +
                                     "\nWritten: update mode; failed: insertion depth."});
  EXPECT_FLOAT_EQ(model().insertion_depth_mm, 60.0f);
  // Update mode is left even though the depth write was refused.
  EXPECT_FALSE(model().update_mode);
}

TEST_F(InsertionDepthTest, ARefusedReadClosesWithoutWriting) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  sensor->faults.refuse = {{0x09, 0x03, 0x1A}};
  CInsertionDepth dlg(w.toolkit, w.device);
  // Run with no steps: a refused read closes the dialog by itself with Cancel.
  EXPECT_EQ(Run(dlg, {}), ui::kIdCancel);
  EXPECT_TRUE(dlg.read_failed());
  // A refused read first gives the unset-depth message, then the communication error.
  EXPECT_EQ(Messages(), (std::vector<std::string>{kMsgDepthNotOk, kMsgCommunicationError}));
}

TEST_F(InsertionDepthTest, AFailedReadClosesWithoutWriting) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  sensor->faults.silent = true;
  // A sensor that does not answer at all gives the same two messages as one that refuses.
  EXPECT_EQ(RunWith({}), ui::kIdCancel);
  EXPECT_EQ(Messages(), (std::vector<std::string>{kMsgDepthNotOk, kMsgCommunicationError}));
  EXPECT_FLOAT_EQ(model().insertion_depth_mm, 60.0f);
}

TEST_F(InsertionDepthTest, ASensorGoneBeforeOkSaysFailed) {
  Connect(5);
  model().insertion_depth_mm = 60.0f;
  // The sensor is silent only after the read, so the dialog opens normally; OK then finds no
  // answer before anything was written and still closes with OK.
  EXPECT_EQ(RunWith({Do([&] { sensor->faults.silent = true; }), Click(ui::kIdOk)}), ui::kIdOk);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{std::string(kMsgDepthFailed) + "\nNothing was written."});
  EXPECT_FLOAT_EQ(model().insertion_depth_mm, 60.0f);
}

}  // namespace
}  // namespace flow
