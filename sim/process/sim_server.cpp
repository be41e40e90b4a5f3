/*
 * Runs the simulator in a single thread. Start builds one SimSensor per sensor setup and gathers
 * the serial ones by COM name into PtyLines, each with one frontend. It then opens the
 * pseudo-terminals, the TCP listeners and the Bluetooth socket. RunOnce is one poll round: it
 * sleeps until input arrives or the earliest output or drop time falls due. It hands request bytes
 * to the frontends and keeps their emissions in per-channel due multimaps, keyed by steady-clock
 * milliseconds, which the flush methods write once due. Run repeats rounds until stopped; the
 * destructor closes what Start opened.
 */
#include "sim/process/sim_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "device/memory_map.h"
#include "platform/bluetooth_sim.h"
#include "sim/frontends/hart_frontend.h"
#include "sim/frontends/modbus_frontend.h"
#include "sim/frontends/raw_frontend.h"

namespace sim {

namespace {

constexpr int kReadChunk = 512;
// A Bluetooth connection whose command grows past this many bytes without a newline is closed.
constexpr size_t kMaxCommandLine = 256;

const char* PlaceName(Place p) {
  switch (p) {
    case Place::kServiceKit:
      return "kit";
    case Place::kHart:
      return "hart";
    case Place::kModbus:
      return "modbus";
    case Place::kBluetooth:
      return "bt";
  }
  return "?";
}

// UINT64_MAX for an empty queue leaves any minimum taken with it unchanged.
uint64_t EarliestDue(const std::multimap<uint64_t, std::vector<uint8_t>>& due) {
  return due.empty() ? UINT64_MAX : due.begin()->first;
}

}  // namespace

SimServer::SimServer(const SimOptions& options) : options_(options) {
  // Log timestamps count from this moment.
  epoch_ms_ = NowMs();
}

SimServer::~SimServer() {
  for (auto& t : tcp_lines_) CloseTcpLine(*t);
  for (auto& line : lines_) ClosePtyLine(*line);
  for (BtConnection& c : bt_connections_) close(c.fd);
  // The socket file is removed only when this server listened on it.
  if (bt_listen_ >= 0) {
    close(bt_listen_);
    unlink(options_.bt_socket.c_str());
  }
}

uint64_t SimServer::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SimServer::Log(const std::string& channel, bool to_sensor, uint64_t ms, const uint8_t* data,
                    int len) {
  std::string hex;
  // Holds three characters, "XX ", plus the NUL.
  char b[4];
  for (int i = 0; i < len; ++i) {
    std::snprintf(b, sizeof b, "%02X ", data[i]);
    hex += b;
  }
  // Each log line shows seconds since start with milliseconds, then the channel. "->" marks bytes
  // to the sensor and "<-" bytes from it, followed by the bytes in hex.
  std::fprintf(stderr, "%10.3f %-12s %s %s\n", (ms - epoch_ms_) / 1000.0, channel.c_str(),
               to_sensor ? "->" : "<-", hex.c_str());
}

// Compares m with every sensor built so far. sensors_ holds only the earlier setups plus m's own
// sensor, which the address test skips.
bool SimServer::SerialTaken(SensorModel& m) {
  const uint32_t serial = CellU32(m, device::param::kSerialNumber);
  for (auto& other : sensors_)
    if (&other->model != &m && CellU32(other->model, device::param::kSerialNumber) == serial)
      return true;
  return false;
}

PtyLine* SimServer::LineOf(const std::string& com_name) {
  for (auto& line : lines_)
    if (line->com_name == com_name) return line.get();
  return nullptr;
}

bool SimServer::Start(std::string& error) {
  for (const SensorSetup& setup : options_.sensors) {
    sensors_.push_back(std::make_unique<SimSensor>());
    SimSensor& s = *sensors_.back();
    // Sensors left with their default serial number get distinct ones, so that two of them on
    // one HART line have distinct long addresses and Bluetooth devices distinct names.
    SensorConfig config = setup.config;
    s.model = MakeSensor(config);
    // Only a serial left out is changed. While another sensor has it, the model is rebuilt with
    // one more, so two default sensors of serial S become S and S+1.
    while (setup.config.serial_number == 0 && SerialTaken(s.model)) {
      config.serial_number = CellU32(s.model, device::param::kSerialNumber) + 1;
      s.model = MakeSensor(config);
    }
    s.faults = setup.faults;
    s.fault_rng = setup.config.seed * 2654435761u + 1;
    if (setup.place == Place::kBluetooth) {
      // Bluetooth sensors get no line; ServeBt finds them in bt_devices_.
      bt_devices_.push_back(BtDeviceEntry{setup.bt_address, &s});
      continue;
    }
    PtyLine* line = LineOf(setup.com_name);
    // The first sensor on a COM name decides the line's kind; a service kit frontend is bound to
    // that one sensor.
    if (line == nullptr) {
      lines_.push_back(std::make_unique<PtyLine>());
      line = lines_.back().get();
      line->com_name = setup.com_name;
      switch (setup.place) {
        case Place::kServiceKit:
          line->frontend = std::make_unique<RawFrontend>(s, "kit");
          break;
        case Place::kHart:
          line->frontend = std::make_unique<HartFrontend>();
          break;
        default:
          line->frontend = std::make_unique<ModbusFrontend>();
          break;
      }
      // For example "hart COM2".
      line->log_channel = std::string(PlaceName(setup.place)) + " " + setup.com_name;
      if (options_.log) {
        // Requests are logged as they arrive; replies when they are written (FlushLine).
        line->frontend->SetLog([this, channel = line->log_channel](const std::string&,
                                                                   bool to_sensor, uint64_t ms,
                                                                   const uint8_t* d, int n) {
          if (to_sensor) Log(channel, true, ms, d, n);
        });
      }
    } else if (setup.place == Place::kServiceKit ||
               (setup.place == Place::kHart) !=
                   (dynamic_cast<HartFrontend*>(line->frontend.get()) != nullptr) ||
               (setup.place == Place::kModbus) !=
                   (dynamic_cast<ModbusFrontend*>(line->frontend.get()) != nullptr)) {
      // Reached for a second sensor on a kit line, or for a sensor whose kind differs from the
      // line's frontend.
      error = setup.com_name + ": only HART or Modbus sensors share a line, each line one kind";
      return false;
    }
    if (auto* hart = dynamic_cast<HartFrontend*>(line->frontend.get())) {
      hart->AddSensor(s);
      // The line echoes once any of its sensors asks for echo; greeting works the same way below.
      if (setup.echo) hart->SetEcho(true);
    }
    if (auto* modbus = dynamic_cast<ModbusFrontend*>(line->frontend.get())) modbus->AddSensor(s);
    if (setup.greeting) line->greeting = true;
  }
  // Lines are opened only after all sensors are grouped. On failure the destructor closes the
  // lines already opened, and ClosePtyLine has nothing to close for an unopened one.
  for (auto& line : lines_)
    if (!OpenPtyLine(*line, options_.port_dir, error)) return false;
  for (const TcpSetup& setup : options_.tcp) {
    // A --tcp line must already have been created by some --sensor.
    PtyLine* line = LineOf(setup.com_name);
    if (line == nullptr) {
      error = "--tcp " + setup.com_name + ": no sensor serves that line (give it with --sensor)";
      return false;
    }
    auto t = std::make_unique<TcpLine>();
    t->setup = setup;
    t->line = line;
    if (!ListenTcpLine(*t, error)) return false;
    tcp_lines_.push_back(std::move(t));
  }
  // The socket is opened only when a Bluetooth device exists, so bt_listen_ otherwise stays -1.
  if (!bt_devices_.empty()) {
    bt_listen_ = ListenBtSocket(options_.bt_socket, error);
    if (bt_listen_ < 0) return false;
  }
  return true;
}

// Pairs options_.sensors with sensors_ by index. This holds once Start has succeeded, since it
// adds one sensor per setup in the same order.
std::string SimServer::Describe() const {
  std::string out;
  size_t k = 0;
  for (const SensorSetup& setup : options_.sensors) {
    SensorModel& m = sensors_[k++]->model;
    const std::string where = setup.place == Place::kBluetooth
                                  ? platform::FormatBtAddress(setup.bt_address)
                                  : options_.port_dir + "/" + setup.com_name;
    char text[320];
    // At most five characters of identification are printed.
    std::snprintf(text, sizeof text, "%s %s: type %d %.5s serial %u \"%s\"", PlaceName(setup.place),
                  where.c_str(), m.device_type, m.identification.data(),
                  CellU32(m, device::param::kSerialNumber),
                  CellText(m, device::reg::kDeviceName).c_str());
    out += text;
    if (setup.place == Place::kBluetooth) out += " as \"" + m.bluetooth_name + "\"";
    if (setup.place == Place::kHart)
      out += " polling address " + std::to_string(m.active_hart_polling_address);
    if (setup.place == Place::kModbus) out += " slave " + std::to_string(m.active_modbus_slave);
    out += "\n";
  }
  if (bt_listen_ >= 0) out += "bluetooth socket " + options_.bt_socket + "\n";
  for (const auto& t : tcp_lines_) {
    const std::string host = t->setup.address.find(':') != std::string::npos
                                 ? "[" + t->setup.address + "]"
                                 : t->setup.address;
    out += "tcp " + t->setup.com_name + ": " + (t->setup.rfc2217 ? "rfc2217://" : "tcp://") + host +
           ":" + std::to_string(t->setup.port) + "\n";
  }
  return out;
}

void SimServer::Schedule(std::multimap<uint64_t, std::vector<uint8_t>>& due, uint64_t now,
                         std::vector<Emission> out) {
  for (Emission& e : out) {
    // Nothing leaves sooner than answer_ms. With 15 ms, an emission of delay 0 is due at now+15
    // and one of delay 40 at now+40. Emissions with equal times keep the order they were added in,
    // since a multimap inserts at the end of an equal range.
    const uint32_t delay = std::max(e.delay_ms, options_.answer_ms);
    due.emplace(now + delay, std::move(e.bytes));
  }
}

void SimServer::ServeLine(PtyLine& line, uint64_t now) {
  uint8_t buf[kReadChunk];
  for (;;) {
    // Reads everything waiting, since poll only reported that some input exists.
    const ssize_t n = read(line.master, buf, sizeof buf);
    if (n <= 0) break;  // nothing more now (EAGAIN), or no reader
    Schedule(line.due, now, line.frontend->OnBytes(buf, static_cast<int>(n), now));
  }
}

void SimServer::FlushLine(PtyLine& line, uint64_t now) {
  // next_greeting_ms starts at 0, so the first greeting goes out in the first round and then one
  // every kGreetingPeriodMs.
  if (line.greeting && now >= line.next_greeting_ms) {
    line.due.emplace(now, RawFrontend::Greeting());
    line.next_greeting_ms = now + RawFrontend::kGreetingPeriodMs;
  }
  while (!line.due.empty() && line.due.begin()->first <= now) {
    const std::vector<uint8_t>& b = line.due.begin()->second;
    if (options_.log) Log(line.log_channel, false, now, b.data(), static_cast<int>(b.size()));
    // A full queue means nobody reads the line; what does not fit is lost, as on a real line.
    if (write(line.master, b.data(), b.size()) < 0 && errno != EAGAIN) break;
    // Only a failed write other than EAGAIN keeps the entry; the loop stops and tries it again
    // next round.
    line.due.erase(line.due.begin());
  }
}

void SimServer::ServeTcp(TcpLine& t, uint64_t now) {
  uint8_t buf[kReadChunk];
  for (;;) {
    const ssize_t n = recv(t.client, buf, sizeof buf, 0);
    // End of stream or a hard error drops the client; EAGAIN, EWOULDBLOCK or EINTR just ends this
    // round's reading.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      DropTcpClient(t);
      return;
    }
    if (n < 0) return;
    std::string told;
    // TakeTcpInput returns the line bytes in what was received and puts any line setting the
    // client made into told.
    const std::vector<uint8_t> data = TakeTcpInput(t, buf, static_cast<int>(n), now, told);
    if (!told.empty())
      std::fprintf(stderr, "tcp %s: line set to %s\n", t.setup.com_name.c_str(), told.c_str());
    if (data.empty()) continue;
    for (Emission& e : t.line->frontend->OnBytes(data.data(), static_cast<int>(data.size()), now)) {
      // Replies are logged here, stamped with the time they fall due, rather than when they are
      // written as on the lines.
      const uint64_t at = now + std::max(e.delay_ms, options_.answer_ms);
      if (options_.log)
        Log("tcp " + t.setup.com_name, false, at, e.bytes.data(), static_cast<int>(e.bytes.size()));
      QueueTcpBytes(t, at, std::move(e.bytes), true);
    }
  }
}

