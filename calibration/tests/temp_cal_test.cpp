// The zero point calibration dialog against virtual sensors of every model, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "calibration/temp_cal_dlg.h"
#include "calibration/tests/calibration_world.h"
#include "calibration/zero_characteristic.h"
#include "device/memory_map.h"
#include "resources/zero_flow_ids.h"
#include "ui/number_text.h"

namespace calibration {
namespace {

using namespace res::zero_flow;
namespace param = device::param;
using platform::MbButtons;
using platform::MbIcon;

// The question with its reminder; the dialog was given no velocity.
constexpr char kReally[] =
    "Do you really want to calibrate?\n\nThe pipe must have no flow: the signal measured now "
    "becomes the zero point.\nLast velocity read: none yet (switch the online values on to see "
    "it).";
// Compared exactly, trailing spaces included. It is also the start of the message when reads or a
// write fail, with details appended after it.
constexpr char kFailed122[] =
    "Calibration failed! There is either a communication problem with the sensor or the zero "
    "flow signal is too high.  ";

using Cell4 = std::array<uint8_t, 4>;

// Fixture over CalibrationWorld. Every dialog shares state.zero_flow across openings in one test,
// and Bytes snapshots a 4-byte cell so later checks can show whether it was written.
struct ZeroFlowTest : CalibrationWorld {
  Cell4 Bytes(const device::MemoryCell& cell) {
    Cell4 out;
    std::memcpy(out.data(), sim::CellBytes(model(), cell), 4);
    return out;
  }
  std::unique_ptr<CTempCal> Dialog(int type) {
    // The model type goes to the dialog as well as to Connect; each test keeps the two the same.
    return std::make_unique<CTempCal>(w.toolkit, w.device, state.zero_flow,
                                      transport::kModeServiceKit, type);
  }
};

TEST_F(ZeroFlowTest, MainModelAveragesNineteenSamplesAndWritesTheLineThroughTheZeroSignal) {
  Connect(4);
  const float u1 = sim::CellDeviceFloat(model(), param::kUpperSignalU1);
  const float signal = static_cast<float>(sim::SensorSignalMv(model()));
  // Makes sure the stored zero signal lies more than 10 mV from the measured one, so finding it
  // equal to the signal afterwards proves a write.
  ASSERT_GT(std::fabs(signal - sim::CellDeviceFloat(model(), param::kZeroSignalU0)), 10.0f);
  auto dlg = Dialog(4);
  uint64_t clicked = 0;
  int result =
      Run(*dlg, {Wait(2600), Do([&] {
                   EXPECT_TRUE(dlg->polling());
                   EXPECT_NEAR(ui::LenientDouble(dlg->GetText(kSensorOutput)), signal, 1e-3);
                   // Taken just before the click, so `took` spans the question, the measurement
                   // and the writes.
                   clicked = w.clock.Now();
                 }),
                 Click(ui::kIdOk)});
  const uint64_t took = w.clock.Now() - clicked;

  EXPECT_EQ(result, ui::kIdOk);
  ASSERT_EQ(Messages(), (std::vector<std::string>{kReally, "Successful!"})) << w.transcript.str();
  // The question is a warning with OK and Cancel; with no answer queued the headless toolkit lets
  // it proceed.
  EXPECT_EQ(w.toolkit.messages()[0].icon, MbIcon::kWarning);
  EXPECT_EQ(w.toolkit.messages()[0].buttons, MbButtons::kOkCancel);
  // The mean behind the new zero point comes from nineteen samples.
  EXPECT_EQ(dlg->measured_samples(), 19);
  // "Successful!" with the bar full (it stood at 20 of 28 once) and the new zero point shown:
  // the mean signal measured, to three decimals.
  EXPECT_EQ(dlg->ProgressPos(kProgress), CTempCal::kProgressMax);
  EXPECT_NEAR(ui::LenientDouble(dlg->GetText(kUserZeroPoint)), signal, 1e-3);
  // 1.2 s before the measurement, the first tick at once (it fell due meanwhile), nineteen
  // periods to the twentieth, a second after leaving update mode.
  EXPECT_GE(took, 1200u + 19 * 500u + 1000u);
  EXPECT_LT(took, 12500u);

  const float x = sim::CellDeviceFloat(model(), param::kZeroSignalU0);
  const float c = sim::CellDeviceFloat(model(), param::kZeroSlope);
  const float k = sim::CellDeviceFloat(model(), param::kZeroIntercept);
  EXPECT_NEAR(x, signal, 1e-3f);
  // The written line must take the zero signal to the inverse of V0 and U1 to the inverse of V1
  // within 0.01 mV, which is how FitZeroPointLine builds it.
  EXPECT_NEAR(c * x + k,
              InverseCharacteristic(sim::CellFloat(model(), device::floatmem::kCharacteristicV0)),
              1e-2f);
  EXPECT_NEAR(c * u1 + k,
              InverseCharacteristic(sim::CellFloat(model(), device::floatmem::kCharacteristicV1)),
              1e-2f);
  EXPECT_FALSE(model().update_mode);
}

TEST_F(ZeroFlowTest, AZeroSignalAtOrAboveU1FailsWith122AndWritesNothing) {
  Connect(4);
  // An upper signal right at the measured signal leaves no room for the line.
  sim::SetCellDeviceFloat(model(), param::kUpperSignalU1,
                          sim::CellDeviceFloat(model(), param::kZeroSignalU0) - 1.0f);
  // Snapshots of the three cells the calibration writes, compared after the failure.
  const Cell4 u0 = Bytes(param::kZeroSignalU0), c = Bytes(param::kZeroSlope),
              k = Bytes(param::kZeroIntercept);
  auto dlg = Dialog(4);
  // A failed calibration closes the dialog with Cancel.
  EXPECT_EQ(Run(*dlg, {Wait(600), Click(ui::kIdOk)}), ui::kIdCancel);
  ASSERT_EQ(Messages(), (std::vector<std::string>{kReally, kFailed122}));
  // The failure box is a warning with OK and Cancel too.
  EXPECT_EQ(w.toolkit.messages()[1].icon, MbIcon::kWarning);
  EXPECT_EQ(w.toolkit.messages()[1].buttons, MbButtons::kOkCancel);
  EXPECT_EQ(Bytes(param::kZeroSignalU0), u0);
  EXPECT_EQ(Bytes(param::kZeroSlope), c);
  EXPECT_EQ(Bytes(param::kZeroIntercept), k);
  // Update mode is left on the failure path too.
  EXPECT_FALSE(model().update_mode);
}

TEST_F(ZeroFlowTest, AWriteRefusedHalfwayPutsTheCellsWrittenBeforeItBack) {
  Connect(4);
  const Cell4 u0 = Bytes(param::kZeroSignalU0), c = Bytes(param::kZeroSlope),
              k = Bytes(param::kZeroIntercept);
  const uint8_t any[4] = {};
  sensor->faults.refuse = {
      Prefix(device::BuildWriteParameters(param::kZeroSlope.address, any, 4), 3)};
  auto dlg = Dialog(4);
  Run(*dlg, {Wait(600), Click(ui::kIdOk)});
  // The message says what went out: the zero signal, then its put-back.
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                kReally, std::string(kFailed122) +
                             "\nWritten: update mode, zero signal, putting the old characteristic "
                             "back; failed: slope; not tried: intercept."}));
  // All three cells equal their snapshots: the zero signal was written and then put back, and the
  // slope and intercept never changed.
  EXPECT_EQ(Bytes(param::kZeroSignalU0), u0);
  EXPECT_EQ(Bytes(param::kZeroSlope), c);
  EXPECT_EQ(Bytes(param::kZeroIntercept), k);
  EXPECT_FALSE(model().update_mode);
}

