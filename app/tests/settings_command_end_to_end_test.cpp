// `velmor save-settings`, `compare` and `restore` against the virtual sensor process, in real
// time: exit status and what they say, and a restore killed in the middle of its write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/service_report.h"
#include "configuration/settings_document.h"
#include "history/entry_text.h"
#include "history/sqlite_journal.h"
#include "testing/child_process.h"
#include "testing/file_faults.h"
#include "testing/stored_channel.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The entries of the service history at `path` still waiting for their result, read through a
// read-only connection; -1 while the database cannot be read (not made yet, no table yet).
int PendingEntries(const fs::path& path) {
  if (!fs::exists(path)) return -1;
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM entries WHERE outcome = ?1", -1, &s,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, history::OutcomeKey(history::Outcome::kPending), -1, SQLITE_STATIC);
      if (sqlite3_step(s) == SQLITE_ROW) count = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return count;
}

struct SettingsCommand : ::testing::Test {
  fs::path dir;
  fs::path history;
  std::unique_ptr<vtest::SimProcess> sim;
  std::string out, err;

  void SetUp() override {
    char tmpl[] = "/tmp/velmor-set-XXXXXX";
    dir = mkdtemp(tmpl);
    history = dir / "history.sqlite";
    sim = std::make_unique<vtest::SimProcess>(
        VELMOR_SIM_BIN, dir, std::vector<std::string>{"kit=COM1,type=4,serial=12345678,name=Tank"});
    ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
    ASSERT_TRUE(fs::exists(dir / "COM1"));
    vtest::StoreServiceKitOnCom1(dir);
  }
  void TearDown() override {
    sim.reset();
    fs::remove_all(dir);
  }

  // `velmor ARGS` with the port folder and the test's own service history, the user's folders
  // under `dir` (never the real home).
  vtest::ChildSetup VelmorSetup(const std::vector<std::string>& args) const {
    vtest::ChildSetup setup;
    setup.argv = {VELMOR_BIN};
    setup.argv.insert(setup.argv.end(), args.begin(), args.end());
    setup.argv.insert(setup.argv.end(),
                      {"--port-dir", dir.string(), "--history", history.string()});
    setup.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                 "XDG_DATA_HOME=" + (dir / "data").string()};
    setup.dir = dir;
    return setup;
  }

  // Runs velmor with `args`; its exit status (-1 when it did not end within a minute).
  int Velmor(const std::vector<std::string>& args) {
    const vtest::ChildResult r = vtest::RunChild(VelmorSetup(args), seconds(60));
    out = r.out;
    err = r.err;
    EXPECT_EQ(r.start_error, "");
    EXPECT_FALSE(r.timed_out) << "velmor did not end within a minute: " << err;
    return r.status.exited ? r.status.code : -1;
  }

  // The settings file `from` with the flow area's gas name beginning with `letter`, written to
  // `to`: a file whose flow settings differ from the sensor's.
  static void WithGasName(const fs::path& from, char letter, const fs::path& to) {
    std::string error;
    auto d = configuration::ParseDocument(ReadAll(from), error);
    ASSERT_TRUE(d) << error;
    ASSERT_EQ(d->areas.front().name, "flow");
    for (device::SettingsCell& c : d->areas.front().cells) {
      if (c.name != "gas_type_name") continue;
      ASSERT_NE(c.bytes.at(0), letter);
      c.bytes[0] = static_cast<uint8_t>(letter);
    }
    ASSERT_TRUE(configuration::WriteTextFile(to.string(), configuration::ToText(*d), error))
        << error;
  }
};

