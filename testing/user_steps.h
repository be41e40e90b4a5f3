#pragma once
// What a user does, as steps for the headless toolkit: each step acts on the topmost dialog when
// the program is idle. A step that opens a modal dialog returns only when that dialog has closed,
// so what is done inside it must be the next steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/app_world.h"
#include "ui/dialog.h"

namespace vtest {

using Step = std::function<void(ui::HeadlessToolkit&)>;
using Steps = std::vector<Step>;

inline Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Step Click(int id) {
  return [id](ui::HeadlessToolkit& t) { EXPECT_TRUE(t.Topmost()->UserClick(id)) << id; };
}
inline Step Type(int id, std::string text) {
  return [id, text](ui::HeadlessToolkit& t) { EXPECT_TRUE(t.Topmost()->UserType(id, text)) << id; };
}
inline Step Select(int id, int index) {
  return [id, index](ui::HeadlessToolkit& t) {
    EXPECT_TRUE(t.Topmost()->UserSelect(id, index)) << id;
  };
}
// Lets `ms` milliseconds pass with timers running.
inline Step Wait(int ms) {
  return [ms](ui::HeadlessToolkit& t) { t.Wait(ms); };
}
// Anything else at this point of the session (change the sensor, look at the dialog, ...).
inline Step Do(std::function<void()> f) {
  return [f](ui::HeadlessToolkit&) { f(); };
}

// Runs `dialog` modally through `steps`, then presses its Cancel button if it is still open (rather
// than letting the steps run out, which would close every later dialog of the test as well).
// Returns the dialog's result; every control id the dialog's code used must exist in its table.
inline int RunDialog(AppWorld& w, ui::Dialog& dialog, const Steps& steps) {
  for (const Step& s : steps) w.Step(s);
  w.Step([&dialog](ui::HeadlessToolkit& t) {
    if (dialog.IsOpen() && t.Topmost() == &dialog) dialog.UserClick(ui::kIdCancel);
  });
  int result = dialog.DoModal();
  EXPECT_TRUE(dialog.missing_ids().empty());
  return result;
}

}  // namespace vtest
