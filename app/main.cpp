// The program: the Qt window on a desktop, or a scripted run without one.
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/history_command.h"
#include "app/history_sync_command.h"
#include "app/host_services.h"
#include "app/line_command.h"
#include "app/line_list.h"
#include "app/options.h"
#include "app/password_dlg.h"
#include "app/record_command.h"
#include "app/report_command.h"
#include "app/scan_command.h"
#include "app/settings_command.h"
#include "app/state_folder.h"
#include "app/velmor_app.h"
#include "device/transport_notices.h"
#include "history/origin.h"
#include "history/sqlite_journal.h"
#include "platform/account.h"
#include "platform/sensor_text.h"
#include "platform/virtual_sensor_folder.h"
#include "transport/transport.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/headless/script.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/report_pdf.h"
#include "ui/qt/trend_window.h"
#include "velmor_version.h"

namespace {

// --traffic and --traffic-file: each request and reply as one line, to standard error and into
// the file. A file that can no longer be written is told once; the run goes on.
void WatchTraffic(const app::Options& options, recording::TrafficFile& file,
                  transport::Transport& transport) {
  if (!options.traffic && !file.is_open()) return;
  const bool to_standard_error = options.traffic;
  transport.traffic = [to_standard_error, &file](const transport::TrafficRecord& r) {
    const std::string line = transport::FormatTraffic(r);
    if (to_standard_error) std::cerr << line << '\n';
    if (file.is_open() && !file.Write(line)) std::cerr << "velmor: " << file.error() << "\n";
  };
}

bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;  // the user chose a platform (offscreen, vnc, ...)
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

std::string PasswordSetting(const app::Options& options) {
  return options.password_sha256.empty() ? app::kDefaultServicePasswordSha256
                                         : options.password_sha256;
}

// The program's long-lived objects on a toolkit, and the main window run on them.
// Where this run keeps its files: decided once, before anything is read or written.
struct Folders {
  app::StateFolder state;
  std::string share;
};

// How this run tells the user that the service history cannot be used: in the window (or the
// transcript of a scripted run) through the toolkit, on the command line as one line on
// standard error.
enum class HistoryMessages { kToolkit, kStandardError };

std::string HistoryPath(const app::Options& options) {
  return options.history_path.empty() ? history::DefaultHistoryPath() : options.history_path;
}

std::string TechnicianName(const app::Options& options) {
  return options.technician.empty() ? platform::AccountPersonName() : options.technician;
}

// Who this run's history entries are made by: the laptop's id from the state folder (made there
// on first use), the host name and the technician.
history::Origin MakeOrigin(const app::Options& options, const std::string& state_folder) {
  history::Origin origin{"", platform::HostName(), TechnicianName(options)};
  std::string error;
  if (!state_folder.empty()) origin.laptop_id = history::LaptopId(state_folder, error);
  if (!error.empty()) std::cerr << "velmor: " << error << "\n";
  return origin;
}

std::unique_ptr<history::SqliteJournal> OpenHistory(const app::Options& options,
                                                    const std::string& state_folder,
                                                    ui::Toolkit& toolkit, HistoryMessages where) {
  if (options.no_history) return nullptr;
  history::SqliteJournal::Report report;
  if (where == HistoryMessages::kToolkit) {
    report = [&toolkit](const std::string& message) {
      toolkit.Show(message, platform::MbIcon::kWarning, platform::MbButtons::kOk);
    };
  } else {
    report = [](std::string message) {
      std::replace(message.begin(), message.end(), '\n', ' ');
      std::cerr << "velmor: " << message << "\n";
    };
  }
  auto journal = std::make_unique<history::SqliteJournal>(HistoryPath(options), report);
  journal->SetOrigin(MakeOrigin(options, state_folder));
  return journal;
}

// Set by SIGINT and SIGTERM in the runs without a window: the exchange under way finishes, a
// write ends at its next step and leaves update mode, and the run ends with status 1.
volatile std::sig_atomic_t g_stop_requested = 0;

void RequestStop(int) {
  g_stop_requested = 1;
}

// Headless runs end in order on SIGINT and SIGTERM instead of dying in the middle of a write.
void EndInOrderOnSignals(ui::HeadlessToolkit& toolkit) {
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  toolkit.SetStopFlag(&g_stop_requested);
}

// The program's world over the host (transport, device context, application context), handed
// to `body` for as long as it runs. `stop`: the flag that asks the run to end (null: none).
template <typename Body>
auto WithContext(ui::Toolkit& toolkit, const app::Options& options, app::HostServices& host,
                 const Folders& folders, HistoryMessages history_messages,
                 const volatile std::sig_atomic_t* stop, Body body) {
  std::unique_ptr<history::SqliteJournal> journal =
      OpenHistory(options, folders.state.path, toolkit, history_messages);
  transport::Transport transport(host.clock, toolkit.Pump(), toolkit, *host.serial,
                                 *host.bluetooth);
  transport.stop_requested = stop;
  // A network port's connect waits through the pump, so that the window stays live meanwhile.
  host.serial->AttachPump(&toolkit.Pump());
  WatchTraffic(options, host.traffic_file, transport);
  device::DeviceContext device(transport);
  device.code_page = options.code_page;
  device::AttachDeviceTypeReset(device);
  device::ShowTransportNotices(transport);
  app::AppContext context{toolkit,
                          transport,
                          device,
                          host.shell,
                          PasswordSetting(options),
                          folders.state.path,
                          folders.share,
                          host.serial_devices.get(),
                          &host.port_map,
                          journal.get()};
  context.technician = TechnicianName(options);
  context.line_folder = app::DefaultLineFolder();
  return body(context);
}

void RunProgram(ui::Toolkit& toolkit, const app::Options& options, app::HostServices& host,
                const Folders& folders, const volatile std::sig_atomic_t* stop = nullptr) {
  WithContext(
      toolkit, options, host, folders, HistoryMessages::kToolkit, stop,
      [&](app::AppContext& context) { app::CVelmorApp(context).Run(options.empty_command_line); });
}

int RunScript(const app::Options& options, app::HostServices& host, const Folders& folders) {
  std::string text, error;
  if (!ui::ReadScriptFile(options.script, text, error)) {
    std::cerr << "velmor: " << error << "\n";
    return 2;
  }
  ui::ParseResult parsed = ui::ParseScript(text);
  if (!parsed.errors.empty()) {
    for (const auto& e : parsed.errors) std::cout << options.script << ": " << e << "\n";
    return 2;
  }
  ui::HeadlessToolkit toolkit(host.clock, &std::cout);
  ui::ScriptRunner runner(parsed.steps, std::cout);
  toolkit.SetStepSource(&runner);
  EndInOrderOnSignals(toolkit);
  RunProgram(toolkit, options, host, folders, &g_stop_requested);
  if (runner.failed()) return 2;
  return runner.interrupted() ? 1 : 0;
}

// `velmor record`: headless, until the duration has passed or SIGINT or SIGTERM arrives.
int RunRecord(const app::Options& options, app::HostServices& host, const Folders& folders) {
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  EndInOrderOnSignals(toolkit);
  return WithContext(toolkit, options, host, folders, HistoryMessages::kStandardError,
                     &g_stop_requested, [&](app::AppContext& context) {
                       return app::RunRecordCommand(options, context, toolkit, g_stop_requested,
                                                    std::cerr);
                     });
}

// `velmor save-settings`, `compare`, `restore`: headless, one operation and done.
int RunSettings(const app::Options& options, app::HostServices& host, const Folders& folders) {
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  EndInOrderOnSignals(toolkit);
  return WithContext(toolkit, options, host, folders, HistoryMessages::kStandardError,
                     &g_stop_requested, [&](app::AppContext& context) {
                       return app::RunSettingsCommand(options, context, toolkit, std::cout,
                                                      std::cerr);
                     });
}

// `velmor scan`: headless, the line's list and done.
int RunScan(const app::Options& options, app::HostServices& host, const Folders& folders) {
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  EndInOrderOnSignals(toolkit);
  return WithContext(toolkit, options, host, folders, HistoryMessages::kStandardError,
                     &g_stop_requested, [&](app::AppContext& context) {
                       return app::RunScanCommand(options, context, toolkit, std::cout, std::cerr);
                     });
}

// `velmor history sync`: this laptop's history with the team's server, once.
int RunHistorySync(const app::Options& options, const std::string& path) {
  const app::StateFolder folder = app::ChooseStateFolder(app::CurrentStateFolderInputs());
  std::string error;
  if (!app::PrepareStateFolder(folder, error)) {
    std::cerr << "velmor: " << error << "\n";
    return 1;
  }
  bool failed = false;
  history::SqliteJournal journal(path, [&](std::string message) {
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << "velmor: " << message << "\n";
    failed = true;
  });
  journal.SetOrigin(MakeOrigin(options, folder.path));
  const int rc = app::RunHistorySyncCommand(app::TeamHistoryFile(options, folder.path), journal,
                                            std::cout, std::cerr);
  return failed ? 1 : rc;
}

// `velmor history`: no sensor, no window.
int RunHistory(const app::Options& options) {
  if (options.history_action == "server-init") return app::RunHistoryServerInitCommand(std::cout);
  const std::string path = HistoryPath(options);
  if (path.empty()) {
    std::cerr << "velmor: no service history: neither XDG_DATA_HOME nor HOME names a folder\n";
    return 1;
  }
  if (options.history_action == "sync") return RunHistorySync(options, path);
  if (!std::filesystem::exists(path)) {
    // Nothing was ever journaled here; listing creates nothing.
    struct NoEntries : history::Journal {
      int64_t Begin(const history::Entry&) override { return 0; }
      void Complete(int64_t, history::Outcome, int, const std::string&) override {}
      std::vector<history::Entry> List(std::optional<int32_t>, int) override { return {}; }
    } none;
    std::cerr << "velmor: no service history yet at " << path << "\n";
    return app::RunHistoryCommand(options, none, std::cout, std::cerr);
  }
  bool failed = false;
  // Listing writes nothing: a history in a folder the user may not write is listed all the same.
  history::SqliteJournal journal(
      path,
      [&](std::string message) {
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::cerr << "velmor: " << message << "\n";
        failed = true;
      },
      {}, history::SqliteJournal::Access::kListOnly);
  const int rc = app::RunHistoryCommand(options, journal, std::cout, std::cerr);
  return failed ? 1 : rc;
}

// `velmor report FILE.pdf`: headless, with a GUI application of its own for the PDF painter (on
// the offscreen platform where there is no display).
int RunReport(int argc, char** argv, const app::Options& options, app::HostServices& host,
              const Folders& folders) {
  if (!HaveDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication qapp(argc, argv);
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  toolkit.SetReportWriter(ui::WriteReportPdf);
  EndInOrderOnSignals(toolkit);
  return WithContext(toolkit, options, host, folders, HistoryMessages::kStandardError,
                     &g_stop_requested, [&](app::AppContext& context) {
                       return app::RunReportCommand(options, context, toolkit, std::cerr);
                     });
}

// `velmor line ...`: headless, a sensor of the line after the other; the batch report's PDF
// needs a GUI application of its own, as the report's.
int RunLine(int argc, char** argv, const app::Options& options, app::HostServices& host,
            const Folders& folders) {
  if (!HaveDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QGuiApplication> qapp;
  if (options.line_command == "report") qapp = std::make_unique<QGuiApplication>(argc, argv);
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  toolkit.SetReportWriter(ui::WriteReportPdf);
  EndInOrderOnSignals(toolkit);
  return WithContext(toolkit, options, host, folders, HistoryMessages::kStandardError,
                     &g_stop_requested, [&](app::AppContext& context) {
                       return app::RunLineCommand(options, context, toolkit, std::cout, std::cerr,
                                                  ui::WriteReportsPdf);
                     });
}

// The window's application: what a handler lets escape (a library's exception) ends that
// handler with a message box instead of ending the program.
class WindowApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      Report(e.what());
    } catch (...) {
      Report("an unknown error");
    }
    return false;
  }

