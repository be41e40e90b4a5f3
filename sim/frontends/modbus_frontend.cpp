#include "sim/frontends/modbus_frontend.h"

#include "transport/modbus_frame.h"

namespace sim {

namespace {

using namespace transport;

bool CrcFits(const std::vector<uint8_t>& b, int frame_len) {
  if (frame_len < kModbusHeader + kModbusCrcBytes || frame_len > static_cast<int>(b.size()))
    return false;
  return ModbusCrcMatches(b.data(), frame_len);
}

// What a line carries when several slaves drive it at once: each answer starts a character after
// the one before, and a bit is 1 only where every driver sends 1 (the idle level). The first
// answer's time is the time of the whole.
std::vector<Emission> Garble(const std::vector<std::vector<Emission>>& answers) {
  std::vector<uint8_t> line;
  for (size_t i = 0; i < answers.size(); ++i) {
    std::vector<uint8_t> bytes;
    for (const Emission& e : answers[i]) bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
    if (line.size() < bytes.size() + i) line.resize(bytes.size() + i, 0xFF);
    for (size_t k = 0; k < bytes.size(); ++k) line[k + i] &= bytes[k];
  }
  return {Emission{answers.front().front().delay_ms, std::move(line)}};
}

}  // namespace

std::vector<SimSensor*> ModbusFrontend::BySlave(uint8_t slave) {
  std::vector<SimSensor*> found;
  for (SimSensor* s : sensors_)
    if (s->model.active_modbus_slave == slave) found.push_back(s);
  return found;
}

std::vector<Emission> ModbusFrontend::OnBytes(const uint8_t* data, int len, uint64_t now_ms) {
  if (!pending_.empty() && now_ms - last_ms_ > kModbusFrameGapMs) pending_.clear();
  last_ms_ = now_ms;
  pending_.insert(pending_.end(), data, data + len);

  std::vector<Emission> out;
  while (static_cast<int>(pending_.size()) >= kModbusHeader) {
    const uint8_t function = pending_[1];
    const int count = pending_[2];
    int frame_len = 0;
    if (function == kModbusServiceFunction) {
      if (static_cast<int>(pending_.size()) < count + kModbusHeader + kModbusCrcBytes) break;
      frame_len = count + kModbusHeader + kModbusCrcBytes;
    } else if (function == kModbusForwardFunction) {
      // The count includes a 0x56 that was not sent when the request carried one, and counts
      // the data exactly when an armed request went whole: the CRC tells which.
      const int shorter = count - 1 + kModbusHeader + kModbusCrcBytes;
      if (CrcFits(pending_, shorter)) {
        frame_len = shorter;
      } else if (static_cast<int>(pending_.size()) < shorter + 1) {
        break;
      } else {
        frame_len = shorter + 1;
      }
    } else {
      // Another function: its length is unknown here, so the whole burst is the frame.
      frame_len = static_cast<int>(pending_.size());
    }
    std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + frame_len);
    if (!CrcFits(frame, frame_len)) {
      // A damaged frame: RTU slaves stay silent and wait for the next pause on the line.
      pending_.clear();
      break;
    }
    pending_.erase(pending_.begin(), pending_.begin() + frame_len);
    Log("modbus", true, now_ms, frame);
    std::vector<Emission> e = Answer(frame, now_ms);
    LogOut("modbus", now_ms, e);
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}

std::vector<Emission> ModbusFrontend::Answer(const std::vector<uint8_t>& frame, uint64_t now_ms) {
  std::vector<std::vector<Emission>> answers;
  for (SimSensor* sensor : BySlave(frame[0])) {
    std::vector<Emission> e = AnswerOne(*sensor, frame, now_ms);
    if (!e.empty()) answers.push_back(std::move(e));
  }
  if (answers.empty()) return {};  // another slave's frame, or a broadcast
  if (answers.size() == 1) return std::move(answers.front());
  return Garble(answers);
}

std::vector<Emission> ModbusFrontend::AnswerOne(SimSensor& sensor,
                                                const std::vector<uint8_t>& frame,
                                                uint64_t now_ms) {
  const uint8_t slave = frame[0], function = frame[1];
  const uint8_t* data = frame.data() + kModbusHeader;
  const int data_len = static_cast<int>(frame.size()) - kModbusHeader - kModbusCrcBytes;

  ServiceReply r;
  if (function == kModbusServiceFunction) {
    r = HandleRequest(sensor.model, data, data_len, now_ms, sensor.faults.refuse);
  } else if (function == kModbusForwardFunction) {
    r = HandleForwardedEnvelope(sensor.model, data, data_len, now_ms, sensor.faults.refuse);
  } else {
    std::vector<uint8_t> exception = {slave, static_cast<uint8_t>(function | 0x80),
                                      kIllegalFunction};
    AppendModbusCrc(exception);
    return ApplyFaults(sensor, std::move(exception), -1, kAnswerDelayMs);
  }
  if (r.bytes.empty()) return {};
  std::vector<uint8_t> reply = {slave, function, static_cast<uint8_t>(r.bytes.size())};
  reply.insert(reply.end(), r.bytes.begin(), r.bytes.end());
  AppendModbusCrc(reply);
  return ApplyFaults(sensor, std::move(reply), -1, kAnswerDelayMs);
}

}  // namespace sim
