// Recording, trend and copy from the main window, against virtual sensors in virtual time.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "app/record_command.h"
#include "app/record_settings_dlg.h"
#include "app/tests/main_window_fixture.h"
#include "recording/csv_text.h"
#include "recording/recording_folder.h"
#include "resources/record_settings_ids.h"
#include "testing/file_faults.h"

namespace app {
namespace {

namespace fs = std::filesystem;
namespace rs = res::record_settings;
using recording::Quantity;

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "the file ends inside a row";
  std::vector<std::vector<std::string>> rows;
  int bad_line = 0;
  EXPECT_TRUE(recording::ParseCsv(text, rows, bad_line))
      << "a quote left open on line " << bad_line;
  return rows;
}

std::vector<std::string> CsvFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().extension() == ".csv") files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct RecordingTest : MainWindowTest {
  sim::SimSensor* sensor = nullptr;
  std::string folder;
  // The folder setting goes to a configuration folder of the test's own.
  OwnConfigHome config_home;

  RecordingTest() {
    folder = fs::current_path().string() + "/records";
    fs::create_directories(folder);
  }

  Steps Connected(int type, sim::SensorConfig config = {}) {
    config.serial_number = 20261213;
    config.device_name = "Boiler 3";
    sensor = &sensors.ServiceKit(type, 1, config);
    UseServiceKit(0);
    return ToggleConnection();
  }
  void SixSecondRows(bool average);
  // The recording settings dialog, filled in and confirmed.
  Steps Settings(std::string interval_s, bool average, std::string name = "flow",
                 std::string description = "After the heater, line 3") {
    return {Click(kRecordSettings), [=, this](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              ASSERT_EQ(d.resource_id(), rs::kDialogId);
              d.UserType(rs::kHours, "00");
              d.UserType(rs::kMinutes, "00");
              d.UserType(rs::kSeconds, interval_s);
              d.UserType(rs::kFileName, name);
              d.UserType(rs::kDescription, description);
              if (d.IsChecked(rs::kAverage) != average) d.UserClick(rs::kAverage);
              d.UserType(rs::kFolder, folder);
              d.UserClick(ui::kIdOk);
            }};
  }
};

