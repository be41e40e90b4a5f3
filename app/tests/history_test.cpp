// The service history from the main window and the command line: the window's own writes are
// journaled, the History dialog lists and saves them, Print writes the service report, and
// `velmor history` prints them. Against virtual sensors in virtual time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/history_command.h"
#include "app/history_dlg.h"
#include "app/history_fields.h"
#include "app/options.h"
#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "history/tests/temp_journal.h"
#include "resources/display_ids.h"
#include "resources/history_ids.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

namespace hw = res::history_window;
using Json = nlohmann::json;

// Fixture: the main-window fixture plus a temporary journal, which the window writes into once the
// constructor has attached it to w.context.journal. Tests build their step list with
// Connected(...) + Steps{...} and pass it to Run.
struct HistoryTest : MainWindowTest {
  // The journal file lives in the fixture's working directory. Base classes are built before
  // members, so w.dir already exists when this member is built.
  vtest::TempJournal history{w.dir.path()};
  sim::SimSensor* sensor = nullptr;

  // Attached before any Run, so every write the window makes during a test goes into this journal.
  HistoryTest() { w.context.journal = &history.journal; }
  // Adds one service-kit sensor of the given type with serial number 12345678, selects it, and
  // returns the steps that connect it. sensor keeps a pointer to it, so tests can change its
  // memory or faults.
  Steps Connected(int type) {
    sim::SensorConfig c;
    c.serial_number = 12345678;
    sensor = &sensors.ServiceKit(type, 1, c);
    UseServiceKit(0);
    return ToggleConnection();
  }
  // Reads a file from the working directory as text, for the files the dialogs save.
  std::string Read(const std::string& name) {
    auto bytes = TempWorkingDir::Read(name);
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(HistoryTest, SetNameJournalsTheOldAndNewNameOfTheConnectedSensor) {
  // The connect steps come first, so the name is typed and set on a connected sensor.
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        d.UserType(kDeviceName, "Tank");
        d.UserClick(kSetName);
      })});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "device_name");
  EXPECT_EQ(e.sensor.serial_number, 12345678);
  EXPECT_EQ(e.sensor.device_type, 4);
  EXPECT_EQ(e.channel, "Service kit");
  EXPECT_EQ(Json::parse(e.after_json)["device_name"], "Tank");
  // Only the key is checked, since this test does not set the sensor's name before the write.
  EXPECT_TRUE(Json::parse(e.before_json).contains("device_name"));
  EXPECT_EQ(e.outcome, history::Outcome::kWritten);
}

TEST_F(HistoryTest, ARefusedClearIsJournaledAsNotWrittenAndTheWindowSaysSo) {
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
        // A non-zero first byte in the error-code cell gives Clear something to clear.
        // ShowSystemInformation then reads it into the window.
        sim::CellBytes(sensor->model, device::reg::kErrorCode)[0] = 0x12;
        d.ShowSystemInformation();
        const uint8_t zero[4] = {};
        // Builds the write request, and its first three bytes go on the sensor's refuse list. The
        // sensor then refuses the matching write that Clear sends.
        device::ServiceRequest r = device::BuildWriteRegisters(4, 40, zero, 4);
        sensor->faults.refuse.push_back(std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 3));
        d.UserClick(kClear);
      })});
  const history::Entry e = history.Only();
  EXPECT_EQ(e.area, "error_code");
  EXPECT_EQ(Json::parse(e.after_json)["error_code"], "00000000");
  EXPECT_EQ(e.outcome, history::Outcome::kFailed);
  // Step 1 is recorded as the failing step, and the outcome is failed even though after_json holds
  // the zeros that were meant to be written.
  EXPECT_EQ(e.failed_step, 1);
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{
                "Clearing the error code failed; the sensor keeps its error code."}));
}

