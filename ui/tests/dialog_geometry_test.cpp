/*
 * Tests the dialog geometry: unit-to-pixel rounding, GrowToFit widening columns and moving the
 * controls right of or below a grown text, and ScreenOrder taking group boxes as a whole and rows
 * by position.
 */
#include "ui/dialog_geometry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ui {
namespace {

// 8 px average width and 16 px height: a dialog unit is 2 px across and 2 px down.
constexpr DialogUnits kUnits{8, 16};

TEST(DialogGeometry, DialogUnitsComeFromTheFontsCharacterSize) {
  EXPECT_EQ(ToPixels({10, 20, 30, 8}, kUnits), (PixelRect{20, 40, 60, 16}));
  // Fractional units: both edges are rounded, so neighbours that touch keep touching.
  DialogUnits odd{6.5, 15};
  PixelRect a = ToPixels({0, 0, 7, 8}, odd);
  PixelRect b = ToPixels({7, 8, 7, 8}, odd);
  EXPECT_EQ(a.right(), b.x);
  EXPECT_EQ(a.bottom(), b.y);
  EXPECT_EQ(a.h, 15);  // eight vertical units are one character high
}

// Two columns of label and field in a group box, a button right of the group, a line below it.
const DialogLayout& Form() {
  static const DialogLayout kLayout{
      900,
      "Form",
      200,
      100,
      {
          {kStaticId, Kind::kGroupBox, "Box", {5, 5, 120, 50}},
          {kStaticId, Kind::kStatic, "Short:", {10, 15, 40, 8}},        // 1
          {21, Kind::kEdit, "", {52, 14, 60, 12}},                      // 2
          {kStaticId, Kind::kStatic, "Much longer:", {10, 30, 40, 8}},  // 3
          {22, Kind::kEdit, "", {52, 29, 60, 12}},                      // 4
          {23, Kind::kPushButton, "Go", {130, 14, 40, 14}},             // 5
          {kStaticId, Kind::kStatic, "Note", {5, 60, 190, 8}},          // 6
          {kIdOk, Kind::kDefPushButton, "OK", {140, 80, 50, 14}},       // 7
      }};
  return kLayout;
}

// Needs ignores the width offered and returns an empty NeededSize for every index not listed.
NeedFunction Needs(std::map<size_t, NeededSize> needs) {
  return [needs](size_t i, int) {
    auto it = needs.find(i);
    return it == needs.end() ? NeededSize{} : it->second;
  };
}

TEST(DialogGeometry, TextsThatFitMoveNothing) {
  Placement p = PlaceInUnits(Form(), kUnits);
  Placement before = p;
  // Labels are 40 units, or 80 px, wide and 8 units, or 16 px, high, so needs of 70 and 80 px fit.
  EXPECT_FALSE(GrowToFit(p, Form(), Needs({{1, {70, 16}}, {3, {80, 16}}})));
  EXPECT_EQ(p.rects, before.rects);
  // Controls 1 to 4 lie inside the group box at index 0; the others lie in no container (-1).
  EXPECT_EQ(p.container, (std::vector<int>{-1, 0, 0, 0, 0, -1, -1, -1}));
}

TEST(DialogGeometry, ANarrowLabelWidensItsColumnAndMovesWhatLiesRightOfIt) {
  Placement p = PlaceInUnits(Form(), kUnits);
  Placement before = p;
  ASSERT_TRUE(GrowToFit(p, Form(), Needs({{3, {95, 16}}})));
  const int d = 15;  // 95 needed, 80 there
  EXPECT_EQ(p.rects[3].w, before.rects[3].w + d);
  EXPECT_EQ(p.rects[1].w, before.rects[1].w + d) << "the column stays one width";
  EXPECT_EQ(p.rects[2].x, before.rects[2].x + d) << "the field of the other row moves too";
  EXPECT_EQ(p.rects[4].x, before.rects[4].x + d);
  EXPECT_EQ(p.rects[0].w, before.rects[0].w + d) << "the group box grows";
  EXPECT_EQ(p.rects[5].x, before.rects[5].x + d) << "what lies right of the group box moves";
  EXPECT_EQ(p.rects[6].w, before.rects[6].w + d) << "a line across the dialog grows";
  EXPECT_EQ(p.rects[7].x, before.rects[7].x + d) << "a button keeps its size";
  EXPECT_EQ(p.rects[7].w, before.rects[7].w);
  EXPECT_EQ(p.width, before.width + d);
  EXPECT_EQ(p.height, before.height);
  for (size_t i : {1u, 2u, 3u, 4u}) EXPECT_EQ(p.rects[i].y, before.rects[i].y);
}

TEST(DialogGeometry, AWrappedTextThatNeedsMoreLinesMovesWhatLiesBelow) {
  Placement p = PlaceInUnits(Form(), kUnits);
  Placement before = p;
  // The note needs three lines at its width, two at a width it does not have.
  NeedFunction need = [&](size_t i, int width) {
    if (i != 6) return NeededSize{};
    // The note is 190 units, or 380 px, wide, below 500, so it needs 48 px against its 16: it
    // grows by 32, and so does everything below it.
    return NeededSize{100, width >= 500 ? 32 : 48};
  };
  ASSERT_TRUE(GrowToFit(p, Form(), need));
  EXPECT_EQ(p.rects[6].h, 48);
  EXPECT_EQ(p.rects[7].y, before.rects[7].y + 32);
  EXPECT_EQ(p.height, before.height + 32);
  EXPECT_EQ(p.rects[0], before.rects[0]) << "what lies above stays";
  EXPECT_EQ(p.width, before.width);
}

TEST(DialogGeometry, GrowingAgainOnlyAddsWhatTheNewTextLacks) {
  Placement p = PlaceInUnits(Form(), kUnits);
  // Button 5 is 40 units, or 80 px, wide. A need of 90 widens it by 10, the same need a second
  // time adds nothing, and 100 adds only the 10 more it lacks.
  GrowToFit(p, Form(), Needs({{5, {90, 16}}}));
  Placement once = p;
  EXPECT_FALSE(GrowToFit(p, Form(), Needs({{5, {90, 16}}})));
  EXPECT_EQ(p.rects, once.rects);
  ASSERT_TRUE(GrowToFit(p, Form(), Needs({{5, {100, 16}}})));
  EXPECT_EQ(p.rects[5].w, 100);
  EXPECT_EQ(p.width, once.width + 10);
}

TEST(DialogGeometry, TabGoesRowByRowAndThroughAGroupBoxAsAWhole) {
  static const DialogLayout kTwoBoxes{
      901,
      "Boxes",
      200,
      100,
      {
          {kStaticId, Kind::kGroupBox, "Right", {100, 5, 90, 60}},  // 0
          {kStaticId, Kind::kGroupBox, "Left", {5, 5, 90, 60}},     // 1
          {30, Kind::kEdit, "", {110, 15, 60, 12}},                 // 2 right, row 1
          {31, Kind::kEdit, "", {10, 30, 60, 12}},                  // 3 left, row 2
          {32, Kind::kEdit, "", {10, 15, 60, 12}},                  // 4 left, row 1
          {33, Kind::kCheckBox, "B", {50, 46, 40, 10}},             // 5 left, row 3, right
          {34, Kind::kCheckBox, "A", {10, 47, 40, 10}},             // 6 left, row 3, left
          {kIdCancel, Kind::kPushButton, "Cancel", {140, 80, 50, 14}},
          {kIdOk, Kind::kDefPushButton, "OK", {85, 81, 50, 14}},
      }};
  Placement p = PlaceInUnits(kTwoBoxes, kUnits);
  // The left box is visited first although it is listed second. Inside it, rows run by y: 4 at 15,
  // then 3 at 30, then 6 and 5 at 47 and 46, taken as one row from left to right. The right box's
  // 2 comes next, and the buttons at 81 and 80 follow from left to right: OK (8) at x 85, then
  // Cancel (7) at x 140.
  EXPECT_EQ(ScreenOrder(p, {2, 3, 4, 5, 6, 7, 8}), (std::vector<size_t>{4, 3, 6, 5, 2, 8, 7}));
}

}  // namespace
}  // namespace ui
