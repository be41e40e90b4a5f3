// The desktop shell with a stand-in xdg-open first on the PATH, so that what it is handed and
// how its answer is read can be seen without a desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder put at the front of PATH, so the shell finds the
// xdg-open script written there before any system one. TearDown restores PATH and removes the
// folder.
struct DesktopShellTest : ::testing::Test {
  fs::path dir;
  std::string old_path;

  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/velmor-shell-XXXXXX";
    dir = mkdtemp(tmpl);
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
  }
  // An xdg-open that notes its argument and then runs `body`.
  void StandIn(const std::string& body) {
    fs::path script = dir / "xdg-open";
    // printf '%s' writes $1 exactly, with no trailing newline, so Opened() can be compared with a
    // path directly.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << (dir / "opened").string()
                          << "'\n"
                          << body << "\n";
    // Without the execute bit the script could not be run.
    chmod(script.c_str(), 0755);
  }
  // Empty when the script never ran, because the file then does not exist.
  std::string Opened() {
    std::ifstream in(dir / "opened");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path Document(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }
};

TEST_F(DesktopShellTest, AMissingFileOrFolderIsReportedWithoutAskingTheDesktop) {
  StandIn("exit 0");
  DesktopShell shell;
  // none.chm sits in an existing folder and gives kFileNotFound; no/where.chm has a missing parent
  // and gives kPathNotFound. Neither reaches xdg-open.
  EXPECT_EQ(shell.OpenDocument((dir / "none.chm").string()), ShellResult::kFileNotFound);
  EXPECT_EQ(shell.OpenDocument((dir / "no" / "where.chm").string()), ShellResult::kPathNotFound);
  EXPECT_EQ(Opened(), "");
}

TEST_F(DesktopShellTest, TheViewersAnswerDecides) {
  fs::path doc = Document("manual.pdf", "%PDF-1.4");
  DesktopShell shell;
  StandIn("exit 0");
  EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kOk);
  EXPECT_EQ(Opened(), doc.string());
  // The script's exit status is mapped: 2 to kFileNotFound, 3 to kError.
  StandIn("exit 2");
  EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kFileNotFound);
  StandIn("exit 3");
  EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kError);
}

TEST_F(DesktopShellTest, AWebPageGoesToTheBrowserUnderAnHtmlName) {
  // The .chm file holds HTML, so the script receives a symlink renamed .html that points at it.
  // The test removes the alias folder itself while the shell is still alive.
  fs::path doc = Document("Service software LUMEN.chm", "<!DOCTYPE html>\n<html></html>\n");
  StandIn("exit 0");
  DesktopShell shell;
  EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kOk);
  fs::path alias = Opened();
  EXPECT_EQ(alias.filename(), "Service software LUMEN.html");
  EXPECT_EQ(fs::read_symlink(alias), doc);
  fs::remove_all(alias.parent_path());
}

// Every Help click once left a folder behind in /tmp: now one folder serves them all and goes
// when the program ends.
TEST_F(DesktopShellTest, TheAliasFolderIsMadeOnceAndRemovedAtTheEnd) {
  fs::path doc = Document("Service software LUMEN.chm", "<html></html>\n");
  // Lower-case "<!doctype" must be recognised as HTML too.
  fs::path other = Document("second.chm", "<!doctype html>\n");
  StandIn("exit 0");
  fs::path folder;
  {
    DesktopShell shell;
    EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kOk);
    folder = fs::path(Opened()).parent_path();
    EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kOk);
    EXPECT_EQ(fs::path(Opened()).parent_path(), folder);
    EXPECT_EQ(shell.OpenDocument(other.string()), ShellResult::kOk);
    EXPECT_EQ(fs::path(Opened()), folder / "second.html");
    EXPECT_EQ(fs::read_symlink(folder / "Service software LUMEN.html"), doc);
  }
  // The shell's destruction at the closing brace has removed the alias folder.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(doc));  // the document itself stays
}

TEST_F(DesktopShellTest, AViewerThatStaysCountsAsOpenedAfterAFewSeconds) {
  fs::path doc = Document("manual.pdf", "%PDF-1.4");
  // The viewer keeps running for 4 s. OpenDocument must report kOk after at least 2.9 s and before
  // 6 s, without waiting for the viewer to exit.
  StandIn("sleep 4");
  DesktopShell shell;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(shell.OpenDocument(doc.string()), ShellResult::kOk);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(2900));
  EXPECT_LT(waited, std::chrono::milliseconds(6000));
}

}  // namespace
}  // namespace platform
