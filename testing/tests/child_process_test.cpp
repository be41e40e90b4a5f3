// The end-to-end tests' child processes: output read while the child runs, every wait bounded,
// and no child left running or unreaped, whichever way its owner ends.
#include "testing/child_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

namespace vtest {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Only argv is set; every other field keeps the value a default-constructed ChildSetup has.
ChildSetup Program(std::vector<std::string> argv) {
  ChildSetup s;
  s.argv = std::move(argv);
  return s;
}
// Going through /bin/sh -c lets a test use redirection, traps and exec in one string.
ChildSetup Shell(const std::string& command) {
  return Program({"/bin/sh", "-c", command});
}

// Gone: neither running nor a zombie of this process.
void ExpectGone(pid_t pid) {
  // errno is cleared first so that the ECHILD check sees what this waitpid set, not a leftover
  // value. Signal 0 sends nothing; kill then only fails once no process has the pid.
  errno = 0;
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(kill(pid, 0), -1);
}

TEST(ChildProcess, OutputErrorAndExitCodeOfAProgramRunToItsEnd) {
  // One run checks each way in: the word comes from env, "/" from dir, "oops" goes to stderr and 3
  // is the exit code.
  ChildSetup s = Shell("echo \"$VELMOR_TEST_WORD\"; pwd; echo oops >&2; exit 3");
  s.env = {"VELMOR_TEST_WORD=hello"};
  s.dir = "/";
  const ChildResult r = RunChild(s, milliseconds(10000));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "hello\n/\n");
  EXPECT_EQ(r.err, "oops\n");
  EXPECT_TRUE(r.status.exited);
  EXPECT_EQ(r.status.code, 3);
  EXPECT_FALSE(r.status.Success());

  // With merge_stderr the error text joins out, after the two lines written before it.
  s.merge_stderr = true;
  EXPECT_EQ(RunChild(s, milliseconds(10000)).out, "hello\n/\noops\n");
}

// More than a pipe holds, while nobody waits on the child: it never blocks on writing.
TEST(ChildProcess, OutputIsReadWhileTheChildRuns) {
  // A million bytes is far more than a pipe buffer holds, so unless the output is drained while
  // the child runs, head would block and Wait would time out.
  ChildProcess child(Shell("head -c 1000000 /dev/zero; echo done >&2"));
  ASSERT_TRUE(child.started());
  const std::optional<ExitStatus> status = child.Wait(milliseconds(10000));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->Success());
  EXPECT_EQ(child.out().size(), 1000000u);
  EXPECT_EQ(child.err(), "done\n");
}

TEST(ChildProcess, WaitingForOutputEndsWithTheOutput) {
  // exec lets sleep take over the shell's pid, so the process keeps running after "ready" and both
  // 50 ms waits fail.
  ChildProcess child(Shell("echo ready; exec sleep 30"));
  EXPECT_TRUE(child.WaitForOutput("ready\n", milliseconds(10000)));
  EXPECT_FALSE(child.WaitForOutput("never", milliseconds(50)));
  EXPECT_FALSE(child.Wait(milliseconds(50)));

  // A child that closes its output without the text ends the wait at once.
  ChildProcess quiet(Shell("exit 0"));
  // The clock shows that the wait ended when the output closed, not at its 20 s limit.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(quiet.WaitForOutput("ready", milliseconds(20000)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, milliseconds(10000));
}

TEST(ChildProcess, ARunOverItsLimitIsEndedAndReaped) {
  // Against a 100 ms limit the sleep is ended by SIGTERM, so the status holds a signal and no exit
  // code.
  const ChildResult r = RunChild(Program({"/bin/sleep", "30"}), milliseconds(100));
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.status.exited);
  EXPECT_EQ(r.status.signal, SIGTERM);
}

TEST(ChildProcess, OneThatIgnoresSigtermIsKilled) {
  // The trap makes the shell ignore SIGTERM, and the exec'd sleep inherits that, so Stop must fall
  // back to SIGKILL after 100 ms. Waiting for "ready" makes sure the trap is set first.
  ChildProcess child(Shell("trap '' TERM; echo ready; exec sleep 30"));
  ASSERT_TRUE(child.WaitForOutput("ready\n", milliseconds(10000)));
  const ExitStatus s = child.Stop(milliseconds(100));
  EXPECT_EQ(s.signal, SIGKILL);
}

TEST(ChildProcess, TheOwnerGoingEndsAndReapsTheChild) {
  pid_t pid;
  {
    ChildProcess child(Program({"/bin/sleep", "30"}));
    ASSERT_TRUE(child.started());
    // The pid is kept so it can be checked after the destructor has run at the end of the scope.
    pid = child.pid();
  }
  ExpectGone(pid);
}

// A test process that dies (a crash, a time-out of the test runner) takes its child with it.
TEST(ChildProcess, TheChildEndsWithATestProcessThatDies) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  // The forked process plays the test process: it starts the child, sends its pid through the pipe
  // and kills itself with SIGKILL, so no ChildProcess destructor runs.
  const pid_t test_process = fork();
  ASSERT_GE(test_process, 0);
  if (test_process == 0) {
    ChildProcess child(Program({"/bin/sleep", "30"}));
    const pid_t pid = child.pid();
    [[maybe_unused]] ssize_t n = write(pipe_fds[1], &pid, sizeof pid);
    raise(SIGKILL);
  }
  // Closing the write end here lets the read see end of file instead of blocking if the forked
  // process dies before writing.
  close(pipe_fds[1]);
  pid_t orphan = -1;
  ASSERT_EQ(read(pipe_fds[0], &orphan, sizeof orphan), static_cast<ssize_t>(sizeof orphan));
  close(pipe_fds[0]);
  waitpid(test_process, nullptr, 0);
  // A pidfd becomes readable when its process ends, so poll returning 1 within 10 s shows the
  // child ended without this process reaping it.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, orphan, 0));
  if (pidfd >= 0) {  // else it is gone already
    pollfd p{pidfd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 10000), 1) << "the child outlived the test process";
    close(pidfd);
  }
}

TEST(ChildProcess, AProgramThatCannotStartSaysWhy) {
  // The error must name both the program and the system's reason.
  ChildProcess missing(Program({"/nonexistent/velmor"}));
  EXPECT_FALSE(missing.started());
  EXPECT_NE(missing.start_error().find("/nonexistent/velmor"), std::string::npos);
  EXPECT_NE(missing.start_error().find("No such file"), std::string::npos);
  EXPECT_FALSE(missing.WaitForOutput("x", milliseconds(20000)));

  ChildSetup s = Shell("true");
  // The program exists but the directory does not, so the error must name the directory.
  s.dir = "/nonexistent";
  const ChildResult r = RunChild(s, milliseconds(10000));
  EXPECT_NE(r.start_error.find("in /nonexistent"), std::string::npos) << r.start_error;
}

TEST(WaitForFile, EndsWhenTheFileHoldsWhatIsAwaited) {
  // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/velmor-wait-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  const fs::path file = dir / "rows.txt";
  ChildProcess writer(
      Shell("for i in 1 2 3; do sleep 0.05; echo row >> '" + file.string() + "'; done"));
  // The predicate only holds once all three appends are done, about 150 ms after the writer
  // starts.
  const auto three_rows = [](const std::string& text) { return text == "row\nrow\nrow\n"; };
  EXPECT_TRUE(WaitForFile(file, three_rows, milliseconds(10000)));
  // A file that never appears ends the wait at its limit with false.
  EXPECT_FALSE(WaitForFile(dir / "none.txt", three_rows, milliseconds(50)));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vtest
