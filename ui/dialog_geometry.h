#pragma once
// Where a dialog's controls go on the screen: the resource table's dialog units turned into
// pixels of the dialog's own font, then widened and heightened where a text does not fit, and the
// order in which Tab visits them. No toolkit here: the backend measures, this decides.
#include <cstddef>
#include <functional>
#include <vector>

#include "ui/dialog_layout.h"

namespace ui {

// The pixel size of the dialog font's units: a horizontal dialog unit is a quarter of the average
// character width (over A-Z and a-z), a vertical one an eighth of the character height.
struct DialogUnits {
  double char_width = 6;
  double char_height = 13;
};

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool operator==(const PixelRect&) const = default;
};

PixelRect ToPixels(const Rect& r, const DialogUnits& units);

// The least size a control's text needs, for a given width (a wrapped text needs more height the
// narrower it is). 0 where the control needs nothing.
struct NeededSize {
  int w = 0;
  int h = 0;
};
using NeedFunction = std::function<NeededSize(size_t index, int width)>;

// The controls of one dialog in pixels, in resource order, with the dialog's client size.
struct Placement {
  int width = 0;
  int height = 0;
  std::vector<PixelRect> rects;
  // The innermost group box around each control (its index), or -1 for the dialog itself.
  std::vector<int> container;
};

// The table in pixels of `units`, before any text is measured.
Placement PlaceInUnits(const DialogLayout& layout, const DialogUnits& units);

// Makes room for every control whose text does not fit: a control too narrow for its text gets
// the missing width, and what lies right of it in the same group box moves right by as much (the
// whole column, so that columns stay aligned); the group box and the dialog grow with it, and
// what lies right of the group box moves too. Heights likewise, downwards. Only ever grows, so a
// placement already shown can be grown again when a text changes. Returns whether anything moved.
bool GrowToFit(Placement& placement, const DialogLayout& layout, const NeedFunction& need);

// The order Tab visits the controls at `indices`: as they lie on the screen, row by row from the
// top and left to right within a row; a group box's controls are visited together, at the place
// of the group box.
std::vector<size_t> ScreenOrder(const Placement& placement, const std::vector<size_t>& indices);

}  // namespace ui