// The slope is refused after the new zero signal went in, and putting the old zero signal back is
// refused too: the user is told the characteristic may no longer fit together.
TEST_F(ZeroFlowTest, AFailedRollbackSaysTheCharacteristicMayBeInconsistent) {
  Connect(4);
  const Cell4 u0 = Bytes(param::kZeroSignalU0), c = Bytes(param::kZeroSlope);
  const uint8_t any[4] = {};
  std::vector<uint8_t> put_back_u0 =
      Prefix(device::BuildWriteParameters(param::kZeroSignalU0.address, any, 4), 3);
  // The old zero signal's bytes follow the prefix, so only the put-back write is refused. The
  // forward write of the new signal carries other bytes and goes through.
  put_back_u0.insert(put_back_u0.end(), u0.begin(), u0.end());
  sensor->faults.refuse = {
      Prefix(device::BuildWriteParameters(param::kZeroSlope.address, any, 4), 3), put_back_u0};
  auto dlg = Dialog(4);
  EXPECT_EQ(Run(*dlg, {Wait(600), Click(ui::kIdOk)}), ui::kIdCancel);
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{
                kReally,
                "Calibration failed, and the old zero point could not be restored! The sensor's "
                "characteristic may now be inconsistent: calibrate the zero point again."}));
  EXPECT_EQ(w.toolkit.messages()[1].icon, MbIcon::kWarning);
  // The new zero signal stayed in, the slope did not: exactly the inconsistency reported.
  EXPECT_NE(Bytes(param::kZeroSignalU0), u0);
  EXPECT_EQ(Bytes(param::kZeroSlope), c);
  // The put-back of the old zero signal was sent (and refused), and update mode was left.
  int put_back_sent = 0;
  // Counts writes that start with the refused put-back bytes; at least one is required, which
  // allows for repeats.
  for (const auto& wr : sensors.Com(1).writes()) {
    if (wr.bytes.size() >= put_back_u0.size() &&
        std::equal(put_back_u0.begin(), put_back_u0.end(), wr.bytes.begin())) {
      ++put_back_sent;
    }
  }
  EXPECT_GE(put_back_sent, 1);
  EXPECT_FALSE(model().update_mode);
}

