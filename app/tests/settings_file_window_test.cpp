// The main window's settings-file buttons against a virtual sensor in virtual time: save, a
// change behind the program's back, compare, restore.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/settings_file_dlg.h"
#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "resources/progress_ids.h"
#include "resources/settings_file_ids.h"
#include "sim/model/sensor_model.h"
#include "testing/memory_journal.h"

namespace app {
namespace {

namespace sf = res::settings_file;

struct SettingsFileWindow : MainWindowTest {
  vtest::MemoryJournal journal;
  std::vector<std::string> compare_lines;
  std::string compare_summary;

  // Clicks `button` and chooses `path` in the file dialog it opens.
  static Steps ChooseFile(int button, const std::string& path) {
    return {[path](ui::HeadlessToolkit& t) { t.QueueFile(path); }, Click(button)};
  }
  // Takes the lines of the open compare dialog and closes it.
  Step ReadCompareDialog() {
    return [this](ui::HeadlessToolkit& t) {
      ui::Dialog& d = *t.Topmost();
      compare_lines.clear();
      compare_summary = d.GetText(sf::kSummary);
      for (int i = 0; i < d.ItemCount(sf::kDifferences); ++i)
        compare_lines.push_back(d.ItemText(sf::kDifferences, i));
      d.UserClick(ui::kIdOk);
    };
  }
};

TEST_F(SettingsFileWindow, ACancelledFileDialogReadsAndWritesNothing) {
  UseServiceKit(0);
  w.context.journal = &journal;
  sensors.ServiceKit(4, 1);
  Run(ToggleConnection() +
      Steps{Click(kSaveSettings), Click(kCompareSettings), Click(kRestoreSettings)} +
      ToggleConnection());
  EXPECT_EQ(w.toolkit.file_choices().size(), 3u);
  EXPECT_TRUE(w.toolkit.MessageTexts().empty());
  EXPECT_TRUE(journal.entries.empty());
}

TEST_F(SettingsFileWindow, SaveCompareRestoreFromTheWindow) {
  UseServiceKit(0);
  w.context.journal = &journal;
  sim::SimSensor& sensor = sensors.ServiceKit(4, 1);
  const std::string file = w.dir.path() + "/tank.json";
  uint8_t* contrast = sim::CellBytes(sensor.model, device::reg::kDisplayValue);
  const uint8_t original = *contrast;
  bool enabled_connected = false, enabled_polling = true;

  Run(ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg& d) { enabled_connected = d.IsEnabled(kSaveSettings); }),
            Click(kOnOff), Wait(3000),
            OnMain([&](CVelmorDlg& d) { enabled_polling = d.IsEnabled(kRestoreSettings); }),
            Click(kOnOff), Wait(3000)} +
      ChooseFile(kSaveSettings, file) +
      Steps{[&](ui::HeadlessToolkit&) { *contrast = static_cast<uint8_t>(original + 3); }} +
      ChooseFile(kCompareSettings, file) + Steps{ReadCompareDialog()} +
      Steps{[](ui::HeadlessToolkit& t) { t.QueueAnswer(platform::MbAnswer::kYes); }} +
      ChooseFile(kRestoreSettings, file) + ToggleConnection());

  // One way of choosing a file: the toolkit's file dialog, to write for Save, to read otherwise,
  // the last file proposed again.
  const auto& choices = w.toolkit.file_choices();
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].title, "Save settings");
  EXPECT_TRUE(choices[0].save);
  EXPECT_EQ(choices[0].suggested_name.rfind(".json"), choices[0].suggested_name.size() - 5);
  EXPECT_EQ(choices[1].title, "Compare with file");
  EXPECT_FALSE(choices[1].save);
  EXPECT_EQ(choices[1].suggested_name, file);
  EXPECT_EQ(choices[2].title, "Restore from file");
  EXPECT_FALSE(choices[2].save);
  for (const auto& c : choices) EXPECT_EQ(c.filter, "Settings files (*.json)");
  EXPECT_TRUE(enabled_connected);
  EXPECT_FALSE(enabled_polling);
  ASSERT_EQ(compare_lines.size(), 1u);
  // The sensor's value first, as the heading says, and one field in the singular.
  EXPECT_EQ(compare_lines[0], "display / contrast: " + std::to_string(original + 3) + " | " +
                                  std::to_string(original))
      << compare_lines[0];
  EXPECT_EQ(compare_summary.rfind("1 field differs between the sensor now (left) and the file", 0),
            0u)
      << compare_summary;
  EXPECT_EQ(*contrast, original);
  ASSERT_EQ(journal.entries.size(), 1u);
  EXPECT_EQ(journal.entries[0].area, "display");
  EXPECT_EQ(journal.entries[0].outcome, history::Outcome::kWritten);
  const auto messages = w.toolkit.MessageTexts();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_NE(messages.front().find("Settings saved to " + file), std::string::npos);
  EXPECT_NE(messages.back().find("Written: display."), std::string::npos) << messages.back();
}

