#pragma once
// A small sensor for the device tests: answers the service commands and the structured set from
// its memories after a few virtual milliseconds, records every request, and misbehaves on
// request (silence, refusal, a wrong checksum) at chosen request numbers.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/serial_fake.h"

namespace device::testing {

using Bytes = std::vector<uint8_t>;

class FakeSensor : public platform::SerialPeer {
 public:
  void OnWrite(platform::FakeSerialPort& port, const uint8_t* data, int len) override;

  // Memories.
  std::array<uint8_t, 256> params{};
  std::array<uint8_t, 256> floats{};
  std::array<std::array<uint8_t, 256>, 9> banks{};  // bank 0 is `params`
  std::array<uint8_t, 256> runtime{};
  std::array<uint8_t, 14> info_block{};
  std::map<int, std::array<uint8_t, 4>> channel_values;
  std::map<int, uint8_t> channel_status;
  std::map<int, uint16_t> unit_words;
  std::map<int, std::array<uint8_t, 4>> quick_values;
  std::string identification = ">LU6.0";
  // Reply byte 1 of the 'J' reads.
  uint8_t header = 0x00;
  // Structured replies by (command << 8 | operation): the data after the status byte. Missing
  // entries answer with zero data of the expected length.
  std::map<uint32_t, Bytes> structured;
  // 0x0104/0x01 by channel: value, decimals, unit, status.
  std::map<int, Bytes> structured_channels;
  uint32_t structured_error = 0;

  // Faults by request number (0 is the first request this sensor sees).
  std::set<int> silent;
  std::set<int> refuse;
  std::set<int> bad_checksum;
  // Replies by request number that take the place of the one the memories give.
  std::map<int, Bytes> replies;
  // Requests the sensor refuses by their first byte, whenever they come.
  std::set<uint8_t> refuse_command;
  int delay_ms = 5;

  // What the program sent, in order, and the writes it made to the memories.
  std::vector<Bytes> requests;
  std::vector<std::string> Hex() const;
  static uint32_t Key(uint16_t command, uint8_t operation) {
    return (uint32_t{command} << 8) | operation;
  }

 private:
  bool Reply(const Bytes& request, Bytes& reply);
  bool StructuredReply(const uint8_t* envelope, int len, Bytes& reply);
  uint8_t* Memory(uint8_t bank);
};

}  // namespace device::testing
