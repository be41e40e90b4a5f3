#include "ui/dialog_geometry.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr int kClosedDropListHeight = 12;

int Scale(int units, double pixels_per_unit) {
  return static_cast<int>(std::lround(units * pixels_per_unit));
}

bool Contains(const PixelRect& outer, const PixelRect& inner) {
  int cx = inner.x + inner.w / 2;
  int cy = inner.y + inner.h / 2;
  return cx >= outer.x && cx < outer.right() && cy >= outer.y && cy < outer.bottom();
}

// Whether control `j` lies inside group box `c` (at any depth); -1 is the dialog itself.
bool Inside(const Placement& p, size_t j, int c) {
  if (c < 0) return true;
  for (int k = p.container[j]; k >= 0; k = p.container[static_cast<size_t>(k)]) {
    if (k == c) return true;
  }
  return false;
}

// One axis of a placement, so that widening and heightening are the same code.
struct Axis {
  int PixelRect::*pos;
  int PixelRect::*size;
  int Placement::*extent;
  int NeededSize::*need;
};
constexpr Axis kAcross{&PixelRect::x, &PixelRect::w, &Placement::width, &NeededSize::w};
constexpr Axis kDown{&PixelRect::y, &PixelRect::h, &Placement::height, &NeededSize::h};

int End(const PixelRect& r, const Axis& a) {
  return r.*a.pos + r.*a.size;
}

// Opens a strip `d` pixels wide at `edge` inside container `c`: what starts at or after the edge
// moves, what ends there or crosses it grows. A push button crossing the edge keeps its size and
// moves when the edge cuts its far half, as a button beside a growing text should. Controls inside
// `skip` are left alone (the group box that grew already). Then the container grows and opens the
// same strip in its own container, at its old far edge.
void OpenStrip(Placement& p, const DialogLayout& layout, const Axis& a, int c, int edge, int d,
               int skip) {
  for (size_t j = 0; j < p.rects.size(); ++j) {
    if (static_cast<int>(j) == c || !Inside(p, j, c)) continue;
    if (skip >= 0 && (static_cast<int>(j) == skip || Inside(p, j, skip))) continue;
    PixelRect& r = p.rects[j];
    if (r.*a.pos >= edge) {
      r.*a.pos += d;
    } else if (End(r, a) == edge) {
      r.*a.size += d;  // the column (or row) that needs the room
    } else if (End(r, a) > edge) {
      Kind kind = layout.controls[j].kind;
      bool button = kind == Kind::kPushButton || kind == Kind::kDefPushButton;
      if (button && edge >= r.*a.pos + r.*a.size / 2) {
        r.*a.pos += d;
      } else {
        r.*a.size += d;
      }
    }
  }
  if (c < 0) {
    p.*a.extent += d;
    return;
  }
  PixelRect& box = p.rects[static_cast<size_t>(c)];
  int old_end = End(box, a);
  box.*a.size += d;
  OpenStrip(p, layout, a, p.container[static_cast<size_t>(c)], old_end, d, c);
}

// One step along an axis: the controls that lack the most room at the nearest far edge get it.
bool GrowStep(Placement& p, const DialogLayout& layout, const NeedFunction& need, const Axis& a) {
  size_t n = p.rects.size();
  std::vector<int> lack(n, 0);
  int edge = 0;
  int found = -1;
  for (size_t j = 0; j < n; ++j) {
    NeededSize s = need(j, p.rects[j].w);
    lack[j] = s.*a.need - p.rects[j].*a.size;
    if (lack[j] <= 0) continue;
    if (found < 0 || End(p.rects[j], a) < edge) {
      found = static_cast<int>(j);
      edge = End(p.rects[j], a);
    }
  }
  if (found < 0) return false;
  // The whole column (or row) ending at that edge in that container gets what the neediest lacks.
  int c = p.container[static_cast<size_t>(found)];
  int d = 0;
  for (size_t j = 0; j < n; ++j) {
    if (lack[j] > 0 && p.container[j] == c && End(p.rects[j], a) == edge) d = std::max(d, lack[j]);
  }
  OpenStrip(p, layout, a, c, edge, d, -1);
  return true;
}

}  // namespace

