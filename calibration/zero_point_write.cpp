#include "calibration/zero_point_write.h"

#include <array>

#include "calibration/calibration_codes.h"
#include "calibration/zero_characteristic.h"
#include "device/device_float.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "device/service_commands.h"

namespace calibration {

namespace {

using device::MemoryCell;
namespace param = device::param;
namespace floatmem = device::floatmem;

using CellBytes = std::array<uint8_t, 4>;

struct StoredCharacteristic {
  CellBytes u0, u1, slope, intercept;
  float v0 = 0.0f, v1 = 0.0f;
};

CalibrationResult ReadCharacteristic(device::DeviceContext& ctx, StoredCharacteristic& c) {
  const std::pair<const MemoryCell*, uint8_t*> cells[] = {
      {&param::kZeroSignalU0, c.u0.data()},
      {&param::kUpperSignalU1, c.u1.data()},
      {&param::kZeroSlope, c.slope.data()},
      {&param::kZeroIntercept, c.intercept.data()},
  };
  for (const auto& [cell, out] : cells) {
    if (device::ReadCell(ctx, *cell, out) != device::kOk) return kCommunicationFailed;
  }
  if (device::ReadFloatCell(ctx, floatmem::kCharacteristicV0, c.v0) != device::kOk ||
      device::ReadFloatCell(ctx, floatmem::kCharacteristicV1, c.v1) != device::kOk) {
    return kCommunicationFailed;
  }
  return kCalibrationOk;
}

CalibrationResult FinishUpdate(device::DeviceContext& ctx, platform::Clock& clock,
                               CalibrationResult code) {
  // The leave awaits no reply: there is nothing to tell of it.
  (void)device::LeaveUpdateModeAllTypes(ctx);
  clock.SleepMs(kAfterZeroPointWriteMs);
  return code;
}

}  // namespace

namespace {

history::Values CharacteristicValues(const StoredCharacteristic& c) {
  return {{"zero_signal_u0_mv", history::FloatValue(device::UnpackDeviceFloat(c.u0.data()))},
          {"zero_slope", history::FloatValue(device::UnpackDeviceFloat(c.slope.data()))},
          {"zero_intercept", history::FloatValue(device::UnpackDeviceFloat(c.intercept.data()))},
          {"cells",
           {{"u0", history::HexBytes(c.u0.data(), 4)},
            {"slope", history::HexBytes(c.slope.data(), 4)},
            {"intercept", history::HexBytes(c.intercept.data(), 4)}}}};
}

}  // namespace

CalibrationResult WriteZeroPoint(device::DeviceContext& ctx, platform::Clock& clock, float x,
                                 const history::JournalTarget& journal) {
  // A sensor that never answered the enter request may still have entered update mode: every
  // failure below leaves it again.
  if (device::EnterUpdateModeExceptStructured(ctx) != device::kOk)
    return FinishUpdate(ctx, clock, kCommunicationFailed);
  StoredCharacteristic old;
  if (CalibrationResult code = ReadCharacteristic(ctx, old); code != kCalibrationOk)
    return FinishUpdate(ctx, clock, code);

  const ZeroPointLine line =
      FitZeroPointLine(x, device::UnpackDeviceFloat(old.u1.data()), old.v0, old.v1);
  if (line.code != kCalibrationOk) return FinishUpdate(ctx, clock, line.code);

  const std::pair<const MemoryCell*, const CellBytes*> writes[] = {
      {&param::kZeroSignalU0, &old.u0},
      {&param::kZeroSlope, &old.slope},
      {&param::kZeroIntercept, &old.intercept},
  };
  const float values[] = {x, line.slope, line.intercept};
  const int64_t entry = journal.Begin("zero_flow", CharacteristicValues(old),
                                      {{"zero_signal_u0_mv", history::FloatValue(x)},
                                       {"zero_slope", history::FloatValue(line.slope)},
                                       {"zero_intercept", history::FloatValue(line.intercept)}});
  for (int i = 0; i < 3; ++i) {
    const auto rc = device::WriteDeviceFloatCell(ctx, *writes[i].first, values[i]);
    if (rc == device::kOk) continue;
    // A zero signal without its slope and intercept would shift every reading: put back what
    // was there, including the cell whose write may have arrived without its answer. A cell the
    // sensor refused kept its contents, so only its put-back may fail without harm.
    bool restored = true;
    for (int j = 0; j <= i; ++j) {
      const bool put_back =
          device::WriteCell(ctx, *writes[j].first, writes[j].second->data()) == device::kOk;
      if (!put_back && !(j == i && rc == device::kRefused)) restored = false;
    }
    journal.Complete(entry, history::FailureOutcome(device::IsRefusal(rc)), i + 1,
                     restored ? "the cells were put back as they were"
                              : "putting the cells back failed: zero signal, slope and intercept "
                                "may not belong together");
    return FinishUpdate(ctx, clock, restored ? kCommunicationFailed : kCharacteristicInconsistent);
  }
  journal.Complete(entry, history::Outcome::kWritten, 0, "");
  return FinishUpdate(ctx, clock, kCalibrationOk);
}

}  // namespace calibration