// Records for 30 s with a 6 s interval and checks each row against the polls the trend kept.
void RecordingTest::SixSecondRows(bool average) {
  // After each poll: how many samples the trend holds and how many rows are written, so that
  // each row can be matched with the polls of its interval.
  std::vector<std::pair<size_t, long>> seen;
  Steps each_poll;
  for (int i = 0; i < 16; ++i) {
    each_poll.push_back(Wait(2000));
    each_poll.push_back(OnMain([&seen](CVelmorDlg& d) {
      seen.emplace_back(d.trend_buffer().size(), d.recorder().rows());
    }));
  }
  Run(Connected(4) + Settings("06", average) +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_FALSE(d.polling()); }), Click(kStartRecording),
            OnMain([](CVelmorDlg& d) {
              // Recording needs the poll: it is switched on.
              EXPECT_TRUE(d.polling());
              EXPECT_EQ(d.GetText(kStartRecording), "Stop recording");
              EXPECT_FALSE(d.IsEnabled(kRecordSettings));
            })} +
      each_poll +
      Steps{OnMain([](CVelmorDlg& d) {
              // 32 s: the first row within 6 s, then one every 6 s.
              EXPECT_EQ(d.recorder().rows(), 5);
              EXPECT_NE(d.GetText(kRecordStatus).find(": 5 rows"), std::string::npos)
                  << d.GetText(kRecordStatus);
            }),
            Click(kStartRecording), OnMain([](CVelmorDlg& d) {
              EXPECT_TRUE(d.polling());  // stopping the recording leaves the poll alone
              EXPECT_EQ(d.GetText(kStartRecording), "Start recording");
            }),
            Click(kOnOff)} +
      ToggleConnection());
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();

  auto files = CsvFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(fs::path(files[0]).filename().string().rfind("flow_", 0), 0u) << files[0];
  auto rows = ReadCsv(files[0]);
  ASSERT_EQ(rows.size(), 10u + 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Description", "After the heater, line 3"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"Device type", "4"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"Serial number", "20261213"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Device name", "Boiler 3"}));
  EXPECT_EQ(rows[4][0], "Firmware");
  EXPECT_EQ(rows[5], (std::vector<std::string>{"Channel", "Service kit COM1"}));
  EXPECT_EQ(rows[6], (std::vector<std::string>{"Interval", "00:00:06"}));
  EXPECT_EQ(rows[7][1], average ? "yes" : "no");
  const std::vector<std::string>& names = rows[9];
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names[0], "Local time");
  EXPECT_EQ(names[1], "Seconds since start");
  EXPECT_EQ(names[2].rfind("Flow rate [", 0), 0u) << names[2];
  EXPECT_EQ(names[3].rfind("Standard velocity [", 0), 0u) << names[3];
  EXPECT_EQ(names[6], "Medium temperature [°C]");
  EXPECT_EQ(names[9], "Analog Output 1 [mA]");
  EXPECT_EQ(names[11], "Flow direction");
  EXPECT_EQ(names[12], "Status");

  // The trend sample that ended each row.
  std::vector<size_t> last;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].second > (i ? seen[i - 1].second : 0)) last.push_back(seen[i].first - 1);
  }
  ASSERT_EQ(last.size(), 5u);
  const recording::TrendBuffer& trend = dlg->trend_buffer();
  for (size_t k = 1; k < last.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k + 1));
    EXPECT_EQ(last[k] - last[k - 1], 3u);  // three polls in each interval after the first
    const std::vector<std::string>& row = rows[10 + k];
    ASSERT_EQ(row.size(), 13u);
    EXPECT_EQ(row[12], "ok");
    EXPECT_EQ(row[11], "Standard");
    EXPECT_EQ(row[0].size(), 25u) << row[0];  // 2026-12-13T01:02:09+01:00
    EXPECT_EQ(std::stod(row[1]) - std::stod(rows[10 + k - 1][1]), 6.0);
    for (auto [column, q] : {std::pair{2, Quantity::kFlow},
                             {3, Quantity::kVelocity},
                             {6, Quantity::kMediumTemperature},
                             {9, Quantity::kAnalogOutput1}}) {
      double expected = 0;
      if (average) {
        for (size_t i = last[k - 1] + 1; i <= last[k]; ++i)
          expected += trend.at(i).values[Index(q)];
        expected /= 3;
      } else {
        expected = trend.at(last[k]).values[Index(q)];
      }
      if (column == 6) {
        // The temperature has the decimals its channel gives.
        EXPECT_NEAR(std::stod(row[column]), expected, 0.06) << column;
      } else {
        EXPECT_EQ(row[column], recording::FixedNumber(expected, column == 9 ? 3 : 2)) << column;
      }
    }
    // Counters: always the interval's last poll, never a mean.
    EXPECT_EQ(std::stod(row[4]), trend.at(last[k]).values[Index(Quantity::kCounter)]);
    EXPECT_EQ(row[4].find('.'), std::string::npos);
  }
}

TEST_F(RecordingTest, SixSecondRowsHoldTheIntervalsLastPoll) {
  SixSecondRows(false);
}

TEST_F(RecordingTest, SixSecondRowsHoldTheMeanOfThreePollsAndCountersTheLastValue) {
  SixSecondRows(true);
}

TEST_F(RecordingTest, AFailedPollIsARowWithoutValuesAndThePollGoesOn) {
  Run(Connected(4) + Settings("02", false) +
      Steps{Click(kStartRecording), Wait(8500),
            OnMain([&](CVelmorDlg&) { sensor->faults.silent = true; }), Wait(2000),
            OnMain([&](CVelmorDlg& d) {
              EXPECT_EQ(d.failure_count(), 1);
              sensor->faults.silent = false;
            }),
            Wait(12000), OnMain([](CVelmorDlg& d) {
              EXPECT_TRUE(d.polling());
              EXPECT_TRUE(d.recorder().running());
            }),
            Click(kOnOff), OnMain([](CVelmorDlg& d) {
              // Off ends the recording too, with its file complete.
              EXPECT_FALSE(d.recorder().running());
              EXPECT_NE(d.GetText(kRecordStatus).find("Recording stopped with the polling"),
                        std::string::npos);
            })} +
      ToggleConnection());
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
  auto files = CsvFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  auto rows = ReadCsv(files[0]);
  int failed = 0, ok_after = 0;
  for (size_t i = 10; i < rows.size(); ++i) {
    const auto& row = rows[i];
    ASSERT_EQ(row.size(), 13u);
    if (row[12] == "poll failed") {
      ++failed;
      for (size_t c = 2; c < 12; ++c) EXPECT_EQ(row[c], "") << "stale value in column " << c;
    } else {
      EXPECT_EQ(row[12], "ok");
      EXPECT_NE(row[2], "");
      if (failed) ++ok_after;
    }
  }
  EXPECT_EQ(failed, 1);
  EXPECT_GE(ok_after, 3);
}

