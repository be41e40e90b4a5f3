#pragma once
// A wait that keeps the window alive until something the dispatched messages change comes true.
#include <functional>

#include "platform/clock.h"
#include "platform/message_pump.h"

namespace calibration {

enum class PumpUntilResult { kMet, kTimedOut, kQuit };

// Dispatches messages one at a time, blocking on the clock between them for as long as the pump
// allows, until `condition` holds, a quit message arrives or `limit_ms` have passed.
PumpUntilResult PumpUntil(platform::Clock& clock, platform::MessagePump& pump,
                          const std::function<bool()>& condition, int limit_ms);

}  // namespace calibration
