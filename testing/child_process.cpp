/*
 * Runs a program as a child through fork and execve, with standard input from /dev/null and its
 * standard output and error on pipes that a background thread drains into strings guarded by
 * mutex_, announcing each change on output_changed_. A failed exec is reported through a
 * close-on-exec pipe carrying errno, so the constructor knows before returning whether the program
 * started. Wait sleeps on a process descriptor when the kernel offers one, otherwise polls
 * waitpid; Stop and the destructor escalate from SIGTERM to SIGKILL and then reap. RunChild,
 * WaitForFile, FreeLoopbackPort and SimProcess build on these for end-to-end tests.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>

// The test's environment, copied into the child's by Environment.
extern char** environ;

namespace vtest {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(): never negative, -1 for "no limit".
int PollTimeout(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  // Rounded up so a fraction of a millisecond left, say 2.3 ms, gives 3 rather than 2, and only a
  // passed deadline gives 0.
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  // poll takes an int; longer waits are clamped to INT_MAX.
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

Clock::time_point DeadlineAfter(milliseconds limit) {
  // A limit too large to add to now without overflow, such as the milliseconds::max() Stop passes,
  // means no deadline at all.
  if (limit >= std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - Clock::now()))
    return Clock::time_point::max();
  return Clock::now() + limit;
}

// Leaves -1 behind, so a second call on the same descriptor does nothing.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The test's environment with `overrides` (NAME=value) set over it.
std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const std::string& o : overrides) overridden |= o.substr(0, o.find('=')) == name;
    if (!overridden) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

// The pointers point into `strings`, which must stay unchanged while they are in use; the trailing
// nullptr ends the list for execve.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A status that is neither an exit nor a signal keeps the defaults: not exited, code -1, signal 0.
ExitStatus FromWaitStatus(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

// A missing or unreadable file gives an empty string.
std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ChildProcess::ChildProcess(ChildSetup setup) {
  // status_ is set so that Wait returns at once instead of waiting for a child that does not
  // exist; started() stays false.
  if (setup.argv.empty()) {
    start_error_ = "no program to start";
    status_ = ExitStatus{};
    return;
  }
  // Everything the child needs is made before fork(): after it, only async-signal-safe calls.
  std::vector<std::string> env = Environment(setup.env);
  std::vector<char*> argv = Pointers(setup.argv);
  std::vector<char*> envp = Pointers(env);
  const std::string dir = setup.dir.string();
  // Every end starts at -1 so that CloseFd on an end that was never opened does nothing.
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  int exec_result[2] = {-1, -1};
  // With merge_stderr no error pipe is made and err stays -1. O_CLOEXEC closes the ends in the
  // child at exec; dup2's copies onto 0–2 are not close-on-exec and survive.
  if (pipe2(out, O_CLOEXEC) != 0 || (!setup.merge_stderr && pipe2(err, O_CLOEXEC) != 0) ||
      pipe2(exec_result, O_CLOEXEC) != 0) {
    start_error_ = std::string("pipe: ") + std::strerror(errno);
    for (int* fd : {&out[0], &out[1], &err[0], &err[1], &exec_result[0], &exec_result[1]})
      CloseFd(*fd);
    status_ = ExitStatus{};
    return;
  }
  // Taken before fork: if the parent dies before prctl takes effect, the child's parent id no
  // longer matches it.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child ends with the test process, whatever ends that.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // The signal mask, and SIGPIPE if ignored, would otherwise pass from the test process through
    // execve to the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(setup.merge_stderr ? out[1] : err[1], STDERR_FILENO);
    // A failed chdir skips execve, and its errno is the one reported.
    if (dir.empty() || chdir(dir.c_str()) == 0) execve(argv[0], argv.data(), envp.data());
    const int e = errno;
    [[maybe_unused]] ssize_t n = write(exec_result[1], &e, sizeof e);
    // _exit, not exit, so the forked copy of the test process runs no atexit handlers and flushes
    // no copied stdio buffers.
    _exit(127);
  }
  // The parent drops its write ends: reads then see end-of-file once the child and any process
  // holding its copies close theirs.
  CloseFd(out[1]);
  CloseFd(err[1]);
  CloseFd(exec_result[1]);
  if (pid < 0) {
    start_error_ = std::string("fork: ") + std::strerror(errno);
    CloseFd(out[0]);
    CloseFd(err[0]);
    CloseFd(exec_result[0]);
    status_ = ExitStatus{};
    return;
  }
  // The end of the pipe closes at a successful exec; an errno comes when it failed.
  int exec_errno = 0;
  ssize_t n;
  // Blocks until the exec succeeds (0 bytes, the end closed) or fails (an errno); EINTR is
  // retried.
  do {
    n = read(exec_result[0], &exec_errno, sizeof exec_errno);
  } while (n < 0 && errno == EINTR);
  CloseFd(exec_result[0]);
  // Exec failed: the child is reaped at once (it exits with 127) and pid_ stays -1, so started()
  // is false.
  if (n == static_cast<ssize_t>(sizeof exec_errno)) {
    start_error_ = "cannot start " + setup.argv[0] + (dir.empty() ? "" : " in " + dir) + ": " +
                   std::strerror(exec_errno);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    CloseFd(out[0]);
    CloseFd(err[0]);
    status_ = FromWaitStatus(status);
    return;
  }
  pid_ = pid;
  // pidfd_open fails on kernels without it and leaves -1, making Wait fall back to polling
  // waitpid.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  out_fd_ = out[0];
  err_fd_ = err[0];
  // The destructor writes to this eventfd to wake the reader thread out of poll.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  for (int fd : {out_fd_, err_fd_})
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Started last, because the thread reads the descriptors set just above.
  reader_ = std::thread(&ChildProcess::ReadOutput, this);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) Stop();
  if (reader_.joinable()) {
    // The reader may still be blocked if a process started by the child holds the pipes open; the
    // wake event ends it.
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    reader_.join();
  }
  // Closed only after the join, since the reader polls these descriptors until then.
  CloseFd(out_fd_);
  CloseFd(err_fd_);
  CloseFd(wake_fd_);
  CloseFd(pidfd_);
}

// Collects both streams until the child has closed them or the owner goes.
void ChildProcess::ReadOutput() {
  pollfd fds[3] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  std::string* sinks[2] = {&out_, &err_};
  // Runs while either stream is open; poll ignores entries whose fd is -1, as err is from the
  // start when merged.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A wake ends the loop even with output still pending; what was unread is dropped.
    if (fds[2].revents != 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        sinks[i]->append(buf, static_cast<size_t>(n));
        output_changed_.notify_all();
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        fds[i].fd = -1;
      }
    }
  }
  // Lets WaitForOutput and Wait stop waiting for more output.
  std::lock_guard lock(mutex_);
  output_closed_ = true;
  output_changed_.notify_all();
}

// Returns a copy under the lock, since the reader thread appends concurrently.
std::string ChildProcess::out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string ChildProcess::err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool ChildProcess::WaitForOutput(std::string_view text, milliseconds limit) {
  std::unique_lock lock(mutex_);
  const auto found = [&] { return out_.find(text) != std::string::npos; };
  // Also stops when the reader is done or never ran; text split across two reads is still found,
  // as the whole buffer is searched.
  output_changed_.wait_until(lock, DeadlineAfter(limit),
                             [&] { return found() || output_closed_ || !reader_.joinable(); });
  return found();
}

std::optional<ExitStatus> ChildProcess::Wait(milliseconds limit) {
  // Once reaped, a status is kept; waitpid could not report it again.
  if (status_) return status_;
  const Clock::time_point deadline = DeadlineAfter(limit);
  int status = 0;
  if (pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    for (;;) {
      // The pidfd becomes readable when the child ends; a timeout or any error but EINTR returns
      // nothing.
      const int r = poll(&p, 1, PollTimeout(deadline));
      if (r > 0) break;
      if (r == 0) return std::nullopt;
      if (errno != EINTR) return std::nullopt;
    }
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    // Without process descriptors (an old kernel): look every 10 ms.
    pid_t r;
    // WNOHANG returns 0 while the child runs; poll with no descriptors serves as a 10 ms sleep.
    while ((r = waitpid(pid_, &status, WNOHANG)) == 0 || (r < 0 && errno == EINTR)) {
      if (PollTimeout(deadline) == 0) return std::nullopt;
      poll(nullptr, 0, 10);
    }
  }
  // Set before the output wait, so from here on Signal sends nothing.
  status_ = FromWaitStatus(status);
  // All it wrote: the pipes end now, unless a process it started still holds them.
  std::unique_lock lock(mutex_);
  // Up to one second for the reader to reach end-of-file; a descendant still holding a pipe can
  // keep it open past that, and the status is returned anyway.
  output_changed_.wait_for(lock, milliseconds(1000), [&] { return output_closed_; });
  return status_;
}

void ChildProcess::Signal(int signal) {
  // Only an unreaped child is signalled, so a reused process id is never hit.
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

ExitStatus ChildProcess::Stop(milliseconds grace) {
  if (status_) return *status_;
  Signal(SIGTERM);
  if (auto s = Wait(grace)) return *s;
  Signal(SIGKILL);
  // SIGKILL cannot be caught, so the unlimited wait returns and the dereference has a value.
  return *Wait(milliseconds::max());
}

ChildResult RunChild(ChildSetup setup, milliseconds limit) {
  ChildProcess child(std::move(setup));
  ChildResult result;
  result.start_error = child.start_error();
  // When the start failed, status_ is already set and this returns at once without a timeout.
  std::optional<ExitStatus> status = child.Wait(limit);
  if (!status) {
    result.timed_out = true;
    status = child.Stop();
  }
  result.status = *status;
  result.out = child.out();
  result.err = child.err();
  return result;
}

bool WaitForFile(const std::filesystem::path& file,
                 const std::function<bool(const std::string& contents)>& done, milliseconds limit) {
  const Clock::time_point deadline = DeadlineAfter(limit);
  // The folder is watched, not the file, because the file may not exist yet; events only wake the
  // loop and the file is read again each time.
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd >= 0) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    inotify_add_watch(fd, folder.c_str(),
                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB);
  }
  // Checked once before any wait, so contents already present return at once.
  bool ok = done(ReadWhole(file));
  while (!ok) {
    const int timeout = PollTimeout(deadline);
    // A passed deadline ends the loop; an unlimited one (-1) waits for events without end.
    if (timeout == 0) break;
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, timeout) > 0) {
        char events[4096];
        // Drains the queued events; the descriptor is non-blocking, so this ends when none are
        // left.
        while (read(fd, events, sizeof events) > 0) {
        }
      }
    } else {
      // Without inotify the file is read again at least every 100 ms.
      poll(nullptr, 0, std::min(timeout, 100));
    }
    ok = done(ReadWhole(file));
  }
  if (fd >= 0) close(fd);
  return ok;
}

namespace {

ChildSetup SimSetup(const std::string& binary, const std::filesystem::path& dir,
                    const std::vector<std::string>& sensors,
                    const std::vector<std::string>& extra) {
  ChildSetup setup;
  // For example, sensors {"a", "b"} give: binary --port-dir dir --bt-socket dir/bt.sock --sensor a
  // --sensor b, then `extra`.
  setup.argv = {binary, "--port-dir", dir.string(), "--bt-socket", (dir / "bt.sock").string()};
  for (const std::string& s : sensors) {
    setup.argv.push_back("--sensor");
    setup.argv.push_back(s);
  }
  setup.argv.insert(setup.argv.end(), extra.begin(), extra.end());
  return setup;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  // Binding to port 0 lets the kernel pick the port, which getsockname then reports.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

SimProcess::SimProcess(const std::string& binary, const std::filesystem::path& dir,
                       const std::vector<std::string>& sensors,
                       const std::vector<std::string>& extra)
    : ChildProcess(SimSetup(binary, dir, sensors, extra)) {
  // Ready only if the process started and printed "ready" plus a newline within 10 seconds.
  ready_ = started() && WaitForOutput("ready\n", milliseconds(10000));
}

}  // namespace vtest