TEST_F(SettingsCommand, SaveCompareRestoreWithTheirExitStatus) {
  const fs::path file = dir / "tank.json";
  ASSERT_EQ(Velmor({"save-settings", file.string()}), 0) << err;
  nlohmann::ordered_json saved = nlohmann::ordered_json::parse(ReadAll(file));
  EXPECT_EQ(saved["format"], "velmor-settings");
  EXPECT_EQ(saved["sensor"]["serial_number"], 12345678);
  ASSERT_TRUE(saved["areas"].contains("display"));

  EXPECT_EQ(Velmor({"compare", file.string()}), 0) << err;
  EXPECT_EQ(out, "");

  // A file of another sensor of the same kind with another contrast.
  nlohmann::ordered_json other = saved;
  auto& display = other["areas"]["display"];
  const int contrast = display["fields"]["contrast"].get<int>() == 20 ? 30 : 20;
  display["fields"]["contrast"] = contrast;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", contrast);
  display["raw"]["contrast"]["hex"] = hex;
  other["sensor"]["serial_number"] = 87654321;
  const fs::path other_file = dir / "other.json";
  std::ofstream(other_file) << other.dump(2);

  EXPECT_EQ(Velmor({"compare", other_file.string()}), 1) << err;
  EXPECT_NE(out.find("display\tcontrast\t" + std::to_string(contrast)), std::string::npos) << out;

  EXPECT_EQ(Velmor({"restore", other_file.string()}), 1) << err;
  EXPECT_NE(err.find("87654321"), std::string::npos) << err;
  EXPECT_NE(err.find("--yes"), std::string::npos) << err;
  EXPECT_EQ(Velmor({"compare", other_file.string()}), 1) << "nothing may have been written";

  EXPECT_EQ(Velmor({"restore", other_file.string(), "--yes"}), 0) << err;
  EXPECT_EQ(Velmor({"compare", other_file.string()}), 0) << out << err;
  EXPECT_EQ(Velmor({"restore", other_file.string(), "--yes"}), 0) << err;
  EXPECT_NE(err.find("already holds"), std::string::npos) << err;
}

TEST_F(SettingsCommand, WrongUseAndDamagedFiles) {
  EXPECT_EQ(Velmor({"compare"}), 2);
  EXPECT_NE(err.find("needs the settings FILE"), std::string::npos) << err;
  const fs::path damaged = dir / "damaged.json";
  std::ofstream(damaged) << "{\"format\": \"velmor-settings\", \"format_version\": 9}";
  EXPECT_EQ(Velmor({"restore", damaged.string(), "--yes"}), 1);
  EXPECT_NE(err.find("format version 9"), std::string::npos) << err;
  // The file is checked on its own first: a damaged one costs no connection, not a byte is sent.
  const fs::path traffic = dir / "traffic.txt";
  for (const char* command : {"compare", "restore"}) {
    EXPECT_EQ(Velmor({command, damaged.string(), "--traffic-file", traffic.string()}), 1);
    EXPECT_NE(err.find("format version 9"), std::string::npos) << err;
    EXPECT_NE(err.find("Nothing was sent to the sensor."), std::string::npos) << err;
    EXPECT_EQ(ReadAll(traffic), "") << command;
  }
}

// A name that is not UTF-8 (here the bytes FF FE C3) is read in the code page and saved with
// its bytes; the file compares equal with the sensor it came from.
TEST_F(SettingsCommand, ANameThatIsNotUtf8IsSavedAsTextAndBytes) {
  sim.reset();
  sim = std::make_unique<vtest::SimProcess>(
      VELMOR_SIM_BIN, dir,
      std::vector<std::string>{"kit=COM1,type=4,serial=12345678,name=\\xFF\\xFE\\xC3"});
  ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
  const fs::path file = dir / "bytes.json";
  ASSERT_EQ(Velmor({"save-settings", file.string()}), 0) << err;
  const nlohmann::ordered_json saved = nlohmann::ordered_json::parse(ReadAll(file));
  EXPECT_EQ(saved["sensor"]["device_name"], "\xC3\xBF\xC3\xBE\xC3\x83");  // ÿþÃ
  EXPECT_EQ(saved["sensor"]["device_name_hex"], "fffec3");
  EXPECT_EQ(Velmor({"compare", file.string()}), 0) << out << err;
  // Read as GB2312 the same bytes are another text, and the file says which code page it used.
  ASSERT_EQ(Velmor({"save-settings", file.string(), "--code-page", "GB2312"}), 0) << err;
  const nlohmann::ordered_json gb = nlohmann::ordered_json::parse(ReadAll(file));
  EXPECT_EQ(gb["sensor"]["device_name_hex"], "fffec3");
  EXPECT_EQ(gb["sensor"]["text_code_page"], "GB2312");
  EXPECT_EQ(Velmor({"save-settings", file.string(), "--code-page", "NO-SUCH"}), 2);
  EXPECT_NE(err.find("NO-SUCH"), std::string::npos) << err;
}

