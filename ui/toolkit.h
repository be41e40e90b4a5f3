#pragma once
// What a dialog needs from the toolkit it runs on. Two backends implement it: ui/qt (real widgets)
// and ui/headless (tests and scripted runs).
#include <cstddef>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/message_boxes.h"
#include "platform/message_pump.h"
#include "ui/service_report.h"
#include "ui/trend_view.h"

namespace ui {

class Dialog;

class Toolkit : public platform::MessageBoxes {
 public:
  // Builds the dialog's window from its resource table, calls OnInitDialog and runs a modal loop
  // until the dialog ends; returns the result given to EndDialog.
  virtual int RunModal(Dialog& dialog) = 0;
  // Ends the modal loop of `dialog` once the current handler returns; a dialog shown without a
  // loop (ShowModeless) closes at once.
  virtual void EndModal(Dialog& dialog, int result) = 0;
  // Builds the dialog's window from its resource table beside `owner`, calls OnInitDialog and
  // returns: the dialog stays open, not modal, until it ends itself (EndDialog, its close box).
  // It must end before `owner` does. A dialog already open is brought to the front instead.
  virtual void ShowModeless(Dialog& dialog, Dialog& owner) = 0;
  // A control's state changed in the model; the backend shows it.
  virtual void ControlChanged(Dialog& dialog, int id) = 0;
  // Items were appended to list `id` and `dropped` items taken from its front (a log view); a
  // backend may show only that change instead of the whole list again.
  virtual void ItemsAppended(Dialog& dialog, int id, size_t /*dropped*/) {
    ControlChanged(dialog, id);
  }
  virtual void CaptionChanged(Dialog& dialog) = 0;
  virtual void StartTimer(Dialog& dialog, int timer_id, int period_ms) = 0;
  virtual void StopTimer(Dialog& dialog, int timer_id) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual void SetCapture(Dialog* dialog) = 0;  // nullptr releases
  // Appends an entry to the dialog's window menu (a separator first); the choice comes back
  // through Dialog::OnSysCommand. False when the window has no such menu.
  virtual bool AppendSystemMenuItem(Dialog& dialog, const std::string& text, int command) = 0;
  // Repaints at once (the original's UpdateWindow); headless does nothing.
  virtual void Refresh(Dialog& dialog) = 0;

  // Opens the trend plot of `buffer` beside `owner`, not modal; `buffer` outlives the view.
  virtual std::unique_ptr<TrendView> OpenTrend(Dialog& owner, const TrendSetup& setup,
                                               const recording::TrendBuffer& buffer) = 0;
  // Puts plain text on the clipboard.
  virtual void SetClipboardText(const std::string& text) = 0;
  // Asks the user for a file; "" when the user cancelled.
  virtual std::string ChooseFile(Dialog& owner, const FileChoice& choice) = 0;
  // Writes the report as a PDF to `path` (one or two A4 pages); false with the reason.
  virtual bool PrintReport(const ServiceReport& report, const std::string& path,
                           std::string& error) = 0;

  virtual platform::MessagePump& Pump() = 0;
  virtual platform::Clock& Clock() = 0;
};

}  // namespace ui