PixelRect ToPixels(const Rect& r, const DialogUnits& u) {
  // Both edges are scaled, so that controls that touch in dialog units touch in pixels.
  double px = u.char_width / 4;
  double py = u.char_height / 8;
  int x = Scale(r.x, px);
  int y = Scale(r.y, py);
  return {x, y, Scale(r.x + r.w, px) - x, Scale(r.y + r.h, py) - y};
}

Placement PlaceInUnits(const DialogLayout& layout, const DialogUnits& units) {
  Placement p;
  PixelRect size = ToPixels({0, 0, layout.width, layout.height}, units);
  p.width = size.w;
  p.height = size.h;
  for (const ControlLayout& c : layout.controls) {
    Rect r = c.rect;
    // A drop-down list's height in the table includes its opened list; on the dialog it is one
    // closed line.
    if (c.kind == Kind::kDropList) r.h = std::min(r.h, kClosedDropListHeight);
    p.rects.push_back(ToPixels(r, units));
  }
  p.container.assign(p.rects.size(), -1);
  for (size_t j = 0; j < p.rects.size(); ++j) {
    long best_area = -1;
    for (size_t g = 0; g < p.rects.size(); ++g) {
      if (g == j || layout.controls[g].kind != Kind::kGroupBox) continue;
      const PixelRect& box = p.rects[g];
      long area = static_cast<long>(box.w) * box.h;
      // A group box lies inside another only when it is the smaller one.
      if (layout.controls[j].kind == Kind::kGroupBox &&
          area <= static_cast<long>(p.rects[j].w) * p.rects[j].h) {
        continue;
      }
      if (Contains(box, p.rects[j]) && (best_area < 0 || area < best_area)) {
        best_area = area;
        p.container[j] = static_cast<int>(g);
      }
    }
  }
  return p;
}

bool GrowToFit(Placement& placement, const DialogLayout& layout, const NeedFunction& need) {
  bool grew = false;
  // Each step closes at least one lack for good; the bound only guards against a need that
  // keeps rising with the room it gets.
  for (int step = 0; step < 1000; ++step) {
    if (GrowStep(placement, layout, need, kAcross) || GrowStep(placement, layout, need, kDown)) {
      grew = true;
      continue;
    }
    break;
  }
  return grew;
}

std::vector<size_t> ScreenOrder(const Placement& p, const std::vector<size_t>& indices) {
  // The entries of one container: its own controls among `indices`, and its group boxes that
  // hold any of them, each ordered as a whole.
  auto order_in = [&](auto&& self, int c) -> std::vector<size_t> {
    std::vector<size_t> entries;
    for (size_t i : indices) {
      // The entry of `i` at this level: itself, or its outermost group box below `c`.
      if (!Inside(p, i, c)) continue;
      size_t e = i;
      while (p.container[e] != c) e = static_cast<size_t>(p.container[e]);
      if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [&](size_t l, size_t r) { return p.rects[l].y < p.rects[r].y; });
    // Rows: an entry whose top lies in the upper half of the row's first entry (or of itself)
    // belongs to that row.
    std::vector<size_t> out;
    for (size_t begin = 0; begin < entries.size();) {
      const PixelRect& first = p.rects[entries[begin]];
      size_t end = begin + 1;
      while (end < entries.size()) {
        const PixelRect& r = p.rects[entries[end]];
        if (r.y >= first.y + std::min(first.h, r.h) / 2) break;
        ++end;
      }
      std::stable_sort(entries.begin() + static_cast<long>(begin),
                       entries.begin() + static_cast<long>(end),
                       [&](size_t l, size_t r) { return p.rects[l].x < p.rects[r].x; });
      for (size_t k = begin; k < end; ++k) {
        size_t e = entries[k];
        if (std::find(indices.begin(), indices.end(), e) != indices.end()) {
          out.push_back(e);
        } else {
          std::vector<size_t> inner = self(self, static_cast<int>(e));
          out.insert(out.end(), inner.begin(), inner.end());
        }
      }
      begin = end;
    }
    return out;
  };
  return order_in(order_in, -1);
}

}  // namespace ui
