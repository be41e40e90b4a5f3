#pragma once
// A small modal window that runs a piece of work while it shows what the work is doing: a line of
// text and a bar. The work starts as soon as the window is up; Cancel, where the work can stop
// part-way, asks it to stop at its next check, and the window closes when the work returns.
#include <functional>
#include <string>

#include "ui/dialog.h"

namespace ui {

// The controls a progress window's table gives its line of text and its bar, and its timer.
struct ProgressControls {
  int text = 0;
  int bar = 0;
  int timer = 0;
};

class ProgressDialog : public Dialog {
 public:
  using Work = std::function<void(ProgressDialog&)>;
  // `cancellable`: the work checks cancel_requested() and can stop part-way; otherwise Cancel and
  // the close box do nothing while it runs (a sequence that must not be cut short).
  ProgressDialog(Toolkit& toolkit, const DialogLayout& layout, ProgressControls controls,
                 const std::string& caption, Work work, bool cancellable);

  // Called once when the user cancels, before the work's next check (for instance to end the
  // exchange under way).
  std::function<void()> on_cancel;

  // For the work: the line of text, and `n` of `total` on the bar.
  void Report(const std::string& text, int n, int total);
  bool cancel_requested() const { return cancel_requested_; }

  bool OnInitDialog() override;
  void OnTimer(int timer_id) override;
  void OnCancel() override;

 private:
  ProgressControls controls_;
  Work work_;
  bool cancellable_;
  bool running_ = false;
  bool cancel_requested_ = false;
};

// Runs `work` in a progress window that cannot be cancelled (the work talks to the sensor and
// must not be cut short), under the wait cursor; returns when the work is done. The window is
// modal: the windows beneath take no clicks meanwhile, and show so.
void RunWithProgress(Toolkit& toolkit, const DialogLayout& layout, ProgressControls controls,
                     const std::string& caption, ProgressDialog::Work work);

// Text of the line while a cancelled piece of work finishes its current step.
inline constexpr char kCancellingText[] = "Cancelling...";

}  // namespace ui
