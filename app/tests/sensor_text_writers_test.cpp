// A sensor's device name in any bytes, through every writer of the main window: the window
// itself, the settings file, the service history (its entries and its CSV), the service report
// and the recording. Each shows the same text, read by the one rule for sensor texts, and the
// settings file and the history keep the name's bytes beside it. Against a virtual sensor in
// virtual time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "app/tests/main_window_fixture.h"
#include "configuration/settings_document.h"
#include "device/memory_map.h"
#include "history/entry_text.h"
#include "history/tests/temp_journal.h"
#include "platform/sensor_text.h"
#include "recording/csv_text.h"
#include "resources/record_settings_ids.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

namespace fs = std::filesystem;
namespace rs = res::record_settings;
using Json = nlohmann::json;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string RandomName() {
  std::mt19937 random(20261213);
  std::string name(15, '\0');
  for (char& c : name) c = static_cast<char>(1 + random() % 255);  // no zero: all 15 bytes count
  return name;
}

struct NameCase {
  const char* what;
  std::string bytes;      // as the sensor holds them
  std::string code_page;  // of the run
  std::string text;       // as every writer shows it; empty with `any_text`
  bool any_text = false;  // random bytes: any valid text, the same everywhere
};

struct SensorTextWriters : MainWindowTest, ::testing::WithParamInterface<NameCase> {
  vtest::TempJournal history{w.dir.path()};
  sim::SimSensor* sensor = nullptr;
  std::string folder;
  OwnConfigHome config_home;

  SensorTextWriters() {
    w.context.journal = &history.journal;
    folder = fs::current_path().string() + "/records";
    fs::create_directories(folder);
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string RecordingText() const {
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".csv") return ReadAll(e.path().string());
    return {};
  }
};