TEST_F(ZeroFlowTest, FailedSignalReadsEnterNoSampleAndWithoutAnySampleNothingIsWritten) {
  Connect(4);
  const Cell4 u0 = Bytes(param::kZeroSignalU0);
  // Refuses the quick channel read on every try, so neither polling nor the measurement gets a
  // sample.
  sensor->faults.refuse = {Prefix(device::BuildReadChannelQuick(0), 2)};
  auto dlg = Dialog(4);
  Run(*dlg, {Wait(600), Click(ui::kIdOk)});
  // With no sample at all, the same failure message shows and the zero signal cell is untouched.
  EXPECT_EQ(Messages(), (std::vector<std::string>{kReally, kFailed122}));
  EXPECT_EQ(dlg->measured_samples(), 0);
  EXPECT_EQ(Bytes(param::kZeroSignalU0), u0);
  EXPECT_FALSE(model().update_mode);
}

TEST_F(ZeroFlowTest, AQuitMessageEndsTheMeasurementAndSkipsTheCalibration) {
  Connect(4);
  const Cell4 u0 = Bytes(param::kZeroSignalU0);
  auto dlg = Dialog(4);
  EXPECT_EQ(Run(*dlg, {Wait(600),
                       [&](ui::HeadlessToolkit& t) {
                         // The quit is queued before OK is clicked. The question is still shown
                         // and answered, and then the measurement ends at once with no sample.
                         t.PostQuitMessage();
                         EXPECT_TRUE(dlg->UserClick(ui::kIdOk));
                       }}),
            ui::kIdCancel);
  EXPECT_EQ(Messages(), (std::vector<std::string>{kReally}));
  EXPECT_EQ(dlg->measured_samples(), 0);
  EXPECT_EQ(Bytes(param::kZeroSignalU0), u0);
}

// While the sensor is measured and written the dialog shows the wait cursor and holds the mouse;
// both are back before any message shows and when the dialog closes, whichever way the
// calibration ends.
enum class Ending { kWritten, kRefused, kQuit };

