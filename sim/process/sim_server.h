#pragma once
// velmor-sim's engine: the sensors of the command line on their pseudo-terminal lines and on the
// Bluetooth socket, served from one thread that sleeps in poll() until a line speaks, a client
// comes or a reply falls due.
#include <csignal>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "sim/process/bt_server.h"
#include "sim/process/pty_line.h"
#include "sim/process/sim_options.h"
#include "sim/process/tcp_line.h"

namespace sim {

class SimServer {
 public:
  explicit SimServer(const SimOptions& options);
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // Builds the sensors, opens and links the lines and the Bluetooth socket.
  bool Start(std::string& error);
  // Serves until `stop` is set (by a signal handler).
  void Run(const volatile std::sig_atomic_t& stop);
  // One round: waits at most `max_wait_ms` for something to do, then does it.
  void RunOnce(int max_wait_ms);

  // What the simulator serves, one line per line or device, for the start-up message.
  std::string Describe() const;

 private:
  uint64_t NowMs() const;
  void Schedule(std::multimap<uint64_t, std::vector<uint8_t>>& due, uint64_t now,
                std::vector<Emission> out);
  void ServeLine(PtyLine& line, uint64_t now);
  void FlushLine(PtyLine& line, uint64_t now);
  void AcceptBt();
  bool ServeBt(BtConnection& c, uint64_t now);  // false: close it
  bool FlushBt(BtConnection& c, uint64_t now);
  void ServeTcp(TcpLine& t, uint64_t now);
  PtyLine* LineOf(const std::string& com_name);
  bool SerialTaken(SensorModel& m);
  void Log(const std::string& channel, bool to_sensor, uint64_t ms, const uint8_t* data, int len);

  SimOptions options_;
  std::vector<std::unique_ptr<SimSensor>> sensors_;
  std::vector<std::unique_ptr<PtyLine>> lines_;
  std::vector<std::unique_ptr<TcpLine>> tcp_lines_;
  std::vector<BtDeviceEntry> bt_devices_;
  std::list<BtConnection> bt_connections_;
  int bt_listen_ = -1;
  uint64_t epoch_ms_ = 0;
};

}  // namespace sim
