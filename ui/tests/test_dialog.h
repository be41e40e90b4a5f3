/*
 * Builds the dialog layouts and the recording dialog that the framework's tests run. Each layout
 * is a function-local static, built on first call and returned by reference, so a dialog may keep
 * it for the life of the program. SampleDialog logs each handler call as a string in events and
 * then calls the matching optional hook, so tests can both check the order of calls and act inside
 * a handler.
 */
#pragma once
// A small dialog for the framework's tests: one of every kind of control.
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace ui::test {

inline const DialogLayout& SampleLayout() {
  // The dump lists controls in this order. Radios 13 and 14 form one group and 15 starts another.
  // Edit 16 accepts digits only, up to 4 of them, as the script test shows.
  static const DialogLayout kLayout{
      500,
      "Sample",
      200,
      120,
      {
          {10, Kind::kPushButton, "Go", {5, 5, 40, 14}},
          {11, Kind::kPushButton, "Off", {50, 5, 40, 14}, kDisabled},
          {12, Kind::kCheckBox, "Check", {5, 25, 60, 10}},
          {13, Kind::kRadioButton, "A", {5, 40, 30, 10}, kGroupStart},
          {14, Kind::kRadioButton, "B", {40, 40, 30, 10}},
          {15, Kind::kRadioButton, "C", {75, 40, 30, 10}, kGroupStart},
          {16, Kind::kEdit, "", {5, 55, 60, 12}, kDigitsOnly, 4},
          {17, Kind::kEdit, "fixed", {70, 55, 60, 12}, kReadOnly},
          {18, Kind::kDropList, "", {5, 70, 60, 40}},
          {19, Kind::kProgress, "", {5, 90, 100, 10}},
          {kStaticId, Kind::kStatic, "Label", {110, 5, 40, 8}},
          {20, Kind::kEdit, "", {110, 20, 60, 12}, kHidden},
          {kIdOk, Kind::kDefPushButton, "OK", {100, 100, 40, 14}},
          {kIdCancel, Kind::kPushButton, "Cancel", {150, 100, 40, 14}},
      }};
  return kLayout;
}

// A log view: a list that grows at the end, and a button.
inline const DialogLayout& LogLayout() {
  static const DialogLayout kLayout{501,
                                    "Log",
                                    200,
                                    120,
                                    {
                                        {30, Kind::kListBox, "", {5, 5, 190, 90}, kFixedPitch},
                                        {31, Kind::kPushButton, "Mark", {5, 100, 40, 14}},
                                        {kIdOk, Kind::kDefPushButton, "Close", {150, 100, 40, 14}},
                                    }};
  return kLayout;
}

// The same log in a window the user may make larger, its lines coloured by their direction.
inline const DialogLayout& ResizableLogLayout() {
  // Flags are combined with bitwise OR; several may apply to one control.
  static const DialogLayout kLayout{
      502,
      "Traffic log",
      200,
      120,
      {
          {30, Kind::kListBox, "", {5, 5, 190, 90}, kGrowRight | kGrowDown | kDirectionColours},
          {31, Kind::kPushButton, "Mark", {5, 100, 40, 14}, kFollowDown},
          {kIdOk, Kind::kDefPushButton, "Close", {150, 100, 40, 14}, kFollowDown | kFollowRight},
      },
      false,
      true};
  return kLayout;
}

// Records what its handlers saw.
class SampleDialog : public Dialog {
 public:
  explicit SampleDialog(Toolkit& tk, const DialogLayout& layout = SampleLayout())
      : Dialog(tk, layout) {}
  // Init is logged before the hook runs, so it is always the first event, even when the hook fills
  // lists.
  bool OnInitDialog() override {
    events.push_back("init");
    if (on_init) on_init(*this);
    return true;
  }
  // Each handler logs first and calls its hook after, so anything the hook triggers comes later in
  // events.
  void OnClicked(int id) override {
    events.push_back("click " + std::to_string(id));
    if (on_click) on_click(*this, id);
  }
  void OnEditChange(int id) override {
    // The text is read when the change arrives, so the event shows the edit after filtering.
    events.push_back("edit " + std::to_string(id) + " " + GetText(id));
  }
  void OnSelChange(int id) override {
    events.push_back("sel " + std::to_string(id) + " " + std::to_string(GetCurSel(id)));
  }
  void OnTimer(int id) override {
    // The tick comes from the toolkit's clock, which a FakeClock makes repeatable in tests.
    events.push_back("timer " + std::to_string(id) + " @" +
                     std::to_string(toolkit().Clock().TickMs()));
    if (on_timer) on_timer(*this, id);
  }
  std::vector<std::string> events;
  // The hooks are empty by default, and every handler checks its hook before calling it.
  std::function<void(SampleDialog&)> on_init;
  std::function<void(SampleDialog&, int)> on_click;
  std::function<void(SampleDialog&, int)> on_timer;
};

}  // namespace ui::test