// What the topmost window showed half a second after a click, and how long the click's work took.
struct ProgressSeen {
  int dialog = 0;
  std::string caption, text;
  bool wait_cursor = false, cancel = true;
};

// Steps that make `sensor` answer 400 ms late, run `click`, and look at the topmost window
// `look_ms` after it into `seen`; `took` gets the time until the step after `click`.
Steps LookAfterTheClick(sim::SimSensor& sensor, const Steps& click, std::vector<ProgressSeen>& seen,
                        std::vector<uint64_t>& took, uint64_t look_ms = 500) {
  auto clicked = std::make_shared<uint64_t>(0);
  return Steps{[&sensor, &seen, clicked, look_ms](ui::HeadlessToolkit& t) {
           sensor.faults.delay_ms = 400;
           *clicked = t.Now();
           t.ActAt(*clicked + look_ms, [&seen](ui::HeadlessToolkit& t2) {
             ui::Dialog* top = t2.Topmost();
             seen.push_back({top->resource_id(), top->Caption(), top->GetText(res::progress::kText),
                             t2.wait_cursor(), top->IsEnabled(ui::kIdCancel)});
           });
         }} +
         click + Steps{[&sensor, &took, clicked](ui::HeadlessToolkit& t) {
           took.push_back(t.Now() - *clicked);
           sensor.faults.delay_ms = 0;
         }};
}

// Reading (or writing) the sensor for more than a moment shows the progress window from the
// click on: with a sensor that answers 400 ms late, it is up while the first answer is awaited,
// under the wait cursor, telling what is read, n of m; the main window beneath takes no clicks
// meanwhile (the progress window is modal and cannot be cancelled). Once the settings dialogs below
// sat idle for seconds while they read, and a click meanwhile was lost.
struct ProgressCase {
  const char* name;
  int option;  // of the sensor's option module; -1: the model's own
  int button;
  const char* caption;
  const char* text;
  int type = 4;
};

class ProgressWindow : public SettingsFileWindow,
                       public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressWindow, IsUpWhileTheFirstAnswerIsAwaited) {
  const ProgressCase& c = GetParam();
  UseServiceKit(0);
  sim::SensorConfig config;
  config.option_identifier = c.option;
  sim::SimSensor& sensor = sensors.ServiceKit(c.type, 1, config);
  std::vector<ProgressSeen> seen;
  std::vector<uint64_t> took;
  // The dialog is open once the reads are over; Cancel closes it.
  Run(ToggleConnection() + LookAfterTheClick(sensor, {Click(c.button)}, seen, took, 300) +
      Steps{Click(ui::kIdCancel)} + ToggleConnection());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_GT(took[0], 400u);
  EXPECT_EQ(seen[0].dialog, res::progress::kDialogId);
  EXPECT_EQ(seen[0].caption, c.caption);
  EXPECT_EQ(seen[0].text, c.text);
  EXPECT_TRUE(seen[0].wait_cursor);
  EXPECT_FALSE(seen[0].cancel);
  EXPECT_FALSE(w.toolkit.wait_cursor());
  const std::string transcript = w.transcript.str();
  const std::string open = "open 240 \"" + std::string(c.caption) + "\"";
  EXPECT_NE(transcript.find(open), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("close 240 1", transcript.find(open)), std::string::npos) << transcript;
  EXPECT_TRUE(w.toolkit.MessageTexts().empty()) << w.toolkit.MessageTexts().front();
}

