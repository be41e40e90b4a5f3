/*
 * Runs dialogs with no screen: modal dialogs stack in nested loops that alternate due timers,
 * timed actions and scripted steps, and modeless ones sit in a separate list. Time is a 64-bit
 * count built from the clock's 32-bit ticks, and every timer and action falls due against it.
 * Message boxes, file dialogs, the clipboard, reports and the trend window record what they were
 * asked and answer from queues or defaults, writing one transcript line each. When the steps run
 * out, the loops close the dialogs from the top down.
 */
#include "ui/headless/headless_toolkit.h"

#include <algorithm>
#include <sstream>

namespace ui {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += ch;
    }
  }
  return out + "\"";
}

namespace {

// Example: a two-byte UTF-8 character gives one '*', as a one-byte one does.
std::string Masked(const std::string& text) {
  // UTF-8 continuation bytes belong to the character before them.
  return std::string(
      std::count_if(text.begin(), text.end(),
                    [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }),
      '*');
}

}  // namespace

HeadlessToolkit::HeadlessToolkit(platform::Clock& clock, std::ostream* transcript)
    : clock_(clock), transcript_(transcript), last_tick_(clock.TickMs()) {}

HeadlessToolkit::~HeadlessToolkit() = default;

uint64_t HeadlessToolkit::Now() {
  uint32_t tick = clock_.TickMs();
  // Unsigned subtraction keeps the delta right across a wrap of the tick counter: last 0xFFFFFFF0
  // and tick 0x10 give 32 ms.
  now_ += static_cast<uint32_t>(tick - last_tick_);
  last_tick_ = tick;
  return now_;
}

void HeadlessToolkit::Line(const std::string& line) {
  if (transcript_) *transcript_ << line << '\n' << std::flush;
}

namespace {

// Stands in for the plot window: it keeps what the window would show, nothing is drawn.
class HeadlessTrendView : public TrendView {
 public:
  explicit HeadlessTrendView(std::shared_ptr<HeadlessToolkit::TrendWindowState> state)
      : state_(std::move(state)) {}
  // The state is shared with the toolkit's `trend_`, so a test still reads it as closed after the
  // view is gone.
  ~HeadlessTrendView() override { state_->open = false; }
  bool IsOpen() const override { return state_->open; }
  void Raise() override {
    state_->open = true;
    ++state_->raised;
  }
  void SamplesAdded() override {
    // Samples count only while the window is open, so none count after CloseTrend.
    if (state_->open) ++state_->samples_added;
  }
  void SetSetup(const TrendSetup& setup) override { state_->setup = setup; }

 private:
  std::shared_ptr<HeadlessToolkit::TrendWindowState> state_;
};

}  // namespace

std::unique_ptr<TrendView> HeadlessToolkit::OpenTrend(Dialog&, const TrendSetup& setup,
                                                      const recording::TrendBuffer&) {
  // Each opening makes fresh state; a view from an earlier opening keeps its own.
  trend_ = std::make_shared<TrendWindowState>();
  trend_->open = true;
  trend_->setup = setup;
  Line("open trend " + Quote(setup.title));
  return std::make_unique<HeadlessTrendView>(trend_);
}

void HeadlessToolkit::SetClipboardText(const std::string& text) {
  clipboard_ = text;
  Line("clipboard " + Quote(text));
}

std::string HeadlessToolkit::ChooseFile(Dialog&, const FileChoice& choice) {
  file_choices_.push_back(choice);
  std::string path;
  // An empty queue cancels, and so does a queued "".
  if (!files_.empty()) {
    path = files_.front();
    files_.pop_front();
  }
  Line("file dialog " + Quote(choice.title) + ": " + (path.empty() ? "cancelled" : Quote(path)));
  return path;
}

bool HeadlessToolkit::PrintReport(const ServiceReport& report, const std::string& path,
                                  std::string& error) {
  reports_.push_back({report, path});
  Line("print report " + Quote(path));
  // Without a writer the report is only recorded and the call succeeds.
  return report_writer_ ? report_writer_(report, path, error) : true;
}

int HeadlessToolkit::RunModal(Dialog& dialog) {
  OpenModal(dialog);
  return FinishModal(dialog);
}

void HeadlessToolkit::OpenModal(Dialog& dialog) {
  // Pushed before OnInitDialog, so Topmost is this dialog during init and a dialog run from there
  // stacks above it.
  stack_.push_back(&dialog);
  dialog.SetOpen(true);
  Line("open " + std::to_string(dialog.resource_id()) + " " + Quote(dialog.Caption()));
  dialog.OnInitDialog();
}

bool HeadlessToolkit::RunSteps() {
  // Timers and actions still fire while quitting; only the steps stop.
  while (FireDueTimer() || (!quitting_ && steps_ && steps_->RunNext(*this))) {
  }
  return !quitting_;
}

