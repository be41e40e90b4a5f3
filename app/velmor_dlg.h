#pragma once
// The main window: owns the channel and its parameters, the connection state and the poll.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/traffic_dlg.h"
#include "calibration/calibration_state.h"
#include "configuration/compare.h"
#include "configuration/restore.h"
#include "connection/bluetooth_discovery.h"
#include "device/device_info.h"
#include "device/traffic_notes.h"
#include "history/journal_target.h"
#include "recording/recorder.h"
#include "recording/session_clock.h"
#include "recording/traffic_log.h"
#include "recording/trend_buffer.h"
#include "state/state_files.h"
#include "ui/dialog.h"
#include "ui/trend_view.h"

namespace app {

class CVelmorDlg : public ui::Dialog {
 public:
  explicit CVelmorDlg(AppContext& context);
  ~CVelmorDlg() override;

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnSysCommand(int command) override;
  void OnDestroy() override;
  void OnTimer(int timer_id) override;

  // --- state, readable by tests ---------------------------------------------------------
  const VelmorIni& persistent() const { return persistent_; }
  transport::CommMode channel_mode() const { return channel_mode_; }
  int32_t service_kit_port_index() const { return service_kit_port_index_; }
  uint8_t hart_polling_address() const { return hart_polling_address_; }
  int32_t hart_preambles() const { return hart_preambles_; }
  int device_type() const { return device_type_; }
  bool connected() const { return connected_; }
  bool polling() const { return polling_; }
  uint64_t bluetooth_address() const { return bt_address_; }
  const connection::BtNameEntry& bluetooth_name() const { return bt_name_; }
  int32_t modbus_port_index() const { return modbus_port_index_; }
  int32_t modbus_slave() const { return modbus_slave_; }
  int32_t modbus_baud_rate() const { return modbus_baud_rate_; }
  int32_t modbus_parity_index() const { return modbus_parity_index_; }
  const device::DeviceInfo& device_info() const { return info_; }
  int failure_count() const { return failure_count_; }
  bool poll_in_progress() const { return poll_in_progress_; }
  // The channel chosen, as the recordings' header and the banner name it.
  std::string ChannelText() const;

  // What polling and the calibration dialogs leave in the window besides its fields: the values
  // read last, the failed polls counted, the trend and its clock, the calibrations' running
  // averages. Taken while polling is off and put back while it is off (the fuzz target returns a
  // kept session with it).
  struct PollState {
    device::ChannelValue velocity, flow, medium, ambient, analog1, analog2, sensor_output;
    device::CounterValue counter, reverse_counter;
    std::string last_velocity;
    uint64_t poll_started_ms = 0;
    int skip_count = 0;
    int failure_count = 0;
    calibration::CalibrationState calibration;
    recording::SessionClock poll_time;
    recording::TrendBuffer trend;
    int32_t trend_serial = 0;
  };
  PollState SavePollState() const;
  void RestorePollState(const PollState& s);

  // The poll of the online values: true when it read them (false when it failed, or when a poll
  // was already waiting for its replies).
  [[nodiscard]] bool Poll();
  void ShowSystemInformation();

  // --- recording and trend (velmor_dlg_recording.cpp) ------------------------------------
  // Records into `path`, a file just created, every `interval_s` seconds; switches polling on.
  // False with the reason when the file cannot be written.
  // `duration_s` (0: none): no row is written stamped after it.
  bool StartRecordingFile(const std::string& path, int interval_s, bool average, int duration_s,
                          std::string& error);
  void StopRecording(const std::string& status);
  const recording::Recorder& recorder() const { return recorder_; }
  const recording::TrendBuffer& trend_buffer() const { return trend_buffer_; }
  // The system information and the online values as text, as the Copy button puts them on the
  // clipboard.
  std::string WindowText() const;
  // The window's system information and online values as captions and values.
  std::vector<ui::ReportRow> SystemInfoRows() const;
  std::vector<ui::ReportRow> OnlineValueRows() const;

  // --- traffic (velmor_dlg_traffic.cpp) ----------------------------------------------------
  // Every request and reply since the start (or the last Clear), the last few thousand lines.
  const recording::TrafficLog& traffic_log() const { return traffic_log_; }
  // The traffic window; nullptr before it was first opened.
  CTrafficDlg* traffic_window() { return traffic_dlg_.get(); }

  // --- service history and report (velmor_dlg_history.cpp) -------------------------------
  // The journal with the connected sensor and channel, for a write about to be made.
  history::JournalTarget JournalTargetNow() const;
  // The service report of the connected sensor: reads the online values once and every settings
  // area (as Save settings reads them). False with the reason when the sensor does not answer
  // (nothing is shown, nothing is written).
  bool ReadServiceReport(ui::ServiceReport& report, std::string& error);
  // ReadServiceReport, then the PDF to `path`. False with the reason (nothing is shown).
  bool WriteServiceReport(const std::string& path, std::string& error);
  // What the trend window shows for the sensor connected now.
  ui::TrendSetup TrendSetupNow() const;

  // --- settings files (velmor_dlg_settings.cpp) ------------------------------------------
  // Reads every settings area of the connected sensor into a settings file at `path`. False
  // with the reason in `message`; true with what was saved.
  bool SaveSettingsFile(const std::string& path, std::string& message);
  // The fields in which the sensor differs from the file; nullopt with the reason when the
  // file or the sensor cannot be read.
  std::optional<std::vector<configuration::Difference>> CompareWithFile(const std::string& path,
                                                                        std::string& message);
  // Restores the file onto the sensor; `ask` answers the questions (another serial number, what
  // will change).
  configuration::RestoreResult RestoreFromFile(const std::string& path,
                                               const std::function<bool(const std::string&)>& ask);
  // The same with the file `path` already read and checked on its own.
  std::optional<std::vector<configuration::Difference>> CompareWithDocument(
      const configuration::SettingsDocument& file, const std::string& path, std::string& message);
  // keep_bus_settings: a clone onto a sensor of a line, which keeps its own bus settings.
  configuration::RestoreResult RestoreDocument(const configuration::SettingsDocument& file,
                                               const std::string& path,
                                               const std::function<bool(const std::string&)>& ask,
                                               bool keep_bus_settings = false);

