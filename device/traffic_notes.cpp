/*
 * Turns each chunk of transport traffic into a one-line note for a person. HART frames are read
 * from their delimiter and Modbus frames from their slave and function. Service-kit, Bluetooth and
 * no-mode chunks are named by NameOf, which also says how long the reply should be and whether it
 * carries a checksum or is an envelope. A sent request stores its name and awaited length in the
 * object, and the received chunks that follow are counted against it, so records must pass through
 * Note in order.
 */
#include "device/traffic_notes.h"

#include <cstdio>
#include <vector>

#include "device/checksum.h"
#include "device/service_frames.h"
#include "transport/hart_frame.h"
#include "transport/modbus_frame.h"
#include "transport/transport.h"

namespace device {
namespace {

using Bytes = std::vector<uint8_t>;

// Only the low byte is shown, so 0x1AB gives "0xAB"; the eight-byte buffer holds those five
// characters and the terminator.
std::string Hex2(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", v & 0xFFu);
  return text;
}

std::string Hex4(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", v & 0xFFFFu);
  return text;
}

const char* SumVerdict(bool ok) {
  return ok ? "sum ok" : "sum wrong";
}

// A service request as the sensor reads it.
struct ServiceRequestNote {
  std::string name;
  int reply_length = 0;         // 0: not known from the request
  bool reply_checksum = false;  // the reply ends with a Checksum8 over the bytes before it
  bool reply_envelope = false;  // the reply is an envelope
};

// Names a service request by its first byte, the command; for kCmdRead and kCmdWrite, b[1] picks
// the operation instead of being a count. The returned reply length counts every byte awaited, so
// read parameters with b[1] = 4 awaits 5 bytes. An empty request gives an empty name and length 0.
ServiceRequestNote NameOf(const uint8_t* b, int n) {
  ServiceRequestNote r;
  if (n <= 0) return r;
  // The last byte holds the checksum, so n - 1 is the length of the bytes before it; a one-byte
  // request has nothing to check and gets its name alone.
  auto checksummed = [&](const std::string& name) {
    // The 'J' and 'I' frames end with a Checksum8 over the bytes before it.
    return n >= 2 ? name + ", " + SumVerdict(ChecksumFollows(b, n - 1)) : name;
  };
  const int count = n >= 2 ? b[1] : 0;
  switch (b[0]) {
    case kCmdIdentify:
      return {"identify", 6, false};
    case kCmdReadParameters:
      return {"read parameters " + (n >= 3 ? Hex2(b[2]) : "") + " (" + std::to_string(count) + ")",
              count + 1, false};
    case kCmdWriteParameters:
      return {"write parameters " + (n >= 3 ? Hex2(b[2]) : "") + " (" + std::to_string(count) + ")",
              1, false};
    case kCmdReadFloatMemory:
      return {
          "read float memory " + (n >= 3 ? Hex2(b[2]) : "") + " (" + std::to_string(count) + ")",
          count + 1, false};
    case kCmdWriteFloatMemory:
      return {
          "write float memory " + (n >= 3 ? Hex2(b[2]) : "") + " (" + std::to_string(count) + ")",
          1, false};
    case kCmdReadChannelQuick:
      return {"read channel " + std::to_string(count), 5, false};
    case kCmdSetStandardCounter:
      return {"set standard counter", 1, false};
    case kCmdEnterUpdateMode:
      return {"enter update mode", 1, false};
    case kCmdLeaveUpdateMode:
      return {"leave update mode", 0, false};
    case kCmdRead: {
      // m is b[4], the number of values asked for; read registers with m = 4 awaits 4 + 3 = 7
      // bytes, and runtime values use the same sum.
      const int m = n >= 5 ? b[4] : 0;
      switch (count) {
        case kReadInfoBlock:
          return {checksummed("read info block"), 17, true};
        case kReadChannelUnit:
          return {checksummed("read channel unit"), 5, true};
        case kReadChannelValue:
          return {checksummed("read channel value"), 8, true};
        case kReadRegisters:
          return {checksummed("read registers " + (n >= 4 ? Hex2(b[3]) + "/" : "") +
                              (n >= 3 ? Hex2(b[2]) : "") + " (" + std::to_string(m) + ")"),
                  m + 3, true};
        case kReadRuntime:
          return {checksummed("read runtime values (" + std::to_string(m) + ")"), m + 3, true};
        default:
          return {checksummed("read " + Hex2(count)), 0, false};
      }
    }
    case kCmdWrite:
      switch (count) {
        case kWriteRegisters:
          return {checksummed("write registers " + (n >= 4 ? Hex2(b[3]) + "/" : "") +
                              (n >= 3 ? Hex2(b[2]) : "")),
                  1, false};
        case kWriteBluetoothText:
          return {checksummed("text to the Bluetooth module"), 1, false};
        case kWriteHeartbeat:
          return {checksummed("heartbeat"), 1, false};
        default:
          return {checksummed("write " + Hex2(count)), 1, false};
      }
    case kCmdForward: {
      if (n == 1) return {"forward prefix", 0, false};
      // 'V', then the envelope: unit address, length, command (little-endian), operation, payload,
      // Checksum8 from the unit address on, a closing zero.
      if (n < 8) return {"forwarded request, cut short", 0, false};
      const unsigned command = b[3] | (b[4] << 8);
      // The envelope starts at b[1]; of its n - 1 bytes the last two are the Checksum8 and the
      // closing zero, which leaves n - 3 summed bytes.
      return {"forwarded command " + Hex4(command) + " op " + Hex2(b[5]) + ", " +
                  SumVerdict(ChecksumFollows(b + 1, n - 3)),
              0, false, true};
    }
    default:
      break;
  }
  // The structured set on its own: unit address, length (the whole envelope), command, operation.
  if (n >= 7 && b[1] == n) {
    const unsigned command = b[2] | (b[3] << 8);
    return {"structured command " + Hex4(command) + " op " + Hex2(b[4]) + ", " +
                SumVerdict(ChecksumFollows(b, n - 2)),
            0, false, true};
  }
  return {"unknown request " + Hex2(b[0]), 0, false};
}

// Preambles ahead of a HART delimiter.
int SkipPreambles(const uint8_t* b, int n) {
  int i = 0;
  while (i < n && b[i] == transport::kHartPreamble) ++i;
  return i;
}

}  // namespace

std::string TrafficNotes::Note(const transport::TrafficRecord& record) {
  const uint8_t* b = record.bytes.data();
  const int n = static_cast<int>(record.bytes.size());
  if (n == 0) return "";
  const bool sent = record.direction == transport::TrafficRecord::Direction::kSent;

  switch (record.mode) {
    case transport::CommMode::Hart: {
      const int d = SkipPreambles(b, n);
      if (d >= n) return sent ? "HART preambles" : "HART preambles (part of a reply)";
      const uint8_t delimiter = b[d];
      // Bit 7 of the delimiter marks a long frame, whose address takes five bytes instead of one;
      // with five preambles and a long frame, the command byte is at 5 + 1 + 5 = 11.
      const bool is_long = (delimiter & 0x80) != 0;
      const int head = d + 1 + (is_long ? 5 : 1);  // the command byte
      if (sent) {
        if (delimiter != transport::kHartLongRequestDelimiter &&
            delimiter != transport::kHartShortRequestDelimiter)
          return "HART, no request delimiter";
        // A request needs the command byte, the count byte and at least one more byte; a request
        // cut short here leaves the stored request as it was.
        if (n < head + 3) return "HART request, cut short";
        const int command = b[head];
        const int count = b[head + 1];
        const int end = head + 2 + count;  // the checksum
        std::string note = "HART command " + std::to_string(command);
        if (!is_long) note += " to polling address " + std::to_string(b[d + 1] & 0x3F);
        if (end >= n) return note + ", cut short";
        request_name_ = note;
        // The counters are cleared so that bytes received later are not counted against an earlier
        // service request.
        reply_length_ = 0;
        reply_received_ = 0;
        // The service command's data bytes are a service request of their own, named as on the
        // other channels: it starts at b + head + 2 and has count bytes.
        if (command == transport::kHartServiceCommand && count > 0)
          note += " (" + NameOf(b + head + 2, count).name + ")";
        return note + ", checksum " +
               (transport::HartChecksum(b + d, end - d) == b[end] ? "ok" : "wrong");
      }
      if (delimiter != transport::kHartLongReplyDelimiter &&
          delimiter != transport::kHartShortReplyDelimiter)
        return "part of a HART reply";
      if (n < head + 3) return "HART reply, cut short";
      const int command = b[head];
      const int count = b[head + 1];
      const int end = head + 2 + count;
      std::string note = "HART reply to command " + std::to_string(command);
      // A reply's first data byte is its response code. Codes from kHartCommErrorCode up are a
      // communication error and are shown in hex; 0 means no error and is not mentioned.
      if (count >= 1) {
        const uint8_t code = b[head + 2];
        if (code >= transport::kHartCommErrorCode) {
          note += ", communication error " + Hex2(code);
        } else if (code != 0) {
          note += ", response code " + std::to_string(code);
        }
      }
      if (end >= n) return note + ", first part";
      return note + ", checksum " +
             (transport::HartChecksum(b + d, end - d) == b[end] ? "ok" : "wrong");
    }
    case transport::CommMode::Modbus: {
      if (n < 2) return sent ? "Modbus request, cut short" : "part of a Modbus reply";
      const uint8_t slave = b[0];
      const uint8_t function = b[1];
      std::string note = "Modbus slave " + std::to_string(slave) + ", function " + Hex2(function);
      if (sent) {
        // Modbus sets only the stored name. Its replies are judged within this case and never
        // reach the reply counters below.
        request_name_ = note;
        if (n >= transport::kModbusHeader + transport::kModbusCrcBytes) {
          const int inner = n - transport::kModbusHeader - transport::kModbusCrcBytes;
          Bytes request;
          // Function 0x46 carries a forwarded request without its leading 0x56.
          if (function == transport::kModbusForwardFunction)
            request.push_back(transport::kForwardPrefixByte);
          request.insert(request.end(), b + transport::kModbusHeader,
                         b + transport::kModbusHeader + inner);
          if (!request.empty())
            note += " (" + NameOf(request.data(), static_cast<int>(request.size())).name + ")";
        }
        return note + ", CRC " + (transport::ModbusCrcMatches(b, n) ? "ok" : "wrong");
      }
      // Bit 7 of the function marks an exception reply: slave, function, code and two CRC bytes,
      // so the CRC is checked over the first five bytes only.
      if (function & 0x80) {
        note = "Modbus slave " + std::to_string(slave) + ", exception to function " +
               Hex2(function & 0x7F) + (n >= 3 ? ", code " + std::to_string(b[2]) : "");
        return n >= 5 ? note + ", CRC " + (transport::ModbusCrcMatches(b, 5) ? "ok" : "wrong")
                      : note;
      }
      if (n < transport::kModbusHeader) return "part of a Modbus reply";
      // The reply's whole length follows from its byte count b[2]; bytes past that length are left
      // out of the CRC check.
      const int whole = transport::ModbusReplyLength(b[2]);
      if (n < whole) return "Modbus reply, first part";
      return "Modbus reply, slave " + std::to_string(slave) + ", CRC " +
             (transport::ModbusCrcMatches(b, whole) ? "ok" : "wrong");
    }
    case transport::CommMode::ServiceKit:
    case transport::CommMode::Bluetooth:
    case transport::CommMode::None:
      break;
  }

  if (sent) {
    const ServiceRequestNote r = NameOf(b, n);
    // The name is stored up to its first comma, without the checksum verdict: "read info block,
    // sum ok" is stored as "read info block".
    request_name_ = r.name.substr(0, r.name.find(','));
    reply_length_ = r.reply_length;
    reply_received_ = 0;
    checksummed_reply_ = r.reply_checksum;
    envelope_reply_ = r.reply_envelope;
    return r.name;
  }
  // before is 0 only for the reply's first chunk. Refusals, envelopes, acceptances and checksums
  // are judged only on that chunk.
  const int before = reply_received_;
  reply_received_ += n;
  if (request_name_.empty()) return "received, no request before it";
  const std::string to = "reply to " + request_name_;
  if (before == 0 && b[0] == kRefusal) return "refused ('?'), " + to;
  // An envelope gives its own length in b[1]. With b[1] = 10 the sum covers b[0] to b[7], b[8] is
  // the Checksum8 and b[9] the closing zero. A length under 4, or one beyond this chunk, falls
  // through to the length checks below.
  if (envelope_reply_ && before == 0 && n >= 4 && b[1] >= 4 && b[1] <= n)
    return to + ", " + SumVerdict(ChecksumFollows(b, b[1] - 2));
  if (reply_length_ <= 0) return before == 0 ? to : "more of the " + to;
  // Reading the info block awaits 17 bytes, so a first chunk of 8 bytes gives "first part of the
  // reply to read info block (8 of 17 bytes)".
  if (reply_received_ < reply_length_) {
    return (before == 0 ? "first part of the " : "more of the ") + to + " (" +
           std::to_string(reply_received_) + " of " + std::to_string(reply_length_) + " bytes)";
  }
  // The reply came in several chunks and the earlier bytes are not kept, so its checksum is not
  // judged.
  if (before > 0) return "end of the " + to;
  std::string note = reply_length_ == 1 && b[0] == kAck ? "accepted, " + to : to;
  if (checksummed_reply_ && n >= reply_length_)
    note += std::string(", ") + SumVerdict(ChecksumFollows(b, reply_length_ - 1));
  // This line is reached only when the whole reply came in this chunk, so here it means the chunk
  // held more than reply_length_ bytes.
  if (reply_received_ > reply_length_) note += ", more bytes than awaited";
  return note;
}

}  // namespace device