TEST_F(SettingsCommand, RestoreOfAFileWithoutAnAreaNamesItAndFails) {
  const fs::path file = dir / "tank.json";
  ASSERT_EQ(Velmor({"save-settings", file.string()}), 0) << err;
  nlohmann::ordered_json saved = nlohmann::ordered_json::parse(ReadAll(file));
  ASSERT_EQ(saved["areas"].erase("display"), 1u);
  std::ofstream(file) << saved.dump(2);

  EXPECT_EQ(Velmor({"restore", file.string(), "--yes"}), 1) << err;
  EXPECT_NE(err.find("The file has no display area"), std::string::npos) << err;
  EXPECT_NE(err.find("Nothing was written. Not written: display (not in the file)."),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(history)) << "a restore that wrote nothing made history entries";
}

// `velmor report` on a sensor whose flow settings are not the factory's: the PDF's text holds
// every row a settings file saved from the same sensor gives, in the same words, the technician
// and the signature line; its traffic holds every request of the save.
TEST_F(SettingsCommand, TheReportPrintsWhatASettingsFileOfTheSameSensorHolds) {
  const fs::path factory = dir / "factory.json", edited = dir / "edited.json";
  ASSERT_EQ(Velmor({"save-settings", factory.string()}), 0) << err;
  std::string error;
  auto d = configuration::ParseDocument(ReadAll(factory), error);
  ASSERT_TRUE(d) << error;
  for (device::SettingsCell& c : d->areas.front().cells) {
    auto put_float = [&c](float v) { std::memcpy(c.bytes.data(), &v, 4); };
    if (c.name == "profile_factor") put_float(0.82f);
    if (c.name == "user_offset") put_float(0.37f);
    if (c.name == "cut_off_velocity") put_float(0.25f);
    if (c.name == "gas_type_name") c.bytes = {'C', 'O', '2', 0, 0, 0, 0, 0, 0, 0};
  }
  ASSERT_TRUE(configuration::WriteTextFile(edited.string(), configuration::ToText(*d), error));
  ASSERT_EQ(Velmor({"restore", edited.string()}), 0) << err;

  const fs::path report = dir / "report.pdf", saved = dir / "saved.json";
  ASSERT_EQ(Velmor({"report", report.string(), "--technician", "Anna Example", "--traffic-file",
                    (dir / "report-traffic.txt").string()}),
            0)
      << err;
  ASSERT_EQ(Velmor({"save-settings", saved.string(), "--traffic-file",
                    (dir / "save-traffic.txt").string()}),
            0)
      << err;
  vtest::ChildSetup text;
  text.argv = {"/usr/bin/pdftotext", "-layout", report.string(), "-"};
  const vtest::ChildResult pdf = vtest::RunChild(text, seconds(30));
  ASSERT_TRUE(pdf.status.exited && pdf.status.code == 0) << pdf.err;
  // The page as laid out, spaces and lines as one space each (a caption and its value stand on
  // one line), the font's ligatures as their letters.
  std::string flat;
  for (char ch : pdf.out) {
    const bool space = ch == '\n' || ch == ' ';
    if (!(space && (flat.empty() || flat.back() == ' '))) flat += space ? ' ' : ch;
  }
  for (const auto& [ligature, letters] : std::vector<std::pair<std::string, std::string>>{
           {"\xef\xac\x80", "ff"}, {"\xef\xac\x81", "fi"}, {"\xef\xac\x82", "fl"}}) {
    for (size_t at; (at = flat.find(ligature)) != std::string::npos;)
      flat.replace(at, ligature.size(), letters);
  }
  for (const char* expected : {"Profile factor 0.82", "User offset 0.37 mV", "Type of gas CO2",
                               "Cut-Off value 0.25 Nm/s", "Anna Example", "Signature:"}) {
    EXPECT_NE(flat.find(expected), std::string::npos) << expected << " not in:\n" << pdf.out;
  }
  const auto file = configuration::ParseDocument(ReadAll(saved), error);
  ASSERT_TRUE(file) << error;
  // A row that fits on its line reads caption and value side by side; a longer one wraps within
  // its columns (between the lines of the other column's row), so its value's first word is
  // looked for.
  for (const app::SettingRow& r : app::SettingsRows(4, file->areas)) {
    const bool fits = r.field.size() <= 18 && r.value.size() <= 18;
    const std::string wanted =
        fits ? r.field + " " + r.value : r.value.substr(0, r.value.find(' '));
    EXPECT_NE(flat.find(wanted), std::string::npos) << wanted << " not in:\n" << pdf.out;
  }
  EXPECT_EQ(flat.find("Not read"), std::string::npos);

  auto requests = [](const fs::path& traffic) {
    std::set<std::string> sent;
    for (const std::string& line : Lines(ReadAll(traffic))) {
      const size_t at = line.find(" > ");
      if (at != std::string::npos) sent.insert(line.substr(line.find(' ')));
    }
    return sent;
  };
  const std::set<std::string> by_report = requests(dir / "report-traffic.txt");
  const std::set<std::string> by_save = requests(dir / "save-traffic.txt");
  ASSERT_FALSE(by_save.empty());
  for (const std::string& r : by_save) EXPECT_TRUE(by_report.count(r)) << r;
}