 private:
  static void Report(const std::string& what) {
    QMessageBox::critical(activeWindow(), "Velmor",
                          QString::fromStdString("The program met an error it did not expect and "
                                                 "stopped what it was doing: " +
                                                 platform::SensorText(what)));
  }
};

// `velmor trend FILE.csv`: the recording in the trend window; no sensor, no state folder.
int RunTrend(int argc, char** argv, const app::Options& options) {
  if (!HaveDisplay()) {
    std::cerr << "velmor: no display to show the trend on (neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set).\n";
    return 1;
  }
  WindowApplication qapp(argc, argv);
  QApplication::setApplicationName("Velmor");
  QApplication::setDesktopFileName("velmor");
  QApplication::setWindowIcon(ui::AppIcon());
  std::string error;
  if (!ui::OpenRecordingTrend(options.trend_file, nullptr, error)) {
    std::cerr << "velmor: " << error << "\n";
    return 1;
  }
  // The program ends when the last window closes (a recording opened from it included).
  return QApplication::exec() == 0 ? 0 : 1;
}

int RunWindow(int argc, char** argv, const app::Options& options, app::HostServices& host,
              const Folders& folders, const std::string& folder_error) {
  WindowApplication qapp(argc, argv);
  QApplication::setApplicationName("Velmor");
  QApplication::setApplicationVersion(VELMOR_VERSION);
  // Ties the windows to the desktop entry (velmor.desktop) and its icon.
  QApplication::setDesktopFileName("velmor");
  QApplication::setWindowIcon(ui::AppIcon());
  if (!folder_error.empty()) {
    // Started from the menu, nobody sees standard error.
    QMessageBox::critical(nullptr, "Velmor", QString::fromStdString(folder_error));
    return 2;
  }
  QFont font = QApplication::font();
  font.setPointSize(8);
  QApplication::setFont(font);
  ui::QtToolkit toolkit(host.clock);
  RunProgram(toolkit, options, host, folders);
  return 0;
}

}  // namespace

