// Measures what waiting for a reply costs: the time from the sensor's last reply byte written
// to ReceiveReply returning, and the CPU time the waiting side uses per second of waiting.
//
// A child process plays the sensor on the master side of a pseudo-terminal (service kit, HART,
// Modbus) and on a local stream socket (Bluetooth, through the local-socket stack). For every
// reply it reports, through a pipe, the monotonic time at which its last byte was written.
//
//   transport_bench [exchanges per channel, default 300] [waits per CPU figure, default 3]
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_measure.h"
#include "platform/bluetooth_sim.h"
#include "platform/message_boxes.h"
#include "platform/port_map.h"
#include "platform/serial_posix.h"
#include "transport/hart_frame.h"
#include "transport/modbus_frame.h"
#include "transport/transport.h"
#include "ui/qt/qt_toolkit.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kReplyDataLen = 10;
// A sensor answers a moment after the request; the program discards its receive queue right
// after sending, so an answer quicker than that would be lost on a busy machine.
constexpr int kAnswerDelayUs = 5000;
const uint8_t kHartAddress[5] = {0x26, 0x4F, 1, 2, 3};
constexpr int kHartPreambles = 5;
constexpr uint8_t kSlave = 17;
const Bytes kRequest = {'J', 0x03, 0x30, 0x08, 0x02, 0x79};

int64_t MonoNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// The waiting thread's own CPU time: Qt's helper threads run the same in both cases and would
// only add their noise.
int64_t CpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