// Runs the busy-state test once for each Ending.
class ZeroFlowBusy : public ZeroFlowTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ZeroFlowBusy, DuringTheMeasurementOnlyAndNeverUnderAMessage) {
  Connect(4);
  // Same setup as the too-high zero signal test, so this case ends on the refused path.
  if (GetParam() == Ending::kRefused) {
    sim::SetCellDeviceFloat(model(), param::kUpperSignalU1,
                            sim::CellDeviceFloat(model(), param::kZeroSignalU0) - 1.0f);
  }
  auto dlg = Dialog(4);
  int busy_seen = 0;
  const int result = Run(*dlg, {Wait(600), [&](ui::HeadlessToolkit& t) {
                                  if (GetParam() == Ending::kQuit) t.PostQuitMessage();
                                  // Half way through the measurement (1.2 s, then 19 periods).
                                  t.ActAt(t.Now() + 6000, [&](ui::HeadlessToolkit& k) {
                                    EXPECT_TRUE(k.wait_cursor());
                                    EXPECT_EQ(k.capture(), dlg.get());
                                    ++busy_seen;
                                  });
                                  EXPECT_TRUE(dlg->UserClick(ui::kIdOk));
                                }});
  EXPECT_FALSE(w.toolkit.wait_cursor());
  EXPECT_EQ(w.toolkit.capture(), nullptr);
  // Each recorded message box keeps the cursor and capture state from the moment it was shown;
  // none may show either.
  for (const auto& m : w.toolkit.messages()) {
    EXPECT_FALSE(m.wait_cursor) << m.text;
    EXPECT_FALSE(m.captured) << m.text;
  }
  switch (GetParam()) {
    case Ending::kWritten:
      EXPECT_EQ(result, ui::kIdOk);
      EXPECT_EQ(Messages(), (std::vector<std::string>{kReally, "Successful!"}));
      EXPECT_EQ(busy_seen, 1);
      break;
    case Ending::kRefused:
      EXPECT_EQ(result, ui::kIdCancel);
      EXPECT_EQ(Messages(), (std::vector<std::string>{kReally, kFailed122}));
      EXPECT_EQ(busy_seen, 1);
      break;
    // The quit case does not check busy_seen, since its measurement takes no sample.
    case Ending::kQuit:
      EXPECT_EQ(result, ui::kIdCancel);
      EXPECT_EQ(Messages(), (std::vector<std::string>{kReally}));
      EXPECT_EQ(dlg->measured_samples(), 0);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, ZeroFlowBusy,
                         ::testing::Values(Ending::kWritten, Ending::kRefused, Ending::kQuit));

TEST_F(ZeroFlowTest, AnswerOtherThanOkClosesWithoutTalkingToTheSensor) {
  Connect(4);
  const Cell4 u0 = Bytes(param::kZeroSignalU0);
  auto dlg = Dialog(4);
  // The question will be answered Cancel.
  w.toolkit.QueueAnswer(platform::MbAnswer::kCancel);
  size_t writes_before = 0;
  // Writes are counted after polling has run, so only requests caused by the click could raise the
  // count.
  EXPECT_EQ(Run(*dlg, {Wait(600), Do([&] { writes_before = sensors.Com(1).writes().size(); }),
                       Click(ui::kIdOk)}),
            ui::kIdCancel);
  EXPECT_EQ(Messages(), (std::vector<std::string>{kReally}));
  EXPECT_EQ(sensors.Com(1).writes().size(), writes_before);
  EXPECT_EQ(Bytes(param::kZeroSignalU0), u0);
}

TEST_F(ZeroFlowTest, TheRunningMeanContinuesInTheBufferOfEarlierOpenings) {
  Connect(4);
  const float signal = static_cast<float>(sim::SensorSignalMv(model()));
  // Three samples of an earlier opening, and a buffer about to wrap.
  struct Case {
    int fill;
    float old_value;
    float mean;
    int next_fill;
  };
  // With fill 3 and old values of 100, the mean is (3 × 100 + signal) / 4 and fill becomes 4. Fill
  // 9 averages ten values and wraps to 0, and fill 0 ignores the 999s in the other slots.
  const Case kCases[] = {
      {3, 100.0f, (3 * 100.0f + signal) / 4, 4},
      {9, 200.0f, (9 * 200.0f + signal) / 10, 0},
      {0, 999.0f, signal, 1},  // a new round starts its mean again
  };
  for (const Case& c : kCases) {
    state.zero_flow.slots.fill(c.old_value);
    state.zero_flow.fill = c.fill;
    auto dlg = Dialog(4);
    Run(*dlg, {Wait(600)});
    EXPECT_NEAR(dlg->current_value(), c.mean, 1e-3f) << c.fill;
    EXPECT_EQ(state.zero_flow.fill, c.next_fill);
  }
}

TEST_F(ZeroFlowTest, FiveFailedReadsCloseTheDialogAndTheNextOpeningClosesAtTheFirst) {
  Connect(4);
  sensor->faults.silent = true;
  auto first = Dialog(4);
  // With a silent sensor, the dialog closes itself with Cancel and one message well within the 60
  // s.
  EXPECT_EQ(Run(*first, {Wait(60000)}), ui::kIdCancel);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No communication with device!"}));
  // The failure count stays at five in the shared state, which is why the next opening closes at
  // its first failed read.
  EXPECT_EQ(state.zero_flow.failures, 5);

  w.toolkit.ClearMessages();
  auto second = Dialog(4);
  // One tick and one read with its repeat: the message comes long before the Cancel that ends
  // the steps.
  Run(*second, {Wait(2600)});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"No communication with device!"}));
}

