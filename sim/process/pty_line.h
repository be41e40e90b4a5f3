#pragma once
// One serial line of the simulator: a pseudo-terminal whose slave end the program opens under a
// COM name, through a symbolic link DIR/COMn, and whose master end the simulator serves.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/frontends/frontend.h"

namespace sim {

struct PtyLine {
  std::string com_name;    // "COM1"
  std::string link_path;   // DIR/COM1
  std::string slave_path;  // /dev/pts/N
  int master = -1;
  // The simulator keeps the slave open as well: the line then never hangs up between two
  // openings by the program, and the raw settings stay.
  int slave = -1;
  std::unique_ptr<Frontend> frontend;
  std::multimap<uint64_t, std::vector<uint8_t>> due;  // bytes to send, by due time
  std::string log_channel;  // "kit COM1": how the traffic log names the line
  bool greeting = false;
  uint64_t next_greeting_ms = 0;
};

// Opens a raw pseudo-terminal and links DIR/COMn to its slave (replacing an old link).
bool OpenPtyLine(PtyLine& line, const std::string& dir, std::string& error);
// Removes the link (when it still points at this line) and closes both ends.
void ClosePtyLine(PtyLine& line);

}  // namespace sim
