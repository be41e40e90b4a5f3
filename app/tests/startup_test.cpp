// Start-up, the state files and the window's own commands, on the headless toolkit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/velmor_app.h"
#include "app/velmor_dlg.h"
#include "platform/port_map.h"
#include "resources/main_window_ids.h"
#include "testing/app_world.h"
#include "testing/file_faults.h"
#include "velmor_version.h"

namespace app {
namespace {

using namespace res::main_window;
using vtest::TempWorkingDir;

// Every test gets a fresh vtest::AppWorld: the window and app are built from its context, and its
// toolkit, transport, shell, bluetooth and transcript members are checked after the run.
struct StartupTest : ::testing::Test {
  vtest::AppWorld w;

  // Runs the main window; `check` sees it once it is up, then the window is closed.
  void RunMainWindow(const std::function<void(CVelmorDlg&)>& check) {
    CVelmorDlg dlg(w.context);
    // Both steps are queued before DoModal, which runs them in order inside its loop: first the
    // check on the live window, then Quit, so DoModal returns and the window has saved its state
    // files before the caller's later checks.
    w.Step([&](ui::HeadlessToolkit&) { check(dlg); });
    w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
    dlg.DoModal();
    // Every run through this helper also requires the window's missing_ids() to be empty after it
    // closes.
    EXPECT_TRUE(dlg.missing_ids().empty());
  }
};

// With no state files at all, no channel is chosen, so Connect, On/Off and every device command
// are grey, while Properties, Help and Exit stay usable.
TEST_F(StartupTest, FirstStartInAnEmptyDirectory) {
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_EQ(dlg.channel_mode(), transport::kModeNone);
    EXPECT_EQ(dlg.device_type(), 1);
    EXPECT_FALSE(dlg.IsEnabled(kConnect));
    EXPECT_FALSE(dlg.IsEnabled(kOnOff));
    EXPECT_TRUE(dlg.IsEnabled(kProperties));
    EXPECT_TRUE(dlg.IsEnabled(kHelp));
    EXPECT_TRUE(dlg.IsEnabled(kExit));
    for (int id : {kAnalogOutput, kDisplay, kFlowSettings, kZeroFlowCal, kZeroPressureCal,
                   kCommSetting, kClear, kSetName}) {
      EXPECT_FALSE(dlg.IsEnabled(id)) << id;
    }
    // Connect is grey: the banner says what to do first.
    EXPECT_EQ(dlg.GetText(kBanner),
              "Choose the sensor's channel under Properties, then press Connect.");
    // Recording seconds default to the two characters 05 plus a terminating zero; hours and
    // minutes default to 00, as the short velmor.ini test shows.
    EXPECT_EQ(dlg.persistent().record.seconds, (std::array<char, 3>{'0', '5', 0}));
    // The two session lists are created at start, even in an empty directory, and are checked
    // while the window is still up.
    EXPECT_TRUE(TempWorkingDir::Exists(kHartDeviceNoIni));
    EXPECT_TRUE(TempWorkingDir::Exists(kManualModbusDeviceNoIni));
  });
  // A first start shows no message; at the end velmor.ini is written as a full 160-byte record and
  // CommunicationMode.ini as the single byte 0, the no-channel mode.
  EXPECT_TRUE(w.toolkit.messages().empty());
  EXPECT_EQ(TempWorkingDir::Read(kVelmorIni).size(), 160u);
  EXPECT_EQ(TempWorkingDir::Read(kCommunicationModeIni), (std::vector<uint8_t>{0}));
}

// A stored channel is named in the banner with the device behind its COM name.
TEST_F(StartupTest, AStoredChannelIsNamedInTheBannerWithItsDevice) {
  // Mode byte 1 is the service-kit channel; the parameter record repeats the mode in its first
  // field and holds the port index in its second.
  TempWorkingDir::Write(kCommunicationModeIni, {1});
  TempWorkingDir::Write(kCommParameterIni, vtest::CommParameterBytes({1, 1, 0, 0, 0, 0, 0}));
  platform::PortMap ports;
  // The stored port index 1 is shown as COM2, and the override keyed by 2 supplies the device path
  // printed in brackets after it.
  ports.SetOverride(2, "/dev/ttyUSB7");
  w.context.port_map = &ports;
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_TRUE(dlg.IsEnabled(kConnect));
    EXPECT_EQ(dlg.GetText(kBanner), "Not connected. Channel: Service kit COM2 (/dev/ttyUSB7)");
  });
}

