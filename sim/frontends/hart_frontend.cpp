#include "sim/frontends/hart_frontend.h"

#include <cstring>

#include "device/memory_map.h"
#include "sim/model/factory_contents.h"
#include "transport/hart_frame.h"

namespace sim {

namespace {

using namespace transport;

constexpr int kLongHeader = 8;   // delimiter, 5 address bytes, command, count
constexpr int kShortHeader = 4;  // delimiter, address, command, count
constexpr uint8_t kCommandIdentity = 0;
constexpr uint8_t kSlaveAddressBit = 0x80;  // the reply's address names the primary master
constexpr uint32_t kTurnaroundMs = 20;
// The echo comes after the program has emptied its receive queue behind its request.
constexpr uint32_t kEchoDelayMs = 2;

bool HasHartModule(SimSensor& s) {
  return OptionIdentifier(s.model) == device::kOptionHart;
}

}  // namespace

SimSensor* HartFrontend::ByPollingAddress(int address) {
  for (SimSensor* s : sensors_)
    if (HasHartModule(*s) && s->model.active_hart_polling_address == address) return s;
  return nullptr;
}

SimSensor* HartFrontend::ByLongAddress(const uint8_t address[5]) {
  for (SimSensor* s : sensors_) {
    if (!HasHartModule(*s)) continue;
    uint8_t identity[12];
    HartIdentity(s->model, identity);
    uint8_t own[5];
    HartLongAddressFromCommand0(identity, own);
    // The master sends the manufacturer cut to six bits, with its own bits on top.
    if ((address[0] & 0x3F) == (own[0] & 0x3F) && std::memcmp(address + 1, own + 1, 4) == 0)
      return s;
  }
  return nullptr;
}

std::vector<Emission> HartFrontend::OnBytes(const uint8_t* data, int len, uint64_t now_ms) {
  if (!pending_.empty() && now_ms - last_ms_ > kRequestGapMs) pending_.clear();
  last_ms_ = now_ms;
  pending_.insert(pending_.end(), data, data + len);

  std::vector<Emission> out;
  for (;;) {
    // Preambles and anything that is no request delimiter go by.
    size_t start = 0;
    while (start < pending_.size() && pending_[start] != kHartLongRequestDelimiter &&
           pending_[start] != kHartShortRequestDelimiter)
      ++start;
    pending_.erase(pending_.begin(), pending_.begin() + start);
    if (pending_.empty()) break;
    const bool is_long = pending_[0] == kHartLongRequestDelimiter;
    const int header = is_long ? kLongHeader : kShortHeader;
    if (static_cast<int>(pending_.size()) < header) break;
    const int total = header + pending_[header - 1] + 1;
    if (static_cast<int>(pending_.size()) < total) break;
    const std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + total);
    pending_.erase(pending_.begin(), pending_.begin() + total);
    if (HartChecksum(frame.data(), total - 1) != frame[total - 1]) continue;  // a damaged frame
    Log("hart", true, now_ms, frame);
    // The modem's own receiver hears the request go out, whoever answers it.
    if (echo_) out.push_back(Emission{kEchoDelayMs, frame});
    std::vector<Emission> e = Answer(frame, now_ms);
    LogOut("hart", now_ms, e);
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

std::vector<Emission> HartFrontend::Answer(const std::vector<uint8_t>& frame, uint64_t now_ms) {
  const bool is_long = frame[0] == kHartLongRequestDelimiter;
  const int header = is_long ? kLongHeader : kShortHeader;
  const uint8_t command = frame[header - 2];
  const int count = frame[header - 1];
  const uint8_t* request = frame.data() + header;

  SimSensor* sensor = nullptr;
  std::vector<uint8_t> reply_data;
  uint8_t response_code = 0;
  if (!is_long) {
    if (command != kCommandIdentity) return {};
    sensor = ByPollingAddress(frame[1] & 0x0F);
    if (sensor == nullptr) return {};
    reply_data.resize(kHartCommand0DataLength);
    HartIdentity(sensor->model, reply_data.data());
  } else {
    sensor = ByLongAddress(frame.data() + 1);
    if (sensor == nullptr) return {};
    if (command == kHartServiceCommand) {
      ServiceReply r = HandleRequest(sensor->model, request, count, now_ms, sensor->faults.refuse);
      // Requests without an answer (leaving update mode, a lone forward prefix) get no frame
      // either, so nothing stale waits on the line for the next read.
      if (r.bytes.empty()) return {};
      reply_data = std::move(r.bytes);
    } else {
      response_code = kCommandNotImplemented;
    }
  }

  // Reply: preambles, delimiter, the request's address, command, count, code, status, data,
  // checksum from the delimiter on.
  std::vector<uint8_t> reply(reply_preambles_, kHartPreamble);
  const size_t start = reply.size();
  reply.push_back(is_long ? kHartLongReplyDelimiter : kHartShortReplyDelimiter);
  if (is_long) {
    reply.insert(reply.end(), frame.begin() + 1, frame.begin() + 6);
  } else {
    reply.push_back(static_cast<uint8_t>(frame[1] | kSlaveAddressBit));
  }
  reply.push_back(command);
  reply.push_back(static_cast<uint8_t>(reply_data.size() + 2));
  reply.push_back(response_code);
  reply.push_back(0x00);  // device status
  reply.insert(reply.end(), reply_data.begin(), reply_data.end());
  reply.push_back(HartChecksum(reply.data() + start, static_cast<int>(reply.size() - start)));
  // The wrong-checksum fault spoils the HART checksum, the last byte.

  return ApplyFaults(*sensor, std::move(reply), -1, kTurnaroundMs);
}

}  // namespace sim
