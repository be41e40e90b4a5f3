// The service report against virtual sensors in virtual time: it prints what the sensor holds
// (every value equal to a settings file saved from the same sensor, through the same reads), in
// the dialogs' words with units, and a sensor that no longer answers gets no report.
#include "app/service_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/options.h"
#include "app/report_command.h"
#include "app/tests/main_window_fixture.h"
#include "configuration/settings_document.h"
#include "device/memory_map.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

using Json = nlohmann::ordered_json;

struct Printed {
  std::string section, caption, value;
  bool operator<(const Printed& o) const {
    return std::tie(section, caption, value) < std::tie(o.section, o.caption, o.value);
  }
  bool operator==(const Printed& o) const = default;
};

struct ServiceReportTest : MainWindowTest {
  sim::SimSensor* sensor = nullptr;
  std::vector<std::vector<uint8_t>>* sent = nullptr;  // where the requests sent go now

  ServiceReportTest() {
    w.transport.traffic = [this](const transport::TrafficRecord& r) {
      if (sent && r.direction == transport::TrafficRecord::Direction::kSent)
        sent->push_back(r.bytes);
    };
  }
  // A sensor of `type` on the service kit whose flow settings are not the factory's.
  void Sensor(int type) {
    sim::SensorConfig c;
    c.serial_number = 23456789;
    sensor = &sensors.ServiceKit(type, 1, c);
    UseServiceKit(0);
    namespace reg = device::reg;
    sim::SetCellText(sensor->model, reg::kGasTypeName, "CO2");
    if (type == device::kDeviceTypeStructured) return;
    sim::SetCellFloat(sensor->model, device::floatmem::kProfileFactor,
                      type == device::kDeviceTypeMain ? 0.82f : 0.8137f);
    sim::SetCellFloat(sensor->model, device::param::kUserOffset, 0.37f);
    if (type == device::kDeviceTypeMain) sim::SetCellFloat(sensor->model, reg::kCutOffMain, 0.25f);
    if (type == device::kDeviceTypeSecond) sim::SetCellFloat(sensor->model, reg::kCutOffSecond, 15);
  }
  // The settings sections of the report the toolkit was handed.
  std::vector<Printed> SettingsPrinted(size_t n = 0) {
    std::vector<Printed> out;
    EXPECT_GT(w.toolkit.reports().size(), n);
    if (w.toolkit.reports().size() <= n) return out;
    for (const ui::ReportSection& s : w.toolkit.reports()[n].report.sections) {
      if (s.title == "Sensor" || s.title == "Online values" || s.title == "System information")
        continue;
      for (const ui::ReportRow& r : s.rows) out.push_back({s.title, r.caption, r.value});
    }
    return out;
  }
  const std::string& Value(const std::vector<Printed>& rows, const std::string& caption) {
    static const std::string none = "(not printed)";
    for (const Printed& p : rows) {
      if (p.caption == caption) return p.value;
    }
    return none;
  }
};

// The sensor: the report printed 0.000, 0.0, Air and no cut-off. Now every printed value
// is what a settings file of the same sensor holds, field for field, and every field is printed.
struct ReportCase {
  int type;
  std::vector<std::pair<std::string, std::string>> expected;  // caption, value
};

struct EveryValue : ServiceReportTest, ::testing::WithParamInterface<ReportCase> {};

