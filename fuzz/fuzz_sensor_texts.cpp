// What a sensor holds, in any bytes, through every writer of its texts and cells: the main
// window connects in virtual time to the in-process virtual sensor whose device name (and so its
// Bluetooth module's name) and memory cells come from the input, then saves the settings file,
// compares the sensor with it, prints the service report, renames the sensor with the name it
// shows (journaled in the service history), lists the history as CSV and as the report's table,
// and writes a recording's header. Nothing may crash or throw; every text written must be valid
// UTF-8; a file the program saved must read back and compare equal with the sensor it came from.
//
// Input: a byte for the model, channel and code page; a byte for the name's length and up to 15
// bytes of name; then patches of three bytes each (bank, address, value) over the sensor's
// memories, which hold every settings cell and the gas name.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/service_report.h"
#include "app/velmor_dlg.h"
#include "configuration/settings_document.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/memory_folder.h"
#include "history/entry_text.h"
#include "history/sqlite_journal.h"
#include "platform/sensor_text.h"
#include "recording/recorder.h"
#include "resources/main_window_ids.h"
#include "resources/properties_ids.h"
#include "state/state_files.h"
#include "testing/app_world.h"
#include "testing/virtual_sensors.h"

namespace {

using namespace res::main_window;
namespace props = res::properties;
using ui::HeadlessToolkit;

constexpr uint64_t kBtAddress = 0x00802512ABCDull;
const char* const kCodePages[] = {platform::kDefaultCodePage, "GB2312", "CP1250", "UTF-8"};

// A broken promise: the fuzzer records the input.
void Require(bool ok, const std::string& what) {
  if (ok) return;
  std::cerr << "fuzz_sensor_texts: " << what << "\n";
  std::abort();
}

void RequireText(const std::string& text, const std::string& where) {
  Require(platform::IsValidUtf8(text), where + " is not valid UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t setup = in.Byte();
  const int type = 4 + setup % 3;
  const bool bluetooth = (setup >> 2) & 1;
  const std::string code_page = kCodePages[(setup >> 3) % 4];
  const std::vector<uint8_t> name = in.Bytes(1 + in.Byte() % 15);

  vtest::AppWorld w{fuzz::MemoryFolder()};
  w.device.code_page = code_page;
  const std::string history_path = w.dir.path() + "/history.sqlite";
  history::SqliteJournal journal(history_path, [](const std::string&) {});
  w.context.journal = &journal;
  vtest::VirtualSensors sensors{w};
  sim::SensorConfig config;
  config.serial_number = 12345678;
  config.device_name.assign(name.begin(), name.end());
  // A zero ends the name early; an empty one would be the model's default.
  if (config.device_name.empty() || config.device_name[0] == '\0') config.device_name = "\xFF";
  sim::SimSensor* sensor = bluetooth ? &sensors.Bluetooth(type, kBtAddress, config)
                                     : &sensors.ServiceKit(type, 1, config);
  while (in.left() >= 3) {
    const std::vector<uint8_t> patch = in.Bytes(3);
    auto& banks = sensor->model.banks;
    banks[patch[0] % banks.size()][patch[1]] = patch[2];
  }

  app::CVelmorDlg dlg(w.context);
  auto on_main = [&dlg](HeadlessToolkit& t) { return t.Topmost() == &dlg; };
  if (bluetooth) {
    w.Step([](HeadlessToolkit& t) { t.Topmost()->UserClick(kProperties); });
    w.Step([](HeadlessToolkit& t) {
      ui::Dialog& p = *t.Topmost();
      p.UserClick(props::kBluetooth);
      p.UserClick(props::kSearch);
      p.UserClick(ui::kIdOk);
    });
  } else {
    vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {1});
    vtest::TempWorkingDir::Write(app::kCommParameterIni,
                                 vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));
  }
  w.Step([&](HeadlessToolkit& t) {
    if (on_main(t) && dlg.IsEnabled(kConnect)) dlg.UserClick(kConnect);
  });
  w.Step([](HeadlessToolkit& t) { t.Wait(120000); });
  w.Step([&](HeadlessToolkit& t) {
    if (!on_main(t) || !dlg.connected()) return;
    RequireText(dlg.GetText(kDeviceName), "the window's device name");
    const std::string file = w.dir.path() + "/settings.json";
    std::string message;
    if (dlg.SaveSettingsFile(file, message)) {
      std::string error;
      const auto text = configuration::ReadTextFile(file, error);
      Require(text.has_value(), "the saved file cannot be read: " + error);
      RequireText(*text, "the settings file");
      Require(configuration::ParseDocument(*text, error).has_value(),
              "the saved file is refused: " + error);
      const auto differences = dlg.CompareWithFile(file, message);
      Require(!differences || differences->empty(),
              "the sensor differs from the file just saved: " + message);
    }
    RequireText(message, "the save's message");
    ui::ServiceReport report;
    std::string error;
    if (dlg.ReadServiceReport(report, error)) {
      RequireText(report.subtitle, "the report's subtitle");
      for (const auto& s : report.sections)
        for (const auto& r : s.rows) RequireText(r.value, "the report's " + r.caption);
    }
    recording::RecordingPlan plan;
    plan.description = dlg.GetText(kDeviceName);
    plan.identity = {{"Device name", dlg.GetText(kDeviceName)}};
    RequireText(recording::Recorder::HeaderText(plan, 0), "the recording's header");
    if (dlg.IsEnabled(kSetName)) {
      dlg.UserType(kDeviceName, dlg.GetText(kDeviceName));
      dlg.UserClick(kSetName);
    }
  });
  w.Step([&](HeadlessToolkit& t) {
    if (on_main(t) && dlg.connected()) dlg.UserClick(kConnect);  // Disconnect
  });
  w.Step([](HeadlessToolkit& t) { t.Wait(120000); });
  w.Step([](HeadlessToolkit& t) { t.Quit(); });
  dlg.DoModal();
  if (std::getenv("VELMOR_FUZZ_TRANSCRIPT")) std::cerr << w.transcript.str();
  transport::ReleaseComPort(w.transport);
  transport::CloseBluetooth(w.transport);

  const std::vector<history::Entry> entries = journal.List(std::nullopt, 10);
  RequireText(history::EntriesCsv(entries), "the history's CSV");
  for (const history::Entry& e : entries) {
    for (const history::FieldRow& r : history::FieldRows(e))
      RequireText(r.before + r.after, "the history's fields");
    RequireText(history::BeforeAsSettingsDocument(e, "fuzz"), "the history's settings document");
  }
  for (const auto& row : app::HistoryTable(entries).rows)
    for (const std::string& cell : row) RequireText(cell, "the report's history table");
  for (const auto& m : w.toolkit.messages()) RequireText(m.text, "a message");
  return 0;
}