TEST_F(StartupTest, HartChannelRestoresPortAddressAndPreambles) {
  // Mode 3 is HART: the record {3, 2, 5, 0, 0, 0, 7} restores port index 2, polling address 5 and
  // 7 preambles, and the preamble count also reaches the transport.
  TempWorkingDir::Write(kCommunicationModeIni, {3});
  TempWorkingDir::Write(kCommParameterIni, vtest::CommParameterBytes({3, 2, 5, 0, 0, 0, 7}));
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_TRUE(dlg.IsEnabled(kConnect));
    EXPECT_EQ(dlg.channel_mode(), transport::kModeHart);
    EXPECT_EQ(dlg.persistent().hart_port_index, 2);
    EXPECT_EQ(dlg.hart_polling_address(), 5);
    EXPECT_EQ(dlg.hart_preambles(), 7);
    EXPECT_EQ(w.transport.state.hart_preambles, 7);
  });
  // The mode byte read at start is written back unchanged at the end.
  EXPECT_EQ(TempWorkingDir::Read(kCommunicationModeIni), (std::vector<uint8_t>{3}));
}

TEST_F(StartupTest, ServiceKitChannelRestoresItsPort) {
  TempWorkingDir::Write(kCommunicationModeIni, {1});
  // For the service kit only the port index, here 4, is taken from the record.
  TempWorkingDir::Write(kCommParameterIni, vtest::CommParameterBytes({1, 4, 0, 0, 0, 0, 0}));
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_TRUE(dlg.IsEnabled(kConnect));
    EXPECT_EQ(dlg.service_kit_port_index(), 4);
  });
}

// One start with hand-made state files; name becomes the test's suffix, write_params false leaves
// CommParameter.ini absent, and mode is the channel number expected after start.
struct DamagedCase {
  const char* name;
  std::vector<uint8_t> mode_file;
  std::vector<uint8_t> params_file;
  bool write_params;
  uint8_t mode;
};

class DamagedFiles : public StartupTest, public ::testing::WithParamInterface<DamagedCase> {};

// Channels whose parameters are not restored, and damaged files: Connect stays disabled, no
// message, no crash.
TEST_P(DamagedFiles, LeaveConnectDisabled) {
  const DamagedCase& c = GetParam();
  TempWorkingDir::Write(kCommunicationModeIni, c.mode_file);
  if (c.write_params) TempWorkingDir::Write(kCommParameterIni, c.params_file);
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_FALSE(dlg.IsEnabled(kConnect));
    // The channel number survives even where its parameters do not: the Modbus and Bluetooth cases
    // keep modes 4 and 2 with Connect grey, while a mode file that cannot be read leaves 0.
    EXPECT_EQ(transport::NumberOfChannel(dlg.channel_mode()), c.mode);
  });
  EXPECT_TRUE(w.toolkit.messages().empty());
}

// A six-byte record, port 77 or -1, 9999 preambles, a three-byte mode file and an empty one each
// count as damaged; only the Modbus and Bluetooth cases carry a valid record that is still not
// restored.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFiles,
    ::testing::Values(
        DamagedCase{"modbus", {4}, vtest::CommParameterBytes({4, 0, 1, 3, 0, 0, 0}), true, 4},
        DamagedCase{"bluetooth", {2}, vtest::CommParameterBytes({2, 0, 0, 0, 0, 0, 0}), true, 2},
        DamagedCase{"no_params", {1}, {}, false, 1},
        DamagedCase{"short_params", {1}, {1, 0, 0, 0, 2, 0}, true, 1},
        DamagedCase{
            "port_out_of_range", {1}, vtest::CommParameterBytes({1, 77, 0, 0, 0, 0, 0}), true, 1},
        DamagedCase{
            "negative_port", {3}, vtest::CommParameterBytes({3, -1, 5, 0, 0, 0, 5}), true, 3},
        DamagedCase{"preambles_out_of_range",
                    {3},
                    vtest::CommParameterBytes({3, 1, 5, 0, 0, 0, 9999}),
                    true,
                    3},
        DamagedCase{"garbage_mode",
                    {0xC8, 1, 2},
                    vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}),
                    true,
                    0},
        DamagedCase{"empty_mode", {}, vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}), true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A velmor.ini of four bytes restores only the leading port index; the recording time falls back
