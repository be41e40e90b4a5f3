// The program: the Qt window on a desktop, or a scripted run without one.
#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/host_services.h"
#include "app/options.h"
#include "app/password_dlg.h"
#include "app/record_command.h"
#include "app/settings_command.h"
#include "app/state_folder.h"
#include "app/velmor_app.h"
#include "platform/virtual_sensor_folder.h"
#include "transport/transport.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/headless/script.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/qt_toolkit.h"
#include "velmor_version.h"

namespace {

void WatchTraffic(const app::Options& options, transport::Transport& transport) {
  if (!options.traffic) return;
  transport.traffic = [](const transport::TrafficRecord& r) {
    std::cerr << transport::FormatTraffic(r) << '\n';
  };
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

// The program's world over the host (transport, device context, application context), handed
// to `body` for as long as it runs.
template <typename Body>
auto WithContext(ui::Toolkit& toolkit, const app::Options& options, app::HostServices& host,
                 const Folders& folders, Body body) {
  transport::Transport transport(host.clock, toolkit.Pump(), toolkit, *host.serial,
                                 *host.bluetooth);
  WatchTraffic(options, transport);
  device::DeviceContext device(transport);
  device::AttachDeviceTypeReset(device);
  app::AppContext context{toolkit,
                          transport,
                          device,
                          host.shell,
                          PasswordSetting(options),
                          folders.state.path,
                          folders.share,
                          host.serial_devices.get(),
                          &host.port_map};
  return body(context);
}

void RunProgram(ui::Toolkit& toolkit, const app::Options& options, app::HostServices& host,
                const Folders& folders) {
  WithContext(toolkit, options, host, folders, [&](app::AppContext& context) {
    app::CVelmorApp(context).Run(options.empty_command_line);
  });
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
  RunProgram(toolkit, options, host, folders);
  return runner.failed() ? 2 : 0;
}

volatile std::sig_atomic_t g_stop_recording = 0;

void StopRecording(int) {
  g_stop_recording = 1;
}

// `velmor record`: headless, until the duration has passed or SIGINT or SIGTERM arrives.
int RunRecord(const app::Options& options, app::HostServices& host, const Folders& folders) {
  struct sigaction action {};
  action.sa_handler = StopRecording;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  return WithContext(toolkit, options, host, folders, [&](app::AppContext& context) {
    return app::RunRecordCommand(options, context, toolkit, g_stop_recording, std::cerr);
  });
}

// `velmor save-settings`, `compare`, `restore`: headless, one operation and done.
int RunSettings(const app::Options& options, app::HostServices& host, const Folders& folders) {
  ui::HeadlessToolkit toolkit(host.clock, nullptr);
  return WithContext(toolkit, options, host, folders, [&](app::AppContext& context) {
    return app::RunSettingsCommand(options, context, toolkit, std::cout, std::cerr);
  });
}

bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;  // the user chose a platform (offscreen, vnc, ...)
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

int RunWindow(int argc, char** argv, const app::Options& options, app::HostServices& host,
              const Folders& folders, const std::string& folder_error) {
  QApplication qapp(argc, argv);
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

int main(int argc, char** argv) {
  app::Options options;
  std::string error;
  if (!app::ParseOptions(argc, argv, options, error)) {
    std::cerr << "velmor: " << error << "\n" << app::UsageText();
    return 2;
  }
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
    if (!options.script.empty() || options.record || !options.settings_command.empty() ||
        !HaveDisplay())
      return 2;
  }
  if (!options.script.empty()) return RunScript(options, host, folders);
  if (options.record) return RunRecord(options, host, folders);
  if (!options.settings_command.empty()) return RunSettings(options, host, folders);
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
