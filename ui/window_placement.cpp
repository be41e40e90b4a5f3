/*
 * Places a window's frame right of its owner, else left, else centred over it, shrunk and shifted
 * to lie whole in the free area.
 */
#include "ui/window_placement.h"

#include <algorithm>

namespace ui {

PixelRect PlaceBeside(const PixelRect& owner, int width, int height, const PixelRect& screen) {
  PixelRect r;
  r.w = std::clamp(width, 1, std::max(1, screen.w));
  r.h = std::clamp(height, 1, std::max(1, screen.h));
  auto inside = [](int pos, int size, int lo, int span) {
    // The upper bound is lo + span - size; a frame as large as the area gets lo.
    return std::clamp(pos, lo, lo + std::max(0, span - size));
  };
  r.y = inside(owner.y, r.h, screen.y, screen.h);
  if (owner.right() + kBesideGap + r.w <= screen.right()) {
    r.x = owner.right() + kBesideGap;
  } else if (owner.x - kBesideGap - r.w >= screen.x) {
    r.x = owner.x - kBesideGap - r.w;
  } else {
    r.x = inside(owner.x + (owner.w - r.w) / 2, r.w, screen.x, screen.w);
    r.y = inside(owner.y + (owner.h - r.h) / 2, r.h, screen.y, screen.h);
  }
  return r;
}

}  // namespace ui
