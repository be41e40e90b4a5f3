#include "transport/countdown.h"

#include <gtest/gtest.h>

namespace transport {
namespace {

struct CountdownCase {
  uint32_t start_tick;
  int32_t duration;
  uint32_t advance;  // virtual milliseconds before the check
  bool expired;
};

class CountdownTable : public ::testing::TestWithParam<CountdownCase> {};

TEST_P(CountdownTable, ExpiresOnlyPastTheDuration) {
  const auto& c = GetParam();
  platform::FakeClock clock(c.start_tick);
  Countdown cd;
  StartCountdown(clock, cd, c.duration);
  clock.Advance(c.advance);
  EXPECT_EQ(CountdownExpired(clock, cd), c.expired);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountdownTable,
    ::testing::Values(CountdownCase{1000, 500, 499, false}, CountdownCase{1000, 500, 500, false},
                      CountdownCase{1000, 500, 501, true}, CountdownCase{1000, 0, 1, true},
                      // Across the 32-bit wrap the elapsed time counts one millisecond less.
                      CountdownCase{0xFFFFFF00u, 500, 501, false},
                      CountdownCase{0xFFFFFF00u, 500, 502, true},
                      // Ending exactly on the wrap (tick 0 is below the start) loses the same ms.
                      CountdownCase{0xFFFFFF00u, 255, 256, false}));

TEST(Countdown, SameTickReturnsTheFlagUnchangedAndFlagSticks) {
  platform::FakeClock clock(5000);
  Countdown cd;
  StartCountdown(clock, cd, 10);
  EXPECT_FALSE(CountdownExpired(clock, cd));
  clock.Advance(11);
  EXPECT_TRUE(CountdownExpired(clock, cd));
  EXPECT_TRUE(CountdownExpired(clock, cd));
  clock.Advance(1000);
  EXPECT_TRUE(CountdownExpired(clock, cd));
  StartCountdown(clock, cd, 10);
  EXPECT_FALSE(CountdownExpired(clock, cd));
}

TEST(Countdown, ChecksInSmallStepsAddUp) {
  platform::FakeClock clock(100);
  Countdown cd;
  StartCountdown(clock, cd, 500);
  int checks = 0;
  while (!CountdownExpired(clock, cd)) {
    clock.Advance(7);
    ++checks;
  }
  EXPECT_EQ(clock.Now(), 100u + 7u * 72u);  // 504 ms is the first multiple of 7 above 500
  EXPECT_EQ(checks, 72);
}

// A pump that counts dispatches and quits after a given number of them.
class CountingPump : public platform::MessagePump {
 public:
  explicit CountingPump(int quit_after, int block) : quit_after_(quit_after), block_(block) {}
  platform::PumpResult DispatchOne() override {
    ++calls;
    if (quit_after_ >= 0 && calls > quit_after_) return platform::PumpResult::kQuit;
    return platform::PumpResult::kIdle;
  }
  int MaxBlockMs() override { return block_; }
  int calls = 0;

 private:
  int quit_after_;
  int block_;
};

TEST(WaitPumping, WaitsTheWholeTimeDispatchingAllAlong) {
  platform::FakeClock clock(0);
  CountingPump pump(-1, 100);
  EXPECT_TRUE(WaitPumping(clock, pump, 2));
  EXPECT_EQ(clock.Now(), 2000u);
  EXPECT_EQ(pump.calls, 21);  // one dispatch per 100 ms slice, and one at the end
}

TEST(WaitPumping, QuitEndsTheWaitEarly) {
  platform::FakeClock clock(0);
  CountingPump pump(3, 100);
  EXPECT_FALSE(WaitPumping(clock, pump, 5));
  EXPECT_EQ(clock.Now(), 300u);
}

TEST(WaitPumping, WithoutPendingMessagesSleepsInOnePiece) {
  platform::FakeClock clock(0);
  CountingPump pump(-1, platform::MessagePump::kNoLimit);
  EXPECT_TRUE(WaitPumping(clock, pump, 1));
  EXPECT_EQ(pump.calls, 2);
}

}  // namespace
}  // namespace transport
