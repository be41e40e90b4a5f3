/*
 * Opens the Unix-domain socket behind the virtual Bluetooth devices and answers the one text
 * command a client sends before its connection becomes a device stream. ListenBtSocket gives the
 * server a non-blocking, close-on-exec listener. AnswerBtCommand is called with each connection's
 * first newline-terminated line and reports through connect_to the sensor to stream, leaving it
 * null for every answer but "OK\n".
 */
#include "sim/process/bt_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/bluetooth_sim.h"

namespace sim {

int ListenBtSocket(const std::string& path, std::string& error) {
  sockaddr_un addr{};
  // sun_path must also hold the terminating NUL, so a path exactly as long as sun_path is refused
  // too.
  if (path.size() >= sizeof addr.sun_path) {
    error = "Bluetooth socket path too long: " + path;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // bind fails when a file already exists at the path, so a socket left by an earlier run is
  // removed first.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    // The message is built before close, so errno is still the one set by bind or listen.
    error = "cannot listen on " + path + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

std::string AnswerBtCommand(const std::string& line, const std::vector<BtDeviceEntry>& devices,
                            SimSensor** connect_to) {
  *connect_to = nullptr;
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  // LIST answers one "ADDRESS NAME" line per device and then an empty line; with no devices the
  // answer is "\n" alone.
  if (verb == "LIST") {
    std::string out;
    for (const BtDeviceEntry& d : devices)
      out += platform::FormatBtAddress(d.address) + " " + d.sensor->model.bluetooth_name + "\n";
    return out + "\n";
  }
  if (verb == "CONNECT") {
    std::string address_text;
    int channel = 0;
    uint64_t address = 0;
    // CONNECT takes ADDRESS CHANNEL; a missing or non-numeric channel, or an address
    // ParseBtAddress rejects, gives "bad command".
    if (!(in >> address_text >> channel) || !platform::ParseBtAddress(address_text, &address))
      return "ERR bad command\n";
    for (const BtDeviceEntry& d : devices) {
      if (d.address != address) continue;
      // The channel is checked only once an address matches, so an unknown address reports
      // "unknown device" whatever channel it names.
      if (channel != 1) return "ERR channel not served\n";
      if (d.sensor->faults.silent) return "ERR device switched off\n";
      *connect_to = d.sensor;
      return "OK\n";
    }
    return "ERR unknown device\n";
  }
  return "ERR unknown command\n";
}

}  // namespace sim
