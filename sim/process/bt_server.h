#pragma once
// The simulator's side of the local Bluetooth socket: it lists the virtual devices and connects a
// client to a device's RFCOMM channel 1, after which the connection is that device's byte stream.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/frontends/raw_frontend.h"

namespace sim {

struct BtDeviceEntry {
  uint64_t address = 0;
  SimSensor* sensor = nullptr;
};

struct BtConnection {
  int fd = -1;
  bool streaming = false;
  std::string command;  // the command line while it comes in
  SimSensor* sensor = nullptr;
  std::unique_ptr<RawFrontend> frontend;
  std::multimap<uint64_t, std::vector<uint8_t>> due;
  uint64_t drop_at_ms = UINT64_MAX;
  std::string log_channel;  // the link-drop fault ends the connection then
};

// A listening Unix-domain stream socket at `path` (an old socket file there is replaced).
int ListenBtSocket(const std::string& path, std::string& error);

// The answer to one command line; `connect_to` is set to the device to stream when the answer is
// "OK\n". After any other answer the connection is closed.
std::string AnswerBtCommand(const std::string& line, const std::vector<BtDeviceEntry>& devices,
                            SimSensor** connect_to);

}  // namespace sim
