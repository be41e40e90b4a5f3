#pragma once
// The last lines of the sensor traffic, for the traffic window: a ring of fixed capacity, the
// oldest line dropped first, so that memory stays bounded however long the program talks to the
// sensor. Lines are numbered from the last Clear on, so that a view can tell which are new. Each
// line may carry a note for a person (what the bytes are), kept beside it and never saved with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

inline constexpr size_t kTrafficCapacity = 5000;

class TrafficLog {
 public:
  explicit TrafficLog(size_t capacity = kTrafficCapacity);

  // Keeps `line` and its `note`, dropping the oldest when the ring is full (its storage is reused).
  void Append(std::string_view line, std::string_view note = {});
  void Clear();

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  // The i-th line kept, oldest first.
  const std::string& at(size_t i) const { return ring_[(head_ + i) % capacity_]; }
  const std::string& note(size_t i) const { return notes_[(head_ + i) % capacity_]; }
  // Lines appended since the last Clear; the next line gets this number.
  uint64_t appended() const { return appended_; }
  // Lines dropped to make room since the last Clear.
  uint64_t dropped() const { return appended_ - size_; }
  // Lines with a number from `first` on that are still kept, oldest first: the index of the
  // first of them, so that at(index) .. at(size() - 1) are the lines a view has not seen.
  size_t IndexOfNumber(uint64_t first) const;
  // Every line kept (without its note), each ended by a line feed.
  std::string Text() const;

 private:
  size_t capacity_;
  // Grows line by line up to the capacity (a short session never holds thousands of empty
  // strings); the oldest line is at the front until then.
  std::vector<std::string> ring_;
  std::vector<std::string> notes_;
  size_t head_ = 0;  // the oldest line
  size_t size_ = 0;
  uint64_t appended_ = 0;
};

}  // namespace recording
