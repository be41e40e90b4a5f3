#include "areas/zero_point_area.h"

#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "device/shared_operations.h"

namespace areas {

namespace {

namespace param = device::param;
namespace floatmem = device::floatmem;

device::Result ReadCharacteristic(device::DeviceContext& ctx, ZeroPointCells& c) {
  const std::pair<const device::MemoryCell*, uint8_t*> cells[] = {
      {&param::kZeroSignalU0, c.u0.data()},
      {&param::kUpperSignalU1, c.u1.data()},
      {&param::kZeroSlope, c.slope.data()},
      {&param::kZeroIntercept, c.intercept.data()},
  };
  for (const auto& [cell, out] : cells) {
    if (const device::Result rc = device::ReadCell(ctx, *cell, out); rc != device::kOk) return rc;
  }
  if (const device::Result rc = device::ReadFloatCell(ctx, floatmem::kCharacteristicV0, c.v0);
      rc != device::kOk)
    return rc;
  return device::ReadFloatCell(ctx, floatmem::kCharacteristicV1, c.v1);
}

}  // namespace

bool HasZeroPointCharacteristic(int device_type) {
  return device_type == device::kDeviceTypeMain;
}

StepList ZeroPointSteps(device::DeviceContext& ctx, ZeroPointWrite& w) {
  StepList list;
  list.area = "zero point";
  // The dialog checks the Bluetooth link itself before it asks whether to calibrate.
  list.connection_check = false;
  // The read is part of the write, not a step of its own in the report: a failed read ends the
  // write before a cell is written.
  list.steps.push_back(
      Step::Quiet([&ctx, &w] { w.read_ok = ReadCharacteristic(ctx, w.read) == device::kOk; }));
  list.steps.push_back(Step::EndIf([&w] {
    if (!w.read_ok) return true;
    w.fitted = w.fit && w.fit(w.read, w.slope, w.intercept);
    return !w.fitted;
  }));
  list.steps.push_back(Step::Quiet([&w] {
    if (w.before_first_write) w.before_first_write(w.read, w.slope, w.intercept);
  }));
  struct Cell {
    const char* name;
    const device::MemoryCell* cell;
    float ZeroPointWrite::*value;
  };
  static const Cell kCells[] = {
      {"zero signal", &param::kZeroSignalU0, &ZeroPointWrite::zero_signal_mv},
      {"slope", &param::kZeroSlope, &ZeroPointWrite::slope},
      {"intercept", &param::kZeroIntercept, &ZeroPointWrite::intercept},
  };
  for (int i = 0; i < 3; ++i) {
    list.steps.push_back(Step::Send(kCells[i].name, [&ctx, &w, i] {
      const device::Result rc =
          device::WriteDeviceFloatCell(ctx, *kCells[i].cell, w.*kCells[i].value);
      if (rc != device::kOk) {
        w.failed_write = i + 1;
        w.failed_code = rc;
      }
      return rc;
    }));
  }
  // A zero signal without its slope and intercept would shift every reading: what was there goes
  // back, including the cell whose write may have arrived without its answer. A cell the sensor
  // refused kept its contents, so only its put-back may fail without harm.
  list.steps.push_back(
      Step::Send("putting the old characteristic back", [&ctx, &w] {
        const std::array<uint8_t, 4>* old[] = {&w.read.u0, &w.read.slope, &w.read.intercept};
        w.put_back = true;
        for (int j = 0; j < w.failed_write; ++j) {
          const bool back = device::WriteCell(ctx, *kCells[j].cell, old[j]->data()) == device::kOk;
          const bool refused_anyway = j + 1 == w.failed_write && w.failed_code == device::kRefused;
          if (!back && !refused_anyway) w.put_back = false;
        }
        return w.put_back ? device::kOk : device::kStepFailed;
      }).When([&w] {
          return w.failed_write != 0;
        }).OnlyAfterFailure());
  list.steps.push_back(Step::Leave("update mode"));
  return list;
}

StepList SensorZeroCalibrationSteps(device::DeviceContext& ctx) {
  StepList list;
  list.area = "zero point";
  list.connection_check = false;
  list.update_mode = false;
  list.steps.push_back(Step::Send("zero point calibration by the sensor",
                                  [&ctx] { return device::StartZeroCalibration(ctx); }));
  return list;
}

}  // namespace areas