 private:
  void LoadState();
  void SaveState();
  // The state file `name` in the run's state folder.
  std::string StateFile(const char* name) const;
  std::string StateFileShown(const std::string& name) const;
  void ReportStateFilesLeftAlone();
  void OnHelp();
  void OnAbout();
  void OnProperties();
  void OnConnectButton();
  void Disconnect();
  void Connect();
  void EnableAfterConnect();
  void ClearWindow();
  void ClearOnlineValues();
  void ShowUnits();
  void ShowOnlineValues();
  void OnOnOff();
  void SwitchPollingOn();
  void SwitchPollingOff();
  void RestoreBluetooth();
  void OnSetName();
  void OnClear();
  // Takes a name the sensor accepted into the device information the window shows.
  void TakeDeviceName(const uint8_t field[16]);
  void OnZeroFlowCal();
  void OnZeroPressureCal();
  void OnCommSetting();
  void OnDisplay();
  void OnAnalogOutput();
  void OnFlowSettings();
  void LeaveProgram(int result);
  void StopPolling();
  void OnStartRecording();
  void OnRecordSettings();
  void OnTrend();
  void OnCopy();
  // The toolkit's file dialog for a settings file; empty when cancelled.
  std::string ChooseSettingsFile(bool save, const std::string& title, const std::string& suggested);
  // The last settings file used in this run, else the settings folder.
  std::string LastSettingsFile() const;
  void OnSaveSettings();
  void OnCompareSettings();
  void OnRestoreSettings();
  // Connected and not polling: the settings-file commands may read and write the sensor.
  void EnableSettingsFileCommands();
  configuration::SensorLink SettingsLink();
  // Runs `work` in the progress window, which tells each area `link` reads or writes as it begins.
  void WithAreaProgress(const std::string& caption, configuration::SensorLink& link,
                        const std::function<void()>& work);
  std::string last_settings_file_;
  void OnHistory();
  void OnPrint();
  // Keeps every request and reply in the traffic log, after whoever watched the traffic before.
  void CollectTraffic();
  void OnTraffic();
  void AfterPoll(bool ok);
  void PollForRow();
  void ArmRowTimer();
  void ReportRecordingFailure();
  void UpdateRecordingControls();
  void UpdateReportControls();
  std::vector<recording::Column> ShownColumns() const;
  // The banner while no sensor is connected: what to do first, or the channel chosen and the
  // device behind its COM name.
  void ShowNotConnectedBanner();
  const std::string& RecordFolder();

  AppContext& ctx_;
  VelmorIni persistent_;
  transport::CommMode channel_mode_ = transport::kModeNone;
  int32_t service_kit_port_index_ = 0;
  uint8_t hart_polling_address_ = 0;
  int32_t hart_preambles_ = 0;
  // Chosen in the properties dialog, not restored at start.
  uint64_t bt_address_ = 0;
  connection::BtNameEntry bt_name_{};
  int32_t modbus_port_index_ = 0;
  int32_t modbus_slave_ = 0;
  int32_t modbus_baud_rate_ = 0;
  int32_t modbus_parity_index_ = 0;
  int32_t modbus_transmission_index_ = 0;
  // 1 matches no sensor type: nothing identified yet.
  int device_type_ = 1;
  bool connected_ = false;
  bool polling_ = false;
  bool poll_active_ = false;
  bool poll_in_progress_ = false;
  int skip_count_ = 0;
  // A poll at the end of each recording interval (beside the two-second poll), and when the poll
  // under way began (ms since the recording's start; its row is stamped with it).
  bool row_poll_ = false;
  // The velocity of the last poll that answered, with its unit, for the zero flow calibration's
  // question; empty until one answered on this connection.
  std::string last_velocity_;
  uint64_t poll_started_ms_ = 0;
  int failure_count_ = 0;
  // The banner from before the sensor stopped answering; "" while it answers.
  std::string sensor_lost_banner_;
  // How many quiet reopens of a network port the banner has told (transport link_reopens).
  uint32_t link_reopens_told_ = 0;
  device::DeviceInfo info_;
  // The online values of the last successful poll.
  device::ChannelValue velocity_, flow_, medium_, ambient_, analog1_, analog2_, sensor_output_;
  device::CounterValue counter_, reverse_counter_;
  // The calibration dialogs' running averages, kept between their openings.
  calibration::CalibrationState calibration_;
  // Recording and trend: fed by every poll, failed ones included.
  recording::Recorder recorder_;
  recording::SessionClock poll_time_;
  recording::TrendBuffer trend_buffer_;
  int32_t trend_serial_ = 0;  // the sensor the trend's samples are of
  std::unique_ptr<ui::TrendView> trend_;
  std::string record_folder_;
  std::string recording_failure_;  // shown once the poll has finished
  // The traffic: collected from the start, shown by the traffic window while it is open.
  recording::TrafficLog traffic_log_;
  device::TrafficNotes traffic_notes_;
  std::unique_ptr<CTrafficDlg> traffic_dlg_;
  std::function<void(const transport::TrafficRecord&)> traffic_before_;
};

}  // namespace app