bool ReadExact(int fd, void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool WriteExact(int fd, const void* buf, size_t n) {
  auto* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = write(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

Bytes ReplyData() {
  Bytes d(kReplyDataLen);
  for (int i = 0; i < kReplyDataLen; ++i) d[i] = static_cast<uint8_t>('a' + i);
  return d;
}

Bytes HartReply() {
  Bytes f = {0xFF, 0xFF, 0x86, 0xA6, 0x4F, 1, 2, 3, 0x80, kReplyDataLen + 2, 0, 0};
  Bytes d = ReplyData();
  f.insert(f.end(), d.begin(), d.end());
  f.push_back(transport::HartChecksum(f.data() + 2, static_cast<int>(f.size()) - 2));
  return f;
}

Bytes ModbusReply() {
  Bytes f = {kSlave, 0x42, kReplyDataLen};
  for (uint8_t b : ReplyData()) f.push_back(b);
  transport::AppendModbusCrc(f);
  return f;
}

// --- the sensor process ----------------------------------------------------------------------

// Phase commands from the program: channel letter and the number of exchanges; the sensor
// answers each request after kAnswerDelayUs (or `delay_us` of the command) and reports the
// time of its last reply byte. Letter 'Q' ends it.
struct Phase {
  char channel;      // 'S' service kit, 'H' HART, 'M' Modbus, 'B' Bluetooth, 'C' accept the
                     // Bluetooth connection, 'Q' quit
  int32_t count;     // exchanges
  int32_t delay_us;  // answer delay; negative: read requests but never answer
};

void SensorProcess(int master, int listen_fd, int control, int report) {
  int bt = -1;
  Phase ph;
  while (ReadExact(control, &ph, sizeof ph) && ph.channel != 'Q') {
    int in = master;
    size_t request_len = kRequest.size();
    Bytes reply = ReplyData();
    if (ph.channel == 'H') {
      request_len = kHartPreambles + 9 + kRequest.size();
      reply = HartReply();
    } else if (ph.channel == 'M') {
      request_len = kRequest.size() + 5;
      reply = ModbusReply();
    } else if (ph.channel == 'C') {
      bt = accept(listen_fd, nullptr, nullptr);
      std::string line;
      char c;
      while (read(bt, &c, 1) == 1 && c != '\n') line.push_back(c);
      WriteExact(bt, "OK\n", 3);
      continue;
    } else if (ph.channel == 'B') {
      in = bt;
    }
    for (int i = 0; i < ph.count; ++i) {
      Bytes req(request_len);
      if (!ReadExact(in, req.data(), req.size())) return;
      if (ph.delay_us < 0) continue;
      usleep(static_cast<useconds_t>(ph.delay_us));
      // Stamped just before the last byte goes out: a stamp after the write could come later
      // than the program's wake-up, and the write's own cost is then counted against us.
      WriteExact(in, reply.data(), reply.size() - 1);
      int64_t t = MonoNs();
      WriteExact(in, reply.data() + reply.size() - 1, 1);
      WriteExact(report, &t, sizeof t);
    }
  }
  if (bt >= 0) close(bt);
}

// --- the program side ------------------------------------------------------------------------

class CountingPump : public platform::MessagePump {
 public:
  explicit CountingPump(int max_block) : max_block_(max_block) {}
  platform::PumpResult DispatchOne() override {
    ++calls;
    return platform::PumpResult::kIdle;
  }
  int MaxBlockMs() override { return max_block_; }
  long calls = 0;

 private:
  int max_block_;
};

// Counts the turns of a wait loop (one DispatchOne each) on another pump: the window's.
class CountingForwarder : public platform::MessagePump {
 public:
  explicit CountingForwarder(platform::MessagePump& inner) : inner_(inner) {}
  platform::PumpResult DispatchOne() override {
    ++calls;
    return inner_.DispatchOne();
  }
  int MaxBlockMs() override { return inner_.MaxBlockMs(); }
  platform::WaitResult WaitForEvent(int fd, int timeout_ms) override {
    return inner_.WaitForEvent(fd, timeout_ms);
  }
  long calls = 0;

 private:
  platform::MessagePump& inner_;
};

struct Bench {
  int control;
  int report;
  transport::Transport& t;
  const long* turns = nullptr;  // the pump's count of loop turns
};

// Reports of answers the program never took (lost to its discard after sending, or answering
// a repeat) are dropped so that every reply is paired with its own report.
void DropPendingReports(int report) {
  for (;;) {
    pollfd p{report, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return;
    int64_t t;
    if (!ReadExact(report, &t, sizeof t)) return;
  }
}

// The newest report: the one of the reply ReceiveReply has just returned.
int64_t LatestReport(int report) {
  int64_t t = 0;
  ReadExact(report, &t, sizeof t);
  for (;;) {
    pollfd p{report, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return t;
    ReadExact(report, &t, sizeof t);
  }
}

using bench::Median;
using bench::Percentile;

void RunLatency(Bench& b, char channel, const char* label, int count) {
  Phase ph{channel, count, kAnswerDelayUs};
  WriteExact(b.control, &ph, sizeof ph);
  std::vector<double> added_us;
  int failures = 0;
  uint8_t out[64];
  for (int i = 0; i < count; ++i) {
    DropPendingReports(b.report);
    const transport::Result sent =
        transport::SendRequest(b.t, kRequest.data(), static_cast<int>(kRequest.size()));
    auto r = transport::ReceiveReply(b.t, out, kReplyDataLen);
    int64_t returned = MonoNs();
    if (sent != transport::kOk || r != transport::Received::Bytes(kReplyDataLen) ||
        std::memcmp(out, ReplyData().data(), kReplyDataLen) != 0) {
      ++failures;
      continue;
    }
    int64_t written = LatestReport(b.report);
    added_us.push_back(static_cast<double>(returned - written) / 1000.0);
  }
  std::printf("%-12s %5zu exchanges  median %7.1f us  p90 %7.1f us  max %8.1f us  failures %d\n",
              label, added_us.size(), Median(added_us), Percentile(added_us, 0.9),
              Percentile(added_us, 1.0), failures);
}

// CPU used by the waiting side while ReceiveReply waits out its time limits (no answer).
int idle_rounds = 3;

void RunIdleCpu(Bench& b, char channel, const char* label, int delay_us) {
  const int kRounds = idle_rounds;
  Phase ph{channel, delay_us < 0 ? kRounds * 2 : kRounds, delay_us};
  WriteExact(b.control, &ph, sizeof ph);
  uint8_t out[64];
  int64_t wall = 0, cpu = 0;
  const long turns0 = b.turns ? *b.turns : 0;
  for (int i = 0; i < kRounds; ++i) {
    // Silence is what is measured here: whatever the receive returns is expected.
    (void)transport::SendRequest(b.t, kRequest.data(), static_cast<int>(kRequest.size()));
    int64_t w0 = MonoNs(), c0 = CpuNs();
    (void)transport::ReceiveReply(b.t, out, kReplyDataLen);
    wall += MonoNs() - w0;
    cpu += CpuNs() - c0;
    if (delay_us >= 0) {
      int64_t written;
      ReadExact(b.report, &written, sizeof written);
    }
  }
  std::printf("%-34s waited %6.2f s  CPU %7.3f ms per s of waiting (%.3f %% of a core)", label,
              wall / 1e9, (cpu / 1e6) / (wall / 1e9), 100.0 * cpu / wall);
  if (b.turns) std::printf("  %.1f wake-ups per s", (*b.turns - turns0) / (wall / 1e9));
  std::printf("\n");
}

// The window's pump against the headless program on the same channel, in alternating blocks so
// that whatever else the machine does falls on both alike. Each block starts with one wait that is
// not counted (a channel taken up again re-arms what waits on it); the figures are medians over
// the single waits.
struct PumpSide {
  const char* name;
  Bench& bench;
  std::vector<double> cpu_ms, wall_s;
  long turns = 0;
};

void RunIdleComparison(PumpSide& headless, PumpSide& window, char channel, const char* label,
                       int delay_us, int blocks, const std::function<void(transport::Transport&)>& take,
                       const std::function<void(transport::Transport&)>& give_back) {
  constexpr int kWaitsPerBlock = 4;
  uint8_t out[64];
  for (int block = 0; block < blocks; ++block) {
    for (PumpSide* side : {&headless, &window}) {
      Bench& b = side->bench;
      take(b.t);
      Phase ph{channel, delay_us < 0 ? kWaitsPerBlock * 2 : kWaitsPerBlock, delay_us};
      WriteExact(b.control, &ph, sizeof ph);
      for (int i = 0; i < kWaitsPerBlock; ++i) {
        (void)transport::SendRequest(b.t, kRequest.data(), static_cast<int>(kRequest.size()));
        const long turns0 = *b.turns;
        const int64_t w0 = MonoNs(), c0 = CpuNs();
        (void)transport::ReceiveReply(b.t, out, kReplyDataLen);
        const int64_t wall = MonoNs() - w0, cpu = CpuNs() - c0;
        if (delay_us >= 0) {
          int64_t written;
          ReadExact(b.report, &written, sizeof written);
        }
        if (i == 0) continue;
        side->cpu_ms.push_back(cpu / 1e6);
        side->wall_s.push_back(wall / 1e9);
        side->turns += *b.turns - turns0;
      }
      give_back(b.t);
    }
  }
  double per_s[2];
  int k = 0;
  for (PumpSide* side : {&headless, &window}) {
    double wall = 0;
    for (double w : side->wall_s) wall += w;
    per_s[k] = Median(side->cpu_ms) / Median(side->wall_s);
    std::printf("%-13s %-9s %3zu waits  CPU %6.3f ms per s of waiting (median wait)  %.1f wake-ups per s\n",
                label, side->name, side->cpu_ms.size(), per_s[k], side->turns / wall);
    ++k;
  }
  std::printf("%-13s window pump / headless: %.2f\n", label, per_s[1] / per_s[0]);
}

// What one wake-up of the window's event loop costs over a bare poll of the same descriptor:
// after a real sleep (every wake-up while waiting for a sensor comes after one, with the caches
// gone cold) and warm (back to back on a readable pipe). Alternating, medians of single waits.
void RunWakeCost(platform::MessagePump& window, int rounds) {
  int fds[2];
  if (pipe(fds) != 0) return;
  constexpr int kSleepMs = 300;
  // Side 0 the bare poll, side 1 the window's pump.
  auto wait_once = [&](int side) {
    if (side == 0) {
      pollfd p{fds[0], POLLIN, 0};
      (void)poll(&p, 1, kSleepMs);
    } else {
      (void)window.WaitForEvent(fds[0], kSleepMs);
    }
  };
  std::vector<double> cold[2], warm[2];
  for (int i = 0; i < rounds; ++i) {
    for (int side = 0; side < 2; ++side) {
      const int64_t c0 = CpuNs();
      wait_once(side);
      cold[side].push_back((CpuNs() - c0) / 1e3);
    }
  }
  WriteExact(fds[1], "x", 1);
  constexpr int kWarmWaits = 20000;
  for (int side = 0; side < 2; ++side) {
    for (int block = 0; block < 5; ++block) {
      const int64_t c0 = CpuNs();
      for (int i = 0; i < kWarmWaits / 5; ++i) wait_once(side);
      warm[side].push_back((CpuNs() - c0) / 1e3 / (kWarmWaits / 5));
    }
  }
  close(fds[0]);
  close(fds[1]);
  const char* names[2] = {"bare poll", "window pump"};
  for (int side = 0; side < 2; ++side)
    std::printf("%-12s after a %d ms sleep: median %6.1f us (p25 %6.1f, p75 %6.1f) of CPU per wait;"
                " warm: %5.2f us\n",
                names[side], kSleepMs, Median(cold[side]), Percentile(cold[side], 0.25),
                Percentile(cold[side], 0.75), Median(warm[side]));
  std::printf("one pass of the window's event loop adds %.1f us after a sleep, %.2f us warm\n",
              Median(cold[1]) - Median(cold[0]), Median(warm[1]) - Median(warm[0]));
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  if (argc > 2) idle_rounds = std::max(1, std::atoi(argv[2]));
  int master = -1, slave = -1;
  char slave_name[128];
  if (openpty(&master, &slave, slave_name, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  char dir_pattern[] = "/tmp/velmor-bench-XXXXXX";
  std::string dir = mkdtemp(dir_pattern);
  std::string sock_path = dir + "/bt.sock";
  int listen_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock_path.c_str(), sizeof addr.sun_path - 1);
  if (bind(listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd, 2) != 0) {
    std::perror("local socket");
    return 1;
  }
  int control[2], report[2];
  if (pipe(control) != 0 || pipe(report) != 0) return 1;
  pid_t child = fork();
  if (child == 0) {
    close(control[1]);
    close(report[0]);
    SensorProcess(master, listen_fd, control[0], report[1]);
    _exit(0);
  }
  close(control[0]);
  close(report[1]);
  close(listen_fd);

  platform::PortMap map;
  map.SetOverride(1, slave_name);
  platform::PosixSerialOpener opener(map);
  platform::SimBluetoothStack stack(sock_path);
  platform::RealClock clock;
  platform::FakeMessageBoxes boxes;
  CountingPump idle_pump(platform::MessagePump::kNoLimit);
  CountingPump busy_pump(10);  // a window with a 10 ms timer running
  transport::Transport t(clock, idle_pump, boxes, opener, stack);
  transport::Transport tb(clock, busy_pump, boxes, opener, stack);
  Bench b{control[1], report[0], t, &idle_pump.calls};
  Bench bb{control[1], report[0], tb, &busy_pump.calls};
  // The window's pump, as the program runs it on a desktop (offscreen here).
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  QApplication app(qt_argc, qt_argv);
  ui::QtToolkit toolkit(clock);
  CountingForwarder window_pump(toolkit.Pump());
  transport::Transport tq(clock, window_pump, boxes, opener, stack);
  Bench bq{control[1], report[0], tq, &window_pump.calls};

  std::printf("Added latency: last reply byte written -> ReceiveReply returned (%d exchanges)\n",
              count);
  if (transport::OpenComPort(t, "COM1:115200,N,8,1") != transport::kOk) return 1;
  transport::SelectServiceKit(t);
  RunLatency(b, 'S', "service kit", count);
  transport::SelectHart(t, kHartAddress);
  t.state.hart_preambles = kHartPreambles;
  RunLatency(b, 'H', "HART", count);
  transport::SelectModbus(t, kSlave);
  RunLatency(b, 'M', "Modbus", count);
  Phase accept_bt{'C', 0, 0};
  WriteExact(control[1], &accept_bt, sizeof accept_bt);
  platform::BtSocket s = stack.CreateSocket();
  if (!stack.Connect(s, 0x00112233AABBULL, 1)) {
    std::fprintf(stderr, "local Bluetooth connect failed\n");
    return 1;
  }
  transport::SelectBluetooth(t, s);
  RunLatency(b, 'B', "Bluetooth", count);

  std::printf("\nCPU while waiting\n");
  transport::SelectServiceKit(t);
  RunIdleCpu(b, 'S', "service kit, no reply", -1);
  transport::SelectHart(t, kHartAddress);
  RunIdleCpu(b, 'H', "HART, no reply", -1);
  transport::SelectModbus(t, kSlave);
  RunIdleCpu(b, 'M', "Modbus, no reply", -1);
  transport::SelectBluetooth(t, s);
  RunIdleCpu(b, 'B', "Bluetooth, reply after 800 ms", 800000);
  transport::ReleaseComPort(t);
  if (transport::OpenComPort(tb, "COM1:115200,N,8,1") != transport::kOk) return 1;
  transport::SelectServiceKit(tb);
  RunIdleCpu(bb, 'S', "service kit, no reply, 10 ms timer", -1);
  transport::ReleaseComPort(tb);

  std::printf("\nThe window's pump (Qt, waiting on the port and one timer)\n");
  if (transport::OpenComPort(tq, "COM1:115200,N,8,1") != transport::kOk) return 1;
  transport::SelectServiceKit(tq);
  RunLatency(bq, 'S', "service kit, window pump", count);
  RunIdleCpu(bq, 'S', "service kit, no reply, window pump", -1);
  transport::SelectBluetooth(tq, s);
  RunIdleCpu(bq, 'B', "Bluetooth, 800 ms, window pump", 800000);
  transport::ReleaseComPort(tq);

  std::printf("\nThe window's pump against the headless program, alternating, %d blocks\n",
              idle_rounds);
  auto open_kit = [](transport::Transport& tr) {
    if (transport::OpenComPort(tr, "COM1:115200,N,8,1") == transport::kOk)
      transport::SelectServiceKit(tr);
  };
  auto close_kit = [](transport::Transport& tr) { transport::ReleaseComPort(tr); };
  {
    PumpSide headless{"headless", b, {}, {}, 0}, window{"window", bq, {}, {}, 0};
    RunIdleComparison(headless, window, 'S', "service kit", -1, idle_rounds, open_kit, close_kit);
  }
  {
    PumpSide headless{"headless", b, {}, {}, 0}, window{"window", bq, {}, {}, 0};
    RunIdleComparison(
        headless, window, 'B', "Bluetooth", 800000, idle_rounds,
        [&](transport::Transport& tr) { transport::SelectBluetooth(tr, s); },
        [](transport::Transport&) {});
  }

  std::printf("\nWhat a wake-up of the window's event loop costs, %d waits each\n",
              idle_rounds * 10);
  RunWakeCost(toolkit.Pump(), idle_rounds * 10);

  Phase quit{'Q', 0, 0};
  WriteExact(control[1], &quit, sizeof quit);
  stack.Close(s);
  waitpid(child, nullptr, 0);
  unlink(sock_path.c_str());
  rmdir(dir.c_str());
  close(slave);
  close(master);
  return 0;
}
