/*
 * FakeSensor, the serial peer of the device tests. Each write it receives is stored in `requests`,
 * answered from the memories by its command byte, changed by any fault set for that request
 * number, and delivered after delay_ms of virtual time. Structured envelopes, bare or behind the
 * forward command, get a status byte plus data whose length comes from the structured command
 * table, or an error reply whenever structured_error is non-zero. Fault sets are keyed by position
 * in `requests`, so clearing it restarts the numbering.
 */
#include "device/tests/fake_sensor.h"

#include <cstring>

#include "device/checksum.h"
#include "device/service_frames.h"
#include "device/structured_frames.h"
#include "device/tests/hex.h"

namespace device::testing {
namespace {

void AppendChecksum(Bytes& b) {
  // Covers every byte already in b, so it must be appended after the body is complete.
  b.push_back(Checksum8(b.data(), static_cast<int>(b.size())));
}

// A measured-values read answers seven bytes per channel asked for (payload[1]), so a count of 2
// gives 14 bytes. Other commands take the table's reply length, and unknown ones take 4.
int ExpectedReplyData(uint16_t command, uint8_t operation, const uint8_t* payload) {
  if (command == structured::kMeasuredValues && operation == 0x01) return 7 * payload[1];
  for (const StructuredCommand& c : structured::kCommandsUsed) {
    if (c.command == command && c.operation == operation) return c.reply_data;
  }
  return 4;
}

}  // namespace

uint8_t* FakeSensor::Memory(uint8_t bank) {
  if (bank == 0) return params.data();
  // The bank number wraps modulo 9, so any byte value selects an existing bank.
  return banks[bank % 9].data();
}

std::vector<std::string> FakeSensor::Hex() const {
  std::vector<std::string> v;
  for (const Bytes& r : requests) v.push_back(ToHex(r));
  return v;
}

void FakeSensor::OnWrite(platform::FakeSerialPort& port, const uint8_t* data, int len) {
  // Taken before the push, so the first request is number 0.
  const int index = static_cast<int>(requests.size());
  Bytes request(data, data + len);
  requests.push_back(request);
  Bytes reply;
  // A silent or unanswered request is still recorded and still uses up its number.
  if (!Reply(request, reply) || silent.count(index)) return;
  // Only the status byte is replaced; the data and the checksum stay as they were.
  if (refuse.count(index) || refuse_command.count(request[0])) reply[0] = kRefusal;
  // Structured replies end in a 00 after the checksum, so the byte before it is flipped there;
  // otherwise the last byte is.
  if (bad_checksum.count(index)) reply[reply.size() - 1 - (reply.back() == 0 ? 1 : 0)] ^= 0x01;
  // Applied last, so a configured reply overrides every fault set above.
  if (auto r = replies.find(index); r != replies.end()) reply = r->second;
  port.ScheduleDelivery(reply, port.clock().Now() + delay_ms);
}

bool FakeSensor::StructuredReply(const uint8_t* env, int len, Bytes& reply) {
  if (len < 7) return false;
  const uint16_t command = static_cast<uint16_t>(env[2] | (env[3] << 8));
  const uint8_t operation = env[4];
  const uint8_t* payload = env + 5;
  // Called before the error branch, so error replies are padded or cut to the same length as
  // normal ones.
  const int d = ExpectedReplyData(command, operation, payload);
  Bytes body;
  if (structured_error != 0) {
    body = {kRefusal, static_cast<uint8_t>(structured_error),
            static_cast<uint8_t>(structured_error >> 8),
            static_cast<uint8_t>(structured_error >> 16),
            static_cast<uint8_t>(structured_error >> 24)};
    // Status byte, error code little-endian, then zeros up to 1 + d bytes; a d under 4 cuts the
    // code short.
    body.resize(1 + d);
  } else {
    body.push_back(kAck);
    Bytes data;
    if (command == structured::kMeasuredValues && operation == 0x01) {
      auto it = structured_channels.find(payload[0]);
      if (it != structured_channels.end()) data = it->second;
    } else if (auto it = structured.find(Key(command, operation)); it != structured.end()) {
      data = it->second;
    }
    // Missing or short data is padded with zeros, and longer data is cut to the expected length.
    data.resize(d);
    body.insert(body.end(), data.begin(), data.end());
  }
  // Echoes the request's address byte. The length counts the body plus address, length, checksum
  // and trailing zero: four data bytes give a body of 5 and a length of 9.
  reply = {env[0], static_cast<uint8_t>(body.size() + 4)};
  reply.insert(reply.end(), body.begin(), body.end());
  AppendChecksum(reply);
  reply.push_back(0x00);
  return true;
}

// Returning false means no reply is sent at all.
bool FakeSensor::Reply(const Bytes& q, Bytes& r) {
  const int len = static_cast<int>(q.size());
  if (len == 0) return false;
  switch (q[0]) {
    case kCmdIdentify:
      r.assign(identification.begin(), identification.end());
      // Padded with zeros or cut to exactly six characters.
      r.resize(6);
      return true;
    case kCmdReadParameters:
    case kCmdReadFloatMemory: {
      const uint8_t* mem = q[0] == kCmdReadParameters ? params.data() : floats.data();
      r = {kAck};
      // q[1] is the count and q[2] the start address; addresses wrap at 256.
      for (int i = 0; i < q[1]; ++i) r.push_back(mem[(q[2] + i) & 0xFF]);
      return true;
    }
    case kCmdWriteParameters:
    case kCmdWriteFloatMemory: {
      uint8_t* mem = q[0] == kCmdWriteParameters ? params.data() : floats.data();
      // Stops at the count or at the end of the request, whichever comes first.
      for (int i = 0; i < q[1] && 3 + i < len; ++i) mem[(q[2] + i) & 0xFF] = q[3 + i];
      r = {kAck};
      return true;
    }
    case kCmdReadChannelQuick: {
      r = {kAck};
      // A channel that was never set reads as four zero bytes, because operator[] inserts them.
      auto v = quick_values[q[1]];
      r.insert(r.end(), v.begin(), v.end());
      return true;
    }
    case kCmdRead: {
      r = {kAck, header};
      switch (q[1]) {
        case kReadRegisters:
          // q[2] is the address, q[3] the bank and q[4] the count.
          for (int i = 0; i < q[4]; ++i) r.push_back(Memory(q[3])[(q[2] + i) & 0xFF]);
          break;
        case kReadRuntime:
          for (int i = 0; i < q[4]; ++i) r.push_back(runtime[(q[2] + i) & 0xFF]);
          break;
        case kReadInfoBlock:
          r.insert(r.end(), info_block.begin(), info_block.end());
          break;
        case kReadChannelValue: {
          auto v = channel_values[q[2]];
          r.insert(r.end(), v.begin(), v.end());
          r.push_back(channel_status[q[2]]);
          break;
        }
        case kReadChannelUnit: {
          uint16_t w = unit_words[q[2]];
          r.push_back(static_cast<uint8_t>(w));
          r.push_back(static_cast<uint8_t>(w >> 8));
          break;
        }
        default:
          return false;
      }
      // Only the 'J' reads end in a checksum.
      AppendChecksum(r);
      return true;
    }
    case kCmdWrite:
      if (q[1] == kWriteRegisters) {
        // The last byte of the request is never written into memory.
        for (int i = 0; i < q[4] && 5 + i < len - 1; ++i)
          Memory(q[3])[(q[2] + i) & 0xFF] = q[5 + i];
      }
      r = {kAck};
      return true;
    case kCmdSetStandardCounter:
    case kCmdEnterUpdateMode:
      r = {kAck};
      return true;
    case kCmdLeaveUpdateMode:
      return false;
    case kCmdForward:
      if (len == 1) return false;
      return StructuredReply(q.data() + 1, len - 1, r);
    default:
      // A bare envelope of the structured model.
      if (len >= 7 && q[1] == len) return StructuredReply(q.data(), len, r);
      r = {kAck};
      return true;
  }
}

}  // namespace device::testing
