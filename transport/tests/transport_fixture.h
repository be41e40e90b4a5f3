#pragma once
// A fresh transport on fake host services: virtual clock, scripted message pump, recorded message
// boxes, a fake serial device at COM1 and a fake Bluetooth stack.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/bluetooth_fake.h"
#include "platform/message_boxes.h"
#include "platform/serial_fake.h"
#include "transport/transport.h"

namespace transport {

// The notices a transport tells the layer above, in order (the transport shows no message box
// itself).
using Kind = Notice::Kind;
using Kinds = std::vector<Notice::Kind>;
struct NoticeLog {
  explicit NoticeLog(Transport& t) {
    t.on_notice = [this](const Notice& n) {
      notices.push_back(n);
      kinds.push_back(n.kind);
    };
  }
  std::vector<Notice> notices;
  Kinds kinds;
};

class ScriptedPump : public platform::MessagePump {
 public:
  platform::PumpResult DispatchOne() override {
    ++calls;
    return on_dispatch ? on_dispatch() : platform::PumpResult::kIdle;
  }
  int MaxBlockMs() override { return max_block_ms; }
  std::function<platform::PumpResult()> on_dispatch;
  int max_block_ms = kNoLimit;
  int calls = 0;
};

using Bytes = std::vector<uint8_t>;

class TransportTest : public ::testing::Test {
 protected:
  TransportTest() {
    opener.Attach("COM1", &com1);
    opener.Attach("COM2", &com2);
  }
  // Opens COM1 with a mode string and forgets what the open did, so tests see only their own.
  void OpenCom1(const char* mode = "COM1:9600,N,8,1") {
    ASSERT_EQ(OpenComPort(t, mode), kOk);
    com1.ClearRecords();
  }
  uint64_t Now() const { return clock.Now(); }
  std::vector<uint64_t> WriteTimes() const {
    std::vector<uint64_t> v;
    for (const auto& w : com1.writes()) v.push_back(w.at_ms);
    return v;
  }

  platform::FakeClock clock{1000};
  ScriptedPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialPort com1{clock};
  platform::FakeSerialPort com2{clock};
  platform::FakeSerialOpener opener;
  platform::FakeBluetoothStack bt{clock};
  Transport t{clock, pump, boxes, opener, bt};
  NoticeLog told{t};
};

}  // namespace transport
