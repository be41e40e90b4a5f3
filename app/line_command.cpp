/*
 * Runs one batch command over the sensors of the stored Modbus line by driving the main window
 * without a screen. RunLineCommand checks the stored channel and any operand file, picks the
 * sensors (a remembered scan or a new one, narrowed by --sensors), and builds one Work closure for
 * the command. It then installs a LineSteps as the toolkit's step source while the window runs
 * modally. LineSteps is polled step by step: per sensor it opens a CommandConnection, checks the
 * serial number, runs the work, disconnects and records a WorkResult. Afterwards the channel file
 * is restored or moved, a readdress updates the remembered scan, and the report is written.
 */
#include "app/line_command.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

#include "app/command_connection.h"
#include "app/line_list.h"
#include "app/scan_command.h"
#include "app/state_folder.h"
#include "app/velmor_dlg.h"
#include "configuration/sensor_areas.h"
#include "configuration/settings_document.h"
#include "platform/files.h"
#include "platform/sensor_text.h"
#include "recording/count_text.h"
#include "resources/comm_settings_ids.h"
#include "resources/main_window_ids.h"
#include "transport/transport.h"

namespace app {
namespace {

using namespace res::main_window;

// How long a step waits, in milliseconds, when there is nothing to do yet but the toolkit must run
// on.
constexpr int kIdleWaitMs = 200;

// What became of one sensor.
struct WorkResult {
  // kFailed is the default, so a result whose kind is never set, as on a serial mismatch, counts
  // as a failure.
  enum Kind { kDone, kDiffers, kFailed } kind = kFailed;
  std::string text;  // after "Address N, S/N X: "
};

// Address 3 with serial 1234 gives "Address 3, S/N 1234", the prefix of every line Finish prints.
std::string SensorName(const ListedSensor& s) {
  return "Address " + std::to_string(s.address) + ", S/N " + std::to_string(s.serial_number);
}

// The first difference follows `lead` after a space, the rest after "; ": lead "differs:" with two
// differences gives "differs: a.b from 1 to 2; c.d from x to y".
std::string DifferencesText(const std::vector<configuration::Difference>& differences,
                            const char* lead) {
  std::string text = lead;
  for (size_t i = 0; i < differences.size(); ++i) {
    const configuration::Difference& d = differences[i];
    text += (i ? "; " : " ") + d.area + "." + d.field + " from " + d.sensor_value + " to " +
            d.file_value;
  }
  return text;
}

// The sensors one after the other, each its own connection of the main window: connect at its
// address, check that the sensor of the list answers there, do the work, disconnect.
class LineSteps : public ui::StepSource {
 public:
  using Work = std::function<WorkResult(CVelmorDlg&, const ListedSensor&)>;
  // Handles a dialog the work opened; returns nothing, the toolkit runs on.
  using OnDialog = std::function<void(ui::Dialog& top, ui::HeadlessToolkit& toolkit)>;

  // Sensors are worked in the order given; results_ gets one entry per sensor in that same order.
  LineSteps(CVelmorDlg& dlg, std::vector<ListedSensor> sensors, Work work, bool stop_on_failure,
            std::ostream& out)
      : dlg_(dlg),
        sensors_(std::move(sensors)),
        work_(std::move(work)),
        stop_on_failure_(stop_on_failure),
        out_(out) {}
  void SetOnDialog(OnDialog on_dialog) { on_dialog_ = std::move(on_dialog); }