// SIGKILL while the flow settings are written (the write ends with a wait of seconds for the
// sensor to take them): the entry begun before the first byte stays, reads "result unknown", and
// the history goes on working.
TEST_F(SettingsCommand, KilledWhileWritingLeavesAnEntryOfUnknownResult) {
  const fs::path file = dir / "tank.json";
  ASSERT_EQ(Velmor({"save-settings", file.string()}), 0) << err;
  const fs::path first = dir / "first.json", second = dir / "second.json";
  WithGasName(file, 'X', first);
  WithGasName(file, 'Y', second);

  vtest::ChildProcess restore(VelmorSetup({"restore", first.string(), "--yes"}));
  ASSERT_TRUE(restore.started()) << restore.start_error();
  // Every commit changes the database's folder (its write-ahead log): look then.
  const bool pending = vtest::WaitForFile(
      history, [&](const std::string&) { return PendingEntries(history) > 0; }, seconds(60));
  restore.Signal(SIGKILL);
  const std::optional<vtest::ExitStatus> killed = restore.Wait(seconds(10));
  ASSERT_TRUE(pending) << "no entry was begun: " << restore.err();
  ASSERT_TRUE(killed);
  ASSERT_EQ(killed->signal, SIGKILL) << "the restore ended before the kill: " << restore.err();
  EXPECT_EQ(PendingEntries(history), 1);

  EXPECT_EQ(Velmor({"history"}), 0) << err;
  EXPECT_EQ(err, "");
  std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;  // the heading and the entry
  EXPECT_NE(lines[1].find("Flow settings"), std::string::npos) << out;
  EXPECT_NE(lines[1].find("result unknown"), std::string::npos) << out;

  // A later write is appended: newest first, the written entry above the unknown one.
  EXPECT_EQ(Velmor({"restore", second.string(), "--yes"}), 0) << err;
  EXPECT_EQ(Velmor({"history"}), 0) << err;
  lines = Lines(out);
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_NE(lines[1].find("Flow settings  written"), std::string::npos) << out;
  EXPECT_NE(lines[2].find("result unknown"), std::string::npos) << out;
  EXPECT_EQ(PendingEntries(history), 1);
  for (const auto& f : fs::directory_iterator(dir))
    EXPECT_EQ(f.path().filename().string().find(".damaged-"), std::string::npos) << f.path();
}