TEST_F(RecordingTest, AFullDeviceStopsTheRecordingWithOneMessageAndThePollGoesOn) {
  // A tmpfs of one page: the header and a few dozen rows fit.
  fs::remove_all(folder);
  fs::create_directories(folder);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount(dir.c_str()); }
  } unmount{folder};
  Run(Connected(4) + Settings("02", false) +
      Steps{Click(kStartRecording), Wait(150000), OnMain([](CVelmorDlg& d) {
              EXPECT_FALSE(d.recorder().running());
              EXPECT_TRUE(d.polling());
              EXPECT_EQ(d.failure_count(), 0);
              EXPECT_FALSE(d.GetText(kFlow).empty());
              EXPECT_NE(d.GetText(kRecordStatus).find("No space left on device"), std::string::npos)
                  << d.GetText(kRecordStatus);
              EXPECT_EQ(d.GetText(kStartRecording), "Start recording");
            }),
            Click(kOnOff)} +
      ToggleConnection());
  auto texts = w.toolkit.MessageTexts();
  ASSERT_EQ(texts.size(), 1u) << w.transcript.str();
  EXPECT_NE(texts[0].find("No space left on device"), std::string::npos) << texts[0];
  // Whole rows only: a row cut off by the full disk was taken back.
  auto files = CsvFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  auto rows = ReadCsv(files[0]);
  ASSERT_GT(rows.size(), 15u);
  for (size_t i = 10; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), 13u);
}

// `velmor record` on a full disk (staged without root): the failure is told once, the command
// fails.
TEST_F(RecordingTest, TheRecordCommandTellsAFullDeviceOnce) {
  vtest::FullDisk full(4096);
  sensors.ServiceKit(4, 1);
  UseServiceKit(0);
  Options options;
  options.record_interval_s = 2;
  options.record_duration_s = 600;
  options.record_file = folder + "/full.csv";
  const volatile std::sig_atomic_t stop = 0;
  std::ostringstream err;
  EXPECT_EQ(RunRecordCommand(options, w.context, w.toolkit, stop, err), 1);
  const std::string said = err.str();
  size_t told = 0;
  for (size_t at = 0; (at = said.find("Recording stopped: writing", at)) != std::string::npos; ++at)
    ++told;
  EXPECT_EQ(told, 1u) << said;
}

// Closing the window while it records asks first: No keeps both, Yes ends the recording with its
// file complete and closes.
TEST_F(RecordingTest, ClosingTheWindowWhileRecordingAsksFirst) {
  Run(Connected(4) + Settings("02", false) +
      Steps{Click(kStartRecording), Wait(7000), [this](ui::HeadlessToolkit& t) {
              t.QueueAnswer(platform::MbAnswer::kNo);
              dlg->OnClose();
              EXPECT_TRUE(dlg->IsOpen());
              EXPECT_TRUE(dlg->recorder().running());
              t.QueueAnswer(platform::MbAnswer::kYes);
              dlg->OnClose();
            }});
  EXPECT_FALSE(dlg->recorder().running());
  const auto texts = w.toolkit.MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("A recording is running (", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("Stop the recording and close the program?"), std::string::npos);
  auto files = CsvFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_GE(ReadCsv(files[0]).size(), 10u + 2u);
}

