// The trend's samples: bounded over a day and more, and reduced to pixel columns faithfully.
#include "recording/trend_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/bench_measure.h"

namespace recording {
namespace {

LiveSample Flow(double v, bool ok = true) {
  LiveSample s;
  s.ok = ok;
  s.Set(Quantity::kFlow, v);
  return s;
}

TEST(TrendBuffer, StaysBoundedOverADayOfPollsAndKeepsTheNewest) {
  TrendBuffer b;
  ASSERT_EQ(b.capacity(), 43200u);
  // 26 virtual hours, one poll every 2 s.
  const int64_t start = 1797123723000;
  const int polls = 26 * 3600 / 2;
  for (int i = 0; i < polls; ++i) {
    b.Add(start + 2000LL * i, Flow(i));
    ASSERT_LE(b.size(), b.capacity());
  }
  EXPECT_EQ(b.size(), 43200u);
  EXPECT_EQ(b.capacity(), 43200u);
  // The oldest point is exactly 24 hours before the newest.
  EXPECT_EQ(b.at(b.size() - 1).wall_ms - b.at(0).wall_ms, 24LL * 3600 * 1000 - 2000);
  EXPECT_EQ(b.at(0).values[Index(Quantity::kFlow)], static_cast<float>(polls - 43200));
  EXPECT_EQ(b.at(b.size() - 1).values[Index(Quantity::kFlow)], static_cast<float>(polls - 1));
  // Search across the ring's seam.
  int64_t t = b.at(100).wall_ms;
  EXPECT_EQ(b.LowerBound(t), 100u);
  EXPECT_EQ(b.LowerBound(t - 1), 100u);
  EXPECT_EQ(b.LowerBound(t + 1), 101u);
  EXPECT_EQ(b.LowerBound(0), 0u);
  EXPECT_EQ(b.LowerBound(b.at(b.size() - 1).wall_ms + 1), b.size());
}

// The main window holds a buffer from its start; its day of points costs memory only once the
// values are read.
TEST(TrendBuffer, TakesItsMemoryAtTheFirstPoint) {
  constexpr int kBuffers = 16;  // 16 x 2 MB when full
  const long before = bench::ResidentKiB();
  std::vector<std::unique_ptr<TrendBuffer>> buffers;
  for (int i = 0; i < kBuffers; ++i) buffers.push_back(std::make_unique<TrendBuffer>());
  EXPECT_LT(bench::ResidentKiB() - before, 1024);
  for (auto& b : buffers) {
    b->Add(0, Flow(1));
    EXPECT_EQ(b->capacity(), kTrendCapacity);
  }
}

TEST(TrendBuffer, ClearedBufferFillsAndWrapsAgain) {
  TrendBuffer b(5);
  for (int i = 0; i < 3; ++i) b.Add(i, Flow(i));
  b.Clear();
  EXPECT_EQ(b.size(), 0u);
  for (int i = 10; i < 17; ++i) b.Add(i, Flow(i));
  ASSERT_EQ(b.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(b.at(i).wall_ms, static_cast<int64_t>(12 + i));
    EXPECT_EQ(b.at(i).values[Index(Quantity::kFlow)], static_cast<float>(12 + i));
  }
  b.Clear();
  b.Add(20, Flow(20));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b.at(0).wall_ms, 20);
}

TEST(TrendBuffer, AColumnKeepsTheExtremesAndTheEndsOfItsPoints) {
  TrendBuffer b(100);
  const double values[] = {5, 9, 1, 4, 7, 3};
  for (int i = 0; i < 6; ++i) b.Add(1000 * i, Flow(values[i]));
  // Two columns of three seconds each.
  auto cols = DecimateMinMax(b, Quantity::kFlow, 0, 6000, 2, 10000);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_TRUE(cols[0].has);
  EXPECT_EQ(cols[0].min, 1);
  EXPECT_EQ(cols[0].max, 9);
  EXPECT_EQ(cols[0].first, 5);
  EXPECT_EQ(cols[0].last, 1);
  EXPECT_TRUE(cols[0].break_before);  // nothing before the span
  EXPECT_EQ(cols[1].min, 3);
  EXPECT_EQ(cols[1].max, 7);
  EXPECT_FALSE(cols[1].break_before);
  // More columns than points: empty columns between, the line still joins them.
  cols = DecimateMinMax(b, Quantity::kFlow, 2000, 6000, 40, 10000);
  int with_points = 0;
  for (const PlotColumn& c : cols) with_points += c.has;
  EXPECT_EQ(with_points, 4);
  EXPECT_FALSE(cols[10].break_before);  // the point at 3 s joins the one at 2 s
}

TEST(TrendBuffer, FailedPollsAndPausesBreakTheLine) {
  TrendBuffer b(100);
  b.Add(0, Flow(1));
  b.Add(2000, Flow(2));
  b.Add(4000, Flow(0, false));
  b.Add(6000, Flow(3));
  b.Add(8000, Flow(4));
  b.Add(60000, Flow(5));  // polling was off for a while
  EXPECT_TRUE(std::isnan(b.at(2).values[Index(Quantity::kFlow)]));
  auto cols = DecimateMinMax(b, Quantity::kFlow, 0, 62000, 31, 5000);
  EXPECT_TRUE(cols[0].has);
  EXPECT_TRUE(cols[1].has);
  EXPECT_FALSE(cols[1].break_before);
  EXPECT_FALSE(cols[2].has);  // the failed poll
  EXPECT_TRUE(cols[3].break_before);
  EXPECT_FALSE(cols[4].break_before);
  EXPECT_TRUE(cols[30].has);
  EXPECT_TRUE(cols[30].break_before);
  // A column wide enough to hold the failure still shows it.
  cols = DecimateMinMax(b, Quantity::kFlow, 0, 62000, 2, 5000);
  EXPECT_TRUE(cols[1].break_before);
}

}  // namespace
}  // namespace recording
