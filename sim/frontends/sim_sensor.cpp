/*
 * Turns framed replies into timed emissions under a sensor's faults, and parses the text form of a
 * refusal list. ApplyFaults first drops the reply, then spoils it, pads it with noise, tampers
 * with it and splits it, in that order. The noise draws on the sensor's own generator state, so
 * restoring a snapshot replays the same noise.
 */
#include "sim/frontends/sim_sensor.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

// Each call advances the 64-bit linear congruential state and takes its top byte, drawing again
// while that byte is one of the excluded values.
uint8_t NoiseByte(uint64_t& state) {
  for (;;) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const uint8_t b = static_cast<uint8_t>(state >> 56);
    // Line noise, not a frame start of any channel: the delimiters and preambles of HART and the
    // acknowledge bytes are left out, so a parser that skips noise has a fair chance.
    if (b != 0x86 && b != 0x06 && b != 0xFF && b != 0x3E && b != 0x3F) return b;
  }
}

// Digits of either case are accepted; any other character gives -1, which makes ParseRefusals
// return false.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<Emission> ApplyFaults(SimSensor& sensor, std::vector<uint8_t> frame, int checksum_at,
                                  uint32_t base_delay_ms) {
  const Faults& f = sensor.faults;
  if (f.silent || frame.empty()) return {};
  if (f.mute_after_restarts > 0 && sensor.model.module_restarts >= f.mute_after_restarts) return {};
  // Counted before the tamper step, so a reply that tamper empties still counts toward
  // drop_link_after.
  ++sensor.replies;
  if (f.bad_checksum) {
    // A checksum_at outside the frame, such as -1, falls back to the last byte.
    const int at = checksum_at >= 0 && checksum_at < static_cast<int>(frame.size())
                       ? checksum_at
                       : static_cast<int>(frame.size()) - 1;
    frame[at] = static_cast<uint8_t>(frame[at] ^ 0x5A);
  }
  std::vector<uint8_t> bytes;
  for (int i = 0; i < f.noise_bytes; ++i) bytes.push_back(NoiseByte(sensor.fault_rng));
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  if (f.tamper) {
    f.tamper(bytes);
    if (bytes.empty()) return {};
  }

  const uint32_t delay = base_delay_ms + f.delay_ms;
  // Example: 10 bytes in 3 parts gives pieces of 4, 4 and 2 bytes, sent at delay, delay +
  // split_gap_ms and delay + 2 * split_gap_ms; the clamp keeps at least one byte per part.
  const int parts = std::clamp(f.split_parts, 1, static_cast<int>(bytes.size()));
  std::vector<Emission> out;
  const size_t piece = (bytes.size() + parts - 1) / parts;
  for (int i = 0; i < parts; ++i) {
    const size_t from = i * piece;
    // With 5 bytes in 4 parts the pieces are 2 bytes long and three already cover the reply, so
    // the loop stops early.
    if (from >= bytes.size()) break;
    const size_t to = std::min(bytes.size(), from + piece);
    out.push_back(Emission{delay + i * f.split_gap_ms,
                           std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + to)});
  }
  return out;
}

// Pairs hex digits into bytes and closes a string at each separator; repeated or trailing
// separators add no empty string. An odd digit count fails the parse, and strings finished before
// the failure stay appended to `out`.
bool ParseRefusals(const std::string& text, RefusalList& out) {
  std::vector<uint8_t> current;
  int high = -1;
  auto finish = [&]() {
    if (high >= 0) return false;
    if (!current.empty()) out.push_back(current);
    current.clear();
    return true;
  };
  for (char c : text) {
    if (c == ',' || c == ' ' || c == ';' || c == '+' || c == '/') {
      if (!finish()) return false;
      continue;
    }
    const int d = HexDigit(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      current.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  return finish();
}

}  // namespace sim
