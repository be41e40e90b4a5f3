#include "recording/trend_buffer.h"

#include <cmath>
#include <limits>

namespace recording {

TrendBuffer::TrendBuffer(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void TrendBuffer::Add(int64_t wall_ms, const LiveSample& sample) {
  size_t slot = (head_ + size_) % capacity_;
  if (size_ == capacity_) {
    head_ = (head_ + 1) % capacity_;
  } else {
    ++size_;
  }
  // Until the ring is full the oldest point is at 0 (Clear starts there again), so a new slot is
  // at most one past the points held so far.
  if (slot == ring_.size()) {
    if (ring_.empty()) ring_.reserve(capacity_);
    ring_.emplace_back();
  }
  TrendPoint& p = ring_[slot];
  p.wall_ms = wall_ms;
  p.ok = sample.ok;
  for (int i = 0; i < kQuantityCount; ++i) {
    p.values[i] =
        sample.ok ? static_cast<float>(sample.values[i]) : std::numeric_limits<float>::quiet_NaN();
  }
  ++generation_;
}

void TrendBuffer::Clear() {
  head_ = 0;
  size_ = 0;
  ++generation_;
}

size_t TrendBuffer::LowerBound(int64_t wall_ms) const {
  size_t lo = 0, hi = size_;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (at(mid).wall_ms < wall_ms) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::vector<PlotColumn> DecimateMinMax(const TrendBuffer& buffer, Quantity q, int64_t t0,
                                       int64_t t1, int columns, int64_t gap_ms) {
  std::vector<PlotColumn> out(columns > 0 ? columns : 0);
  if (columns <= 0 || t1 <= t0) return out;
  const int qi = Index(q);
  const double per_column = static_cast<double>(t1 - t0) / columns;
  // The point before the span decides whether the line enters the plot from its left edge.
  size_t i = buffer.LowerBound(t0);
  bool broken = true;
  bool have_last = false;
  int64_t last_time = 0;
  if (i > 0) {
    const TrendPoint& before = buffer.at(i - 1);
    broken = !before.ok || std::isnan(before.values[qi]);
    have_last = true;
    last_time = before.wall_ms;
  }
  for (; i < buffer.size(); ++i) {
    const TrendPoint& p = buffer.at(i);
    if (p.wall_ms >= t1) break;
    float v = p.values[qi];
    if (!p.ok || std::isnan(v)) {
      broken = true;
      continue;
    }
    int c = static_cast<int>((p.wall_ms - t0) / per_column);
    if (c >= columns) c = columns - 1;
    PlotColumn& col = out[c];
    if (have_last && p.wall_ms - last_time > gap_ms) broken = true;
    if (!col.has) {
      col.has = true;
      col.min = col.max = col.first = v;
      col.break_before = broken;
    } else if (broken) {
      // A gap inside one column: seen as a break at this column's start, the finer detail is
      // below what a pixel shows.
      col.break_before = true;
    }
    if (v < col.min) col.min = v;
    if (v > col.max) col.max = v;
    col.last = v;
    broken = false;
    have_last = true;
    last_time = p.wall_ms;
  }
  return out;
}

}  // namespace recording
