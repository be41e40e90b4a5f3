// The main window's traffic: every request and reply kept in a bounded ring from the start, and
// the traffic window that shows it.
#include "app/velmor_dlg.h"
#include "transport/traffic.h"

namespace app {

void CVelmorDlg::CollectTraffic() {
  traffic_before_ = ctx_.transport.traffic;
  ctx_.transport.traffic = [this](const transport::TrafficRecord& r) {
    if (traffic_before_) traffic_before_(r);
    traffic_log_.Append(transport::FormatTraffic(r), traffic_notes_.Note(r));
    if (traffic_dlg_) traffic_dlg_->LinesAdded();
  };
}

void CVelmorDlg::OnTraffic() {
  if (!traffic_dlg_) {
    traffic_dlg_ = std::make_unique<CTrafficDlg>(ctx_.toolkit, traffic_log_,
                                                 [this] { return poll_in_progress_; });
    traffic_dlg_->line_margin_ms = [this] {
      const auto& port = ctx_.transport.state.port;
      return port ? port->TimeoutMarginMs() : 0;
    };
  }
  // Opens the window, or brings it to the front when it is open already.
  traffic_dlg_->ShowModeless(*this);
}

}  // namespace app