int HeadlessToolkit::FinishModal(Dialog& dialog) {
  bool close_sent = false;
  while (!results_.count(&dialog)) {
    // Timers and actions go before steps, and steps go before closing, so a dialog ends only once
    // nothing is left to happen.
    if (FireDueTimer()) continue;
    if (!quitting_ && steps_ && steps_->RunNext(*this)) continue;
    // No step left: the user has gone, so the program closes down from the top.
    if (!quitting_) quitting_ = true;
    if (!close_sent) {
      close_sent = true;
      dialog.OnClose();
      continue;
    }
    // A dialog that ignores its close box still ends, so that a run always finishes.
    EndModal(dialog, kIdCancel);
  }
  int result = results_[&dialog];
  results_.erase(&dialog);
  TearDown(dialog, result);
  stack_.pop_back();
  return result;
}

void HeadlessToolkit::TearDown(Dialog& dialog, int result) {
  // Timers are removed before OnDestroy, so no OnTimer reaches a destroyed dialog.
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.dialog == &dialog; }),
                timers_.end());
  if (capture_ == &dialog) capture_ = nullptr;
  system_menus_.erase(&dialog);
  dialog.OnDestroy();
  dialog.SetOpen(false);
  Line("close " + std::to_string(dialog.resource_id()) + " " + std::to_string(result));
}

void HeadlessToolkit::ShowModeless(Dialog& dialog, Dialog&) {
  // A dialog already open gets no second entry and no second OnInitDialog.
  if (dialog.IsOpen()) return;
  modeless_.push_back(&dialog);
  dialog.SetOpen(true);
  Line("open " + std::to_string(dialog.resource_id()) + " " + Quote(dialog.Caption()));
  dialog.OnInitDialog();
}

void HeadlessToolkit::EndModal(Dialog& dialog, int result) {
  auto modeless = std::find(modeless_.begin(), modeless_.end(), &dialog);
  if (modeless != modeless_.end()) {
    // No loop to leave: the window goes at once.
    modeless_.erase(modeless);
    TearDown(dialog, result);
    return;
  }
  // A dialog neither modeless nor on the stack is ignored.
  if (std::find(stack_.begin(), stack_.end(), &dialog) == stack_.end()) return;
  // The first result wins; the loop sees it at its next check, so EndModal from a handler returns
  // to that handler.
  if (!results_.count(&dialog)) results_[&dialog] = result;
}

void HeadlessToolkit::StartTimer(Dialog& dialog, int timer_id, int period_ms) {
  // A zero period falls due at once (before the next step), then repeats every millisecond.
  uint64_t due = Now() + static_cast<uint64_t>(std::max(period_ms, 0));
  // Starting a timer again with the same dialog and id replaces its period and due time.
  for (Timer& t : timers_) {
    if (t.dialog == &dialog && t.id == timer_id) {
      t.period = std::max(period_ms, 1);
      t.due = due;
      return;
    }
  }
  timers_.push_back({&dialog, timer_id, std::max(period_ms, 1), due});
}

void HeadlessToolkit::StopTimer(Dialog& dialog, int timer_id) {
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.dialog == &dialog && t.id == timer_id; }),
      timers_.end());
}

void HeadlessToolkit::ActAt(uint64_t ms, std::function<void(HeadlessToolkit&)> action) {
  actions_.emplace_back(ms, std::move(action));
}

bool HeadlessToolkit::FireDueTimer() {
  uint64_t now = Now();
  for (auto it = actions_.begin(); it != actions_.end(); ++it) {
    if (it->first > now) continue;
    // Moved out and erased before it runs, so the action may queue more actions without
    // invalidating this loop.
    auto action = std::move(it->second);
    actions_.erase(it);
    action(*this);
    return true;
  }
  // The earliest due timer goes first, so that timers with equal periods keep their order.
  auto due = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // The strict comparison leaves ties to the timer earlier in the vector.
    if (it->due <= now && (due == timers_.end() || it->due < due->due)) due = it;
  }
  if (due == timers_.end()) return false;
  // The next tick counts from now: a handler that overran its period is not called again at once
  // for every period it missed.
  due->due = now + due->period;
  // Copied before the call: OnTimer may start or stop timers, which can move `timers_` and
  // invalidate `due`.
  Dialog* dialog = due->dialog;
  int id = due->id;
  dialog->OnTimer(id);
  return true;
}

int HeadlessToolkit::MsToNextTimer() {
  if (timers_.empty() && actions_.empty()) return platform::MessagePump::kNoLimit;
  uint64_t now = Now();
  uint64_t next = UINT64_MAX;
  for (const Timer& t : timers_) next = std::min(next, t.due);
  for (const auto& a : actions_) next = std::min(next, a.first);
  // An overdue timer gives 0; a far one is capped to fit an int.
  return next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, INT32_MAX));
}