// to 00:00:05, and the file is saved back at its full 160 bytes with byte 0 kept.
TEST_F(StartupTest, ShortVelmorIniRestoresThePortIndexOnly) {
  TempWorkingDir::Write(kVelmorIni, {6, 0, 0, 0});
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_EQ(dlg.persistent().hart_port_index, 6);
    EXPECT_EQ(dlg.persistent().record.hours, (std::array<char, 3>{'0', '0', 0}));
    EXPECT_EQ(dlg.persistent().record.minutes, (std::array<char, 3>{'0', '0', 0}));
    EXPECT_EQ(dlg.persistent().record.seconds, (std::array<char, 3>{'0', '5', 0}));
  });
  auto saved = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(saved.size(), 160u);
  EXPECT_EQ(saved[0], 6);
}

// The contents left by an earlier run are discarded while the window starts, not at its end.
TEST_F(StartupTest, OldSessionListsAreEmptiedAtStart) {
  TempWorkingDir::Write(kHartDeviceNoIni, {1, 2, 3, 4});
  TempWorkingDir::Write(kManualModbusDeviceNoIni, {9});
  RunMainWindow([&](CVelmorDlg&) {
    EXPECT_TRUE(TempWorkingDir::Read(kHartDeviceNoIni).empty());
    EXPECT_TRUE(TempWorkingDir::Read(kManualModbusDeviceNoIni).empty());
  });
}

TEST_F(StartupTest, RecordingSettingsSurviveARunAndThePasswordIsNotStored) {
  // The record as this test lays it out: port index at byte 0, hours, minutes and seconds as two
  // digits each at 4, 7 and 10, a nine-byte description at 33, a byte set at 136 and a
  // four-character password at 140.
  std::vector<uint8_t> ini(160, 0);
  ini[0] = 1;
  for (int i = 0; i < 2; ++i) ini[4 + i] = '1', ini[7 + i] = '2', ini[10 + i] = '3';
  const char* desc = "tank farm";
  std::copy(desc, desc + 9, ini.begin() + 33);
  ini[136] = 1;
  const char* pw = "pavo";
  std::copy(pw, pw + 4, ini.begin() + 140);
  TempWorkingDir::Write(kVelmorIni, ini);
  RunMainWindow([](CVelmorDlg&) {});
  // The first 140 bytes come back exactly as written, and bytes 140 to 159, where the password
  // was, are saved as zeros.
  auto saved = TempWorkingDir::Read(kVelmorIni);
  ASSERT_EQ(saved.size(), 160u);
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + 140, ini.begin()));
  EXPECT_TRUE(std::all_of(saved.begin() + 140, saved.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(StartupTest, EmptyCommandLineSetsTheLineOverride) {
  {
    // The first app lives in its own block, so it is destroyed before the second world and app are
    // made; Run(true) sets the transport's line override and Run(false) leaves it clear.
    CVelmorApp app(w.context);
    w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
    app.Run(true);
    EXPECT_TRUE(w.transport.state.line_override);
  }
  vtest::AppWorld other;
  CVelmorApp app(other.context);
  other.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
  app.Run(false);
  EXPECT_FALSE(other.transport.state.line_override);
}

TEST_F(StartupTest, ExitAndCloseDeleteTheModbusListAndEndWithTheirResults) {
  TempWorkingDir::Write(kModbusDeviceNoIni, {1});
  CVelmorDlg dlg(w.context);
  // Clicking Exit ends the window with kIdOk, deletes ModbusDeviceNo.ini and causes exactly one
  // Bluetooth cleanup.
  w.Step([](ui::HeadlessToolkit& t) { t.Topmost()->UserClick(kExit); });
  EXPECT_EQ(dlg.DoModal(), ui::kIdOk);
  EXPECT_FALSE(TempWorkingDir::Exists(kModbusDeviceNoIni));
  EXPECT_EQ(std::count(w.bluetooth.events().begin(), w.bluetooth.events().end(), "cleanup"), 1);

  // A second window on the same world, ended by the toolkit's Quit, returns kIdCancel instead.
  CVelmorDlg again(w.context);
  w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
  EXPECT_EQ(again.DoModal(), ui::kIdCancel);
}

TEST_F(StartupTest, WindowMenuOffersAboutWhichOpensDialog100) {
  CVelmorDlg dlg(w.context);
  w.Step([&](ui::HeadlessToolkit&) {
    // The window menu holds one entry, About with command 16; command 32 opens nothing, and 16
    // opens dialog 100, which the next step closes with OK.
    auto menu = w.toolkit.SystemMenu(dlg);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].first, "&About Velmor...");
    EXPECT_EQ(menu[0].second, 16);
    dlg.OnSysCommand(32);  // not ours: nothing opens
    dlg.OnSysCommand(16);
  });
  w.Step([](ui::HeadlessToolkit& t) { t.Topmost()->UserClick(ui::kIdOk); });
  w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
  dlg.DoModal();
  // The transcript records each dialog opened with its id and title and closed with its id and
  // result: About closes with 1 inside the main window, which then closes with 2.
  EXPECT_EQ(w.transcript.str(), "open 102 \"Service Software LUMEN  V" VELMOR_VERSION
                                "\"\n"
                                "open 100 \"About Velmor\"\nclose 100 1\n"
                                "close 102 2\n");
}