  // Each call does one piece of work and returns true while the toolkit should call again. It
  // returns false only after Quit, once every sensor is finished and the main window is topmost
  // again.
  bool RunNext(ui::HeadlessToolkit& toolkit) override {
    ui::Dialog* top = toolkit.Topmost();
    // The work runs synchronously inside a call, so working_ is seen true only when the toolkit
    // re-enters RunNext while the work waits on a dialog. Then no new sensor may be started.
    if (working_) {
      // A dialog the work opened: it runs its own sequence unless the work answers it.
      if (top != nullptr && top != &dlg_ && on_dialog_)
        on_dialog_(*top, toolkit);
      else
        toolkit.Wait(kIdleWaitMs);
      return true;
    }
    // All sensors are finished; a dialog still above the main window is waited out before
    // quitting.
    if (index_ >= sensors_.size()) {
      if (top != &dlg_) {
        toolkit.Wait(kIdleWaitMs);
        return true;
      }
      toolkit.Quit();
      return false;
    }
    const ListedSensor& sensor = sensors_[index_];
    // A connection is made once per sensor and kept across calls until Finish resets it. After a
    // stop or an interrupt, the remaining sensors are marked not tried without connecting.
    if (!connection_) {
      if (stopped_ || toolkit.StopRequested()) {
        Finish({WorkResult::kFailed,
                stopped_ ? "not tried (stopped after a failure)" : "not tried (interrupted)"});
        return true;
      }
      connection_.emplace(dlg_, sensor.address);
    }
    // Step advances the connection by one piece; kWorking means come back on the next call.
    switch (connection_->Step(toolkit)) {
      case CommandConnection::State::kWorking:
        return true;
      case CommandConnection::State::kFailed:
        Finish({WorkResult::kFailed, "failed: " + connection_->error()});
        return true;
      case CommandConnection::State::kConnected:
        break;
    }
    // The serial number the window read at connect must match the listed one; on a mismatch
    // `result` keeps its default kind kFailed.
    const int32_t serial = dlg_.device_info().serial_number;
    WorkResult result;
    if (serial != sensor.serial_number) {
      // Another sensor than the list's answers here: nothing is done to it.
      result.text = "failed: S/N " + std::to_string(serial) +
                    " answers at this address, not the listed one; scan the line again";
    } else {
      // working_ brackets the span in which a re-entered RunNext leaves dialogs to on_dialog_ or
      // waits.
      working_ = true;
      result = WorkAtTheEdge(sensor);
      working_ = false;
    }
    // The Connect button toggles, so it is clicked only while connected. The sensor is
    // disconnected whether its work succeeded, differed or failed.
    if (dlg_.connected()) dlg_.UserClick(kConnect);  // disconnect
    TakeMessages(toolkit);
    Finish(result);
    return true;
  }

  const std::vector<WorkResult>& results() const { return results_; }

 private:
  // What a library throws ends this sensor's work with one line; the sensor is still
  // disconnected in order and the batch goes on as chosen.
  WorkResult WorkAtTheEdge(const ListedSensor& sensor) {
    // Only std::exception is caught; its text is made printable and cut to one line.
    try {
      return work_(dlg_, sensor);
    } catch (const std::exception& e) {
      return {WorkResult::kFailed, "failed: an error the program did not expect: " +
                                       OneLine(platform::SensorText(e.what()))};
    }
  }

  // Each line is flushed as soon as it is known. A failure under stop_on_failure_ makes every
  // later sensor finish as not tried. Resetting the connection and advancing index_ makes the next
  // call start the next sensor.
  void Finish(const WorkResult& result) {
    out_ << SensorName(sensors_[index_]) << ": " << OneLine(result.text) << "\n";
    out_.flush();
    if (result.kind == WorkResult::kFailed && stop_on_failure_) stopped_ = true;
    results_.push_back(result);
    connection_.reset();
    ++index_;
  }

