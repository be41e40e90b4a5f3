// The folder of the state files: the working directory when it holds them, else the user's
// folder; and the main window keeping every state file there.
#include "app/state_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/tests/main_window_fixture.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct StateFolderTest : ::testing::Test {
  TempWorkingDir dir;
  std::string root = dir.path();

  std::string Make(const std::string& relative) {
    fs::create_directories(root + "/" + relative);
    return root + "/" + relative;
  }
  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }
};

struct ChoiceCase {
  const char* name;
  const char* file_in_working_directory;  // nullptr: none
  const char* xdg_config_home;            // "@" stands for the test's folder
  const char* home;
  const char* expected;  // "@" stands for the test's folder; "" for no folder at all
  bool working_directory;
};

class Choice : public StateFolderTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, FollowsTheWorkingDirectoryThenXdgThenHome) {
  const ChoiceCase& c = GetParam();
  auto expand = [&](std::string s) {
    if (!s.empty() && s[0] == '@') s = root + s.substr(1);
    return s;
  };
  std::string cwd = Make("work");
  if (c.file_in_working_directory) Touch(cwd + "/" + c.file_in_working_directory);
  StateFolder f = ChooseStateFolder({cwd, expand(c.xdg_config_home), expand(c.home)});
  EXPECT_EQ(f.path, c.working_directory ? cwd : expand(c.expected));
  EXPECT_EQ(f.working_directory, c.working_directory);
  // Deciding creates nothing.
  EXPECT_FALSE(fs::exists(root + "/config"));
  EXPECT_FALSE(fs::exists(root + "/home/.config"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Choice,
    ::testing::Values(
        ChoiceCase{"velmor_ini", "velmor.ini", "@/config", "@/home", "", true},
        ChoiceCase{"mode_file", "CommunicationMode.ini", "@/config", "@/home", "", true},
        ChoiceCase{"parameters", "CommParameter.ini", "", "@/home", "", true},
        // Other files do not make a folder a state folder.
        ChoiceCase{"mbus_file_only", "lumenmbusconfig.dat", "@/config", "@/home", "@/config/velmor",
                   false},
        ChoiceCase{"help_only", "Service software LUMEN.chm", "@/config", "@/home",
                   "@/config/velmor", false},
        ChoiceCase{"xdg", nullptr, "@/config", "@/home", "@/config/velmor", false},
        ChoiceCase{"xdg_trailing_slash", nullptr, "@/config/", "@/home", "@/config/velmor", false},
        ChoiceCase{"home", nullptr, "", "@/home", "@/home/.config/velmor", false},
        // A relative XDG_CONFIG_HOME is not valid and is ignored.
        ChoiceCase{"relative_xdg", nullptr, "config", "@/home", "@/home/.config/velmor", false},
        ChoiceCase{"nowhere", nullptr, "", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateFolderTest, FirstStartCreatesThePrivateFolderAndItsParents) {
  StateFolder f{root + "/config/deeper/velmor", false};
  std::string error;
  ASSERT_TRUE(PrepareStateFolder(f, error)) << error;
  for (const char* folder : {"/config", "/config/deeper", "/config/deeper/velmor"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root + folder).c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // A later start finds it and leaves it as the user set it.
  fs::permissions(f.path, fs::perms(0750));
  ASSERT_TRUE(PrepareStateFolder(f, error)) << error;
  EXPECT_EQ(fs::status(f.path).permissions(), fs::perms(0750));
}

TEST_F(StateFolderTest, AFolderThatCannotBeMadeIsReported) {
  Touch(root + "/config");  // a file where the folder should be
  std::string error;
  EXPECT_FALSE(PrepareStateFolder({root + "/config/velmor", false}, error));
  EXPECT_NE(error.find(root + "/config"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(PrepareStateFolder({"", false}, error));
  EXPECT_NE(error.find("HOME"), std::string::npos) << error;
  // The working directory is used as it is.
  EXPECT_TRUE(PrepareStateFolder({root + "/missing", true}, error));
  EXPECT_FALSE(fs::exists(root + "/missing"));
}

TEST_F(StateFolderTest, ShareFolderBesideTheProgramsBinFolder) {
  EXPECT_EQ(ShareFolderOf("/usr/bin/velmor"), "/usr/share/velmor");
  EXPECT_EQ(ShareFolderOf("/tmp/root/usr/bin/velmor"), "/tmp/root/usr/share/velmor");
  EXPECT_EQ(ShareFolderOf("velmor"), "");
}

TEST_F(StateFolderTest, HelpDocumentFromTheStateFolderElseTheShareFolder) {
  std::string state = Make("state");
  std::string share = Make("share");
  // Neither: the state folder's path, which the viewer reports as not found.
  EXPECT_EQ(HelpDocumentPath(state, share), state + "/" + kHelpDocument);
  Touch(share + "/" + kHelpDocument);
  EXPECT_EQ(HelpDocumentPath(state, share), share + "/" + kHelpDocument);
  EXPECT_EQ(HelpDocumentPath(state, ""), state + "/" + kHelpDocument);
  Touch(state + "/" + kHelpDocument);
  EXPECT_EQ(HelpDocumentPath(state, share), state + "/" + kHelpDocument);
}

TEST_F(StateFolderTest, HelpTextNamesTheFolderOfThisRun) {
  std::string text = DescribeFiles({root + "/config/velmor", false}, "");
  EXPECT_NE(text.find("State folder of this run: " + root + "/config/velmor (the user's folder)"),
            std::string::npos)
      << text;
  text = DescribeFiles({root, true}, "");
  EXPECT_NE(text.find(root + " (the working directory, which holds state files)"),
            std::string::npos)
      << text;
}

// The main window given a state folder other than the working directory keeps every file there.
struct WindowStateFolder : MainWindowTest {
  std::string folder;
  void SetUp() override {
    folder = w.dir.path() + "/state";
    fs::create_directory(folder);
    w.context.state_folder = folder;
  }
};

TEST_F(WindowStateFolder, ReadsAndWritesItsFilesThereOnly) {
  TempWorkingDir::Write(folder + "/" + kCommunicationModeIni, {1});
  TempWorkingDir::Write(folder + "/" + kCommParameterIni,
                        vtest::CommParameterBytes({1, 4, 0, 0, 0, 0, 0}));
  Run(Steps{OnMain([&](CVelmorDlg& d) {
        EXPECT_TRUE(d.IsEnabled(kConnect));
        EXPECT_EQ(d.service_kit_port_index(), 4);
      })} +
      ChooseModbus(17) + Steps{Click(kHelp)});
  for (const char* name : {kVelmorIni, kCommunicationModeIni, kCommParameterIni, kHartDeviceNoIni,
                           kManualModbusDeviceNoIni}) {
    EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
    EXPECT_FALSE(TempWorkingDir::Exists(name)) << name;
  }
  EXPECT_EQ(TempWorkingDir::Read(folder + "/" + kCommunicationModeIni), (std::vector<uint8_t>{4}));
  auto params = ReadCommParameters(folder + "/" + kCommParameterIni);
  ASSERT_TRUE(params.has_value());
  EXPECT_EQ(params->mode, 4);
  EXPECT_EQ(params->address, 17);
  EXPECT_EQ(w.shell.opened, (std::vector<std::string>{folder + "/" + kHelpDocument}));
}

}  // namespace
}  // namespace app
