#pragma once
// Keeps the user interface alive while the transport or a dialog waits.
#include <climits>

namespace platform {

enum class PumpResult { kIdle, kDispatched, kQuit };

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Dispatches at most one pending message. kQuit means a quit message was taken (and consumed).
  virtual PumpResult DispatchOne() = 0;
  // The longest a waiter may block (on a port, a socket or a sleep) before it must call
  // DispatchOne again so that no message waits longer than it should. kNoLimit: nothing pending.
  virtual int MaxBlockMs() = 0;
  static constexpr int kNoLimit = INT_MAX;
};

// A pump with no messages at all: for command-line tools and plain protocol tests.
class NullPump : public MessagePump {
 public:
  PumpResult DispatchOne() override { return PumpResult::kIdle; }
  int MaxBlockMs() override { return kNoLimit; }
};

}  // namespace platform
