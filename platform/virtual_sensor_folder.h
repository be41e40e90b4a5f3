#pragma once
// The folder a virtual sensor (velmor-sim) started without --port-dir or --bt-socket publishes
// its lines (COMn links to its pseudo-terminals) and its Bluetooth socket in, and where the
// program looks for them when it was started with neither --port-dir nor --bt-sim, for example
// from the desktop menu.
//
// The folder is $XDG_RUNTIME_DIR/velmor-sim, or /tmp/velmor-sim-UID without a runtime folder. It
// belongs to the user alone (mode 0700; a folder of another owner, one others may write to, or a
// link in its place is not used). velmor-sim claims it with a pid file; the program only uses
// it while that pid file names a running velmor-sim, so that links left behind by a virtual
// sensor that was killed never lead to some other program's terminal.
#include <string>

namespace platform {

inline constexpr char kVirtualSensorPidFile[] = "velmor-sim.pid";
inline constexpr char kVirtualSensorBtSocket[] = "bt.sock";

// The folder for the environment's XDG_RUNTIME_DIR (may be null) and user id.
std::string VirtualSensorFolderFor(const char* xdg_runtime_dir, unsigned uid);
// The folder for this process.
std::string DefaultVirtualSensorFolder();

// For velmor-sim: creates the folder when missing, refuses one that is not safely the user's
// own or that a running velmor-sim already holds (with the reason in `error`), removes what a
// killed one left behind (COMn links, the Bluetooth socket, its pid file) and writes this
// process's pid file.
bool ClaimVirtualSensorFolder(const std::string& folder, std::string& error);
// For velmor-sim on its way out: removes the pid file if it is still this process's.
void ReleaseVirtualSensorFolder(const std::string& folder);

// For the program: true while `folder` is safely the user's own and its pid file names a
// running velmor-sim.
bool VirtualSensorFolderLive(const std::string& folder);

}  // namespace platform
