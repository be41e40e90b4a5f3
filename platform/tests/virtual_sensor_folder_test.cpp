/*
 * These tests check where the virtual sensor folder is placed and how claiming it creates a
 * private folder and records this process's pid. They also check that a claim clears what a dead
 * velmor-sim left, and that folders that are not safely the user's own are refused. The last test
 * checks how PortMap resolves COM names from the folder only while its liveness callback returns
 * true. Each test works inside a TempWorkingDir, so the folders are created under fresh current
 * paths.
 */
#include "platform/virtual_sensor_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/port_map.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using vtest::TempWorkingDir;

// A pid no process has: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Reaping matters: a zombie still answers kill(pid, 0), so an unreaped child would still look
  // alive.
  waitpid(child, nullptr, 0);
  return child;
}

void WritePid(const fs::path& folder, pid_t pid) {
  // The newline-terminated decimal form is the one PidInFolder accepts.
  std::ofstream(folder / kVirtualSensorPidFile) << pid << "\n";
}

TEST(VirtualSensorFolder, FolderForTheEnvironment) {
  // Only an absolute runtime directory is used. A null or relative one falls back to /tmp with the
  // uid, so uid 7 gives /tmp/velmor-sim-7.
  EXPECT_EQ(VirtualSensorFolderFor("/run/user/1000", 1000), "/run/user/1000/velmor-sim");
  EXPECT_EQ(VirtualSensorFolderFor(nullptr, 1000), "/tmp/velmor-sim-1000");
  EXPECT_EQ(VirtualSensorFolderFor("relative", 7), "/tmp/velmor-sim-7");
}

TEST(VirtualSensorFolder, ClaimCreatesAPrivateFolderWithThisProcessesPid) {
  TempWorkingDir dir;
  const fs::path folder = fs::current_path() / "velmor-sim";
  std::string error;
  ASSERT_TRUE(ClaimVirtualSensorFolder(folder, error)) << error;
  // A newly created folder must come out as 0700.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  std::ifstream pid_file(folder / kVirtualSensorPidFile);
  pid_t pid = 0;
  pid_file >> pid;
  EXPECT_EQ(pid, getpid());
  // This process is no velmor-sim: the program would not use the folder.
  EXPECT_FALSE(VirtualSensorFolderLive(folder));
  // Release unlinks the pid file only because it still holds this process's pid.
  ReleaseVirtualSensorFolder(folder);
  EXPECT_FALSE(fs::exists(folder / kVirtualSensorPidFile));
}

// What a killed velmor-sim left is cleared; anything else in the folder stays.
TEST(VirtualSensorFolder, ClaimClearsWhatAKilledVirtualSensorLeft) {
  TempWorkingDir dir;
  const fs::path folder = fs::current_path() / "velmor-sim";
  fs::create_directory(folder);
  // Group and other write bits are cleared explicitly, whatever the umask left, so the claim is
  // not refused as unsafe.
  fs::permissions(folder, fs::perms::owner_all);
  WritePid(folder, DeadPid());
  // The link target need not exist; leftovers are recognised by name and link type, not by what
  // they point to.
  fs::create_symlink("/dev/pts/9", folder / "COM1");
  // A COM name that is a regular file is not something velmor-sim leaves, so it must survive the
  // claim.
  std::ofstream(folder / "COM2") << "a file, not a link";
  std::ofstream(folder / "notes.txt") << "mine";
  EXPECT_FALSE(VirtualSensorFolderLive(folder));
  std::string error;
  ASSERT_TRUE(ClaimVirtualSensorFolder(folder, error)) << error;
  EXPECT_FALSE(fs::is_symlink(folder / "COM1"));
  EXPECT_TRUE(fs::exists(folder / "COM2"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

TEST(VirtualSensorFolder, AFolderNotSafelyTheUsersOwnIsRefused) {
  TempWorkingDir dir;
  const fs::path open_folder = fs::current_path() / "open";
  fs::create_directory(open_folder);
  // Mode 0777 gives group and other write, which the claim refuses.
  fs::permissions(open_folder, fs::perms::all);
  const fs::path link = fs::current_path() / "link";
  // A symlink to a real directory is refused too, because the check uses lstat and sees the link
  // itself.
  fs::create_directory_symlink(fs::current_path(), link);
  for (const fs::path& folder : {open_folder, link}) {
    SCOPED_TRACE(folder);
    std::string error;
    EXPECT_FALSE(ClaimVirtualSensorFolder(folder, error));
    // Each refusal message must name the folder it is about.
    EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
    EXPECT_FALSE(VirtualSensorFolderLive(folder));
  }
  // A refused claim must not have written its pid file.
  EXPECT_FALSE(fs::exists(open_folder / kVirtualSensorPidFile));
}

// The program takes a virtual sensor's line only while it runs; the command line's folder and
// overrides come first, and a stored choice of adapter waits behind it.
TEST(VirtualSensorFolder, PortMapTakesTheLinesOnlyWhileTheVirtualSensorRuns) {
  TempWorkingDir dir;
  const fs::path folder = fs::current_path() / "velmor-sim";
  fs::create_directory(folder);
  // An empty regular file is enough to stand for line COM1 here; COM2 is left absent on purpose.
  std::ofstream(folder / "COM1") << "";
  bool live = true;
  PortMap map;
  // The lambda captures `live` by reference, so flipping it changes Resolve without registering
  // the folder again.
  map.SetVirtualSensorFolder(folder, [&] { return live; });
  map.SetAssignment(1, "/dev/serial/by-id/usb-kit");
  EXPECT_EQ(map.Resolve("COM1").source, PortSource::kVirtualSensor);
  EXPECT_EQ(map.Resolve("COM1").path, (folder / "COM1").string());
  EXPECT_EQ(map.Resolve("COM2").source, PortSource::kBuiltIn) << "no such line: not taken";
  live = false;
  // Once the virtual sensor is not running, the stored assignment for port 1 applies.
  EXPECT_EQ(map.Resolve("COM1").path, "/dev/serial/by-id/usb-kit");
  live = true;
  // An override wins even while the virtual sensor runs.
  map.SetOverride(1, "/dev/pts/3");
  EXPECT_EQ(map.Resolve("COM1").source, PortSource::kOverride);
}

}  // namespace
}  // namespace platform