INSTANTIATE_TEST_SUITE_P(
    SettingsDialogs, ProgressWindow,
    ::testing::Values(
        ProgressCase{"Display", -1, kDisplay, "Display setting", "Reading the display (1 of 1)..."},
        ProgressCase{"AnalogOutput", -1, kAnalogOutput, "Analogue output / Alarm",
                     "Reading the analog outputs (1 of 1)..."},
        ProgressCase{"CommSettingModbus", device::kOptionModbus, kCommSetting,
                     "Communication Settings", "Reading the bus settings (1 of 1)..."},
        ProgressCase{"CommSettingHart", device::kOptionHart, kCommSetting, "Communication Settings",
                     "Reading the bus settings (1 of 1)..."},
        ProgressCase{"MBus", device::kOptionMBus, kCommSetting, "M-Bus Settings",
                     "Reading the bus settings (1 of 1)..."},
        ProgressCase{"ZeroPressure", -1, kZeroPressureCal, "Pressure calibration",
                     "Reading the zero pressure calibration (1 of 1)...", 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Save, Compare and Restore read every area (and Restore writes) under the progress window too.
TEST_F(SettingsFileWindow, SaveCompareAndRestoreShowTheProgressWindowWithinHalfASecond) {
  UseServiceKit(0);
  sim::SimSensor& sensor = sensors.ServiceKit(4, 1);
  const std::string file = w.dir.path() + "/tank.json";
  uint8_t* contrast = sim::CellBytes(sensor.model, device::reg::kDisplayValue);
  std::vector<ProgressSeen> seen;
  std::vector<uint64_t> took;
  auto look = [&](int button) {
    return LookAfterTheClick(sensor, ChooseFile(button, file), seen, took);
  };
  Run(ToggleConnection() + look(kSaveSettings) +
      Steps{[&](ui::HeadlessToolkit&) { *contrast = static_cast<uint8_t>(*contrast + 3); }} +
      look(kCompareSettings) + Steps{ReadCompareDialog()} +
      Steps{[](ui::HeadlessToolkit& t) { t.QueueAnswer(platform::MbAnswer::kYes); }} +
      look(kRestoreSettings) + ToggleConnection());
  ASSERT_EQ(seen.size(), 3u);
  const char* captions[] = {"Save settings", "Compare with file", "Restore from file"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(captions[i]);
    EXPECT_GT(took[i], 2000u);
    EXPECT_EQ(seen[i].dialog, 240);
    EXPECT_EQ(seen[i].caption, captions[i]);
    EXPECT_EQ(seen[i].text.rfind("Reading the flow settings (1 of ", 0), 0u) << seen[i].text;
    EXPECT_TRUE(seen[i].wait_cursor);
    EXPECT_FALSE(seen[i].cancel);
  }
  EXPECT_NE(w.transcript.str().find("open 240 \"Restore from file\""), std::string::npos);
  EXPECT_NE(w.toolkit.MessageTexts().back().find("Written: display."), std::string::npos)
      << w.toolkit.MessageTexts().back();
}

// A restore that writes the flow area brings its unit selection back: the window shows the units
// the sensor now has, not those it had before the restore.
// The folder Save settings proposes is made as the history's is: the user's own (0700), whatever
// the umask would allow.
TEST_F(SettingsFileWindow, TheSettingsFolderIsMadeForTheUserAlone) {
  UseServiceKit(0);
  sensors.ServiceKit(4, 1);
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string saved_data = data ? data : "";
  ::setenv("XDG_DATA_HOME", (w.dir.path() + "/data").c_str(), 1);
  const mode_t old_mask = ::umask(022);
  Run(ToggleConnection() + ChooseFile(kSaveSettings, SettingsFolder() + "/tank.json") +
      ToggleConnection());
  ::umask(old_mask);
  if (saved_data.empty()) {
    ::unsetenv("XDG_DATA_HOME");
  } else {
    ::setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  }
  namespace fs = std::filesystem;
  for (const char* folder : {"/data/velmor", "/data/velmor/settings"})
    EXPECT_EQ(fs::status(w.dir.path() + folder).permissions(), fs::perms::owner_all) << folder;
  EXPECT_TRUE(fs::exists(w.dir.path() + "/data/velmor/settings/tank.json"));
}

TEST_F(SettingsFileWindow, ARestoredFlowAreaBringsItsUnitsIntoTheWindow) {
  UseServiceKit(0);
  sim::SimSensor& sensor = sensors.ServiceKit(4, 1);
  const std::string file = w.dir.path() + "/tank.json";
  const uint8_t saved_flags = sim::CellByte(sensor.model, device::param::kUnitFlagsA);
  std::string saved_unit, before_restore;

  Run(ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg& d) { saved_unit = d.GetText(kFlowUnit); })} +
      ChooseFile(kSaveSettings, file) + ToggleConnection() + Steps{[&](ui::HeadlessToolkit&) {
        sim::SetCellByte(sensor.model, device::param::kUnitFlagsA, 0x25);  // m³/min
      }} +
      ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg& d) { before_restore = d.GetText(kFlowUnit); }),
            [](ui::HeadlessToolkit& t) { t.QueueAnswer(platform::MbAnswer::kYes); }} +
      ChooseFile(kRestoreSettings, file) + Steps{OnMain([&](CVelmorDlg& d) {
        EXPECT_EQ(sim::CellByte(sensor.model, device::param::kUnitFlagsA), saved_flags);
        EXPECT_EQ(d.GetText(kFlowUnit), saved_unit);
      })} +
      ToggleConnection());
  EXPECT_NE(before_restore, saved_unit);
  const auto messages = w.toolkit.MessageTexts();
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("Written: flow"), std::string::npos) << messages.back();
}

