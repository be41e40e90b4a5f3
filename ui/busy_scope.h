#pragma once
// The wait cursor (and the mouse capture) for as long as a dialog is busy; both are released when
// the scope ends, before the dialog shows a message or returns to the user.
#include "ui/dialog.h"

namespace ui {

// The wait cursor alone, for work that keeps the window live.
class WaitCursorScope {
 public:
  explicit WaitCursorScope(Dialog& dialog) : dialog_(dialog) { dialog_.BeginWaitCursor(); }
  ~WaitCursorScope() { dialog_.EndWaitCursor(); }
  WaitCursorScope(const WaitCursorScope&) = delete;
  WaitCursorScope& operator=(const WaitCursorScope&) = delete;

 private:
  Dialog& dialog_;
};

// The wait cursor and the mouse capture, while a dialog talks to the sensor.
class BusyScope {
 public:
  explicit BusyScope(Dialog& dialog) : dialog_(dialog) {
    dialog_.BeginWaitCursor();
    dialog_.SetCapture();
  }
  ~BusyScope() {
    dialog_.ReleaseCapture();
    dialog_.EndWaitCursor();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Dialog& dialog_;
};

}  // namespace ui
