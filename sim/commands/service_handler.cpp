/*
 * Answers one complete request from the program the way the sensor does. HandleRequest first
 * advances the live values. It sends structured envelopes, bare or after the forward prefix, to
 * EnvelopeReply. Otherwise it works out the reply length the program waits for, checks the refusal
 * list and dispatches to HandleMemory, HandleRead or HandleWrite. Refusals are sized to the
 * awaited reply, and checksummed replies report where their checksum sits. Register, parameter,
 * float-memory and standard-counter writes change the model only when AcceptsConfigurationWrite
 * allows them.
 */
#include "sim/commands/service_handler.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/checksum.h"
#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "device/structured_frames.h"
#include "sim/model/live_values.h"
#include "sim/structured/structured_handler.h"

namespace sim {

namespace {

using namespace device;

// A register read of 4 bytes is therefore answered with 7.
constexpr int kChecksummedOverhead = 3;  // ack, header, checksum around the data of a 'J' reply

// No checksum, hence offset -1.
ServiceReply Plain(std::vector<uint8_t> bytes) {
  return ServiceReply{std::move(bytes), -1};
}

// A reply that ends in a Checksum8 over everything before it.
ServiceReply Checksummed(std::vector<uint8_t> bytes) {
  const int n = static_cast<int>(bytes.size());
  bytes[n - 1] = Checksum8(bytes.data(), n - 1);
  // The checksum is the last byte: a 7-byte reply carries it at offset 6, computed over bytes 0 to
  // 5.
  return ServiceReply{std::move(bytes), n - 1};
}

ServiceReply Ack() {
  return Plain({kAck});
}

// The refusal fills the length the program waits for, so it is read as a refusal and not as a
// missing reply; a checksummed reply keeps a correct checksum.
ServiceReply Refuse(int reply_length, bool checksummed) {
  // At least the refusal byte is sent even for a length below 1; the rest are zeros.
  std::vector<uint8_t> bytes(std::max(1, reply_length), 0x00);
  bytes[0] = kRefusal;
  // A one-byte refusal has no room for a checksum, so it stays plain even when a checksum is asked
  // for.
  if (checksummed && reply_length >= 2) return Checksummed(std::move(bytes));
  return Plain(std::move(bytes));
}

// Header byte of the 'J' replies. The program reads it only on the second model, where the low
// two bits name the fitted option module.
uint8_t ReplyHeader(const SensorModel& m) {
  if (m.device_type != 5) return 0x00;
  const uint16_t option = OptionIdentifier(m);
  if (option == kOptionMBus || option == kOptionMBusAnalogPivot) return 0x01;
  if (option == kOptionModbus || option == kOptionModbusAnalogPivot) return 0x02;
  return 0x00;
}

ServiceReply ReadReply(SensorModel& m, const uint8_t* data, int n) {
  // Layout: ack, header, the n data bytes, then the slot that Checksummed fills.
  std::vector<uint8_t> bytes(n + kChecksummedOverhead);
  bytes[0] = kAck;
  bytes[1] = ReplyHeader(m);
  std::memcpy(bytes.data() + 2, data, n);
  return Checksummed(std::move(bytes));
}

// Side effects of register writes the sensor acts on.
void AfterRegisterWrite(SensorModel& m, int bank, int address, int n) {
  const MemoryCell& sum = reg::kReverseCounterChecksum;
  // Asks whether the written range [address, address + n) covers the checksum cell: 5 bytes
  // written at address 10 cover cell 14 but not 15.
  if (bank == sum.bank && address <= sum.address && address + n > sum.address) {
    // The reverse counter preset takes effect when its checksum arrives and matches.
    const uint8_t* value = CellBytes(m, reg::kReverseCounterPreset);
    // The preset is applied only when the stored checksum equals Checksum8 of the preset's four
    // bytes as they now stand, so writing the preset alone changes nothing.
    if (Checksum8(value, 4) == CellByte(m, sum)) PresetReverseCounter(m, ReadU32(value));
  }
}

ServiceReply HandleBluetoothText(SensorModel& m, const uint8_t* text, int len) {
  // The text is taken by its byte count, not by a terminator.
  const std::string t(reinterpret_cast<const char*>(text), len);
  const std::string kName = "SET BT NAME ";
  if (t.compare(0, kName.size(), kName) == 0) {
    // Trailing carriage returns and line feeds are dropped, so "SET BT NAME AB\r\n" stores "AB".
    std::string name = t.substr(kName.size());
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
    // The new name waits here; bluetooth_name changes only on a later RESET.
    m.pending_bluetooth_name = name;
  } else if (t.compare(0, 5, "RESET") == 0) {
    // The module restarts and comes back with the name it was given.
    m.bluetooth_name = m.pending_bluetooth_name;
    ++m.bluetooth_resets;
  }
  // Every text, recognised or not, is acknowledged.
  return Ack();
}

ServiceReply HandleRead(SensorModel& m, const uint8_t* r) {
  // A read carries sub-command, address, bank and count after the command byte; the caller has
  // already checked the checksum that follows them.
  const uint8_t sub = r[1], address = r[2], bank = r[3], n = r[4];
  switch (sub) {
    case kReadInfoBlock:
      return ReadReply(m, m.info_block.data(), kInfoBlockSize);
    case kReadChannelUnit: {
      const ChannelReading c = ReadSensorChannel(m, address);
      // Refusal lengths match the awaited replies: 5 for a unit (ack, header, two bytes,
      // checksum), 8 for a value.
      if (!c.exists) return Refuse(5, true);
      const uint8_t word[2] = {c.unit, c.decimals};
      return ReadReply(m, word, 2);
    }
    case kReadChannelValue: {
      const ChannelReading c = ReadSensorChannel(m, address);
      if (!c.exists) return Refuse(8, true);
      uint8_t data[5];
      // ServiceValueBytes fills the first four bytes; the status goes in the fifth.
      ServiceValueBytes(c, data);
      data[4] = c.status;
      return ReadReply(m, data, 5);
    }
    case kReadRegisters:
    case kReadRuntime: {
      const Memory memory = sub == kReadRegisters ? Memory::kRegisters : Memory::kRuntime;
      const uint8_t* cell = CellBytes(m, memory, bank, address, n);
      // The refusal fills the n + 3 bytes the read would have taken, for example 7 for a 4-byte
      // read.
      if (cell == nullptr || n > kMaxRegisterRead) return Refuse(n + kChecksummedOverhead, true);
      return ReadReply(m, cell, n);
    }
    default:
      return Refuse(1, false);
  }
}

ServiceReply HandleWrite(SensorModel& m, const uint8_t* r, int len) {
  const uint8_t sub = r[1], address = r[2], bank = r[3], n = r[4];
  switch (sub) {
    case kWriteHeartbeat:
      return Ack();
    case kWriteBluetoothText:
      // For Bluetooth text, n is the text length and the text starts at byte 5.
      return HandleBluetoothText(m, r + 5, n);
    case kWriteRegisters: {
      uint8_t* cell = CellBytes(m, Memory::kRegisters, bank, address, n);
      // len must be the five leading bytes, the n data bytes and the checksum: n + 6.
      if (cell == nullptr || len != n + 6) return Refuse(1, false);
      if (!AcceptsConfigurationWrite(m)) return Refuse(1, false);
      std::memcpy(cell, r + 5, n);
      // Runs after the bytes are stored, so it sees the new values.
      AfterRegisterWrite(m, bank, address, n);
      return Ack();
    }
    default:
      return Refuse(1, false);
  }
}

ServiceReply HandleMemory(SensorModel& m, const uint8_t* r, int len) {
  const bool write = r[0] == kCmdWriteParameters || r[0] == kCmdWriteFloatMemory;
  const Memory memory = (r[0] == kCmdReadParameters || r[0] == kCmdWriteParameters)
                            ? Memory::kParameters
                            : Memory::kFloat;
  // These memories have no bank: count and address follow the command byte, and bank 0 is used.
  const int n = r[1], address = r[2];
  uint8_t* cell = CellBytes(m, memory, 0, address, n);
  if (!write) {
    // A failed read refuses with n + 1 bytes, the size of ack plus data.
    if (cell == nullptr) return Refuse(n + 1, false);
    std::vector<uint8_t> bytes(n + 1);
    bytes[0] = kAck;
    std::memcpy(bytes.data() + 1, cell, n);
    return Plain(std::move(bytes));
  }
  // A write must be exactly command, count, address and n data bytes, with no checksum.
  if (cell == nullptr || len != n + 3 || !AcceptsConfigurationWrite(m)) return Refuse(1, false);
  std::memcpy(cell, r + 3, n);
  return Ack();
}

bool GuardMatches(const uint8_t* r) {
  // Both guard bytes must match before update mode is entered or left.
  return r[1] == kUpdateModeGuard[0] && r[2] == kUpdateModeGuard[1];
}

ServiceReply EnvelopeReply(SensorModel& m, const uint8_t* envelope, int len, bool forwarded,
                           uint64_t now_ms, const RefusalList& refusals) {
  // A damaged envelope is not answered, as the firmware cannot trust any byte of it.
  if (!IsRequestEnvelope(envelope, len)) return {};
  const uint8_t* body = envelope + 2;
  const int body_len = len - kEnvelopeOverhead;
  const int expected = ExpectedReplyData(body, body_len);
  // When the expected reply data size is known, the reply is padded to at least that size plus 1
  // plus the envelope overhead; a negative value sets no minimum.
  const int at_least = expected < 0 ? 0 : expected + 1 + kEnvelopeOverhead;
  // A body matching a refusal string gets the fault refusal instead of reaching the model.
  std::vector<uint8_t> reply_body =
      IsRefused(refusals, body, body_len)
          ? RefusalBody(kStructuredRefusedByFault)
          : HandleStructuredBody(m, body, body_len, forwarded, now_ms);
  std::vector<uint8_t> bytes = ReplyEnvelope(envelope[0], reply_body, at_least);
  // The reported checksum position is the reply body's size plus 2.
  const int checksum_at = static_cast<int>(reply_body.size()) + 2;
  return ServiceReply{std::move(bytes), checksum_at};
}

}  // namespace

bool IsRefused(const RefusalList& refusals, const uint8_t* request, int len) {
  for (const std::vector<uint8_t>& prefix : refusals) {
    // An empty string or one longer than the request never matches, so an empty entry cannot
    // refuse every request.
    if (prefix.empty() || static_cast<int>(prefix.size()) > len) continue;
    if (std::equal(prefix.begin(), prefix.end(), request)) return true;
  }
  return false;
}

ServiceReply HandleForwardedEnvelope(SensorModel& m, const uint8_t* envelope, int len,
                                     uint64_t now_ms, const RefusalList& refusals) {
  // The forwarded flag is false only for device_type 6.
  return EnvelopeReply(m, envelope, len, m.device_type != 6, now_ms, refusals);
}

ServiceReply HandleRequest(SensorModel& m, const uint8_t* r, int len, uint64_t now_ms,
                           const RefusalList& refusals) {
  // An empty request gets no reply and leaves the live values untouched.
  if (len <= 0) return {};
  // Live values advance before any answer, refusals included, so each reply reflects the time of
  // its request.
  AdvanceLive(m, now_ms);
  // The third model takes structured envelopes on the service line itself; on the Modbus line
  // their unit address is the slave address, which may be any byte.
  if (r[0] != kCmdForward && IsRequestEnvelope(r, len) &&
      (r[0] == kForwardUnitAddress || m.device_type == 6))
    return EnvelopeReply(m, r, len, false, now_ms, refusals);
  if (r[0] == kCmdForward) {
    if (len == 1) return {};  // a lone prefix waits for its envelope
    // Drops the prefix byte and handles the envelope behind it.
    return EnvelopeReply(m, r + 1, len - 1, m.device_type != 6, now_ms, refusals);
  }

  // The length of the reply the program waits for, so a refusal fills it.
  int reply_length = 1;
  bool checksummed = false;
  switch (r[0]) {
    case kCmdIdentify:
      // Ack plus five identification bytes.
      reply_length = 6;
      break;
    case kCmdReadParameters:
    case kCmdReadFloatMemory:
      // A memory read answers ack plus its r[1] data bytes.
      reply_length = len >= 2 ? r[1] + 1 : 1;
      break;
    case kCmdReadChannelQuick:
      reply_length = 5;
      break;
    case kCmdRead:
      checksummed = true;
      // Only a read of at least 5 bytes names its sub-command and count; a shorter one keeps
      // length 1.
      if (len >= 5) {
        reply_length = r[1] == kReadInfoBlock      ? 17
                       : r[1] == kReadChannelUnit  ? 5
                       : r[1] == kReadChannelValue ? 8
                                                   : r[4] + kChecksummedOverhead;
      }
      break;
    case kCmdLeaveUpdateMode:
      // Leaving update mode is never answered, so a refusal of it sends nothing either.
      reply_length = 0;
      break;
    default:
      break;
  }
  // Refusals are checked before any validation, so a refused request never touches the model.
  if (IsRefused(refusals, r, len)) {
    if (reply_length == 0) return {};
    return Refuse(reply_length, checksummed);
  }

  switch (r[0]) {
    case kCmdIdentify:
      return Plain(
          {kAck, static_cast<uint8_t>(m.identification[0]),
           static_cast<uint8_t>(m.identification[1]), static_cast<uint8_t>(m.identification[2]),
           static_cast<uint8_t>(m.identification[3]), static_cast<uint8_t>(m.identification[4])});
    case kCmdReadParameters:
    case kCmdReadFloatMemory:
    case kCmdWriteParameters:
    case kCmdWriteFloatMemory:
      // Memory commands need at least command, count and address.
      if (len < 3) return Refuse(1, false);
      return HandleMemory(m, r, len);
    case kCmdReadChannelQuick: {
      if (len != 2) return Refuse(5, false);
      const ChannelReading c = ReadSensorChannel(m, r[1]);
      if (!c.exists) return Refuse(5, false);
      std::vector<uint8_t> bytes(5);
      bytes[0] = kAck;
      ServiceValueBytes(c, bytes.data() + 1);
      return Plain(std::move(bytes));
    }
    case kCmdRead:
      // A read must be 6 bytes ending in its checksum; otherwise the refusal still fills the
      // awaited checksummed length.
      if (len != 6 || !ChecksumFollows(r, 5)) return Refuse(reply_length, true);
      return HandleRead(m, r);
    case kCmdWrite:
      // The checksum covers every byte before the last.
      if (len < 6 || !ChecksumFollows(r, len - 1)) return Refuse(1, false);
      return HandleWrite(m, r, len);
    case kCmdSetStandardCounter:
      if (len != 5 || !AcceptsConfigurationWrite(m)) return Refuse(1, false);
      // The four bytes after the command are the new counter value.
      PresetStandardCounter(m, ReadU32(r + 1));
      return Ack();
    case kCmdEnterUpdateMode:
      // Only the exact three-byte command with matching guard enters update mode.
      if (len != 3 || !GuardMatches(r)) return Refuse(1, false);
      EnterUpdateMode(m);
      return Ack();
    case kCmdLeaveUpdateMode:
      // Nothing comes back: the sensor stores its settings and the module restarts.
      if (len == 3 && GuardMatches(r)) LeaveUpdateMode(m);
      return {};
    default:
      return Refuse(1, false);
  }
}

}  // namespace sim