TEST_P(EveryValue, EveryPrintedValueIsTheSettingsFilesOfTheSameSensor) {
  const ReportCase& c = GetParam();
  {
    w.toolkit.QueueFile(w.dir.path() + "/report.pdf");
    const std::string file = w.dir.path() + "/settings.json";
    std::vector<std::vector<uint8_t>> report_requests, save_requests;
    Sensor(c.type);
    Run(ToggleConnection() + Steps{OnMain([&](CVelmorDlg&) { sent = &report_requests; }),
                                   Click(kPrint), OnMain([&](CVelmorDlg& d) {
                                     sent = &save_requests;
                                     std::string message;
                                     EXPECT_TRUE(d.SaveSettingsFile(file, message)) << message;
                                     sent = nullptr;
                                   })});
    const std::vector<Printed> printed = SettingsPrinted();
    for (const auto& [caption, value] : c.expected) EXPECT_EQ(Value(printed, caption), value);

    // The file's areas told by the same words give exactly the rows printed.
    auto bytes = TempWorkingDir::Read(file);
    std::string error;
    const auto doc = configuration::ParseDocument(std::string(bytes.begin(), bytes.end()), error);
    ASSERT_TRUE(doc) << error;
    std::vector<Printed> from_file;
    std::set<std::string> sources;
    int numbers_checked = 0;
    for (const SettingRow& r : SettingsRows(c.type, doc->areas)) {
      from_file.push_back({r.area, r.field, r.value});
      sources.insert(r.sources.begin(), r.sources.end());
    }
    EXPECT_EQ(printed, from_file);

    // Every named field of the file is shown, and a number printed as it stands in the file is
    // the file's number.
    const Json j = Json::parse(std::string(bytes.begin(), bytes.end()));
    for (const auto& [area, body] : j["areas"].items()) {
      for (const auto& [field, value] : body["fields"].items()) {
        const std::string key = area + "." + field;
        bool shown = sources.count(key) > 0;
        if (value.is_object()) {
          for (const auto& [sub, v] : value.items())
            shown = shown || sources.count(key + "." + sub) > 0;
        }
        EXPECT_TRUE(shown) << key << " is not in the report";
      }
    }
    for (const SettingRow& r : SettingsRows(c.type, doc->areas)) {
      // AREA.FIELD[.SUBFIELD] as a pointer into the file.
      std::string key = r.sources.front();
      for (char& ch : key) {
        if (ch == '.') ch = '/';
      }
      key.insert(key.find('/'), "/fields");
      const Json::json_pointer at("/areas/" + key);
      if (!j.contains(at) || !j[at].is_number_float()) continue;
      // Shown in another unit or as a derived quantity.
      if (r.field == "Reference temperature" || r.field == "Pipe diameter" ||
          r.field == "Process humidity")
        continue;
      EXPECT_DOUBLE_EQ(std::stod(r.value), j[at].get<double>()) << key << ": " << r.value;
      ++numbers_checked;
    }
    EXPECT_GT(numbers_checked, 5);
    // No bit field or block is printed as hexadecimal.
    for (const Printed& p : printed) EXPECT_EQ(p.value.find("0x"), std::string::npos) << p.caption;

    // The report read every cell the settings file was read from, by the same requests.
    const std::set<std::vector<uint8_t>> report_set(report_requests.begin(), report_requests.end());
    for (const auto& request : save_requests) EXPECT_TRUE(report_set.count(request));
    EXPECT_FALSE(save_requests.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(DeviceTypes, EveryValue,
                         ::testing::Values(ReportCase{4,
                                                      {{"Type of gas", "CO2"},
                                                       {"Profile factor", "0.82"},
                                                       {"User offset", "0.37 mV"},
                                                       {"Cut-Off value", "0.25 Nm/s"},
                                                       {"Output 1", "Flow, 4–20 mA, active"}}},
                                           ReportCase{5,
                                                      {{"Type of gas", "CO2"},
                                                       {"Profile factor", "0.8137"},
                                                       {"Cut-Off value", "15 Nm/s"}}},
                                           ReportCase{6, {{"Type of gas", "CO2"}}}));

TEST_F(ServiceReportTest, PrintWithTheSensorLostRefusesWithAMessageAndWritesNothing) {
  Sensor(4);
  Run(ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg&) { sensor->faults.silent = true; }), Click(kPrint)});
  EXPECT_TRUE(w.toolkit.reports().empty());
  EXPECT_TRUE(w.toolkit.file_choices().empty());  // not even asked for a file
  const auto messages = w.toolkit.MessageTexts();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("does not answer"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("No service report was written."), std::string::npos);
}

TEST_F(ServiceReportTest, TheReportCommandWithTheSensorLostExitsWithTheReasonAndWritesNothing) {
  Sensor(4);
  // The sensor falls silent once the connection is made (the connect window has closed).
  w.transport.traffic = [this](const transport::TrafficRecord&) {
    if (w.transcript.str().find("close 146") != std::string::npos) sensor->faults.silent = true;
  };
  Options options;
  options.report = true;
  options.report_file = w.dir.path() + "/report.pdf";
  std::ostringstream err;
  EXPECT_EQ(RunReportCommand(options, w.context, w.toolkit, err), 1);
  EXPECT_TRUE(w.toolkit.reports().empty());
  EXPECT_NE(err.str().find("does not answer"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("No service report was written."), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("written to"), std::string::npos) << err.str();
}

TEST_F(ServiceReportTest, TheReportNamesTheTechnicianAndItsLocalTimeWithTheUtcOffset) {
  w.context.technician = "Anna Example";
  w.toolkit.QueueFile(w.dir.path() + "/report.pdf");
  Sensor(4);
  Run(ToggleConnection() + Steps{Click(kPrint)});
  ASSERT_EQ(w.toolkit.reports().size(), 1u);
  const ui::ServiceReport& r = w.toolkit.reports()[0].report;
  EXPECT_EQ(r.technician, "Anna Example");
  // "2026-12-13 06:12:00+01:00": the local time carries its offset from UTC.
  const std::string printed = r.sections[0].rows.back().value;
  EXPECT_EQ(r.sections[0].rows.back().caption, "Printed:");
  ASSERT_EQ(printed.size(), 25u) << printed;
  EXPECT_TRUE(printed[19] == '+' || printed[19] == '-') << printed;
  EXPECT_NE(r.subtitle.find(printed), std::string::npos);
}

}  // namespace
}  // namespace app