// Journaled before connecting and under serial number 1. The dialog lists only the connected
// sensor's entries, so its header counts 2, not 3.
TEST_F(HistoryTest, TheHistoryDialogListsTheSensorsEntriesAndSavesBeforeAndCsv) {
  // Another sensor's entry stays out of the list.
  history.journal.Begin([] {
    // Only the serial number and area are set. This entry is never completed.
    history::Entry other;
    other.sensor.serial_number = 1;
    other.area = "display";
    return other;
  }());
  std::vector<std::string> items, fields;
  // Queued file names are taken in order: the first by Save before, the second by Export CSV.
  w.toolkit.QueueFile(w.dir.path() + "/before.json");
  w.toolkit.QueueFile(w.dir.path() + "/history.csv");
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
                             d.UserType(kDeviceName, "Tank");
                             d.UserClick(kSetName);
                             d.UserType(kDeviceName, "Tank 2");
                             d.UserClick(kSetName);
                             // Clears the messages from the two name writes, so the count of 2 at
                             // the end covers only the two saves.
                             w.toolkit.ClearMessages();
                           }),
                           Click(kHistory), [&](ui::HeadlessToolkit& t) {
                             ui::Dialog& h = *t.Topmost();
                             ASSERT_EQ(h.resource_id(), hw::kDialogId);
                             EXPECT_EQ(h.GetText(hw::kSensor),
                                       "Sensor serial no. 12345678: 2 entries, newest first.");
                             for (int i = 0; i < h.ItemCount(hw::kEntries); ++i)
                               items.push_back(h.ItemText(hw::kEntries, i));
                             // Entries are newest first, so row 1 is the older "Tank" write.
                             // Selecting it fills the fields list.
                             h.UserSelect(hw::kEntries, 1);
                             for (int i = 0; i < h.ItemCount(hw::kFields); ++i)
                               fields.push_back(h.ItemText(hw::kFields, i));
                             h.UserClick(hw::kSaveBefore);
                             h.UserClick(hw::kExportCsv);
                             h.UserClick(ui::kIdCancel);
                           }});
  ASSERT_EQ(items.size(), 2u);
  // Items are tab-separated, with the area's label and the outcome as their own columns.
  EXPECT_NE(items[0].find("\tDevice name\twritten"), std::string::npos) << items[0];
  // The name, and its bytes beside it; both changed, so both come first and marked.
  ASSERT_EQ(fields.size(), 2u);
  // The "* " prefix marks a changed field, and the label column ends at the first tab.
  EXPECT_EQ(fields[0].substr(0, fields[0].find('	')), "* Device name");
  EXPECT_EQ(fields[0].substr(fields[0].rfind('\t')), "\tTank");
  // The raw cell row carries the name's bytes as hex, so it changes along with the name.
  EXPECT_EQ(fields[1].substr(fields[1].rfind('\t')), "\t54616e6b");
  // The older entry's "before" as a settings document of its area.
  const Json doc = Json::parse(Read("before.json"));
  // The saved "before" is a full settings document carrying the sensor's serial number, with only
  // the entry's area under "areas".
  EXPECT_EQ(doc["format"], "velmor-settings");
  EXPECT_EQ(doc["sensor"]["serial_number"], 12345678);
  EXPECT_TRUE(doc["areas"]["device_name"].contains("device_name"));
  const std::string csv = Read("history.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
  EXPECT_NE(csv.find("Tank 2"), std::string::npos);
  // Two file dialogs were shown, one per save. The two messages are those saves' results.
  EXPECT_EQ(w.toolkit.file_choices().size(), 2u);
  EXPECT_EQ(w.toolkit.MessageTexts().size(), 2u);
}