static int Main(int argc, char** argv) {
  app::Options options;
  std::string error;
  if (!app::ParseOptions(argc, argv, options, error)) {
    std::cerr << "velmor: " << error << "\n" << app::UsageText();
    return 2;
  }
  if (options.history && !options.help) return RunHistory(options);
  if (options.trend && !options.help) return RunTrend(argc, argv, options);
  if (options.version) {
    std::cout << "velmor " VELMOR_VERSION "\n";
    return 0;
  }
  Folders folders{app::ChooseStateFolder(app::CurrentStateFolderInputs()), app::OwnShareFolder()};
  if (options.help) {
    const std::string virtual_folder = platform::DefaultVirtualSensorFolder();
    std::cout << app::UsageText() << app::DescribeFiles(folders.state, folders.share)
              << "  Virtual sensor folder (without --port-dir and --bt-sim): " << virtual_folder
              << (platform::VirtualSensorFolderLive(virtual_folder) ? " (a velmor-sim serves it)\n"
                                                                    : " (no velmor-sim now)\n");
    return 0;
  }
  app::HostServices host;
  if (!app::MakeHostServices(options, folders.state.path, host, error)) {
    std::cerr << "velmor: " << error << "\n";
    return 2;
  }
  std::string folder_error;
  if (!app::PrepareStateFolder(folders.state, folder_error)) {
    std::cerr << "velmor: " << folder_error << "\n";
    if (!options.script.empty() || options.record || options.report || options.scan ||
        !options.settings_command.empty() || !options.line_command.empty() || !HaveDisplay())
      return 2;
  }
  if (!options.script.empty()) return RunScript(options, host, folders);
  if (options.record) return RunRecord(options, host, folders);
  if (!options.settings_command.empty()) return RunSettings(options, host, folders);
  if (options.scan) return RunScan(options, host, folders);
  if (options.report) return RunReport(argc, argv, options, host, folders);
  if (!options.line_command.empty()) return RunLine(argc, argv, options, host, folders);
  if (!HaveDisplay()) {
    std::cerr << "velmor: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set).\n"
                 "Run it from a desktop session, under a virtual X server (xvfb-run -a velmor),\n"
                 "or run a scripted session without a window:\n"
                 "  velmor --script FILE\n"
                 "where FILE holds one step a line (click ID, type ID TEXT, select ID N,\n"
                 "answer OK|Cancel|Yes|No, wait MS, dump, quit); see README.md.\n";
    return 1;
  }
  return RunWindow(argc, argv, options, host, folders, folder_error);
}

int main(int argc, char** argv) {
  // Nothing a library throws ends a run without a word: it is one line and exit status 1.
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::string what = platform::SensorText(e.what());
    std::replace(what.begin(), what.end(), '\n', ' ');
    std::cerr << "velmor: an error the program did not expect: " << what << "\n";
  } catch (...) {
    std::cerr << "velmor: an error the program did not expect\n";
  }
  return 1;
}