// A file without the display area and a sensor whose display changed: nothing is written and the
// message box says why, as a warning.
TEST_F(SettingsFileWindow, RestoreOfAFileWithoutAnAreaSaysSoAndWritesNothing) {
  UseServiceKit(0);
  w.context.journal = &journal;
  sim::SimSensor& sensor = sensors.ServiceKit(4, 1);
  const std::string file = w.dir.path() + "/tank.json";
  uint8_t* contrast = sim::CellBytes(sensor.model, device::reg::kDisplayValue);
  const uint8_t changed = static_cast<uint8_t>(*contrast + 3);
  auto drop_display = [&](ui::HeadlessToolkit&) {
    auto j = nlohmann::ordered_json::parse(vtest::TempWorkingDir::Read(file));
    j["areas"].erase("display");
    const std::string text = j.dump(2);
    vtest::TempWorkingDir::Write(file, std::vector<uint8_t>(text.begin(), text.end()));
    *contrast = changed;
  };

  Run(ToggleConnection() + ChooseFile(kSaveSettings, file) + Steps{drop_display} +
      ChooseFile(kRestoreSettings, file) + ToggleConnection());

  EXPECT_EQ(*contrast, changed);
  EXPECT_TRUE(journal.entries.empty());
  const auto& shown = w.toolkit.messages();
  ASSERT_EQ(shown.size(), 2u);  // saved; the restore's result, with no question between
  EXPECT_EQ(shown.back().icon, platform::MbIcon::kWarning);
  EXPECT_NE(shown.back().text.find("The file has no display area"), std::string::npos)
      << shown.back().text;
  EXPECT_NE(shown.back().text.find("Nothing was written."), std::string::npos) << shown.back().text;
  EXPECT_NE(shown.back().text.find("Not written: display (not in the file)."), std::string::npos)
      << shown.back().text;
}

}  // namespace
}  // namespace app