// A settings dialog's entry in the History window: the fields by the dialog's labels, the changed
// ones first and marked, the unchanged ones only with "Show unchanged fields"; the time local.
TEST_F(HistoryTest, TheHistoryDialogShowsChangedFieldsFirstByTheirLabels) {
  std::vector<std::string> changed_only, all;
  std::string time, title;
  Run(Connected(4) + Steps{Click(kDisplay),
                           [&](ui::HeadlessToolkit& t) {
                             // OK in the Display dialog writes the display area and journals one
                             // entry, with contrast changed to 33.
                             t.Topmost()->UserType(res::display::kContrast, "33");
                             t.Topmost()->UserClick(ui::kIdOk);
                           },
                           Click(kHistory),
                           [&](ui::HeadlessToolkit& t) {
                             ui::Dialog& h = *t.Topmost();
                             const std::string item = h.ItemText(hw::kEntries, 0);
                             // The entry's time is the first tab-separated column of its list
                             // item.
                             time = item.substr(0, item.find('\t'));
                             for (int i = 0; i < h.ItemCount(hw::kFields); ++i)
                               changed_only.push_back(h.ItemText(hw::kFields, i));
                             title = h.GetText(hw::kFieldsTitle);
                             // Show unchanged fields adds the unchanged rows after the changed
                             // one: 1 changed + 3 unchanged gives 4 rows, matching the title's
                             // counts.
                             h.UserClick(hw::kShowAll);
                             for (int i = 0; i < h.ItemCount(hw::kFields); ++i)
                               all.push_back(h.ItemText(hw::kFields, i));
                             h.UserClick(ui::kIdCancel);
                           }});
  const history::Entry e = history.Only();
  ASSERT_EQ(changed_only.size(), 1u);
  EXPECT_EQ(changed_only[0].substr(0, changed_only[0].find('\t')), "* Contrast");
  EXPECT_EQ(changed_only[0].substr(changed_only[0].rfind('\t')), "\t33");
  EXPECT_EQ(title, "Before and after the selected entry: 1 changed, 3 unchanged not shown.");
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], changed_only[0]);
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_NE(all[i].rfind("* ", 0), 0u) << all[i];
    // The display_flags cell never shows by its key. Its bits show as labelled fields such as
    // "Display upside down".
    EXPECT_EQ(all[i].find("display_flags"), std::string::npos) << all[i];
  }
  EXPECT_EQ(all[1].substr(0, all[1].find('\t')), "Display upside down");
  // Local time with its offset: "2026-12-13 05:30:00 +01:00".
  EXPECT_EQ(time, EntryLocalTime(e));
  // Worked length: "2026-12-13" (10 chars) + space + "05:30:00" (8) + space puts the offset's sign
  // at index 20, and "+01:00" ends it at 26 chars.
  ASSERT_EQ(time.size(), 26u) << time;
  EXPECT_TRUE(time[20] == '+' || time[20] == '-') << time;
}

// The one table of labels: every key the calibrations and single writes record gets its label
// and unit, a settings area its dialog's words; the raw cells never show as fields.
TEST(HistoryFields, KeysReadAsLabelsWithUnits) {
  struct Case {
    const char* area;
    const char* before;
    const char* after;
    const char* changed;  // ChangedFieldsText
  };
  // The cases show the rules: one decimal and a unit ("60.0 mm"), unchanged keys left out, a key
  // missing on one side shown as "-", raw cells as "Raw cell NAME (hex)", unknown keys as words
  // from the key, and unparseable JSON as "(unreadable)" followed by its text.
  const Case cases[] = {
      {"insertion_depth", R"({"insertion_depth_mm":60.0})", R"({"insertion_depth_mm":80.0})",
       "Insertion depth 60.0 mm > 80.0 mm"},
      {"zero_pressure",
       R"({"ambient_pressure_hpa":1013.2,"pressure_offset_hpa":0.5,"cells":{"pressure_offset":"00000000"}})",
       R"({"ambient_pressure_hpa":1013.2,"pressure_offset_hpa":1.5})",
       "Pressure offset 0.5 hPa > 1.5 hPa; Raw cell pressure_offset (hex) 00000000 > -"},
      {"zero_flow", R"({"zero_signal_u0_mv":10.5,"zero_slope":1})",
       R"({"zero_signal_u0_mv":11.25,"zero_slope":1})", "Zero signal U0 10.5 mV > 11.25 mV"},
      {"device_name", R"({"device_name":"A"})", R"({"device_name":"B"})", "Device name A > B"},
      {"something_new", R"({"new_value":1})", R"({"new_value":2})", "New value 1 > 2"},
      {"display", "not json", R"({"contrast":3})", "(unreadable) not json > -; Contrast - > 3"},
  };
  for (const Case& c : cases) {
    history::Entry e;
    e.area = c.area;
    e.before_json = c.before;
    e.after_json = c.after;
    // The separator is the caller's choice: ">" here, while the command line prints "->".
    EXPECT_EQ(ChangedFieldsText(e, ">"), c.changed) << c.area;
  }
}

