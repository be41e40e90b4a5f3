/*
 * Runs the main window without a screen and drives it from a step source that acts as its user:
 * CommandConnection brings the window online, one step writes the service report, a click on
 * Connect disconnects, and a final step quits the toolkit so that DoModal returns. The toolkit
 * calls RunNext once per idle turn, and stage_ carries the progress from one turn to the next.
 * Once the window closes, every message it raised is copied to err. The exit status depends only
 * on failed_.
 */
#include "app/report_command.h"

#include "app/command_connection.h"
#include "app/velmor_dlg.h"
#include "resources/main_window_ids.h"

namespace app {
namespace {

using namespace res::main_window;

// The user of the window, as a program: connect, write the report, disconnect.
class ReportSteps : public ui::StepSource {
 public:
  ReportSteps(const Options& options, CVelmorDlg& dlg, std::ostream& err)
      : options_(options), dlg_(dlg), err_(err), connection_(dlg) {}

  bool RunNext(ui::HeadlessToolkit& toolkit) override {
    if (stage_ == kConnecting) {
      switch (connection_.Step(toolkit)) {
        case CommandConnection::State::kWorking:
          return true;
        case CommandConnection::State::kFailed:
          Fail(connection_.error());
          // When the connection fails there is nothing to disconnect, so writing is skipped and
          // the next turn quits.
          stage_ = kDone;
          return true;
        case CommandConnection::State::kConnected:
          stage_ = kWriting;
          break;
      }
    }
    // A dialog the window opened runs its own sequence: let time pass.
    if (toolkit.Topmost() != &dlg_) {
      toolkit.Wait(kWaitMs);
      return true;
    }
    switch (stage_) {
      case kConnecting:
        return true;
      case kWriting: {
        // The stage moves to kDone before the work starts. Every path out of this case, a refused
        // or interrupted write included, then disconnects and quits on the next turn.
        stage_ = kDone;
        if (toolkit.StopRequested()) {
          Fail("interrupted before the report was written");
          dlg_.UserClick(kConnect);  // disconnect
          return true;
        }
        std::string error;
        if (dlg_.WriteServiceReport(options_.report_file, error)) {
          err_ << "velmor: service report written to " << options_.report_file << "\n";
        } else {
          Fail(error);
        }
        dlg_.UserClick(kConnect);  // disconnect
        return true;
      }
      case kDone:
        toolkit.Quit();
        return false;
    }
    return false;
  }
  bool failed() const { return failed_; }

 private:
  static constexpr int kWaitMs = 200;
  void Fail(const std::string& why) {
    err_ << "velmor: " << why << "\n";
    failed_ = true;
  }

  enum Stage { kConnecting, kWriting, kDone };
  const Options& options_;
  CVelmorDlg& dlg_;
  std::ostream& err_;
  CommandConnection connection_;
  Stage stage_ = kConnecting;
  bool failed_ = false;
};

}  // namespace

int RunReportCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                     std::ostream& err) {
  CVelmorDlg dlg(context);
  ReportSteps steps(options, dlg, err);
  toolkit.SetStepSource(&steps);
  dlg.DoModal();
  toolkit.SetStepSource(nullptr);
  for (const auto& m : toolkit.messages()) err << "velmor: " << m.text << "\n";
  return steps.failed() ? 1 : 0;
}

}  // namespace app