// Rows come at the interval chosen, whatever the phase of the two-second poll: a 5 s interval
// once gave rows 4 s and 6 s apart, as they followed the poll. `before`: what happens before
// Start recording.
void FiveSecondRowsAfter(RecordingTest& t, const Steps& before) {
  t.Run(t.Connected(4) + t.Settings("05", false) + before +
        Steps{Click(kStartRecording), Wait(31000), Click(kStartRecording), Click(kOnOff)} +
        RecordingTest::ToggleConnection());
  EXPECT_TRUE(t.w.toolkit.messages().empty()) << t.w.transcript.str();
  auto files = CsvFiles(t.folder);
  ASSERT_EQ(files.size(), 1u);
  const auto rows = ReadCsv(files[0]);
  ASSERT_EQ(rows.size(), 10u + 6u);
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(std::stod(rows[10 + k][1]), 5.0 * static_cast<double>(k + 1), 0.25);
    EXPECT_EQ(rows[10 + k][12], "ok");
  }
}

// Browse... opens the desktop's folder dialog at the folder shown: the folder chosen fills the
// field, a cancelled dialog leaves it.
TEST_F(RecordingTest, BrowseChoosesTheFolderInTheFolderDialog) {
  const std::string chosen = folder + "/line 3";
  Run(Steps{Click(kRecordSettings), [&](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              ASSERT_EQ(d.resource_id(), rs::kDialogId);
              d.UserType(rs::kFolder, folder);
              d.UserClick(rs::kBrowse);  // cancelled
              EXPECT_EQ(d.GetText(rs::kFolder), folder);
              t.QueueFile(chosen);
              d.UserClick(rs::kBrowse);
              EXPECT_EQ(d.GetText(rs::kFolder), chosen);
              d.UserClick(ui::kIdCancel);
            }});
  const auto& choices = w.toolkit.file_choices();
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_TRUE(choices[0].folder);
  EXPECT_EQ(choices[0].title, "Recording folder");
  EXPECT_EQ(choices[0].suggested_name, folder);
}

TEST_F(RecordingTest, RowsComeAtTheIntervalWhenTheRecordingStartsThePoll) {
  FiveSecondRowsAfter(*this, {});
}

TEST_F(RecordingTest, RowsComeAtTheIntervalWhateverThePhaseOfTheRunningPoll) {
  FiveSecondRowsAfter(*this, {Click(kOnOff), Wait(3300)});
}

TEST_F(RecordingTest, ASecondRecordingNeverOverwritesTheFirst) {
  Run(Connected(4) + Settings("02", false) +
      Steps{Click(kStartRecording), Wait(7000), Click(kStartRecording), Click(kStartRecording),
            Wait(5000), Click(kStartRecording), Click(kOnOff)} +
      ToggleConnection());
  auto files = CsvFiles(folder);
  ASSERT_EQ(files.size(), 2u);
  // Both started within the same few seconds: if they share the time stamp, the second got _2.
  auto first = ReadCsv(files[0]);
  auto second = ReadCsv(files[1]);
  EXPECT_EQ(first.size(), 10u + 3u);  // rows at 2, 4 and 6 s
  EXPECT_GE(second.size(), 10u + 2u);
}

TEST_F(RecordingTest, StartRecordingIsOnlyForAConnectedSensorAndRefusesAnUnusableInterval) {
  // velmor.ini with an interval of one second and a file name with a path in it, as an old or
  // hand-edited file may hold.
  std::vector<uint8_t> ini(160, 0);
  const char* fields[] = {"00", "00", "01"};
  for (int i = 0; i < 3; ++i) std::memcpy(&ini[4 + 3 * i], fields[i], 2);
  std::memcpy(&ini[13], "../x", 4);
  TempWorkingDir::Write(kVelmorIni, ini);
  Run(Steps{OnMain([](CVelmorDlg& d) { EXPECT_FALSE(d.IsEnabled(kStartRecording)); })} +
      Connected(4) +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_TRUE(d.IsEnabled(kStartRecording)); }),
            Click(kStartRecording), OnMain([](CVelmorDlg& d) {
              EXPECT_FALSE(d.recorder().running());
              EXPECT_FALSE(d.polling());
            })} +
      ToggleConnection() +
      Steps{OnMain([](CVelmorDlg& d) { EXPECT_FALSE(d.IsEnabled(kStartRecording)); })});
  ASSERT_EQ(w.toolkit.MessageTexts().size(), 1u);
  EXPECT_NE(w.toolkit.MessageTexts()[0].find("Interval: at least 00:00:02"), std::string::npos)
      << w.toolkit.MessageTexts()[0];
}

// --- the settings dialog and velmor.ini -------------------------------------------------------

