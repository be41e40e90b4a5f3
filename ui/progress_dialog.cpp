/*
 * Runs a piece of work once inside a modal dialog. OnInitDialog arms a zero-period timer, and
 * OnTimer runs the work synchronously, then closes with Cancel if a cancel was requested and OK
 * otherwise. OnCancel either ends the dialog before the work starts or only sets the flag the work
 * checks.
 */
#include "ui/progress_dialog.h"

#include <utility>

namespace ui {

ProgressDialog::ProgressDialog(Toolkit& toolkit, const DialogLayout& layout,
                               ProgressControls controls, const std::string& caption, Work work,
                               bool cancellable)
    : Dialog(toolkit, layout),
      controls_(controls),
      work_(std::move(work)),
      cancellable_(cancellable) {
  SetCaption(caption);
}

bool ProgressDialog::OnInitDialog() {
  SetProgressRange(controls_.bar, 0, 1);
  SetProgressPos(controls_.bar, 0);
  Enable(kIdCancel, cancellable_);
  // A zero period: the work starts as soon as the window is up, before anything the user does.
  SetTimer(controls_.timer, 0);
  return true;
}

void ProgressDialog::Report(const std::string& text, int n, int total) {
  // After a cancel the line keeps kCancellingText; a total of 0 or less uses the range 0..1.
  if (!cancel_requested_) SetText(controls_.text, text);
  SetProgressRange(controls_.bar, 0, total > 0 ? total : 1);
  SetProgressPos(controls_.bar, n);
  Refresh();
}

void ProgressDialog::OnTimer(int timer_id) {
  // running_ and KillTimer keep the work from starting twice if another tick arrives.
  if (timer_id != controls_.timer || running_) return;
  KillTimer(controls_.timer);
  running_ = true;
  BeginWaitCursor();
  if (work_) work_(*this);
  EndWaitCursor();
  running_ = false;
  EndDialog(cancel_requested_ ? kIdCancel : kIdOk);
}

void ProgressDialog::OnCancel() {
  // Before the work starts, a cancellable dialog closes at once and the work never runs.
  if (!running_) {
    // Not started yet (or already done): nothing to stop.
    if (!cancellable_) return;
    cancel_requested_ = true;
    KillTimer(controls_.timer);
    EndDialog(kIdCancel);
    return;
  }
  // Only the first cancel during the work counts; the dialog closes later, in OnTimer, when the
  // work returns.
  if (!cancellable_ || cancel_requested_) return;
  cancel_requested_ = true;
  SetText(controls_.text, kCancellingText);
  Enable(kIdCancel, false);
  if (on_cancel) on_cancel();
}

void RunWithProgress(Toolkit& toolkit, const DialogLayout& layout, ProgressControls controls,
                     const std::string& caption, ProgressDialog::Work work) {
  ProgressDialog window(toolkit, layout, controls, caption, std::move(work), false);
  window.DoModal();
}

}  // namespace ui
