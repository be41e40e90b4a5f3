#include "app/record_command.h"

#include <algorithm>

#include "app/command_connection.h"
#include "app/velmor_app.h"
#include "app/velmor_dlg.h"
#include "recording/count_text.h"
#include "recording/recorder.h"
#include "resources/main_window_ids.h"

namespace app {
namespace {

using namespace res::main_window;

// How often a wait looks at the stop flag: the longest a signal waits for its answer.
constexpr int kStopCheckMs = 200;

// The user of the window, as a program: one action each time the window is idle.
class RecordSteps : public ui::StepSource {
 public:
  RecordSteps(const Options& options, CVelmorDlg& dlg, const volatile std::sig_atomic_t& stop,
              std::ostream& err)
      : options_(options), dlg_(dlg), stop_(stop), err_(err), connection_(dlg) {}

  bool RunNext(ui::HeadlessToolkit& toolkit) override {
    if (stage_ == kConnecting) {
      switch (connection_.Step(toolkit)) {
        case CommandConnection::State::kWorking:
          return true;
        case CommandConnection::State::kFailed:
          Fail(connection_.error(), toolkit);
          return true;
        case CommandConnection::State::kConnected:
          stage_ = kStarting;
          break;
      }
    }
    // A dialog the window opened runs its own sequence: let time pass.
    if (toolkit.Topmost() != &dlg_) {
      toolkit.Wait(kStopCheckMs);
      return true;
    }
    switch (stage_) {
      case kConnecting:
        return true;
      case kStarting: {
        if (stop_) {
          Fail("interrupted while connecting", toolkit);
          return true;
        }
        std::string error;
        auto path = recording::CreateNewFile(options_.record_file, error);
        if (!path ||
            !dlg_.StartRecordingFile(*path, static_cast<int>(options_.record_interval_s),
                                     options_.record_average,
                                     static_cast<int>(options_.record_duration_s), error)) {
          Fail(error, toolkit);
          return true;
        }
        err_ << "velmor: recording to " << *path << "\n" << std::flush;
        start_ = toolkit.Now();
        stage_ = kRecording;
        return true;
      }
      case kRecording: {
        const uint64_t elapsed = toolkit.Now() - start_;
        const uint64_t duration = static_cast<uint64_t>(options_.record_duration_s) * 1000;
        if (stop_ || !dlg_.recorder().running() || (duration && elapsed >= duration)) {
          stage_ = kFinishing;
          return true;
        }
        uint64_t left = duration ? duration - elapsed : kStopCheckMs;
        toolkit.Wait(static_cast<int>(std::min<uint64_t>(left, kStopCheckMs)));
        return true;
      }
      case kFinishing:
        if (dlg_.recorder().running()) {
          rows_ = dlg_.recorder().rows();
          dlg_.StopRecording("");
        } else {
          // Stopped on its own: a write failed or the sensor went away. The window's message
          // about it says the same and more for a window's user: it is not told again.
          failed_ = true;
          rows_ = dlg_.recorder().rows();
          told_ = dlg_.recorder().error();
          err_ << "velmor: " << (told_.empty() ? "the recording stopped" : told_) << "\n";
        }
        err_ << "velmor: " << recording::CountText(rows_, "row", "rows") << " written to "
             << dlg_.recorder().path() << "\n";
        if (dlg_.polling()) dlg_.UserClick(kOnOff);
        if (dlg_.connected()) dlg_.UserClick(kConnect);
        stage_ = kDone;
        return true;
      case kDone:
        toolkit.Quit();
        return false;
    }
    return false;
  }
  bool failed() const { return failed_; }
  // The recording's own failure as told (empty: none).
  const std::string& told() const { return told_; }

 private:
  void Fail(const std::string& why, ui::HeadlessToolkit& toolkit) {
    err_ << "velmor: " << why << "\n";
    failed_ = true;
    if (dlg_.connected()) {
      stage_ = kFinishing;
    } else {
      stage_ = kDone;
      toolkit.Quit();
    }
  }

  enum Stage { kConnecting, kStarting, kRecording, kFinishing, kDone };
  const Options& options_;
  CVelmorDlg& dlg_;
  const volatile std::sig_atomic_t& stop_;
  std::ostream& err_;
  CommandConnection connection_;
  Stage stage_ = kConnecting;
  uint64_t start_ = 0;
  long rows_ = 0;
  bool failed_ = false;
  std::string told_;
};

}  // namespace

int RunRecordCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                     const volatile std::sig_atomic_t& stop, std::ostream& err) {
  CVelmorDlg dlg(context);
  RecordSteps steps(options, dlg, stop, err);
  toolkit.SetStepSource(&steps);
  dlg.DoModal();
  toolkit.SetStepSource(nullptr);
  for (const auto& m : toolkit.messages()) {
    if (!steps.told().empty() && m.text.rfind(steps.told(), 0) == 0) continue;
    err << "velmor: " << m.text << "\n";
  }
  return steps.failed() ? 1 : 0;
}

}  // namespace app