std::vector<uint8_t> IniWithRecordSettings() {
  std::vector<uint8_t> ini(160, 0);
  for (size_t i = 0; i < ini.size(); ++i) ini[i] = static_cast<uint8_t>(0xA0 + i % 31);
  ini[0] = 2, ini[1] = ini[2] = ini[3] = 0;  // HART port COM3
  auto put = [&](size_t at, const std::string& text) {
    std::memcpy(&ini[at], text.data(), text.size());
    ini[at + text.size()] = 0;  // bytes after the NUL stay as they are
  };
  put(4, "01");
  put(7, "2");  // one digit, as an older program may have left it
  put(10, "30");
  put(13, "tank");
  put(33, "Before the valve");
  ini[136] = 7, ini[137] = ini[138] = ini[139] = 0;  // "yes", though not 1
  put(140, "");
  return ini;
}

TEST_F(RecordingTest, SettingsDialogShowsTheRecordAndAnUntouchedFieldKeepsEveryByte) {
  const std::vector<uint8_t> before = IniWithRecordSettings();
  TempWorkingDir::Write(kVelmorIni, before);
  Run(Steps{Click(kRecordSettings),
            [&](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              EXPECT_EQ(d.GetText(rs::kHours), "01");
              EXPECT_EQ(d.GetText(rs::kMinutes), "2");
              EXPECT_EQ(d.GetText(rs::kSeconds), "30");
              EXPECT_EQ(d.GetText(rs::kFileName), "tank");
              EXPECT_EQ(d.GetText(rs::kDescription), "Before the valve");
              EXPECT_TRUE(d.IsChecked(rs::kAverage));
              d.UserClick(ui::kIdOk);
            },
            OnMain([&](CVelmorDlg& d) { EXPECT_EQ(d.persistent().record.average, 7); })});
  std::vector<uint8_t> after = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(after.size(), 160u);
  // The password field is never written back (the window clears it); all else as it was.
  for (size_t i = 0; i < 140; ++i) EXPECT_EQ(after[i], before[i]) << "byte " << i;
}

TEST_F(RecordingTest, SettingsDialogWritesEditedFieldsInTheirPlacesAndChecksEveryField) {
  TempWorkingDir::Write(kVelmorIni, IniWithRecordSettings());
  const std::vector<uint8_t> before = IniWithRecordSettings();
  std::string long_description(99, 'd');
  Run(Steps{Click(kRecordSettings), [&](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              struct Bad {
                const char *h, *m, *s, *name;
                std::string folder;
                const char* message;
              } bad[] = {
                  {"00", "00", "01", "tank", folder, "Interval: at least"},
                  {"01", "75", "30", "tank", folder,
                   "Interval minutes: enter a number from 0 to 59."},
                  {"01", "2", "30", "a/b", folder, "File name:"},
                  {"01", "2", "30", "tank", "", "Folder:"},
              };
              for (const Bad& b : bad) {
                d.UserType(rs::kHours, b.h);
                d.UserType(rs::kMinutes, b.m);
                d.UserType(rs::kSeconds, b.s);
                d.UserType(rs::kFileName, b.name);
                d.UserType(rs::kFolder, b.folder);
                w.toolkit.ClearMessages();
                d.UserClick(ui::kIdOk);
                ASSERT_EQ(w.toolkit.MessageTexts().size(), 1u) << b.message;
                EXPECT_EQ(w.toolkit.MessageTexts()[0].rfind(b.message, 0), 0u)
                    << w.toolkit.MessageTexts()[0];
              }
              // Hours, minutes and the file name as they were read: their bytes stay.
              d.UserType(rs::kHours, "01");
              d.UserType(rs::kFileName, "tank");
              d.UserType(rs::kMinutes, "2");
              d.UserType(rs::kSeconds, "5");
              d.UserType(rs::kDescription, long_description);
              d.UserClick(rs::kAverage);
              d.UserType(rs::kFolder, folder + "/sub");
              w.toolkit.ClearMessages();
              d.UserClick(ui::kIdOk);
              EXPECT_TRUE(w.toolkit.MessageTexts().empty())
                  << ::testing::PrintToString(w.toolkit.MessageTexts());
            }});
  EXPECT_TRUE(w.toolkit.messages().empty()) << w.transcript.str();
  std::vector<uint8_t> after = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(after.size(), 160u);
  for (size_t i = 0; i < 13; ++i) {
    // Seconds became "05" and its NUL; minutes and hours kept every byte.
    if (i == 10) {
      EXPECT_EQ(after[10], '0');
      EXPECT_EQ(after[11], '5');
      EXPECT_EQ(after[12], 0);
      break;
    }
    EXPECT_EQ(after[i], before[i]) << i;
  }
  for (size_t i = 13; i < 33; ++i) EXPECT_EQ(after[i], before[i]) << i;  // file name untouched
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[33]), 99), long_description);
  EXPECT_EQ(after[132], 0);
  for (size_t i = 133; i < 136; ++i) EXPECT_EQ(after[i], before[i]) << i;  // not used
  EXPECT_EQ(after[136], 0);                                                // average now off
  // The folder went to our own setting, not into velmor.ini.
  EXPECT_EQ(recording::LoadRecordingFolder(), folder + "/sub");
}

