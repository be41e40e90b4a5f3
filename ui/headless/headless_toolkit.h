#pragma once
// The toolkit without a screen: controls live in their models, time is the given clock, and the
// user is a script of steps. Modal dialogs run in nested loops, as a real toolkit runs them.
#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/toolkit.h"

namespace ui {

class StepSource;

class HeadlessToolkit : public Toolkit, private platform::MessagePump {
 public:
  // `transcript` receives the open/close/message lines; it may be null.
  HeadlessToolkit(platform::Clock& clock, std::ostream* transcript);
  ~HeadlessToolkit() override;

  // Where the innermost modal loop takes its next user action when the program is idle.
  void SetStepSource(StepSource* steps) { steps_ = steps; }
  // A flag a SIGINT or SIGTERM handler sets when the program is asked to end: a Wait then lasts
  // at most kStopCheckMs more, and StopRequested() tells the step sources to take no further step.
  void SetStopFlag(const volatile std::sig_atomic_t* stop) { stop_ = stop; }
  bool StopRequested() const { return stop_ != nullptr && *stop_ != 0; }
  static constexpr int kStopCheckMs = 100;

  // --- Toolkit ------------------------------------------------------------------------
  int RunModal(Dialog& dialog) override;
  void EndModal(Dialog& dialog, int result) override;
  void ShowModeless(Dialog& dialog, Dialog& owner) override;
  void ControlChanged(Dialog&, int) override {}
  void CaptionChanged(Dialog&) override {}
  void StartTimer(Dialog& dialog, int timer_id, int period_ms) override;
  void StopTimer(Dialog& dialog, int timer_id) override;
  void SetWaitCursor(bool on) override { wait_cursor_ = on; }
  void SetCapture(Dialog* dialog) override { capture_ = dialog; }
  void Refresh(Dialog&) override {}
  bool AppendSystemMenuItem(Dialog& dialog, const std::string& text, int command) override;
  // The window-menu entries of a dialog: text and command.
  std::vector<std::pair<std::string, int>> SystemMenu(Dialog& dialog) const;
  std::unique_ptr<TrendView> OpenTrend(Dialog& owner, const TrendSetup& setup,
                                       const recording::TrendBuffer& buffer) override;
  void SetClipboardText(const std::string& text) override;
  // The next queued file, or "" (cancelled) when none is queued.
  std::string ChooseFile(Dialog& owner, const FileChoice& choice) override;
  // Records the report; hands it to the report writer when one is set (the command line sets a
  // real PDF writer), else writes nothing and succeeds.
  bool PrintReport(const ServiceReport& report, const std::string& path,
                   std::string& error) override;
  platform::MessagePump& Pump() override { return *this; }
  platform::Clock& Clock() override { return clock_; }

  // The answer to the next file dialog: a path, or "" to cancel.
  void QueueFile(const std::string& path) { files_.push_back(path); }
  // The file dialogs asked so far, and the reports printed.
  const std::vector<FileChoice>& file_choices() const { return file_choices_; }
  struct PrintedReport {
    ServiceReport report;
    std::string path;
  };
  const std::vector<PrintedReport>& reports() const { return reports_; }
  using ReportWriter =
      std::function<bool(const ServiceReport&, const std::string& path, std::string& error)>;
  void SetReportWriter(ReportWriter writer) { report_writer_ = std::move(writer); }

  // What the stand-ins of the trend window and the clipboard saw.
  const std::string& clipboard() const { return clipboard_; }
  // The trend window opened last (nullptr before); it stays readable after its owner let it go.
  struct TrendWindowState {
    bool open = false;
    int raised = 0;
    long samples_added = 0;
    TrendSetup setup;
  };
  const TrendWindowState* trend() const { return trend_.get(); }
  // The user closes the trend window.
  void CloseTrend() {
    if (trend_) trend_->open = false;
  }

  // --- MessageBoxes -------------------------------------------------------------------
  platform::MbAnswer Show(const std::string& text, platform::MbIcon icon,
                          platform::MbButtons buttons) override;
  void QueueAnswer(platform::MbAnswer answer) { answers_.push_back(answer); }