// No file is queued here, so the one file dialog ends without a name. No message follows, because
// nothing was written.
TEST_F(HistoryTest, CancellingTheFileDialogWritesNothing) {
  history.journal.Begin(history::Entry{});
  // With std::nullopt in place of a sensor, the dialog lists the journal's entry even though its
  // serial number is 0.
  CHistoryDlg dlg(w.toolkit, &history.journal, std::nullopt);
  vtest::RunDialog(w, dlg, {Click(hw::kExportCsv)});
  EXPECT_EQ(w.toolkit.file_choices().size(), 1u);
  EXPECT_TRUE(w.toolkit.MessageTexts().empty());
}

// An entry that is begun but never completed stays pending, and the list shows it as "result
// unknown".
TEST_F(HistoryTest, APendingEntryShowsResultUnknown) {
  history::Entry e;
  e.area = "zero_flow";
  history.journal.Begin(e);
  CHistoryDlg dlg(w.toolkit, &history.journal, std::nullopt);
  std::string item;
  vtest::RunDialog(w, dlg, {vtest::Do([&] { item = dlg.ItemText(hw::kEntries, 0); })});
  EXPECT_NE(item.find("Zero flow calibration (serial no. 0)\tresult unknown"), std::string::npos)
      << item;
}

TEST_F(HistoryTest, PrintWritesAReportWithValuesSettingsAndHistory) {
  w.toolkit.QueueFile(w.dir.path() + "/report.pdf");
  // Starts true, so the assertion below fails if the polling check never runs.
  bool enabled_while_polling = true;
  Run(Connected(4) + Steps{OnMain([&](CVelmorDlg& d) {
                             d.UserType(kDeviceName, "Tank");
                             d.UserClick(kSetName);
                             EXPECT_TRUE(d.IsEnabled(kPrint));
                           }),
                           Click(kPrint), Click(kOnOff), OnMain([&](CVelmorDlg& d) {
                             enabled_while_polling = d.IsEnabled(kPrint);
                           }),
                           Click(kOnOff)});
  EXPECT_FALSE(enabled_while_polling);
  ASSERT_EQ(w.toolkit.reports().size(), 1u);
  const ui::ServiceReport& r = w.toolkit.reports()[0].report;
  EXPECT_EQ(w.toolkit.reports()[0].path, w.dir.path() + "/report.pdf");
  std::vector<std::string> titles;
  for (const auto& s : r.sections) titles.push_back(s.title);
  // Every settings area the sensor has (the analog module has no bus settings).
  EXPECT_EQ(titles, (std::vector<std::string>{"Sensor", "Online values", "System information",
                                              "Flow settings", "Analog outputs", "Display"}));
  // Online values are read when Print is pressed, so the section has rows even without polling.
  EXPECT_FALSE(r.sections[1].rows.empty());  // read at that moment, though not polling
  EXPECT_EQ(r.sections[1].rows[0].caption, "Flow rate");
  ASSERT_EQ(r.tables.size(), 1u);
  // One history table row for the name write. Column 1 holds the area's label.
  ASSERT_EQ(r.tables[0].rows.size(), 1u);
  EXPECT_EQ(r.tables[0].rows[0][1], "Device name");
  EXPECT_NE(r.subtitle.find("12345678"), std::string::npos);
}