void SimServer::AcceptBt() {
  for (;;) {
    // The listener is non-blocking, so the loop takes every waiting connection and stops at
    // EAGAIN. Each new connection starts in command mode.
    const int fd = accept4(bt_listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    BtConnection c;
    c.fd = fd;
    bt_connections_.push_back(std::move(c));
  }
}

// Returns false when the connection must close: the peer closed, a hard error occurred, or the
// command was too long or refused.
bool SimServer::ServeBt(BtConnection& c, uint64_t now) {
  uint8_t buf[kReadChunk];
  for (;;) {
    const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    int used = 0;
    // A command may arrive over several reads, so bytes are collected until the newline.
    if (!c.streaming) {
      while (used < n && buf[used] != '\n') c.command.push_back(static_cast<char>(buf[used++]));
      if (used == n) {
        if (c.command.size() > kMaxCommandLine) return false;
        continue;
      }
      // Bytes after the newline in this chunk are already stream data for the device and are
      // handled below.
      ++used;  // the newline
      SimSensor* device = nullptr;
      const std::string answer = AnswerBtCommand(c.command, bt_devices_, &device);
      send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      // Any answer other than OK closes the connection right after it is sent.
      if (device == nullptr) return false;
      c.streaming = true;
      c.sensor = device;
      c.frontend = std::make_unique<RawFrontend>(*device, "bt");
      for (const BtDeviceEntry& d : bt_devices_)
        if (d.sensor == device) c.log_channel = "bt " + platform::FormatBtAddress(d.address);
      if (options_.log) {
        c.frontend->SetLog([this, channel = c.log_channel](const std::string&, bool to_sensor,
                                                           uint64_t ms, const uint8_t* d, int len) {
          if (to_sensor) Log(channel, true, ms, d, len);
        });
      }
    }
    if (used < n) {
      Schedule(c.due, now, c.frontend->OnBytes(buf + used, static_cast<int>(n - used), now));
      SimSensor& s = *c.sensor;
      // The reply count lives in the sensor and triggers at most one drop per connection. With
      // drop=3 and the third reply due at now+15, drop_at_ms becomes now+16.
      if (s.faults.drop_link_after > 0 && s.replies >= s.faults.drop_link_after &&
          c.drop_at_ms == UINT64_MAX) {
        // The link breaks right after the reply that used up the count.
        uint64_t last = now;
        for (const auto& d : c.due) last = std::max(last, d.first);
        c.drop_at_ms = last + 1;
        s.replies = 0;
      }
    }
  }
}

bool SimServer::FlushBt(BtConnection& c, uint64_t now) {
  while (!c.due.empty() && c.due.begin()->first <= now) {
    const std::vector<uint8_t>& b = c.due.begin()->second;
    if (options_.log) Log(c.log_channel, false, now, b.data(), static_cast<int>(b.size()));
    if (send(c.fd, b.data(), b.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) return false;
    c.due.erase(c.due.begin());
  }
  // Replies due before the drop time have gone out above. Once the drop time is reached, false
  // closes the connection.
  return now < c.drop_at_ms;
}

void SimServer::RunOnce(int max_wait_ms) {
  std::vector<pollfd> fds;
  // Entries go in this order: lines, Bluetooth listener, Bluetooth connections, then TCP pairs.
  // The reading after poll walks them in the same order.
  for (auto& line : lines_) fds.push_back(pollfd{line->master, POLLIN, 0});
  if (bt_listen_ >= 0) fds.push_back(pollfd{bt_listen_, POLLIN, 0});
  for (BtConnection& c : bt_connections_) fds.push_back(pollfd{c.fd, POLLIN, 0});
  // Each TCP line: its listening socket, then its client (-1 is skipped by poll).
  for (auto& t : tcp_lines_) {
    fds.push_back(pollfd{t->listen_fd, POLLIN, 0});
    fds.push_back(pollfd{t->client, POLLIN, 0});
  }

  uint64_t now = NowMs();
  // Waits at most max_wait_ms, and less when an output, greeting or drop falls due earlier.
  uint64_t next = now + static_cast<uint64_t>(std::max(0, max_wait_ms));
  for (auto& line : lines_) {
    next = std::min(next, EarliestDue(line->due));
    if (line->greeting) next = std::min(next, line->next_greeting_ms);
  }
  for (BtConnection& c : bt_connections_) next = std::min({next, EarliestDue(c.due), c.drop_at_ms});
  for (auto& t : tcp_lines_) next = std::min({next, EarliestDue(t->due), t->drop_at_ms});
  // An overdue time gives 0, so poll only checks and returns at once.
  const int timeout = next > now ? static_cast<int>(next - now) : 0;
  // revents start at 0, so after a timeout or an interrupting signal no entry looks ready and only
  // the flushes run.
  poll(fds.data(), fds.size(), timeout);

  // Read again, so due times are compared with the time after the wait.
  now = NowMs();
  // The TCP lines' entries are the last ones.
  size_t tk = fds.size() - 2 * tcp_lines_.size();
  for (auto& t : tcp_lines_) {
    const short listen_events = fds[tk++].revents;
    const short client_events = fds[tk++].revents;
    if (t->client >= 0 && (client_events & (POLLIN | POLLHUP | POLLERR))) ServeTcp(*t, now);
    if (listen_events & POLLIN) AcceptTcpClient(*t);
    // False from FlushTcpLine ends the TCP client.
    if (!FlushTcpLine(*t, now)) DropTcpClient(*t);
  }
  size_t k = 0;
  for (auto& line : lines_) {
    if (fds[k++].revents & POLLIN) ServeLine(*line, now);
    FlushLine(*line, now);
  }
  // The listener's entry exists only when bt_listen_ >= 0, and k moves past it only then.
  if (bt_listen_ >= 0 && (fds[k++].revents & POLLIN)) AcceptBt();
  for (auto it = bt_connections_.begin(); it != bt_connections_.end();) {
    bool keep = true;
    // Connections accepted in this round have no poll entry yet.
    if (k < fds.size() && fds[k].fd == it->fd) {
      if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) keep = ServeBt(*it, now);
      ++k;
    }
    // Flushed even without input, so due replies and drop times are still handled.
    if (keep) keep = FlushBt(*it, now);
    if (!keep) {
      close(it->fd);
      // erase returns the next connection, so the loop continues without skipping one.
      it = bt_connections_.erase(it);
    } else {
      ++it;
    }
  }
}

// Each round waits at most a second, so stop is seen within about a second even when nothing
// happens.
void SimServer::Run(const volatile std::sig_atomic_t& stop) {
  while (!stop) RunOnce(1000);
}

}  // namespace sim
