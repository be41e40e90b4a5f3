/*
 * Mirrors the main window's traffic ring in a list, beside the main window rather than over it.
 * The owner calls LinesAdded after each append; that arms one refresh timer, and its tick copies
 * the new lines into the list and rewrites the status. shown_up_to_ counts the lines already taken
 * and is compared with the ring's appended and dropped counts. Pause, Clear and Save act on the
 * ring too. A Save asked for during a sensor exchange is put off on a retry timer until the
 * exchange ends.
 */
#include "app/traffic_dlg.h"

#include <ctime>
#include <utility>
#include <vector>

#include "app/chosen_file.h"
#include "recording/count_text.h"
#include "resources/dialogs.h"
#include "resources/traffic_ids.h"

namespace app {

using namespace res::traffic_window;

namespace {

// "velmor-traffic-20261213-064500.txt", in local time as the user reads the clock.
std::string SuggestedName() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[64];
  std::strftime(text, sizeof text, "velmor-traffic-%Y%m%d-%H%M%S.txt", &tm);
  return text;
}

}  // namespace

std::string ShownLine(const std::string& line, const std::string& note) {
  // An empty note adds no separator, so the shown text is the bare line.
  return note.empty() ? line : line + kNoteSeparator + note;
}

CTrafficDlg::CTrafficDlg(ui::Toolkit& toolkit, recording::TrafficLog& log,
                         std::function<bool()> exchange_under_way)
    : ui::Dialog(toolkit, res::TrafficDialog()),
      log_(log),
      exchange_under_way_(std::move(exchange_under_way)) {}

bool CTrafficDlg::OnInitDialog() {
  // A reopened window starts from zero and takes the whole ring again.
  shown_up_to_ = 0;
  refresh_pending_ = false;
  save_pending_ = false;
  ClearList(kLines);
  TakeNewLines();
  ShowStatus();
  return true;
}

bool CTrafficDlg::paused() const {
  return IsOpen() && IsChecked(kPause);
}

void CTrafficDlg::LinesAdded() {
  // Only the first line of a burst arms the timer; later ones ride on it until it fires.
  if (!IsOpen() || refresh_pending_) return;
  refresh_pending_ = true;
  SetTimer(kRefreshTimer, kRefreshMs);
}

void CTrafficDlg::OnTimer(int timer_id) {
  if (timer_id == kRefreshTimer) {
    KillTimer(kRefreshTimer);
    refresh_pending_ = false;
    // While paused the status still refreshes, so the count of waiting lines keeps growing.
    if (!paused()) TakeNewLines();
    ShowStatus();
  } else if (timer_id == kSaveTimer) {
    // The save timer is left running and looks again every kSaveRetryMs until the exchange is
    // over.
    if (exchange_under_way_ && exchange_under_way_()) return;
    KillTimer(kSaveTimer);
    save_pending_ = false;
    Save();
  }
}

void CTrafficDlg::OnClicked(int id) {
  switch (id) {
    case kPause:
      // The click has already flipped the box: unpausing catches the view up at once.
      if (!paused()) TakeNewLines();
      ShowStatus();
      break;
    case kClear:
      log_.Clear();
      ClearList(kLines);
      shown_up_to_ = 0;
      ShowStatus();
      break;
    case kSave:
      if (exchange_under_way_ && exchange_under_way_()) {
        // The file chooser runs its own loop: opened now, it would hold the reply up.
        if (!save_pending_) SetTimer(kSaveTimer, kSaveRetryMs);
        save_pending_ = true;
        return;
      }
      Save();
      break;
    default:
      break;
  }
}

void CTrafficDlg::OnDestroy() {
  KillTimer(kRefreshTimer);
  KillTimer(kSaveTimer);
  refresh_pending_ = false;
  save_pending_ = false;
}

void CTrafficDlg::TakeNewLines() {
  size_t from = log_.IndexOfNumber(shown_up_to_);
  if (shown_up_to_ < log_.dropped() || shown_up_to_ > log_.appended()) {
    // Lines the view never showed are gone: the view would have a hole. It starts again.
    ClearList(kLines);
    from = 0;
  }
  std::vector<std::string> lines;
  lines.reserve(log_.size() - from);
  for (size_t i = from; i < log_.size(); ++i) lines.push_back(ShownLine(log_.at(i), log_.note(i)));
  AppendItems(kLines, lines, log_.capacity());
  shown_up_to_ = log_.appended();
}

void CTrafficDlg::ShowStatus() {
  std::string text = recording::CountText(log_.size(), "line", "lines");
  if (log_.dropped() > 0) {
    text += ", " + recording::CountText(log_.dropped(), "older line", "older lines") +
            " dropped (the last " + std::to_string(log_.capacity()) + " are kept)";
  }
  if (paused()) {
    // 15 appended minus 6 taken gives "9 new lines not shown".
    const uint64_t waiting = log_.appended() - shown_up_to_;
    text = "Paused, still collecting: " + recording::CountText(waiting, "new line", "new lines") +
           " not shown. " + text;
  }
  const int margin = line_margin_ms ? line_margin_ms() : 0;
  if (margin > 0)
    text += "; replies may come " + std::to_string(margin) + " ms later (network port's margin)";
  SetText(kStatus, text + ".");
}

void CTrafficDlg::Save() {
  ui::FileChoice choice;
  choice.title = "Save traffic";
  choice.suggested_name = SuggestedName();
  choice.filter = "Text files (*.txt)";
  // The file gets the ring's text, not the view, so a paused view still saves every kept line.
  WriteChosenFile(
      *this, choice, log_.Text(),
      "The traffic (" + recording::CountText(log_.size(), "line", "lines") + ") was saved to ");
}

}  // namespace app