platform::PumpResult HeadlessToolkit::DispatchOne() {
  // A posted quit is reported once, then cleared.
  if (quit_message_) {
    quit_message_ = false;
    return platform::PumpResult::kQuit;
  }
  // A transport wait gets timers and actions only, so scripted steps never run inside it.
  return FireDueTimer() ? platform::PumpResult::kDispatched : platform::PumpResult::kIdle;
}

int HeadlessToolkit::MaxBlockMs() {
  return quit_message_ ? 0 : MsToNextTimer();
}

void HeadlessToolkit::Wait(int ms) {
  // Example: Wait(250) with a timer due in 100 ms sleeps 100, fires it, then sleeps the remaining
  // 150.
  uint64_t end = Now() + static_cast<uint64_t>(std::max(ms, 0));
  for (;;) {
    if (FireDueTimer()) continue;
    uint64_t now = Now();
    // Asked to end: this wait lasts at most kStopCheckMs more (it still sleeps, so that a step
    // source that waits for a dialog's own timer does not spin).
    if (StopRequested()) end = std::min<uint64_t>(end, now + kStopCheckMs);
    if (now >= end) return;
    uint64_t left = end - now;
    uint64_t slice = std::min<uint64_t>(left, static_cast<uint64_t>(MsToNextTimer()));
    // With a stop flag installed no slice exceeds kStopCheckMs, so a raised flag is seen within
    // that time.
    if (stop_) slice = std::min<uint64_t>(slice, kStopCheckMs);
    // At least 1 ms, so a timer due now that another timer keeps delaying cannot spin the loop.
    clock_.SleepMs(static_cast<uint32_t>(std::max<uint64_t>(slice, 1)));
  }
}

bool HeadlessToolkit::AppendSystemMenuItem(Dialog& dialog, const std::string& text, int command) {
  // Only a layout with system_menu_about gets entries; otherwise false and nothing is stored.
  if (!dialog.model().layout().system_menu_about) return false;
  system_menus_[&dialog].push_back({text, command});
  return true;
}

std::vector<std::pair<std::string, int>> HeadlessToolkit::SystemMenu(Dialog& dialog) const {
  auto it = system_menus_.find(&dialog);
  return it == system_menus_.end() ? std::vector<std::pair<std::string, int>>{} : it->second;
}

platform::MbAnswer HeadlessToolkit::Show(const std::string& text, platform::MbIcon icon,
                                         platform::MbButtons buttons) {
  // Without a queued answer the first button is pressed; a queued answer the buttons do not offer
  // is still used up.
  platform::MbAnswer answer = platform::FirstButton(buttons);
  if (!answers_.empty()) {
    platform::MbAnswer queued = answers_.front();
    answers_.pop_front();
    if (platform::ButtonsAllow(buttons, queued)) answer = queued;
  }
  messages_.push_back(
      {text, icon, buttons, answer, clock_.TickMs(), wait_cursor_, capture_ != nullptr});
  Line("message " + Quote(text) + " " + platform::ButtonsName(buttons) + " -> " +
       platform::AnswerName(answer));
  return answer;
}

std::vector<std::string> HeadlessToolkit::MessageTexts() const {
  std::vector<std::string> out;
  for (const Shown& m : messages_) out.push_back(m.text);
  return out;
}

void HeadlessToolkit::Dump(std::ostream& out) const {
  // Only the topmost modal dialog is dumped; modeless dialogs are not.
  const Dialog* top = Topmost();
  if (!top) {
    out << "dump: no dialog\n";
    return;
  }
  out << "dump " << top->resource_id() << " " << Quote(top->Caption()) << "\n";
  for (const ControlState* c : top->model().All()) {
    Kind kind = c->layout->kind;
    out << "  " << c->layout->id << " " << KindName(kind) << " "
        << (c->enabled ? "enabled" : "disabled") << " " << (c->visible ? "visible" : "hidden");
    if (kind == Kind::kCheckBox || kind == Kind::kRadioButton) {
      out << " " << (c->checked ? "checked" : "unchecked");
    }
    // A password edit shows what the window shows: one mark per character typed.
    const bool masked = kind == Kind::kEdit && (c->layout->style & kPassword);
    // Multi-byte UTF-8 characters each count as one mark here too.
    out << " " << Quote(masked ? Masked(c->text) : c->text);
    if (kind == Kind::kDropList || kind == Kind::kListBox) {
      out << " items [";
      for (size_t i = 0; i < c->items.size(); ++i) out << (i ? ", " : "") << Quote(c->items[i]);
      out << "] sel " << c->selection;
    }
    if (kind == Kind::kProgress) {
      out << " pos " << c->pos << " range " << c->range_lo << ".." << c->range_hi;
    }
    out << "\n";
  }
}

}  // namespace ui