  CVelmorDlg& dlg_;
  std::vector<ListedSensor> sensors_;
  Work work_;
  OnDialog on_dialog_;
  bool stop_on_failure_;
  std::ostream& out_;
  // Empty between sensors; holds the one live connection while a sensor is worked on.
  std::optional<CommandConnection> connection_;
  std::vector<WorkResult> results_;
  size_t index_ = 0;
  bool working_ = false;
  bool stopped_ = false;
};

// The list to work on: the last scan of the port, or a new one; with --sensors those addresses
// only, each of which must be listed.
std::optional<std::vector<ListedSensor>> SensorsToWorkOn(const Options& options,
                                                         AppContext& context,
                                                         const CommParameters& params,
                                                         std::ostream& err) {
  std::string error;
  std::optional<std::vector<ListedSensor>> list;
  // --rescan skips the remembered scan. Otherwise a missing or unreadable one falls back to a new
  // scan, and the reason goes to err.
  if (!options.line_rescan) list = RememberedScan(context.line_folder, params.port_index, error);
  if (!list) {
    if (!options.line_rescan) err << "velmor: " << error << "; scanning the line\n";
    Options whole_line;  // every address, at the stored setting
    const connection::ScanResult result =
        connection::ScanModbusLine(context.device, StoredLineScan(params, whole_line));
    // A port that would not open, or a stopped scan, gives no list at all rather than a partial
    // one.
    if (!result.port_opened || result.stopped) {
      err << "velmor: the line could not be scanned\n";
      return std::nullopt;
    }
    // Failing to keep the scan is only a warning; the new list is still used.
    if (!RememberScan(context.line_folder, params.port_index, ScanJson(result), error))
      err << "velmor: " << error << "\n";
    list = ListedSensors(result);
    // Colliding addresses are reported here, but ListedSensors leaves them out of the list.
    for (const connection::ScannedSensor& s : result.sensors)
      if (s.collision) err << "velmor: " << ScannedSensorLine(s) << "\n";
  }
  if (options.line_sensors.empty()) return list;
  std::vector<ListedSensor> chosen;
  // The set drops repeats and orders the addresses, so "--sensors 5 3 5" works on 3 then 5. Any
  // address not in the list aborts the batch before anything is sent.
  for (int address : std::set<int>(options.line_sensors.begin(), options.line_sensors.end())) {
    const auto at = std::find_if(list->begin(), list->end(),
                                 [&](const ListedSensor& s) { return s.address == address; });
    if (at == list->end()) {
      err << "velmor: no sensor at address " << address
          << " in the line's list; scan the line again (--rescan). Nothing was done.\n";
      return std::nullopt;
    }
    chosen.push_back(*at);
  }
  return chosen;
}

// Any result that is not kDone gives 1, so a compare that differs fails the run just as a failure
// does; an empty list gives 0.
int Status(const std::vector<WorkResult>& results) {
  for (const WorkResult& r : results)
    if (r.kind != WorkResult::kDone) return 1;
  return 0;
}

}  // namespace

int RunLineCommand(const Options& options, AppContext& context, ui::HeadlessToolkit& toolkit,
                   std::ostream& out, std::ostream& err, const BatchReportWriter& write_report) {
  const std::string& command = options.line_command;
  const std::string params_file = StatePath(context.state_folder, kCommParameterIni);
  const auto mode = ReadCommunicationMode(StatePath(context.state_folder, kCommunicationModeIni));
  const auto params = ReadCommParameters(params_file);
  // Only a stored Modbus mode with readable parameters goes on; anything else stops before a file
  // or port is touched.
  if (!mode || transport::ChannelOfNumber(*mode) != transport::kModeModbus || !params) {
    err << "velmor: no Modbus channel stored: choose Modbus, its port, baud rate and parity with "
           "Properties in the program's window first\n";
    return 1;
  }
  // The file is checked on its own before anything is sent: a damaged file costs no connection.
  std::optional<configuration::SettingsDocument> file;
  // The first operand is the settings file, the save folder or the report path; for readdress it
  // is the old address.
  const std::string& operand = options.line_operands.front();
  if (command == "compare" || command == "clone") {
    std::string message;
    file = configuration::ReadDocument(operand, message);
    if (!file) {
      err << "velmor: " << OneLine(message) << " Nothing was sent to the sensors.\n";
      return 1;
    }
  }
  if (command == "save") {
    std::string error;
    // save needs its folder before the first sensor is connected; a folder that cannot be made
    // ends the run.
    if (!platform::MakeFolders(operand, 0755, error)) {
      err << "velmor: " << error << "\n";
      return 1;
    }
  }
  auto sensors = SensorsToWorkOn(options, context, *params, err);
  if (!sensors) return 1;

  // readdress narrows the list to the single sensor at OLD, after checking that no other listed
  // sensor holds NEW. Moving 3 to 7 with a sensor at 7 is refused; moving 3 to 3 passes.
  int old_address = 0, new_address = 0;
  if (command == "readdress") {
    old_address = std::stoi(options.line_operands[0]);
    new_address = std::stoi(options.line_operands[1]);
    const auto at = [&](int a) {
      return std::find_if(sensors->begin(), sensors->end(),
                          [&](const ListedSensor& s) { return s.address == a; });
    };
    if (at(old_address) == sensors->end()) {
      err << "velmor: no sensor at address " << old_address
          << " in the line's list; scan the line again (--rescan). Nothing was sent.\n";
      return 1;
    }
    if (new_address != old_address && at(new_address) != sensors->end()) {
      err << "velmor: address " << new_address << " is taken by " << SensorName(*at(new_address))
          << "; give the sensor another address. Nothing was sent.\n";
      return 1;
    }
    *sensors = {*at(old_address)};
  }
  // A scan that listed nothing ends the run here.
  if (sensors->empty()) {
    err << "velmor: no sensor to work on in the line's list\n";
    return 1;
  }

  // The stored channel is the user's: the address each connection types into Properties is
  // taken back at the end.
  std::vector<uint8_t> stored_params;
  // The channel file's bytes, up to 4096, are kept to be written back at the end; if they cannot
  // be read, nothing is restored.
  const bool params_read =
      platform::ReadRegularFile(params_file, 4096, stored_params) == platform::FileStatus::kOk;

  // Without --yes, clone only plans: it runs the compare work and writes nothing.
  const bool plan_only = command == "clone" && !options.line_yes;
  std::vector<ui::ServiceReport> reports;
  LineSteps::Work work;
  if (command == "save") {
    work = [&](CVelmorDlg& dlg, const ListedSensor& s) -> WorkResult {
      // Each sensor's settings go to its own file named by serial: serial 1234 in folder "out"
      // gives out/1234.json.
      const std::string path = operand + "/" + std::to_string(s.serial_number) + ".json";
      std::string message;
      if (!dlg.SaveSettingsFile(path, message)) return {WorkResult::kFailed, "failed: " + message};
      return {WorkResult::kDone, "saved to " + path};
    };
  } else if (command == "compare" || plan_only) {
    work = [&](CVelmorDlg& dlg, const ListedSensor& s) -> WorkResult {
      // Planning skips the file's own sensor just as cloning does.
      if (plan_only && s.serial_number == file->sensor.serial_number)
        return {WorkResult::kDone, "the file's own sensor, left as it is"};
      std::string message;
      auto differences = dlg.CompareWithDocument(*file, operand, message);
      if (!differences) return {WorkResult::kFailed, "failed: " + message};
      // Each sensor of a line has its own bus settings (its slave address): not a difference.
      std::erase_if(*differences, [](const configuration::Difference& d) {
        return d.area == configuration::kAreaBus;
      });
      if (differences->empty())
        return {WorkResult::kDone,
                plan_only ? "already holds the file's settings" : "no differences"};
      return {WorkResult::kDiffers,
              DifferencesText(*differences, plan_only ? "would change" : "differs:")};
    };
  } else if (command == "clone") {
    work = [&](CVelmorDlg& dlg, const ListedSensor& s) -> WorkResult {
      if (s.serial_number == file->sensor.serial_number)
        return {WorkResult::kDone, "the file's own sensor, left as it is"};
      // The batch was confirmed once beforehand (--yes): every question is answered yes.
      const configuration::RestoreResult r = dlg.RestoreDocument(
          *file, operand, [](const std::string&) { return true; }, /*keep_bus_settings=*/true);
      // A restore with nothing to do counts as done, as a written one does; its message is printed
      // alone.
      const bool ok = r.status == configuration::RestoreStatus::kWritten ||
                      r.status == configuration::RestoreStatus::kNothingToDo;
      return {ok ? WorkResult::kDone : WorkResult::kFailed, (ok ? "" : "failed: ") + r.message};
    };
  } else if (command == "report") {
    work = [&](CVelmorDlg& dlg, const ListedSensor&) -> WorkResult {
      ui::ServiceReport report;
      std::string error;
      // Reports are collected only from sensors that were read, in list order, so reports and
      // results need not line up one to one.
      if (!dlg.ReadServiceReport(report, error)) return {WorkResult::kFailed, "failed: " + error};
      reports.push_back(std::move(report));
      return {WorkResult::kDone, "read for the report"};
    };
  } else {  // readdress, through the window's Comm. setting
    work = [&](CVelmorDlg& dlg, const ListedSensor&) -> WorkResult {
      // The click runs the Comm. setting dialog to its end. Meanwhile the toolkit re-enters
      // RunNext, which hands the dialog to the handler set below. The address the window holds
      // afterwards decides success.
      dlg.UserClick(kCommSetting);  // returns when the dialog has closed
      if (dlg.modbus_slave() != new_address)
        return {WorkResult::kFailed, "failed: the sensor did not take address " +
                                         std::to_string(new_address) + " (" +
                                         TakeMessages(toolkit) + ")"};
      return {WorkResult::kDone, "now at address " + std::to_string(new_address)};
    };
  }

  // One window serves every sensor; each connection is made through it.
  CVelmorDlg dlg(context);
  // Stopping on failure never applies to a plan, so every sensor is compared.
  LineSteps steps(dlg, *sensors, work, options.line_stop_on_failure && !plan_only, out);
  if (command == "readdress") {
    // The Comm. setting dialog is answered as the user would: the new address typed, OK; a
    // second turn means OK did not close it (it said why): Cancel.
    bool typed = false;
    // `typed` is shared by every turn of the handler; readdress works on a single sensor, so one
    // flag suffices. Other dialogs are left to run and are waited for.
    steps.SetOnDialog([&](ui::Dialog& top, ui::HeadlessToolkit& tk) {
      if (top.resource_id() != res::comm_settings::kDialogId) {
        tk.Wait(kIdleWaitMs);
        return;
      }
      if (typed) {
        top.UserClick(ui::kIdCancel);
        return;
      }
      typed = true;
      top.UserType(res::comm_settings::kSlaveAddress, std::to_string(new_address));
      top.UserClick(ui::kIdOk);
    });
  }
  // DoModal returns when LineSteps quits the toolkit after the last sensor. The step source is
  // cleared right after, before `steps` goes out of scope.
  toolkit.SetStepSource(&steps);
  dlg.DoModal();
  toolkit.SetStepSource(nullptr);
  // Messages the window left with the toolkit go to err, one line each.
  for (const auto& m : toolkit.MessageTexts()) err << "velmor: " << OneLine(m) << "\n";

  std::vector<uint8_t> params_now;
  // The remembered scan follows the sensor only when the readdress succeeded.
  const bool moved = command == "readdress" && Status(steps.results()) == 0;
  if (moved) {
    std::string error;
    if (!MoveRememberedSensor(context.line_folder, params->port_index, old_address, new_address,
                              error))
      err << "velmor: " << error << "\n";
  }
  // When the channel file was read, it is always rewritten. If the channel pointed at the moved
  // sensor, it gets the new address; otherwise it gets the saved bytes back, undoing the address
  // each connection typed into Properties.
  if (params_read) {
    if (moved && params->address == old_address) {
      // The sensor the channel was set up for has moved: the channel follows it.
      CommParameters p = *params;
      p.address = new_address;
      WriteCommParameters(params_file, p);
    } else {
      platform::ReplaceRegularFile(params_file, stored_params);
    }
  }

  const std::vector<WorkResult>& results = steps.results();
  int status = Status(results);
  // A plan always exits 1, even when every sensor already holds the file's settings.
  if (plan_only) {
    err << "velmor: nothing was written; give --yes to clone " << operand << " onto "
        << recording::CountText(static_cast<int>(results.size()), "sensor", "sensors") << "\n";
    return 1;
  }
  if (command == "report") {
    ui::ServiceReport front;
    front.title = "Line report";
    // port_index counts from 0, so index 1 is shown as COM2; the subtitle gives how many sensors
    // were read of how many were listed.
    front.subtitle = "Modbus line on COM" + std::to_string(params->port_index + 1) + ": " +
                     recording::CountText(static_cast<int>(reports.size()), "sensor", "sensors") +
                     " of " + std::to_string(sensors->size()) + " read";
    std::vector<std::vector<std::string>> rows;
    // One row per result, paired with the sensor at the same index, since LineSteps finishes the
    // sensors in list order.
    for (size_t i = 0; i < results.size(); ++i) {
      const ListedSensor& s = (*sensors)[i];
      rows.push_back({std::to_string(s.address), std::to_string(s.serial_number),
                      platform::SensorText(s.device_name), OneLine(results[i].text)});
    }
    front.tables.push_back(
        {"Sensors", {"Address", "Serial no.", "Device name", "Result"}, std::move(rows), ""});
    // The footer is taken from the first sensor's report; with no report read it is left empty.
    front.footer = reports.empty() ? std::string() : reports.front().footer;
    front.technician = context.technician;
    // The summary goes in front of the per-sensor reports.
    reports.insert(reports.begin(), std::move(front));
    std::string error;
    // No writer given counts as a failure, with a message of its own.
    if (!write_report || !write_report(reports, operand, error)) {
      err << "velmor: " << (error.empty() ? "no report writer" : OneLine(error)) << "\n";
      return 1;
    }
    err << "velmor: line report written to " << operand << "\n";
  }
  // The count goes to err, so out keeps only the one line per sensor.
  int done = 0;
  for (const WorkResult& r : results) done += r.kind == WorkResult::kDone ? 1 : 0;
  err << "velmor: " << done << " of " << results.size() << " sensors done\n";
  return status;
}

}  // namespace app
