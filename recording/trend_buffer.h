#pragma once
// The samples behind the trend plot: a ring of fixed capacity (24 hours at one poll every
// 2 seconds), oldest overwritten first, so that memory stays the same however long the poll runs.
// The ring's memory is taken at the first point, so a window that never polls does not pay for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/live_sample.h"

namespace recording {

inline constexpr size_t kTrendCapacity = 24 * 3600 / 2;  // 43,200

struct TrendPoint {
  int64_t wall_ms = 0;  // calendar time of the poll
  // Single precision is plenty for a plot and halves the memory; NaN where the poll failed.
  std::array<float, kQuantityCount> values{};
  bool ok = false;
};

class TrendBuffer {
 public:
  explicit TrendBuffer(size_t capacity = kTrendCapacity);

  void Add(int64_t wall_ms, const LiveSample& sample);
  void Clear();
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // The i-th point, oldest first.
  const TrendPoint& at(size_t i) const { return ring_[(head_ + i) % capacity_]; }
  // Index of the first point at or after `wall_ms` (size() when there is none).
  size_t LowerBound(int64_t wall_ms) const;
  // Grows with every Add: lets a view tell that there is something new.
  uint64_t generation() const { return generation_; }

 private:
  size_t capacity_;
  // Filled up to the capacity by the first round of points, then overwritten in turn.
  std::vector<TrendPoint> ring_;
  size_t head_ = 0;  // the oldest point
  size_t size_ = 0;
  uint64_t generation_ = 0;
};

// One pixel column of a series: the extremes and the first and last value of the points that fall
// into it, so that a line through them looks exactly as if every point had been drawn.
struct PlotColumn {
  bool has = false;
  float min = 0, max = 0, first = 0, last = 0;
  // The line from the previous column must not be drawn: a poll failed between them, or the
  // points are further apart than `gap_ms`.
  bool break_before = false;
};

// Columns [t0, t1) split into `columns` equal slices of one series. Costs one pass over the
// points of the time span, whatever the number of columns.
std::vector<PlotColumn> DecimateMinMax(const TrendBuffer& buffer, Quantity q, int64_t t0,
                                       int64_t t1, int columns, int64_t gap_ms);

}  // namespace recording