TEST_P(SensorTextWriters, EveryWriterShowsTheSameTextAndKeepsTheBytes) {
  const NameCase& c = GetParam();
  w.device.code_page = c.code_page;
  sim::SensorConfig config;
  config.serial_number = 12345678;
  config.device_name = c.bytes;
  sensor = &sensors.ServiceKit(4, 1, config);
  UseServiceKit(0);
  const std::string settings = w.dir.path() + "/settings.json";
  w.toolkit.QueueFile(w.dir.path() + "/report.pdf");
  std::string shown, report_name;
  bool report_valid = true;
  Run(ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg& d) {
              shown = d.GetText(kDeviceName);
              std::string message;
              EXPECT_TRUE(d.SaveSettingsFile(settings, message)) << message;
            }),
            Click(kPrint), Click(kRecordSettings),
            [&](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              ASSERT_EQ(d.resource_id(), rs::kDialogId);
              d.UserType(rs::kHours, "00");
              d.UserType(rs::kMinutes, "00");
              d.UserType(rs::kSeconds, "02");
              d.UserType(rs::kFileName, "names");
              d.UserType(rs::kFolder, folder);
              d.UserClick(ui::kIdOk);
            },
            Click(kStartRecording), Wait(5000), Click(kStartRecording), Click(kOnOff),
            // Set name with the text shown: the sensor gets its own bytes back.
            OnMain([&](CVelmorDlg& d) {
              if (c.any_text || c.text.empty()) return;
              d.UserType(kDeviceName, shown);
              d.UserClick(kSetName);
            })} +
      ToggleConnection());
  const std::string text = c.any_text ? shown : c.text;
  EXPECT_TRUE(platform::IsValidUtf8(shown)) << c.what;
  EXPECT_EQ(shown, text) << c.what;

  // The settings file: the text, and the bytes beside it.
  const Json saved = Json::parse(ReadAll(settings));
  EXPECT_EQ(saved["sensor"]["device_name"], text) << c.what;
  const std::string kept = c.bytes.rfind("\xFF\xFF\xFF\xFF", 0) == 0 ? "" : c.bytes;
  EXPECT_EQ(saved["sensor"]["device_name_hex"], Hex(kept)) << c.what;
  EXPECT_EQ(saved["sensor"]["text_code_page"], c.code_page) << c.what;
  std::string error;
  EXPECT_TRUE(configuration::ParseDocument(ReadAll(settings), error)) << c.what << ": " << error;

  // The report.
  ASSERT_EQ(w.toolkit.reports().size(), 1u) << c.what << w.transcript.str();
  const ui::ServiceReport& r = w.toolkit.reports()[0].report;
  EXPECT_TRUE(platform::IsValidUtf8(r.subtitle));
  for (const auto& s : r.sections) {
    for (const auto& row : s.rows) {
      report_valid = report_valid && platform::IsValidUtf8(row.value);
      if (row.caption == "Device name:") report_name = row.value;
    }
  }
  EXPECT_TRUE(report_valid) << c.what;
  EXPECT_EQ(report_name, text) << c.what;

  // The recording's header.
  const std::string csv = RecordingText();
  EXPECT_TRUE(platform::IsValidUtf8(csv)) << c.what;
  EXPECT_NE(csv.find("Device name," + recording::CsvField(text) + "\r\n"), std::string::npos)
      << c.what << "\n"
      << csv;

  // The history: Set name's entry holds the text and the bytes before and after, and the
  // sensor holds its own bytes again.
  const auto entries = history.journal.List(std::nullopt, 10);
  EXPECT_TRUE(platform::IsValidUtf8(history::EntriesCsv(entries))) << c.what;
  if (!c.any_text && !c.text.empty()) {
    ASSERT_EQ(entries.size(), 1u) << c.what << w.transcript.str();
    const history::Entry& e = entries[0];
    EXPECT_EQ(e.sensor.device_name, text);
    for (const std::string& values : {e.before_json, e.after_json}) {
      EXPECT_EQ(Json::parse(values)["device_name"], text) << c.what;
      EXPECT_EQ(Json::parse(values)["device_name_hex"], Hex(c.bytes)) << c.what;
    }
    EXPECT_NE(history::EntriesCsv(entries).find(recording::CsvField(text)), std::string::npos);
    EXPECT_EQ(sim::CellText(sensor->model, device::reg::kDeviceName), c.bytes) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SensorTextWriters,
    ::testing::Values(NameCase{"Western European", "K\xFChler", platform::kDefaultCodePage,
                               "K\xC3\xBChler"},
                      NameCase{"GB2312", "\xC0\xE4\xC8\xB4\xC6\xF7", "GB2312",  // 冷却器
                               "\xE5\x86\xB7\xE5\x8D\xB4\xE5\x99\xA8"},
                      NameCase{"erased", "\xFF\xFF\xFF\xFF", platform::kDefaultCodePage, ""},
                      NameCase{"random bytes", RandomName(), "GB2312", "", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Set name writes the typed name in the run's code page; a character it cannot hold is named
// in a message, and nothing is sent or journaled.
struct RefusedName {
  std::string code_page, typed, refused;
};

struct SetNameInCodePage : MainWindowTest, ::testing::WithParamInterface<RefusedName> {
  vtest::TempJournal history{w.dir.path()};
  SetNameInCodePage() { w.context.journal = &history.journal; }
};

TEST_P(SetNameInCodePage, ACharacterTheCodePageCannotHoldIsRefusedBeforeAnythingIsSent) {
  const RefusedName& c = GetParam();
  w.device.code_page = c.code_page;
  sim::SensorConfig config;
  config.device_name = "Tank";
  sim::SimSensor& sensor = sensors.ServiceKit(4, 1, config);
  UseServiceKit(0);
  int sent = -1;
  Run(ToggleConnection() + Steps{OnMain([&](CVelmorDlg& d) {
        sent = 0;
        w.transport.traffic = [&sent](const transport::TrafficRecord& r) {
          if (r.direction == transport::TrafficRecord::Direction::kSent) ++sent;
        };
        d.UserType(kDeviceName, c.typed);
        d.UserClick(kSetName);
        w.transport.traffic = {};
        EXPECT_TRUE(d.IsEnabled(kSetName));
      })} +
      ToggleConnection());
  EXPECT_EQ(sent, 0);
  ASSERT_FALSE(w.toolkit.messages().empty());
  const std::string message = w.toolkit.messages().back().text;
  EXPECT_NE(message.find("\"" + c.refused + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("nothing was written"), std::string::npos) << message;
  EXPECT_EQ(sim::CellText(sensor.model, device::reg::kDeviceName), "Tank");
  EXPECT_TRUE(history.journal.List(std::nullopt, 10).empty());
}

INSTANTIATE_TEST_SUITE_P(CodePages, SetNameInCodePage,
                         ::testing::Values(RefusedName{platform::kDefaultCodePage,
                                                       "Tank \xE5\x86\xB7", "\xE5\x86\xB7"},
                                           RefusedName{"GB2312",
                                                       "Stra\xC3\x9F"
                                                       "e",
                                                       "\xC3\x9F"}));

// The structured model takes a name longer than its field cut to 15 bytes: cut between two
// characters of the code page, so that the name reads back as the start of what was typed.
struct LongName {
  std::string code_page, typed, stored;
};

struct SetLongNameOnTheStructuredModel : MainWindowTest, ::testing::WithParamInterface<LongName> {};

TEST_P(SetLongNameOnTheStructuredModel, TheNameIsCutOnACharacterEdge) {
  const LongName& c = GetParam();
  w.device.code_page = c.code_page;
  sim::SensorConfig config;
  config.device_name = "Tank";
  sim::SimSensor& sensor = sensors.ServiceKit(device::kDeviceTypeStructured, 1, config);
  UseServiceKit(0);
  Run(ToggleConnection() + Steps{OnMain([&](CVelmorDlg& d) {
        d.UserType(kDeviceName, c.typed);
        d.UserClick(kSetName);
      })} +
      ToggleConnection());
  EXPECT_EQ(sim::CellText(sensor.model, device::reg::kDeviceName), c.stored);
  EXPECT_TRUE(platform::IsValidUtf8(platform::SensorText(c.stored, c.code_page)));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(CodePages, SetLongNameOnTheStructuredModel,
                         ::testing::Values(LongName{"GB2312", Repeat("\xE5\x86\xB7", 8),
                                                    Repeat("\xC0\xE4", 7)},  // 冷
                                           LongName{platform::kDefaultCodePage, "Tank A, pipe 1234",
                                                    "Tank A, pipe 12"}));

}  // namespace
}  // namespace app