TEST_F(HistoryTest, TheReportHoldsTheBusSettingsFieldByFieldAndTheAreaEntriesByField) {
  sim::SensorConfig c;
  c.serial_number = 12345678;
  // With the Modbus option the sensor has bus settings, so a seventh section, "Bus settings",
  // follows Display.
  c.option_identifier = device::kOptionModbus;
  sensor = &sensors.ServiceKit(4, 1, c);
  UseServiceKit(0);
  w.toolkit.QueueFile(w.dir.path() + "/report.pdf");
  Run(ToggleConnection() + Steps{Click(kDisplay),
                                 [&](ui::HeadlessToolkit& t) {
                                   t.Topmost()->UserType(res::display::kContrast, "33");
                                   t.Topmost()->UserClick(ui::kIdOk);
                                 },
                                 Click(kPrint)});
  ASSERT_EQ(w.toolkit.reports().size(), 1u);
  const ui::ServiceReport& r = w.toolkit.reports()[0].report;
  std::vector<std::string> titles;
  const ui::ReportSection* bus = nullptr;
  for (const auto& s : r.sections) {
    titles.push_back(s.title);
    // Keeps a pointer into r.sections, which stays valid while the toolkit's report is not
    // changed.
    if (s.title == "Bus settings") bus = &s;
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Sensor", "Online values", "System information",
                                              "Flow settings", "Analog outputs", "Display",
                                              "Bus settings"}));
  ASSERT_NE(bus, nullptr);
  ASSERT_FALSE(bus->rows.empty());
  EXPECT_EQ(bus->rows[0].caption, "Slave address");
  EXPECT_EQ(bus->rows[0].value, "1");
  // The display OK is in the history, by its fields (not its raw cells).
  ASSERT_EQ(r.tables.size(), 1u);
  ASSERT_EQ(r.tables[0].rows.size(), 1u);
  EXPECT_EQ(r.tables[0].rows[0][1], "Display");
  // Column 3 holds the changed-fields text. It starts with the Contrast label and has no raw-cell
  // text.
  EXPECT_EQ(r.tables[0].rows[0][3].find("Contrast "), 0u) << r.tables[0].rows[0][3];
  EXPECT_EQ(r.tables[0].rows[0][3].find("raw"), std::string::npos);
}

// --- velmor history ----------------------------------------------------------------------------

struct HistoryCommandTest : ::testing::Test {
  TempWorkingDir dir;
  vtest::TempJournal history{dir.path()};
  // These capture the history command's output and error streams.
  std::ostringstream out, err;

  // Journals an insertion-depth change from 60.0 to 80.0 under the given serial and area, whatever
  // the area is. Any outcome but pending is completed with step 2 and an empty text.
  void Add(int32_t serial, const std::string& area, history::Outcome outcome) {
    history::Entry e;
    e.sensor.serial_number = serial;
    e.area = area;
    e.before_json = R"({"insertion_depth_mm":60.0})";
    e.after_json = R"({"insertion_depth_mm":80.0})";
    const int64_t id = history.journal.Begin(e);
    if (outcome != history::Outcome::kPending) history.journal.Complete(id, outcome, 2, "");
  }
  // Puts the program name first, parses the arguments the way the program does (expecting
  // success), and runs the history command on the fixture's journal. Returns its exit status.
  int Run(std::vector<const char*> args) {
    args.insert(args.begin(), "velmor");
    Options o;
    std::string error;
    EXPECT_TRUE(
        ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o, error))
        << error;
    return RunHistoryCommand(o, history.journal, out, err);
  }
};

TEST_F(HistoryCommandTest, PrintsEntriesNewestFirstOfOneSensor) {
  Add(5, "insertion_depth", history::Outcome::kWritten);
  Add(6, "display", history::Outcome::kWritten);
  Add(5, "zero_flow", history::Outcome::kPending);
  // --serial 5 drops the serial 6 entry. That leaves the header plus two lines, with the pending
  // zero_flow entry, the newest, first.
  EXPECT_EQ(Run({"history", "--serial", "5"}), 0);
  std::istringstream lines(out.str());
  std::vector<std::string> l;
  for (std::string line; std::getline(lines, line);) l.push_back(line);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].rfind("Time (local)", 0), 0u);
  EXPECT_NE(l[1].find("Zero flow calibration  result unknown"), std::string::npos) << l[1];
  EXPECT_NE(l[2].find("Insertion depth"), std::string::npos);
  // The fields text uses "->" between before and after.
  EXPECT_NE(l[2].find("Insertion depth 60.0 mm -> 80.0 mm"), std::string::npos) << l[2];
}

TEST_F(HistoryCommandTest, WritesCsv) {
  Add(5, "insertion_depth", history::Outcome::kRefused);
  const std::string csv = dir.path() + "/h.csv";
  // With --csv the rows go to the file and nothing is printed.
  EXPECT_EQ(Run({"history", "--csv", csv.c_str()}), 0);
  auto bytes = TempWorkingDir::Read(csv);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("id,time_utc,serial_number", 0), 0u);
  // A refused outcome reads "refused at step 2", followed by the step itself in its own column.
  EXPECT_NE(text.find(",insertion_depth,refused at step 2,2,"), std::string::npos) << text;
  EXPECT_TRUE(out.str().empty());
}