// A FIFO in velmor.ini's place once blocked the start for good, and a link named like a state
// file had its target emptied: neither is read nor written now, and the user is told once.
TEST_F(StartupTest, StateFilesThatAreNotRegularFilesAreLeftAloneWithOneMessage) {
  namespace fs = std::filesystem;
  // velmor.ini is a FIFO and two state names are links to one regular file; CommParameter.ini
  // alone is regular, but with no readable mode file no channel is restored.
  ASSERT_EQ(::mkfifo(kVelmorIni, 0644), 0);
  const std::vector<uint8_t> target{'k', 'e', 'e', 'p'};
  TempWorkingDir::Write("target", target);
  fs::create_symlink("target", kHartDeviceNoIni);
  fs::create_symlink("target", kCommunicationModeIni);
  TempWorkingDir::Write(kCommParameterIni, vtest::CommParameterBytes({1, 4, 0, 0, 0, 0, 0}));
  RunMainWindow([&](CVelmorDlg& dlg) {
    EXPECT_EQ(dlg.channel_mode(), transport::kModeNone);
    EXPECT_FALSE(dlg.IsEnabled(kConnect));
  });
  // All the names left alone share one message, and afterwards the FIFO is still a FIFO, the links
  // are still links and their target still holds keep.
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{
                "Not a regular file, left alone (settings are neither read from it nor saved to "
                "it):\nvelmor.ini\nCommunicationMode.ini\nHartDeviceNo.ini"}));
  EXPECT_EQ(fs::symlink_status(kVelmorIni).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(kHartDeviceNoIni));
  EXPECT_TRUE(fs::is_symlink(kCommunicationModeIni));
  EXPECT_EQ(TempWorkingDir::Read("target"), target);
  // The regular ones are handled as always.
  EXPECT_TRUE(TempWorkingDir::Read(kManualModbusDeviceNoIni).empty());
}

