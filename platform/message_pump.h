#pragma once
// Keeps the user interface alive while the transport or a dialog waits.
#include <climits>

namespace platform {

enum class PumpResult { kIdle, kDispatched, kQuit };
enum class WaitResult { kUnsupported, kReadable, kTimedOut, kMessage };

class MessagePump {
 public:
  virtual ~MessagePump() = default;
  // Dispatches at most one pending message. kQuit means a quit message was taken (and consumed).
  virtual PumpResult DispatchOne() = 0;
  // The longest a waiter may block (on a port, a socket or a sleep) before it must call
  // DispatchOne again so that no message waits longer than it should. kNoLimit: nothing pending.
  virtual int MaxBlockMs() = 0;
  // Blocks until descriptor `fd` is readable (fd < 0: no descriptor), `timeout_ms` have passed
  // or a message came in, whichever is first; a message that came in may have been handled
  // already. kUnsupported from a pump that cannot wait on descriptors: the caller then blocks on
  // its own, no longer than MaxBlockMs().
  virtual WaitResult WaitForEvent(int /*fd*/, int /*timeout_ms*/) {
    return WaitResult::kUnsupported;
  }
  // The same for a descriptor becoming writable (a connect under way has ended); kReadable then
  // means "ready".
  virtual WaitResult WaitForWritable(int /*fd*/, int /*timeout_ms*/) {
    return WaitResult::kUnsupported;
  }
  static constexpr int kNoLimit = INT_MAX;
};

// A pump with no messages at all: for command-line tools and plain protocol tests.
class NullPump : public MessagePump {
 public:
  PumpResult DispatchOne() override { return PumpResult::kIdle; }
  int MaxBlockMs() override { return kNoLimit; }
};

}  // namespace platform
