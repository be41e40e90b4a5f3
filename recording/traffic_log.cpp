#include "recording/traffic_log.h"

#include <algorithm>

namespace recording {

TrafficLog::TrafficLog(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

void TrafficLog::Append(std::string_view line, std::string_view note) {
  if (size_ < capacity_) {
    // Until the ring is full the oldest line is at the front (head_ is 0).
    if (size_ < ring_.size()) {
      ring_[size_].assign(line);
      notes_[size_].assign(note);
    } else {
      ring_.emplace_back(line);
      notes_.emplace_back(note);
    }
    ++size_;
  } else {
    ring_[head_].assign(line);
    notes_[head_].assign(note);
    head_ = (head_ + 1) % capacity_;
  }
  ++appended_;
}

void TrafficLog::Clear() {
  // The strings keep their storage for the lines to come.
  head_ = 0;
  size_ = 0;
  appended_ = 0;
}

size_t TrafficLog::IndexOfNumber(uint64_t first) const {
  const uint64_t oldest = dropped();
  if (first <= oldest) return 0;
  return static_cast<size_t>(std::min<uint64_t>(first - oldest, size_));
}

std::string TrafficLog::Text() const {
  size_t bytes = 0;
  for (size_t i = 0; i < size_; ++i) bytes += at(i).size() + 1;
  std::string text;
  text.reserve(bytes);
  for (size_t i = 0; i < size_; ++i) {
    text += at(i);
    text += '\n';
  }
  return text;
}

}  // namespace recording
