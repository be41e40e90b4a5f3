#pragma once
// What a search tells while it runs, and how it is told to stop.
#include <functional>

namespace connection {

struct SearchProgress {
  // Before each address or device is asked: it is number `n` (from 1) of `total`.
  std::function<void(int n, int total)> step;
  // True once the user has cancelled: the search ends and keeps what it has found.
  std::function<bool()> stop;

  void Step(int n, int total) const {
    if (step) step(n, total);
  }
  bool Stopped() const { return stop && stop(); }
};

}  // namespace connection