// Another program holds the port: that cause is told, once and first, and not hidden behind a
// sensor that "did not answer".
TEST_F(SettingsCommand, APortHeldByAnotherProgramIsTheCauseTold) {
  const int held = open((dir / "COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Velmor({"save-settings", (dir / "held.json").string()}), 1);
  close(held);
  const std::vector<std::string> lines = Lines(err);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("in use by another program"), std::string::npos) << err;
  size_t told = 0;
  for (const std::string& line : lines)
    if (line.find("in use by another program") != std::string::npos) ++told;
  EXPECT_EQ(told, 1u) << err;
  EXPECT_EQ(err.find("did not answer"), std::string::npos) << err;
}

// SIGTERM or SIGINT while the flow settings are written: the write ends at its next step, leaves
// update mode, the entry is completed as failed with what was written, and the exit status is 1.
class SettingsCommandSignal : public SettingsCommand, public ::testing::WithParamInterface<int> {};

TEST_P(SettingsCommandSignal, EndsTheWriteInOrder) {
  const fs::path file = dir / "tank.json";
  ASSERT_EQ(Velmor({"save-settings", file.string()}), 0) << err;
  const fs::path changed = dir / "changed.json";
  WithGasName(file, 'X', changed);
  const fs::path traffic = dir / "traffic.txt";

  vtest::ChildProcess restore(
      VelmorSetup({"restore", changed.string(), "--yes", "--traffic-file", traffic.string()}));
  ASSERT_TRUE(restore.started()) << restore.start_error();
  const bool pending = vtest::WaitForFile(
      history, [&](const std::string&) { return PendingEntries(history) > 0; }, seconds(60));
  ASSERT_TRUE(pending) << "no entry was begun: " << restore.err();
  const auto signalled = std::chrono::steady_clock::now();
  restore.Signal(GetParam());
  const std::optional<vtest::ExitStatus> ended = restore.Wait(seconds(20));
  ASSERT_TRUE(ended) << "the restore did not end after the signal";
  // One exchange and the pause after leaving update mode, not the rest of the write.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, seconds(8));
  EXPECT_TRUE(ended->exited) << "killed by signal " << ended->signal
                             << " instead of ending in order";
  EXPECT_EQ(ended->code, 1) << restore.err();
  EXPECT_NE(restore.err().find("asked to end"), std::string::npos) << restore.err();

  // The last request on the line left update mode.
  std::string last_request;
  for (const std::string& line : Lines(ReadAll(traffic)))
    if (line.find(" > ") != std::string::npos) last_request = line.substr(line.find(" > ") + 3);
  EXPECT_EQ(last_request.substr(0, 2), "38") << ReadAll(traffic);

  EXPECT_EQ(PendingEntries(history), 0);
  EXPECT_EQ(Velmor({"history"}), 0) << err;
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_NE(lines[1].find("Flow settings  failed"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Signals, SettingsCommandSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

// The commands take the channel stored by the window's Properties on every channel, also those
// the window asks for in Properties after a start (Modbus, Bluetooth).
struct StoredChannelCase {
  const char* name;
  const char* sensor;
  std::vector<char> mode_and_params;  // CommunicationMode.ini's byte, then CommParameter.ini's ints
  const char* choices;                // VelmorConnection.conf
};

class SettingsCommandStoredChannel : public SettingsCommand,
                                     public ::testing::WithParamInterface<StoredChannelCase> {};

TEST_P(SettingsCommandStoredChannel, SavesTheSensorsSettings) {
  const StoredChannelCase& c = GetParam();
  sim.reset();
  sim =
      std::make_unique<vtest::SimProcess>(VELMOR_SIM_BIN, dir, std::vector<std::string>{c.sensor});
  ASSERT_TRUE(sim->ready()) << sim->start_error() << sim->err();
  std::ofstream(dir / "CommunicationMode.ini", std::ios::binary).put(c.mode_and_params[0]);
  std::ofstream params(dir / "CommParameter.ini", std::ios::binary | std::ios::trunc);
  for (size_t i = 1; i < 8; ++i) {
    const int32_t v = i < c.mode_and_params.size() ? c.mode_and_params[i] : 0;
    params.write(reinterpret_cast<const char*>(&v), sizeof v);
  }
  params.close();
  std::ofstream(dir / "VelmorConnection.conf") << c.choices;

  const fs::path file = dir / "saved.json";
  ASSERT_EQ(Velmor({"save-settings", file.string(), "--bt-sim", (dir / "bt.sock").string()}), 0)
      << err;
  nlohmann::ordered_json saved = nlohmann::ordered_json::parse(ReadAll(file));
  EXPECT_EQ(saved["sensor"]["serial_number"], 23456789);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsCommandStoredChannel,
    ::testing::Values(
        // COM2, slave 17, 9600 baud, 8,E,1, RTU.
        StoredChannelCase{
            "modbus", "modbus=COM2,type=4,serial=23456789,slave=17", {4, 4, 1, 17, 3, 0, 0, 0}, ""},
        StoredChannelCase{"bluetooth",
                          "bt=00802512ABCD,type=4,serial=23456789,name=Tank",
                          {2, 2, 0, 0, 3, 0, 0, 0},
                          "bluetooth.address=00802512ABCD\nbluetooth.name=LUMEN_23456789Tank\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The files a command reads or writes, as an attacker of them or a full disk leaves them: a FIFO
// is never waited on, a failed write is never reported as done, and a history is listed also
// where the user may not write.
using CommandFiles = SettingsCommand;

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST_F(CommandFiles, AFifoInAFilesPlaceIsNeverWaitedOn) {
  // The serial devices' choices, read before anything else.
  ASSERT_EQ(::mkfifo((dir / "VelmorConnection.conf").c_str(), 0644), 0);
  EXPECT_EQ(Velmor({"save-settings", (dir / "tank.json").string()}), 0) << err;
  ASSERT_EQ(::mkfifo((dir / "traffic.txt").c_str(), 0644), 0);
  EXPECT_EQ(Velmor({"save-settings", (dir / "tank.json").string(), "--traffic-file",
                    (dir / "traffic.txt").string()}),
            2);
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  ASSERT_EQ(::mkfifo((dir / "report.pdf").c_str(), 0644), 0);
  EXPECT_EQ(Velmor({"report", (dir / "report.pdf").string()}), 1);
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  EXPECT_EQ(fs::status(dir / "report.pdf").type(), fs::file_type::fifo);
}

TEST_F(CommandFiles, AReportOnAFullDiskIsNotSaidWrittenAndTheOldFileStays) {
  const fs::path report = dir / "report.pdf";
  std::ofstream(report) << "old";
  {
    // Room for the small files of a run, none for the report.
    vtest::FullDisk full(4096);
    EXPECT_EQ(Velmor({"report", report.string()}), 1) << out << err;
  }
  EXPECT_EQ(out.find("written"), std::string::npos) << out;
  EXPECT_NE(err.find("report.pdf"), std::string::npos) << err;
  EXPECT_EQ(ReadAll(report), "old");
  for (const std::string& name : Entries(dir))
    EXPECT_TRUE(name == "report.pdf" || name.rfind("report.pdf", 0) != 0) << name << " was left";
  // With room it is written.
  EXPECT_EQ(Velmor({"report", report.string()}), 0) << err;
  EXPECT_EQ(ReadAll(report).rfind("%PDF", 0), 0u);
}

// A technician lists a history kept in a folder only its owner may write.
TEST_F(CommandFiles, AHistoryIsListedFromAFolderTheUserMayNotWrite) {
  const fs::path folder = dir / "shared";
  fs::create_directory(folder);
  const fs::path path = folder / "history.sqlite";
  {
    history::SqliteJournal journal(path.string(), nullptr);
    history::Entry e;
    e.sensor.serial_number = 4711;
    e.area = "flow";
    e.channel = "service kit";
    ASSERT_NE(journal.Begin(e), 0);
  }
  // Readable by all, writable by none but root (and root drops its privileges below).
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  vtest::ChildSetup setup = VelmorSetup({"history"});
  setup.argv = vtest::UnprivilegedCommand({VELMOR_BIN, "history", "--history", path.string()});
  if (setup.argv.empty()) GTEST_SKIP() << "no way to run the program without privileges here";
  const vtest::ChildResult r = vtest::RunChild(setup, seconds(60));
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_TRUE(r.status.exited) << r.err;
  EXPECT_EQ(r.status.code, 0) << r.err;
  EXPECT_NE(r.out.find("4711"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"history.sqlite"}));
}

}  // namespace
