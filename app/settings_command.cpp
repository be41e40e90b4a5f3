/*
 * Runs a settings-file command by driving the main window without a screen. SettingsSteps is
 * installed as the toolkit's step source, and its RunNext is called repeatedly while the dialog's
 * modal loop runs. It checks the file, steps the connection, runs the save, compare or restore
 * once connected, and disconnects. It then waits until no other window is above the main window
 * and quits the loop. The exit status is read from the steps object after DoModal returns, and the
 * toolkit's collected messages go to err afterwards.
 */
#include "app/settings_command.h"

#include "app/command_connection.h"
#include "app/velmor_dlg.h"
#include "configuration/settings_document.h"
#include "platform/sensor_text.h"
#include "resources/main_window_ids.h"

namespace app {
namespace {

using namespace res::main_window;

// How long each idle step waits while another window is above the main window.
constexpr int kIdleWaitMs = 200;

class SettingsSteps : public ui::StepSource {
 public:
  SettingsSteps(const Options& options, CVelmorDlg& dlg, std::ostream& out, std::ostream& err)
      : options_(options), dlg_(dlg), out_(out), err_(err), connection_(dlg) {}

  // Returning true asks to be called again; it returns false only after Quit.
  bool RunNext(ui::HeadlessToolkit& toolkit) override {
    if (!checked_) {
      // The file is checked on its own before anything is sent: a damaged file costs no
      // connection.
      checked_ = true;
      // save-settings writes the file rather than reading it, so it skips the check.
      if (options_.settings_command != "save-settings") {
        std::string message;
        file_ = configuration::ReadDocument(options_.settings_file, message);
        if (!file_) {
          err_ << "velmor: " << OneLine(message) << " Nothing was sent to the sensor.\n";
          done_ = true;
          return true;
        }
      }
    }
    if (!done_) {
      switch (connection_.Step(toolkit)) {
        case CommandConnection::State::kWorking:
          return true;
        case CommandConnection::State::kFailed:
          err_ << "velmor: " << connection_.error() << "\n";
          done_ = true;
          return true;
        case CommandConnection::State::kConnected:
          done_ = true;
          // Run happens at most once, and only after a connection; for a failed connection or a
          // rejected file the status stays 1.
          status_ = RunAtTheEdge();
          // The connect button is clicked again while connected, so the sensor is disconnected
          // before the loop ends.
          if (dlg_.connected()) dlg_.UserClick(kConnect);
          return true;
      }
    }
    // While another window is above the main window, the loop waits in 200 ms steps and quits only
    // once the main window is topmost again.
    if (toolkit.Topmost() != &dlg_) {
      toolkit.Wait(kIdleWaitMs);
      return true;
    }
    toolkit.Quit();
    return false;
  }
  int status() const { return status_; }

 private:
  // What a library throws ends the operation with one line, and the sensor is still
  // disconnected in order.
  int RunAtTheEdge() {
    try {
      return Run();
    } catch (const std::exception& e) {
      err_ << "velmor: an error the program did not expect: "
           << OneLine(platform::SensorText(e.what())) << "\n";
    }
    return 1;
  }

  int Run() {
    std::string message;
    const std::string& file = options_.settings_file;
    if (options_.settings_command == "save-settings") {
      const bool ok = dlg_.SaveSettingsFile(file, message);
      err_ << "velmor: " << OneLine(message) << "\n";
      return ok ? 0 : 1;
    }
    if (options_.settings_command == "compare") {
      // No result means the comparison could not be made. An empty list means nothing differs, and
      // only then is the exit status 0. Each difference goes to out as a tab-separated line of
      // area, field, file value and sensor value.
      const auto differences = dlg_.CompareWithDocument(*file_, file, message);
      if (!differences) {
        err_ << "velmor: " << OneLine(message) << "\n";
        return 1;
      }
      for (const configuration::Difference& d : *differences)
        out_ << d.area << "\t" << d.field << "\t" << d.file_value << "\t" << d.sensor_value << "\n";
      if (differences->empty()) err_ << "velmor: no differences\n";
      return differences->empty() ? 0 : 1;
    }
    std::string refused_question;
    // Any question whose text does not mention a serial number is answered yes. A refused question
    // is kept so its first line can be reported.
    const configuration::RestoreResult result =
        dlg_.RestoreDocument(*file_, file, [&](const std::string& question) {
          // Only another serial number needs the user's word; the changes themselves were asked
          // for by the command.
          const bool other_sensor = question.find("serial number") != std::string::npos;
          if (other_sensor && !options_.settings_yes) {
            refused_question = question;
            return false;
          }
          return true;
        });
    if (!refused_question.empty()) {
      err_ << "velmor: " << OneLine(refused_question.substr(0, refused_question.find('\n')))
           << " Give --yes to restore onto it.\n";
      return 1;
    }
    err_ << "velmor: " << OneLine(result.message) << "\n";
    // Nothing to do counts as success, like a written restore.
    return result.status == configuration::RestoreStatus::kWritten ||
                   result.status == configuration::RestoreStatus::kNothingToDo
               ? 0
               : 1;
  }

  const Options& options_;
  CVelmorDlg& dlg_;
  std::ostream& out_;
  std::ostream& err_;
  CommandConnection connection_;
  std::optional<configuration::SettingsDocument> file_;
  bool checked_ = false;
  bool done_ = false;
  int status_ = 1;
};

}  // namespace

int RunSettingsCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                       std::ostream& out, std::ostream& err) {
  CVelmorDlg dlg(context);
  SettingsSteps steps(options, dlg, out, err);
  toolkit.SetStepSource(&steps);
  dlg.DoModal();
  toolkit.SetStepSource(nullptr);
  for (const auto& m : toolkit.messages()) err << "velmor: " << OneLine(m.text) << "\n";
  return steps.status();
}

}  // namespace app
