#pragma once
// File-system faults a test can stage without root: a full disk, and the check of a user without
// privileges (root may write a read-only file or folder, so a test run as root would not see the
// fault a technician's account meets).
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vtest {

// While it lives, a write that would make a file of this process (or of a child started
// meanwhile) longer than `bytes` fails, as a write to a full disk does (EFBIG in place of
// ENOSPC). Pipes and terminals are not concerned.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes = 0) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Ignored, the signal stays ignored in a child program too: its write fails instead.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

// The user and group a test without privileges runs as when the tests run as root.
inline constexpr char kUnprivilegedUser[] = "nobody";
inline constexpr char kUnprivilegedGroup[] = "nogroup";

// Whether the tests run as root (and so must drop to kUnprivilegedUser for such a check).
inline bool RunningAsRoot() {
  return ::geteuid() == 0;
}

// The command line that runs `argv` as kUnprivilegedUser when the tests run as root (through
// setpriv), else `argv` itself; empty when root has no setpriv to drop its privileges with.
inline std::vector<std::string> UnprivilegedCommand(std::vector<std::string> argv) {
  if (!RunningAsRoot()) return argv;
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::getpwnam(kUnprivilegedUser) == nullptr)
    return {};
  std::vector<std::string> out = {"/usr/bin/setpriv", std::string("--reuid=") + kUnprivilegedUser,
                                  std::string("--regid=") + kUnprivilegedGroup, "--clear-groups"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

}  // namespace vtest