// What can stand in for the file that keeps the recording folder, and why it is then not kept.
struct FolderFileCase {
  const char* name;
  std::function<void(const std::string& path)> make;
  bool full_disk;
  const char* reason;
};
void PrintTo(const FolderFileCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordingFolderFile : public RecordingTest,
                            public ::testing::WithParamInterface<FolderFileCase> {};

// The dialog opens at once (a FIFO is never waited on), the folder chosen holds for this run,
// and why it could not be kept is said once; the file (or a link's target) stays as it was.
TEST_P(RecordingFolderFile, IsNeverWaitedOnNorWrittenThroughAndAFailureIsSaid) {
  const std::string config = (fs::current_path() / "config" / "velmor").string();
  fs::create_directories(config);
  const std::string path = config + "/recording-folder";
  const std::vector<uint8_t> old_text{'/', 'o', 'l', 'd', '\n'};
  TempWorkingDir::Write("target", old_text);
  GetParam().make(path);
  const fs::file_type type = fs::symlink_status(path).type();
  std::optional<vtest::FullDisk> full;
  Run(Steps{Click(kRecordSettings), [&](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              d.UserType(rs::kFolder, folder + "/new");
              w.toolkit.ClearMessages();
              if (GetParam().full_disk) full.emplace();
              d.UserClick(ui::kIdOk);
              full.reset();
              ASSERT_EQ(w.toolkit.MessageTexts().size(), 1u);
              EXPECT_NE(w.toolkit.MessageTexts()[0].find(GetParam().reason), std::string::npos)
                  << w.toolkit.MessageTexts()[0];
            }});
  EXPECT_EQ(fs::symlink_status(path).type(), type);
  if (type == fs::file_type::regular) EXPECT_EQ(TempWorkingDir::Read(path), old_text);
  EXPECT_EQ(TempWorkingDir::Read("target"), old_text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RecordingFolderFile,
    ::testing::Values(
        FolderFileCase{"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, false,
                       "not a regular file"},
        FolderFileCase{
            "Link",
            [](const std::string& p) { fs::create_symlink(fs::current_path() / "target", p); },
            false, "not a regular file"},
        FolderFileCase{"ReadOnly",
                       [](const std::string& p) {
                         fs::copy_file("target", p);
                         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read |
                                                fs::perms::others_read);
                       },
                       false, "read-only"},
        FolderFileCase{"FullDisk", [](const std::string& p) { fs::copy_file("target", p); }, true,
                       "could not be written"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, AShortVelmorIniGivesTheDefaultInterval) {
  TempWorkingDir::Write(kVelmorIni, {1, 0, 0, 0});
  Run(Steps{Click(kRecordSettings), [&](ui::HeadlessToolkit& t) {
              ui::Dialog& d = *t.Topmost();
              EXPECT_EQ(d.GetText(rs::kHours), "00");
              EXPECT_EQ(d.GetText(rs::kMinutes), "00");
              EXPECT_EQ(d.GetText(rs::kSeconds), "05");
              EXPECT_EQ(d.GetText(rs::kFileName), "");
              EXPECT_FALSE(d.IsChecked(rs::kAverage));
              EXPECT_EQ(d.GetText(rs::kFolder), recording::DocumentsFolder());
              d.UserClick(ui::kIdCancel);
            }});
  std::vector<uint8_t> after = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(after.size(), 160u);
  EXPECT_EQ(after[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[4]), 9), std::string("00\0"
                                                                                  "00\0"
                                                                                  "05\0",
                                                                                  9));
}

// --- trend and copy ------------------------------------------------------------------------------

TEST_F(RecordingTest, TheTrendWindowOpensBesideAndIsFedByEveryPoll) {
  Run(Connected(5) +
      Steps{Click(kTrend), OnMain([&](CVelmorDlg&) {
              const auto* trend = w.toolkit.trend();
              ASSERT_NE(trend, nullptr);
              EXPECT_TRUE(trend->open);
              std::vector<Quantity> shown;
              for (const auto& s : trend->setup.series) shown.push_back(s.quantity);
              // No counters; pressure on the second model.
              EXPECT_EQ(std::count(shown.begin(), shown.end(), Quantity::kCounter), 0);
              EXPECT_NE(std::find(shown.begin(), shown.end(), Quantity::kSensorOutput),
                        shown.end());
              for (const auto& s : trend->setup.series) {
                if (s.quantity == Quantity::kSensorOutput) {
                  EXPECT_EQ(s.caption, "Pressure");
                }
              }
            }),
            Click(kOnOff), Wait(10500), OnMain([&](CVelmorDlg& d) {
              EXPECT_EQ(w.toolkit.trend()->samples_added, 4);
              EXPECT_EQ(d.trend_buffer().size(), 4u);
              // The user closes it; the button brings it back.
              w.toolkit.CloseTrend();
            }),
            Click(kTrend), OnMain([&](CVelmorDlg&) {
              EXPECT_TRUE(w.toolkit.trend()->open);
              EXPECT_EQ(w.toolkit.trend()->raised, 1);
            }),
            Click(kOnOff)} +
      ToggleConnection());
  EXPECT_FALSE(w.toolkit.trend()->open);  // gone with the main window
  EXPECT_NE(w.transcript.str().find("open trend \"Trend - "), std::string::npos);
}

// The units of the program's own texts (the recording's header, the trend, the copied window),
// model by model. The second model sends its ambient temperature and analog outputs without a
// unit word: the window shows them as sent (whole degrees, no unit), the program's own texts in
// °C with one decimal and in mA. The hour counters and temperature extremes carry h and °C.
struct UnitsCase {
  const char* name;
  int type;
  bool modbus;  // on the Modbus line with the Modbus module, else on the service kit
  std::vector<std::string> columns;  // the header's value columns
};

class OwnTextUnits : public RecordingTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(OwnTextUnits, NameEveryValuesUnit) {
  const UnitsCase& c = GetParam();
  Steps connect;
  if (c.modbus) {
    sensor = &sensors.OnModbus(sensors.ModbusLine(1), c.type, 17);
    connect = ChooseModbus(17) + ToggleConnection();
  } else {
    connect = Connected(c.type);
  }
  std::string copied;
  Run(connect + Settings("02", false) +
      Steps{Click(kStartRecording), Wait(6500), Click(kTrend), Click(kCopy),
            OnMain([&](CVelmorDlg& d) {
              copied = w.toolkit.clipboard();
              if (c.type != 5) return;
              // The window as the model's own rules have it.
              EXPECT_EQ(d.GetText(kVelocityCaption), "Actual velocity:");
              EXPECT_EQ(d.GetText(kAmbientTemp), "27");
              EXPECT_EQ(d.GetText(kAmbientTempUnit), " ");
              if (c.modbus) {
                EXPECT_EQ(d.GetText(kAnalogOut1), "");
              }
            }),
            Click(kStartRecording), Click(kOnOff)} +
      ToggleConnection());

  auto files = CsvFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  auto rows = ReadCsv(files[0]);
  ASSERT_GE(rows.size(), 11u);
  const std::vector<std::string>& names = rows[9];
  ASSERT_EQ(names.size(), c.columns.size() + 4) << ::testing::PrintToString(names);
  EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end() - 2), c.columns);
  // Temperatures with at least one decimal, whatever the sensor sent.
  for (size_t i = 2; i < names.size(); ++i) {
    if (names[i].find("temperature") == std::string::npos) continue;
    EXPECT_NE(rows[10][i].find('.'), std::string::npos) << names[i] << " " << rows[10][i];
  }

  // The trend's series: the same units (the counters are not plotted).
  std::vector<std::string> series;
  for (const recording::Column& s : w.toolkit.trend()->setup.series)
    series.push_back(s.caption + " [" + s.unit + "]");
  std::vector<std::string> plotted;
  for (const std::string& n : c.columns)
    if (n.rfind("Consumption counter", 0) != 0) plotted.push_back(n);
  EXPECT_EQ(series, plotted);

  for (const char* line : {"Operating hours: ", "Since last reset: "}) {
    const size_t at = copied.find(line);
    ASSERT_NE(at, std::string::npos) << copied;
    EXPECT_EQ(copied.substr(copied.find('\n', at) - 2, 2), " h") << copied.substr(at, 40);
  }
  for (const char* line : {"Max ambient temp.: ", "Min ambient temp.: ", "Max medium temp.: "}) {
    const size_t at = copied.find(line);
    ASSERT_NE(at, std::string::npos) << copied;
    EXPECT_EQ(copied.substr(copied.find('\n', at) - 4, 4), " °C") << copied.substr(at, 40);
  }
  EXPECT_NE(copied.find(c.type == 5 ? "\nAmbient temperature: 27 °C\n" : "\nAmbient temperature: "),
            std::string::npos)
      << copied;
  EXPECT_EQ(copied.find("[ ]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Models, OwnTextUnits,
    ::testing::Values(
        UnitsCase{"MainModel",
                  4,
                  false,
                  {"Flow rate [Nm3/h]", "Standard velocity [Nm/s]",
                   "Consumption counter (standard) [Nm3]", "Consumption counter (reverse) [Nm3]",
                   "Medium temperature [°C]", "Ambient temperature [°C]", "Sensor output [mV]",
                   "Analog Output 1 [mA]", "Analog Output 2 [mA]"}},
        UnitsCase{"SecondModelOnModbus",
                  5,
                  true,
                  {"Flow rate [Nm3/h]", "Actual velocity [Nm/s]",
                   "Consumption counter (standard) [Nm3]", "Consumption counter (reverse) [Nm3]",
                   "Medium temperature [°C]", "Ambient temperature [°C]", "Pressure [bar]"}},
        UnitsCase{
            "SecondModelWithAnalogModule",
            5,
            false,
            {"Flow rate [Nm3/h]", "Actual velocity [Nm/s]", "Consumption counter (standard) [Nm3]",
             "Consumption counter (reverse) [Nm3]", "Medium temperature [°C]",
             "Ambient temperature [°C]", "Pressure [bar]", "Analog Output 1 [mA]"}}),
    [](const ::testing::TestParamInfo<UnitsCase>& i) { return std::string(i.param.name); });

TEST_F(RecordingTest, CopyPutsTheSystemInformationAndTheOnlineValuesOnTheClipboard) {
  Run(Connected(4) +
      Steps{Click(kCopy), OnMain([&](CVelmorDlg&) {
              const std::string& text = w.toolkit.clipboard();
              EXPECT_EQ(
                  text.rfind("Connected to Boiler 3 via service kit\n\nSystem information\n", 0),
                  0u)
                  << text;
              EXPECT_NE(text.find("Serial no.: 20261213\n"), std::string::npos) << text;
              EXPECT_NE(text.find("Device name: Boiler 3\n"), std::string::npos);
              EXPECT_EQ(text.find("Online values"), std::string::npos);  // polling is off
            }),
            Click(kOnOff), Wait(4500), Click(kCopy), OnMain([&](CVelmorDlg& d) {
              const std::string& text = w.toolkit.clipboard();
              EXPECT_NE(text.find("\nOnline values\nFlow rate: " + d.GetText(kFlow) + " " +
                                  d.GetText(kFlowUnit) + "\n"),
                        std::string::npos)
                  << text;
              EXPECT_NE(text.find("Standard velocity: "), std::string::npos) << text;
              EXPECT_NE(text.find("Analog Output 2: "), std::string::npos) << text;
            }),
            Click(kOnOff)} +
      ToggleConnection());
  EXPECT_NE(w.transcript.str().find("clipboard \"Connected to Boiler 3"), std::string::npos);
}

}  // namespace
}  // namespace app