// The state files kept in the user's folder ($XDG_CONFIG_HOME/velmor, not the working directory):
// a link, FIFO or folder there, and a read-only file, are named at the start by their paths, and
// none of them is written at the end.
TEST_F(StartupTest, StateFilesLeftAloneInTheUsersFolderAreNamedAtTheStart) {
  namespace fs = std::filesystem;
  const std::string folder = w.dir.path() + "/config/velmor";
  fs::create_directories(folder);
  w.context.state_folder = folder;
  // The working directory's own files are not the ones in use.
  TempWorkingDir::Write(kVelmorIni, std::vector<uint8_t>(160, 0));
  // In the user's folder velmor.ini is a FIFO, VelmorConnection.conf a link to a working-directory
  // file, CommParameter.ini a folder, and CommunicationMode.ini a read-only file holding the
  // unknown mode 7.
  ASSERT_EQ(::mkfifo((folder + "/" + kVelmorIni).c_str(), 0644), 0);
  TempWorkingDir::Write("target", {'k', 'e', 'e', 'p'});
  fs::create_symlink(w.dir.path() + "/target", folder + "/VelmorConnection.conf");
  fs::create_directory(folder + "/" + kCommParameterIni);
  // An unknown channel: the window would write 0 over it.
  const std::string mode = folder + "/" + kCommunicationModeIni;
  std::ofstream(mode).put(7);
  fs::permissions(mode, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunMainWindow([&](CVelmorDlg& dlg) { EXPECT_EQ(dlg.channel_mode(), transport::kModeNone); });
  // One message in two paragraphs: first the files that are not regular, named by full path, then
  // the read-only ones, which are still read.
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{
                "Not a regular file, left alone (settings are neither read from it nor saved to "
                "it):\n" +
                folder + "/velmor.ini\n" + folder + "/CommParameter.ini\n" + folder +
                "/VelmorConnection.conf\n\nRead-only, kept as it is (settings are read from it "
                "but not saved to it):\n" +
                folder + "/CommunicationMode.ini"}));
  EXPECT_EQ(fs::symlink_status(folder + "/" + kVelmorIni).type(), fs::file_type::fifo);
  // After the end-of-run save, the read-only mode file still holds 7 and the link's target keeps
  // its contents.
  EXPECT_EQ(TempWorkingDir::Read(mode), (std::vector<uint8_t>{7}));
  EXPECT_EQ(TempWorkingDir::Read("target"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

// The window's state written at its end on a full disk: said once, and the old files stay whole.
TEST_F(StartupTest, StateThatCannotBeSavedAtTheEndIsSaidAndTheOldFilesKept) {
  const std::vector<uint8_t> old_ini(160, 'x');
  TempWorkingDir::Write(kVelmorIni, old_ini);
  TempWorkingDir::Write(kCommunicationModeIni, {7});
  std::optional<vtest::FullDisk> full;
  // The disk fills only once the window is up, so start-up reads normally and only the end-of-run
  // save fails; reset() ends the condition before the checks.
  RunMainWindow([&](CVelmorDlg&) { full.emplace(); });
  full.reset();
  // Both files that fail share one message, and each keeps its old contents: the 160 x bytes and
  // the mode 7.
  EXPECT_EQ(w.toolkit.MessageTexts(),
            (std::vector<std::string>{"The settings could not be saved (the next start uses the "
                                      "old ones):\nvelmor.ini\nCommunicationMode.ini"}));
  EXPECT_EQ(TempWorkingDir::Read(kVelmorIni), old_ini);
  EXPECT_EQ(TempWorkingDir::Read(kCommunicationModeIni), (std::vector<uint8_t>{7}));
}

// The result the host's shell reports for opening the help document, and the message expected for
// it; nullptr means no message at all.
struct HelpCase {
  platform::ShellResult result;
  const char* message;
};

class HelpMessages : public StartupTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpMessages, EachFailureOfTheHostHasItsMessage) {
  w.shell.result = GetParam().result;
  RunMainWindow([&](CVelmorDlg& dlg) { dlg.UserClick(kHelp); });
  // Whatever the result, the help document is opened exactly once, from the working directory
  // under the name Service software LUMEN.chm.
  ASSERT_EQ(w.shell.opened,
            (std::vector<std::string>{w.dir.path() + "/Service software LUMEN.chm"}));
  if (GetParam().message) {
    EXPECT_EQ(w.toolkit.MessageTexts(), (std::vector<std::string>{GetParam().message}));
  } else {
    EXPECT_TRUE(w.toolkit.messages().empty());
  }
}

// Success shows nothing; each failure has its own text, and the generic error text begins with a
// space.
INSTANTIATE_TEST_SUITE_P(
    Results, HelpMessages,
    ::testing::Values(HelpCase{platform::ShellResult::kOk, nullptr},
                      HelpCase{platform::ShellResult::kOutOfMemory, "Out of memory !"},
                      HelpCase{platform::ShellResult::kFileNotFound, "File not found !"},
                      HelpCase{platform::ShellResult::kPathNotFound, "Path not found !"},
                      HelpCase{platform::ShellResult::kBadFormat, "Bad Format !"},
                      HelpCase{platform::ShellResult::kError, " Error !"}));

}  // namespace
}  // namespace app