  // A modal dialog kept open across several runs of steps (a fuzz target keeps one session for
  // many inputs). OpenModal opens it as RunModal does; RunSteps takes due timers and steps until
  // none is left, the dialog staying open: false once the run is closing down (a nested dialog
  // ran out of steps and closed, as RunModal does then); FinishModal runs the dialog's loop on to
  // its end, as RunModal does.
  void OpenModal(Dialog& dialog);
  bool RunSteps();
  int FinishModal(Dialog& dialog);
  // Sets the clock by `set` (a fuzz target going back to a session's snapshot); the toolkit's own
  // time goes on from where it was, so that due timers keep their distance.
  void SetClock(const std::function<void()>& set) {
    Now();
    set();
    last_tick_ = clock_.TickMs();
  }

  // --- what a user or a test does -----------------------------------------------------
  Dialog* Topmost() const { return stack_.empty() ? nullptr : stack_.back(); }
  const std::vector<Dialog*>& Stack() const { return stack_; }
  // The dialogs open beside the modal ones (ShowModeless), oldest first.
  const std::vector<Dialog*>& Modeless() const { return modeless_; }
  // Lets `ms` milliseconds pass, firing timers as they fall due; ends early once a stop is
  // requested (SetStopFlag).
  void Wait(int ms);
  // A user action at a moment of the run (milliseconds since this toolkit started). Unlike the
  // steps it is taken even while the program waits for a reply, as a real user can press a
  // button of a window that is waiting; it falls due like a timer, so runs stay repeatable.
  void ActAt(uint64_t ms, std::function<void(HeadlessToolkit&)> action);
  // Closes the dialogs as their close boxes do, from the top down.
  void Quit() { quitting_ = true; }
  // Takes steps again after a quit: a test runs several commands, one after the other.
  void Resume() { quitting_ = false; }
  // A quit message for the waits of the transport (they end with their quit code).
  void PostQuitMessage() { quit_message_ = true; }
  void Dump(std::ostream& out) const;

  bool wait_cursor() const { return wait_cursor_; }
  Dialog* capture() const { return capture_; }
  struct Shown {
    std::string text;
    platform::MbIcon icon;
    platform::MbButtons buttons;
    platform::MbAnswer answer;
    uint32_t tick_ms = 0;  // the clock's tick when it was shown
    // Whether the wait cursor was on and a dialog held the mouse while it was shown.
    bool wait_cursor = false;
    bool captured = false;
  };
  const std::vector<Shown>& messages() const { return messages_; }
  std::vector<std::string> MessageTexts() const;
  void ClearMessages() { messages_.clear(); }
  // Milliseconds since this toolkit started, from the clock (does not wrap).
  uint64_t Now();

 private:
  struct Timer {
    Dialog* dialog;
    int id;
    int period;
    uint64_t due;
  };
  // --- MessagePump: a transport wait fires due timers only, never takes scripted steps.
  platform::PumpResult DispatchOne() override;
  int MaxBlockMs() override;

  bool FireDueTimer();
  int MsToNextTimer();
  void Line(const std::string& line);
  // What ending a dialog's window does, modal or not.
  void TearDown(Dialog& dialog, int result);

  platform::Clock& clock_;
  std::ostream* transcript_;
  StepSource* steps_ = nullptr;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  std::vector<Dialog*> stack_;
  std::vector<Dialog*> modeless_;
  std::map<Dialog*, int> results_;  // dialogs whose loop is to end, with their result
  std::vector<Timer> timers_;
  std::vector<std::pair<uint64_t, std::function<void(HeadlessToolkit&)>>> actions_;
  std::map<Dialog*, std::vector<std::pair<std::string, int>>> system_menus_;
  std::deque<platform::MbAnswer> answers_;
  std::vector<Shown> messages_;
  bool quitting_ = false;
  bool quit_message_ = false;
  bool wait_cursor_ = false;
  Dialog* capture_ = nullptr;
  std::string clipboard_;
  std::deque<std::string> files_;
  std::vector<FileChoice> file_choices_;
  std::vector<PrintedReport> reports_;
  ReportWriter report_writer_;
  std::shared_ptr<TrendWindowState> trend_;
  uint32_t last_tick_;
  uint64_t now_ = 0;
};

// Gives the modal loops their next user action.
class StepSource {
 public:
  virtual ~StepSource() = default;
  // Carries out the next step on `toolkit`; false when there are no more.
  virtual bool RunNext(HeadlessToolkit& toolkit) = 0;
};

// The text of a transcript line's quoted part: quotes and backslashes escaped, line breaks as \n.
std::string Quote(const std::string& text);

}  // namespace ui