// Entries of a team's history name who made them and on which laptop; older ones stay blank.
TEST_F(HistoryCommandTest, ShowsWhoMadeEachEntryAndWhere) {
  Add(5, "display", history::Outcome::kWritten);
  // SetOrigin applies to entries begun after it, so the first display entry keeps an empty origin.
  history.journal.SetOrigin({"0123456789abcdef0123456789abcdef", "ws-17", "Alice"});
  Add(5, "zero_flow", history::Outcome::kWritten);
  history.journal.SetOrigin({"fedcba9876543210fedcba9876543210", "", "Bob"});
  Add(5, "insertion_depth", history::Outcome::kWritten);
  EXPECT_EQ(Run({"history"}), 0);
  std::istringstream lines(out.str());
  std::vector<std::string> l;
  for (std::string line; std::getline(lines, line);) l.push_back(line);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_NE(l[0].find("Made by"), std::string::npos) << l[0];
  // Newest first. With no host name, the origin shows the first 8 characters of the id.
  EXPECT_NE(l[1].find("written  Bob on fedcba98  Insertion depth"), std::string::npos) << l[1];
  EXPECT_NE(l[2].find("written  Alice on ws-17   "), std::string::npos) << l[2];
  // Width check: "Alice on ws-17   " is 5 + 4 + 5 + 3 = 17 characters. A blank origin therefore
  // leaves 17 spaces after the two-space separator.
  EXPECT_NE(l[3].find("written" + std::string(2 + 17, ' ') + "Insertion depth"), std::string::npos)
      << l[3];
}

TEST(HistoryOptions, SyncAndServerInitAreHistoryCommands) {
  // Both actions parse as the history command with their action word and the team history file.
  // argc is 5 for the five words.
  for (const char* action : {"sync", "server-init"}) {
    std::vector<const char*> args = {"velmor", "history", action, "--team-history", "t.conf"};
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(5, const_cast<char**>(args.data()), o, error)) << error;
    EXPECT_TRUE(o.history);
    EXPECT_EQ(o.history_action, action);
    EXPECT_EQ(o.team_history_file, "t.conf");
  }
}

TEST(HistoryOptions, WrongUseIsRefusedWithAReason) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // Each wrong use must fail with exactly this text: a bad or missing value, clashing flags, an
  // unknown word, sync and server-init refusing --serial or --csv, and empty file names.
  for (const Case& c : std::vector<Case>{
           {{"history", "--serial", "12x"}, "--serial takes a serial number, not \"12x\""},
           {{"history", "--serial"}, "--serial needs a value"},
           {{"history", "--no-history"}, "history and --no-history do not go together"},
           {{"history", "extra"}, "unknown option extra"},
           {{"report"}, "report needs the FILE.pdf to write"},
           {{"--history", ""}, "--history needs a file name"},
           {{"history", "sync", "--serial", "5"}, "history sync takes no --serial or --csv"},
           {{"history", "server-init", "--csv", "x.csv"},
            "history server-init takes no --serial or --csv"},
           {{"history", "sync", "sync"}, "unknown option sync"},
           {{"--team-history", ""}, "--team-history needs a file name"},
       }) {
    // A copy, because the program name is put in front of the case's own arguments.
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "velmor");
    Options o;
    std::string error;
    EXPECT_FALSE(
        ParseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o, error));
    EXPECT_EQ(error, c.error);
  }
  // The allowed counterpart: --no-history goes with report, and the PDF name may come after the
  // flag.
  std::vector<const char*> ok = {"velmor", "report", "--no-history", "r.pdf"};
  Options o;
  std::string error;
  ASSERT_TRUE(ParseOptions(4, const_cast<char**>(ok.data()), o, error)) << error;
  EXPECT_TRUE(o.report);
  EXPECT_TRUE(o.no_history);
  EXPECT_EQ(o.report_file, "r.pdf");
}

}  // namespace
}  // namespace app
