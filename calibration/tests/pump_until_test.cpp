// The pumping wait of the zero point measurement, on the headless toolkit in virtual time.
#include "transport/countdown.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "resources/dialogs.h"
#include "ui/headless/headless_toolkit.h"

namespace transport {
namespace {

// A dialog whose only job is a timer that counts.
struct Ticker : ui::Dialog {
  explicit Ticker(ui::Toolkit& t) : ui::Dialog(t, res::ZeroFlowDialog()) {}
  void OnTimer(int) override { ++ticks; }
  int ticks = 0;
};

struct PumpUntilTest : ::testing::Test {
  platform::FakeClock clock{5000};
  ui::HeadlessToolkit toolkit{clock, nullptr};
  Ticker ticker{toolkit};
  uint64_t start = clock.Now();
};

TEST_F(PumpUntilTest, ReturnsAtTheTickThatMakesTheConditionTrueAndSleepsBetweenTicks) {
  toolkit.StartTimer(ticker, 1, 500);
  EXPECT_EQ(PumpUntil(
                clock, toolkit.Pump(), [&] { return ticker.ticks == 3; }, 5000),
            PumpUntilResult::kMet);
  EXPECT_EQ(clock.Now() - start, 1500u);
}

TEST_F(PumpUntilTest, GivesUpAtItsLimitWhenNoMessageComes) {
  EXPECT_EQ(PumpUntil(
                clock, toolkit.Pump(), [] { return false; }, 2500),
            PumpUntilResult::kTimedOut);
  EXPECT_EQ(clock.Now() - start, 2500u);
}

TEST_F(PumpUntilTest, AQuitMessageEndsItAtOnce) {
  toolkit.StartTimer(ticker, 1, 500);
  toolkit.PostQuitMessage();
  EXPECT_EQ(PumpUntil(
                clock, toolkit.Pump(), [] { return false; }, 5000),
            PumpUntilResult::kQuit);
  EXPECT_EQ(clock.Now(), start);
}

}  // namespace
}  // namespace transport
