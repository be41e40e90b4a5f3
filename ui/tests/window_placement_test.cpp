/*
 * Table-driven tests for PlaceBeside, which places a window of a given size from the owner's
 * rectangle and the screen's free area. Each case checks the exact result and that it lies within
 * that area.
 */
#include "ui/window_placement.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct Case {
  const char* what;
  PixelRect screen;
  PixelRect owner;
  int width, height;
  PixelRect expected;
};

TEST(WindowPlacement, BesideTheOwnerWhereThereIsRoomElseOverItAndAlwaysOnTheScreen) {
  const PixelRect wide{0, 0, 2560, 1400};
  const PixelRect small{0, 0, 1600, 1000};
  // An 8-pixel gap separates the window from the owner. On the right, 800+814+8 gives x 1622; on
  // the left, 1700-8-900 gives 792. Centred over the owner, x is 383+(814-900)/2 = 340 and y is
  // 155+(590-470)/2 = 215. When the window runs off the bottom, y is pulled up to 1000-470 = 530.
  const Case cases[] = {
      {"room on the right", wide, {800, 200, 814, 590}, 900, 470, {1622, 200, 900, 470}},
      {"owner at the right edge: on its left",
       wide,
       {1700, 100, 814, 590},
       900,
       470,
       {792, 100, 900, 470}},
      // A centred main window on a 1600-pixel screen leaves room on neither side.
      {"no room: centred over the owner",
       small,
       {383, 155, 814, 590},
       900,
       470,
       {340, 215, 900, 470}},
      {"over an owner low on the screen: kept on it",
       small,
       {500, 700, 814, 590},
       900,
       470,
       {457, 530, 900, 470}},
      {"beside, low owner: moved up to fit",
       wide,
       {100, 1200, 500, 150},
       900,
       470,
       {608, 930, 900, 470}},
      {"larger than the screen: shrunk to it",
       {0, 30, 800, 570},
       {100, 100, 300, 200},
       900,
       700,
       {0, 30, 800, 570}},
      {"free area not at the origin (a panel on the left)",
       {64, 0, 1536, 1000},
       {100, 100, 814, 590},
       600,
       400,
       {922, 100, 600, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case is also checked for lying inside the free area, which covers the offset screen
    // origins too.
    PixelRect r = PlaceBeside(c.owner, c.width, c.height, c.screen);
    EXPECT_EQ(r, c.expected);
    EXPECT_GE(r.x, c.screen.x);
    EXPECT_GE(r.y, c.screen.y);
    EXPECT_LE(r.right(), c.screen.right());
    EXPECT_LE(r.bottom(), c.screen.bottom());
  }
}

}  // namespace
}  // namespace ui
