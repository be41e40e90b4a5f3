#pragma once
// Where a window of its own (the trend, the byte traffic) opens: beside the window that opened it
// when the screen has room there, else over it; always whole on the screen. No toolkit here.
#include "ui/dialog_geometry.h"

namespace ui {

// The gap between the owner's frame and the new window's, in pixels.
constexpr int kBesideGap = 8;

// The frame of a window `width` x `height` (frame included) opened from `owner` (its frame), on a
// screen whose free area (without panels) is `screen`: right of the owner, else left of it, else
// centred over it; moved and, when larger than the free area, shrunk to lie inside it.
PixelRect PlaceBeside(const PixelRect& owner, int width, int height, const PixelRect& screen);

}  // namespace ui
