// The traffic window's notes: a conversation on each channel, chunk by chunk, with the note each
// chunk gets (a reply is named after the request before it).
#include "device/traffic_notes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "transport/transport.h"

namespace device {
namespace {

using transport::CommMode;
using Direction = transport::TrafficRecord::Direction;

constexpr Direction kOut = Direction::kSent;
constexpr Direction kIn = Direction::kReceived;

// Splits on whitespace and parses each token as hex; a token with no hex digits becomes 0, and
// larger values are cut to their low byte.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
  return bytes;
}

struct Chunk {
  CommMode mode;
  Direction direction;
  const char* hex;
  const char* note;
};

// One TrafficNotes serves the whole conversation, so a reply's note can name the request before
// it; ticks start at 10 and grow by 10 per chunk.
void ExpectNotes(const std::vector<Chunk>& conversation) {
  TrafficNotes notes;
  uint32_t tick = 0;
  for (const Chunk& c : conversation) {
    const transport::TrafficRecord r{c.direction, c.mode, tick += 10, FromHex(c.hex)};
    EXPECT_EQ(notes.Note(r), c.note) << c.hex;
  }
}

TEST(TrafficNotes, ServiceKitRequestsAndTheirReplies) {
  // The read-parameters reply is expected to be 5 bytes and is noted part by part until all of it
  // has come. The register frames' last byte makes the sum zero: 4A+03+10+00+04 = 0x61 and
  // 0x100-0x61 = 0x9F, so 9E is noted as wrong, and the reply's note repeats its request's
  // verdict.
  ExpectNotes({
      {CommMode::ServiceKit, kOut, "39", "identify"},
      {CommMode::ServiceKit, kIn, "01 02 03 04 05 06", "reply to identify"},
      {CommMode::ServiceKit, kOut, "32 04 3B", "read parameters 0x3B (4)"},
      {CommMode::ServiceKit, kIn, "3E 01",
       "first part of the reply to read parameters 0x3B (4) (2 of 5 bytes)"},
      {CommMode::ServiceKit, kIn, "02 03",
       "more of the reply to read parameters 0x3B (4) (4 of 5 bytes)"},
      {CommMode::ServiceKit, kIn, "04", "end of the reply to read parameters 0x3B (4)"},
      {CommMode::ServiceKit, kOut, "4A 03 10 00 04 9F", "read registers 0x00/0x10 (4), sum ok"},
      {CommMode::ServiceKit, kIn, "11 22 33 44 00 01 55",
       "reply to read registers 0x00/0x10 (4), sum ok"},
      {CommMode::ServiceKit, kOut, "4A 03 10 00 04 9E", "read registers 0x00/0x10 (4), sum wrong"},
      {CommMode::ServiceKit, kIn, "11 22 33 44 00 01 56",
       "reply to read registers 0x00/0x10 (4), sum wrong"},
      {CommMode::ServiceKit, kOut, "4A 03 10 00 04 9F", "read registers 0x00/0x10 (4), sum ok"},
      {CommMode::ServiceKit, kIn, "3F", "refused ('?'), reply to read registers 0x00/0x10 (4)"},
      {CommMode::ServiceKit, kOut, "37 A5 5A", "enter update mode"},
      {CommMode::ServiceKit, kIn, "3E", "accepted, reply to enter update mode"},
      {CommMode::ServiceKit, kOut, "56 01 07 09 03 4D 9F 00",
       "forwarded command 0x0309 op 0x4D, sum ok"},
      {CommMode::ServiceKit, kIn, "01 09 3E 01 02 03 04 AE 00",
       "reply to forwarded command 0x0309 op 0x4D, sum ok"},
      {CommMode::ServiceKit, kOut, "38 A5 5A", "leave update mode"},
      {CommMode::ServiceKit, kOut, "00", "unknown request 0x00"},
  });
}

TEST(TrafficNotes, BluetoothIsReadAsTheServiceKit) {
  // A received chunk with no request before it has nothing to be named after; an envelope starting
  // 01 without the 56 byte is read as a structured command.
  ExpectNotes({
      {CommMode::Bluetooth, kIn, "41", "received, no request before it"},
      {CommMode::Bluetooth, kOut, "49 06 00 00 08 10 11 12 13 14 15 16 17 0D", "heartbeat, sum ok"},
      {CommMode::Bluetooth, kIn, "3E", "accepted, reply to heartbeat"},
      {CommMode::Bluetooth, kOut, "01 07 09 03 4D 9F 00",
       "structured command 0x0309 op 0x4D, sum ok"},
  });
}

TEST(TrafficNotes, HartCommandsAndChecksums) {
  // Reply chunks that split a HART frame are noted as parts until the whole frame arrives in one
  // chunk; the note for command 128 nests the note of the service-kit frame it carries.
  ExpectNotes({
      {CommMode::Hart, kOut, "FF FF FF FF FF 02 82 00 00 80",
       "HART command 0 to polling address 2, checksum ok"},
      {CommMode::Hart, kIn, "FF FF 06 82 00 0E 00 00 FE 26 4F 05",
       "HART reply to command 0, first part"},
      {CommMode::Hart, kIn, "05 01 01 01 00 0A 0B 0C 11", "part of a HART reply"},
      {CommMode::Hart, kIn, "FF FF 06 82 00 0E 00 00 FE 26 4F 05 05 01 01 01 00 0A 0B 0C 11",
       "HART reply to command 0, checksum ok"},
      {CommMode::Hart, kOut, "FF FF FF FF FF 82 A6 4F 01 02 03 80 06 4A 03 10 00 04 9F 2F",
       "HART command 128 (read registers 0x00/0x10 (4), sum ok), checksum ok"},
      {CommMode::Hart, kOut, "FF FF FF FF FF 82 A6 4F 01 02 03 80 06 4A 03 10 00 04 9F 2E",
       "HART command 128 (read registers 0x00/0x10 (4), sum ok), checksum wrong"},
      {CommMode::Hart, kIn, "FF FF", "HART preambles (part of a reply)"},
      {CommMode::Hart, kIn, "86 A6 4F 01 02 03 80 02 84 00 00",
       "HART reply to command 128, communication error 0x84, checksum wrong"},
      {CommMode::Hart, kOut, "FF 82", "HART request, cut short"},
  });
}

TEST(TrafficNotes, ModbusFunctionsExceptionsAndCrc) {
  // 0x11 is slave 17. The function byte C2 is 0x42 with its high bit set, which is a Modbus
  // exception to function 0x42. In each ok/wrong pair only the last byte differs.
  ExpectNotes({
      {CommMode::Modbus, kOut, "11 42 01 39 64 8E",
       "Modbus slave 17, function 0x42 (identify), CRC ok"},
      {CommMode::Modbus, kIn, "11 42 06 01", "Modbus reply, first part"},
      {CommMode::Modbus, kIn, "11 42 06 01 02 03 04 05 06 93 8F", "Modbus reply, slave 17, CRC ok"},
      {CommMode::Modbus, kIn, "11 42 06 01 02 03 04 05 06 93 8E",
       "Modbus reply, slave 17, CRC wrong"},
      {CommMode::Modbus, kIn, "11 C2 02 F1 64",
       "Modbus slave 17, exception to function 0x42, code 2, CRC ok"},
      {CommMode::Modbus, kOut, "11 46 01 39 64 8F",
       "Modbus slave 17, function 0x46 (forwarded request, cut short), CRC wrong"},
      {CommMode::Modbus, kOut, "11", "Modbus request, cut short"},
  });
}

// Whatever bytes arrive, in any order and on any channel, a note comes back.
TEST(TrafficNotes, AnyBytesGetANote) {
  TrafficNotes notes;
  // With a fixed seed, the 20000 records are the same on every run.
  uint32_t seed = 7;
  for (int i = 0; i < 20000; ++i) {
    // A linear congruential step. Bit 8 picks the direction, (seed >> 9) % 4 picks one of the
    // channel values 1 to 4, and (seed >> 12) % 40 picks a length of 0 to 39.
    seed = seed * 1103515245u + 12345u;
    transport::TrafficRecord r{
        (seed >> 8) & 1 ? kOut : kIn, static_cast<CommMode>(1 + (seed >> 9) % 4), 0, {}};
    const int n = static_cast<int>((seed >> 12) % 40);
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      // Each byte takes bits 16 to 23 of a fresh step.
      r.bytes.push_back(static_cast<uint8_t>(seed >> 16));
    }
    // A note must be empty exactly when the record has no bytes.
    EXPECT_EQ(notes.Note(r).empty(), n == 0);
  }
}

}  // namespace
}  // namespace device
