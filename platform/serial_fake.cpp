/*
 * The fake device's handle and its delivery queue. FakeSerialPort::Open hands out one
 * FakeSerialHandle at a time, and the handle changes the port's state directly as a friend,
 * logging events and writes. Scheduled bytes wait in deliveries_, sorted by due time. Each
 * read-side call first runs DeliverDue, which moves whatever is due at the clock's current time
 * into input_. FakeSerialOpener maps COM names to ports and records every name asked for.
 */
#include "platform/serial_fake.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace platform {

namespace {

char ParityLetter(Parity p) {
  switch (p) {
    case Parity::kOdd:
      return 'o';
    case Parity::kEven:
      return 'e';
    default:
      return 'n';
  }
}

}  // namespace

// One open of a FakeSerialPort; closing it (destroying it) frees the device for the next open.
class FakeSerialHandle : public SerialPort {
 public:
  explicit FakeSerialHandle(FakeSerialPort& dev) : dev_(dev) {}
  // Clearing open_ lets FakeSerialPort::Open succeed again; dev_ is a reference, so the port must
  // outlive every handle.
  ~FakeSerialHandle() override {
    dev_.open_ = false;
    dev_.events_.push_back("close");
  }

  bool Configure(const SerialSettings& s) override {
    SerialSettings applied = s;
    bool all = true;
    // With no_parity, a request for parity or for other than 8 data bits is stored as no parity
    // and 8 bits, and the call returns false; the event still logs the values that were asked for.
    if (dev_.no_parity && (s.parity != Parity::kNone || s.data_bits != 8)) {
      applied.parity = Parity::kNone;
      applied.data_bits = 8;
      all = false;
    }
    dev_.settings_ = applied;
    dev_.events_.push_back("configure " + std::to_string(s.baud) + "," + ParityLetter(s.parity) +
                           "," + std::to_string(s.data_bits) + "," + std::to_string(s.stop_bits));
    return all;
  }
  bool SetDtr(bool on) override {
    if (dev_.no_modem_lines) return false;
    dev_.dtr_ = on;
    dev_.events_.push_back(on ? "dtr 1" : "dtr 0");
    return true;
  }
  bool SetRts(bool on) override {
    if (dev_.no_modem_lines) return false;
    dev_.rts_ = on;
    dev_.events_.push_back(on ? "rts 1" : "rts 0");
    return true;
  }
  int BytesWaiting() override {
    if (dev_.fail_reads) return -1;
    dev_.DeliverDue();
    return static_cast<int>(dev_.input_.size());
  }
  int Read(uint8_t* out, int max) override {
    if (dev_.fail_reads) return -1;
    dev_.DeliverDue();
    int n = std::min<int>(max, static_cast<int>(dev_.input_.size()));
    for (int i = 0; i < n; ++i) {
      out[i] = dev_.input_.front();
      dev_.input_.pop_front();
    }
    return n;
  }
  // The index is taken before the push, so the first write is 0, matching ReplyToWrite's
  // numbering; each script entry for that index falls due that long after the write's virtual
  // time.
  int Write(const uint8_t* data, int len) override {
    if (len <= 0) return 0;
    int index = static_cast<int>(dev_.writes_.size());
    dev_.writes_.push_back({dev_.clock_.Now(), std::vector<uint8_t>(data, data + len)});
    auto range = dev_.scripted_.equal_range(index);
    for (auto it = range.first; it != range.second; ++it)
      dev_.ScheduleDelivery(it->second.bytes, dev_.clock_.Now() + it->second.at_ms);
    if (dev_.peer_) dev_.peer_->OnWrite(dev_, data, len);
    return len;
  }
  void WaitSent() override { dev_.events_.push_back("wait sent"); }
  int TimeoutMarginMs() const override { return dev_.timeout_margin_ms; }
  bool TakeReopened() override { return std::exchange(dev_.reopened, false); }
  void DiscardInput() override {
    dev_.DeliverDue();
    dev_.input_.clear();
    dev_.events_.push_back("discard in");
  }
  void DiscardOutput() override { dev_.events_.push_back("discard out"); }
  // The clock moves only to the earlier of the deadline and the next delivery. With now at 1000, a
  // 200 ms wait and a delivery due at 1050, the clock goes to 1050 and the call returns true. With
  // nothing scheduled, the full wait passes.
  bool WaitReadable(int timeout_ms) override {
    dev_.DeliverDue();
    if (!dev_.input_.empty()) return true;
    uint64_t now = dev_.clock_.Now();
    uint64_t target = now + static_cast<uint64_t>(std::max(0, timeout_ms));
    target = std::min(target, dev_.NextDeliveryAt());
    if (target > now) dev_.clock_.Advance(target - now);
    dev_.DeliverDue();
    return !dev_.input_.empty();
  }

 private:
  FakeSerialPort& dev_;
};

void FakeSerialPort::ScheduleDelivery(std::vector<uint8_t> bytes, uint64_t at_ms) {
  // Keep deliveries in due order; equal times keep the order they were scheduled in.
  auto it = std::upper_bound(deliveries_.begin(), deliveries_.end(), at_ms,
                             [](uint64_t t, const Delivery& d) { return t < d.at_ms; });
  deliveries_.insert(it, Delivery{at_ms, std::move(bytes)});
}

void FakeSerialPort::ReplyToWrite(int write_index, std::vector<uint8_t> bytes, uint64_t delay_ms) {
  scripted_.emplace(write_index, Delivery{delay_ms, std::move(bytes)});
}

std::unique_ptr<SerialPort> FakeSerialPort::Open() {
  // Refused and second opens return nullptr without logging an event.
  if (refuse_open || open_) return nullptr;
  open_ = true;
  events_.push_back("open");
  return std::make_unique<FakeSerialHandle>(*this);
}

// Because deliveries_ is sorted, the loop stops at the first delivery not yet due, and one erase
// removes all those taken.
void FakeSerialPort::DeliverDue() {
  uint64_t now = clock_.Now();
  auto it = deliveries_.begin();
  for (; it != deliveries_.end() && it->at_ms <= now; ++it)
    input_.insert(input_.end(), it->bytes.begin(), it->bytes.end());
  deliveries_.erase(deliveries_.begin(), it);
}

uint64_t FakeSerialPort::NextDeliveryAt() const {
  return deliveries_.empty() ? UINT64_MAX : deliveries_.front().at_ms;
}

// A name is recorded even when it fails; a name attached as nullptr counts as absent.
std::unique_ptr<SerialPort> FakeSerialOpener::Open(const std::string& com_name) {
  opened.push_back(com_name);
  auto it = ports_.find(com_name);
  if (it == ports_.end() || it->second == nullptr) return nullptr;
  return it->second->Open();
}

std::unique_ptr<SerialPort> FakeSerialOpener::Open(const std::string& com_name, OpenError& error) {
  auto port = Open(com_name);
  auto reason = failures.find(com_name);
  // A reason from failures is reported only when the open failed; otherwise error is a default
  // OpenError.
  error = (port || reason == failures.end()) ? OpenError{} : reason->second;
  return port;
}

}  // namespace platform