TEST_F(ZeroFlowTest, ASuccessfulReadResetsTheFailureCount) {
  Connect(4);
  // One short of the count the closing dialog left behind.
  state.zero_flow.failures = 4;
  auto dlg = Dialog(4);
  Run(*dlg, {Wait(600)});
  EXPECT_EQ(state.zero_flow.failures, 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ZeroFlowTest, SecondModelShowsItsStoredZeroAndCalibratesItselfStayingOpen) {
  Connect(5);
  // A stored zero of 12.5, shown with three decimals as soon as the dialog opens.
  sim::SetCellFloat(model(), device::reg::kUserZeroPoint, 12.5f);
  auto dlg = Dialog(5);
  size_t writes_before = 0;
  Run(*dlg, {Do([&] { EXPECT_EQ(dlg->GetText(kUserZeroPoint), "12.500"); }), Wait(1100),
             Do([&] { writes_before = sensors.Com(1).writes().size(); }),
             [&](ui::HeadlessToolkit&) {
               // The value polled just before OK. The dialog shows it with %.3f as the new zero
               // point while staying open and polling.
               const float before = dlg->current_value();
               EXPECT_TRUE(dlg->UserClick(ui::kIdOk));
               EXPECT_TRUE(dlg->IsOpen());
               EXPECT_TRUE(dlg->polling());
               char shown[32];
               std::snprintf(shown, sizeof shown, "%.3f", before);
               EXPECT_EQ(dlg->GetText(kUserZeroPoint), shown);
             },
             Wait(1000)});
  EXPECT_EQ(Messages(), (std::vector<std::string>{kReally, "Succeed!"}));
  // The sensor took its own signal as the zero point, after the forward prefix.
  EXPECT_NEAR(sim::CellFloat(model(), device::reg::kUserZeroPoint), sim::SensorSignalMv(model()),
              1.0);
  bool prefix_sent = false;
  const auto& writes = sensors.Com(1).writes();
  // Looks only at writes after the snapshot, for one made of the single prefix byte.
  for (size_t i = writes_before; i < writes.size(); ++i) {
    if (writes[i].bytes == std::vector<uint8_t>{0x56}) prefix_sent = true;
  }
  EXPECT_TRUE(prefix_sent);
}

TEST_F(ZeroFlowTest, SecondModelWithoutItsStoredZeroStaysOpenWithoutPollingAndStillCalibrates) {
  Connect(5);
  // Refuses the read of the stored zero point on every try.
  sensor->faults.refuse = {
      Prefix(device::BuildReadRegisters(device::reg::kUserZeroPoint.bank,
                                        device::reg::kUserZeroPoint.address, 4),
             4)};
  auto dlg = Dialog(5);
  Run(*dlg, {Wait(2000), Do([&] {
               EXPECT_TRUE(dlg->IsOpen());
               // Without the stored zero this model doesn't poll, so after 2 s no sensor output is
               // shown.
               EXPECT_EQ(dlg->GetText(kSensorOutput), "");
             }),
             Click(ui::kIdOk)});
  // The read failure is reported first, and the question and the calibration still follow.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Communicating with DP flow sensor failed!",
                                                  kReally, "Succeed!"}));
}

TEST_F(ZeroFlowTest, StructuredModelRefusingTheZeroCommandShowsCommunicationErrorAndStaysOpen) {
  Connect(6);
  // Refuses requests that begin with these three bytes.
  sensor->faults.refuse = {{0x09, 0x03, 0x73}};
  auto dlg = Dialog(6);
  Run(*dlg, {Wait(600), Click(ui::kIdOk), Do([&] {
               EXPECT_TRUE(dlg->IsOpen());
               EXPECT_TRUE(dlg->polling());
             })});
  // The refusal leaves the dialog open and polling, and the message says the old zero point stays.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            kReally, "Communication error!\nThe sensor keeps its zero point."}));
}

}  // namespace
}  // namespace calibration
