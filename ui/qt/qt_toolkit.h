#pragma once
// The toolkit on Qt 6 Widgets: real windows built from the resource tables.
#include <map>
#include <memory>

#include "ui/dialog_layout.h"
#include "ui/toolkit.h"

class QDialog;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace ui {

class QtToolkit : public Toolkit, private platform::MessagePump {
 public:
  explicit QtToolkit(platform::Clock& clock);
  ~QtToolkit() override;

  int RunModal(Dialog& dialog) override;
  void EndModal(Dialog& dialog, int result) override;
  void ShowModeless(Dialog& dialog, Dialog& owner) override;
  void ItemsAppended(Dialog& dialog, int id, size_t dropped) override;
  void ControlChanged(Dialog& dialog, int id) override;
  void CaptionChanged(Dialog& dialog) override;
  void StartTimer(Dialog& dialog, int timer_id, int period_ms) override;
  void StopTimer(Dialog& dialog, int timer_id) override;
  void SetWaitCursor(bool on) override;
  void SetCapture(Dialog* dialog) override;
  void Refresh(Dialog& dialog) override;
  bool AppendSystemMenuItem(Dialog& dialog, const std::string& text, int command) override;
  std::unique_ptr<TrendView> OpenTrend(Dialog& owner, const TrendSetup& setup,
                                       const recording::TrendBuffer& buffer) override;
  void SetClipboardText(const std::string& text) override;
  std::string ChooseFile(Dialog& owner, const FileChoice& choice) override;
  bool PrintReport(const ServiceReport& report, const std::string& path,
                   std::string& error) override;
  platform::MessagePump& Pump() override { return *this; }
  platform::Clock& Clock() override { return clock_; }

  platform::MbAnswer Show(const std::string& text, platform::MbIcon icon,
                          platform::MbButtons buttons) override;

  // The window of an open dialog (for screenshots and tests); nullptr when it is not open.
  QDialog* WindowOf(Dialog& dialog) const;
  // The widget of control `id` of an open dialog; nullptr when there is none.
  QWidget* ControlWidget(Dialog& dialog, int id) const;

 private:
  struct Window;
  // Builds the window of `dialog` over `parent` with its controls in place; OnInitDialog is next.
  Window* Build(Dialog& dialog, QWidget* parent);
  static void SetTabOrder(Dialog& dialog, Window& win);
  // What ending a dialog's window does, modal or not, before the window goes.
  void TearDown(Dialog& dialog, Window& win);
  void CloseModeless(Dialog& dialog);
  platform::PumpResult DispatchOne() override;
  int MaxBlockMs() override { return 10; }
  platform::WaitResult WaitForEvent(int fd, int timeout_ms) override;
  platform::WaitResult WaitForWritable(int fd, int timeout_ms) override;
  // The text a control shows: its own, with the control's mnemonic marked.
  static std::string ShownText(Window& win, int id, const std::string& text);
  // Makes room for every text of the window; puts its widgets in place when anything moved, or
  // always with `place`.
  static void Fit(Window& win, const DialogLayout& layout, bool place);
  // Puts the widgets where the placement says, a resizable window's moved and stretched by as
  // much as the window is larger than its placement.
  static void PlaceControls(Window& win, const DialogLayout& layout);
  // The topmost dialog window that is on the screen; nullptr when none is.
  QWidget* TopVisibleWindow() const;

  platform::Clock& clock_;
  std::map<Dialog*, std::unique_ptr<Window>> windows_;
  std::vector<Dialog*> stack_;
  Dialog* capture_ = nullptr;
  bool quit_message_ = false;
  // The one timer and the notifiers of the descriptor the transport waits on. The read
  // notifier stays on between waits (turning it on and off wakes the event loop each time); it
  // turns itself off when it fires outside a wait on its descriptor, and goes before its
  // descriptor is closed.
  std::unique_ptr<QTimer> wait_timer_;
  std::unique_ptr<QSocketNotifier> wait_notifier_;
  std::unique_ptr<QSocketNotifier> write_notifier_;
  platform::WaitResult WaitOn(std::unique_ptr<QSocketNotifier>& notifier, int fd, bool write,
                              int timeout_ms);
  void StopWatching(int fd);
  platform::WaitResult wait_result_ = platform::WaitResult::kMessage;
  // The descriptor of the wait under way (-1: a wait on time and messages only; kNoWait: none).
  static constexpr int kNoWait = -2;
  int waiting_on_ = kNoWait;
  // The last wait handled what was pending when it woke; see DispatchOne.
  bool events_handled_by_wait_ = false;
};

}  // namespace ui
