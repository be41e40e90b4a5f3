#pragma once
// The traffic window (dialog 241, our own): every request and reply on the channel as the
// command line's --traffic prints it, shown live beside the main window (not modal). The lines
// are kept by the main window in a bounded ring that collects whether or not the window is open;
// the window shows that ring. Pause holds the view still while the ring goes on collecting.
#include <cstdint>
#include <functional>
#include <string>

#include "recording/traffic_log.h"
#include "ui/dialog.h"

namespace app {

// A line as the window shows it: the traffic line as --traffic prints it, then its note ("read
// registers 0x00/0x10 (4), sum ok"). Save writes the lines without their notes.
inline constexpr char kNoteSeparator[] = "   -- ";
std::string ShownLine(const std::string& line, const std::string& note);

class CTrafficDlg : public ui::Dialog {
 public:
  // `exchange_under_way` tells when the program is in the middle of an exchange with the sensor:
  // the file chooser of Save then waits for its end, so that it never holds a reply up.
  CTrafficDlg(ui::Toolkit& toolkit, recording::TrafficLog& log,
              std::function<bool()> exchange_under_way);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnTimer(int timer_id) override;
  void OnDestroy() override;

  // The ring has new lines. Cheap: the view takes them at its next refresh, so that a burst of
  // requests and replies costs one update of the window.
  void LinesAdded();
  bool paused() const;
  // New lines wait for the next refresh of the view.
  bool refresh_pending() const { return refresh_pending_; }

  // The time-out margin of the line in use (a network port's round trip; 0 on a local line), for
  // reading the times of the lines: a reply may come that much later than on a local line.
  std::function<int()> line_margin_ms;

  // How long new lines wait before the view shows them.
  static constexpr int kRefreshMs = 250;
  // How often a Save asked for during an exchange looks again whether the exchange has ended.
  static constexpr int kSaveRetryMs = 50;

 private:
  // Brings the view up to the ring: the new lines at the end, or the whole ring again when lines
  // the view never showed have been dropped meanwhile.
  void TakeNewLines();
  void ShowStatus();
  void Save();

  recording::TrafficLog& log_;
  std::function<bool()> exchange_under_way_;
  uint64_t shown_up_to_ = 0;  // the number of the first line the view has not taken
  bool refresh_pending_ = false;
  bool save_pending_ = false;
};

}  // namespace app
