#pragma once
// The program or the virtual sensor process as a child of an end-to-end test. The child's
// standard output and error are read as they come (the child never blocks on a full pipe), every
// wait has a time limit and sleeps on the child's descriptors, and the child never outlives its
// owner: the destructor ends and reaps it (SIGTERM, then SIGKILL), and it is killed by the kernel
// if the test process itself dies. Start it from the thread that lives as long as it does (the
// test's own).
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vtest {

using std::chrono::milliseconds;

struct ChildSetup {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // NAME=value, set over the test's own environment
  std::filesystem::path dir;      // working directory; empty: the test's
  bool merge_stderr = false;      // standard error into the standard output stream (2>&1)
};

struct ExitStatus {
  bool exited = false;  // ended by exit(), not by a signal
  int code = -1;        // the exit code when `exited`
  int signal = 0;       // the signal that ended it otherwise
  bool Success() const { return exited && code == 0; }
};

class ChildProcess {
 public:
  explicit ChildProcess(ChildSetup setup);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Whether the program was started; otherwise why not.
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& start_error() const { return start_error_; }

  // What the child wrote so far.
  std::string out() const;
  std::string err() const;

  // Waits until the standard output holds `text`; false after `limit` or when the child closed
  // its output without writing it.
  bool WaitForOutput(std::string_view text, milliseconds limit);

  // Waits for the child's end; nothing when it still runs after `limit`. All it wrote is read.
  std::optional<ExitStatus> Wait(milliseconds limit);
  // Sends `signal` unless the child has been reaped.
  void Signal(int signal);
  // SIGTERM, and SIGKILL when it has not ended within `grace`; its status.
  ExitStatus Stop(milliseconds grace = milliseconds(5000));

 private:
  void ReadOutput();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int wake_fd_ = -1;
  std::string start_error_;
  std::optional<ExitStatus> status_;

  mutable std::mutex mutex_;
  std::condition_variable output_changed_;
  std::string out_;
  std::string err_;
  bool output_closed_ = false;
  std::thread reader_;
};

// Runs a program to its end: its output and status. One still running after `limit` is killed;
// `timed_out` says so.
struct ChildResult {
  std::string out;
  std::string err;
  ExitStatus status;
  bool timed_out = false;
  std::string start_error;
};
ChildResult RunChild(ChildSetup setup, milliseconds limit);

// Waits until `done` holds for the contents of `file` (empty while it does not exist), checking
// whenever something in its folder changes; false after `limit`.
bool WaitForFile(const std::filesystem::path& file,
                 const std::function<bool(const std::string& contents)>& done, milliseconds limit);

// A TCP port of the loopback interface that is free at the moment (the kernel's choice for a
// socket bound to port 0), for a velmor-sim --tcp of a test; 0 when none could be had.
int FreeLoopbackPort();

// velmor-sim at `binary`, serving `sensors` (each a --sensor value) on pseudo-terminals in `dir`
// and its Bluetooth devices on dir/bt.sock, with `extra` arguments; waits until it is ready to
// serve. started() and a "ready" in out() tell whether it is.
class SimProcess : public ChildProcess {
 public:
  SimProcess(const std::string& binary, const std::filesystem::path& dir,
             const std::vector<std::string>& sensors, const std::vector<std::string>& extra = {});
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};

}  // namespace vtest
