/*
 * Drives the single-cell accessors against the fake sensor and compares the frames they send. Each
 * memory kind reaches the device through its own command, the float forms read back what they
 * wrote, and a cell used with an operation its memory does not allow returns kOutOfRange.
 */
#include "device/memory_access.h"

#include "device/device_float.h"
#include "device/result_codes.h"
#include "device/tests/device_fixture.h"

namespace device {
namespace {

using testing::DeviceTest;

class MemoryAccess : public DeviceTest {};

TEST_F(MemoryAccess, EachMemoryItsCommand) {
  uint8_t b[16] = {};
  ASSERT_EQ(ReadCell(ctx, param::kUnitFlagsA, b), kOk);
  ASSERT_EQ(ReadCell(ctx, floatmem::kReferenceTemperature, b), kOk);
  ASSERT_EQ(ReadCell(ctx, reg::kDeviceName, b), kOk);
  ASSERT_EQ(ReadCell(ctx, runtime::kFlowDirection, b), kOk);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"32 01 3B", "46 04 28", "4A 03 00 04 10 9F",
                                              "4A 05 02 00 01 AE"}));
  // Nothing is sent for the refused write: the request count stays at the four reads.
  EXPECT_EQ(WriteCell(ctx, runtime::kFlowDirection, b), kOutOfRange);
  EXPECT_EQ(sensor.requests.size(), 4u);
}

TEST_F(MemoryAccess, FloatForms) {
  ASSERT_EQ(WriteFloatCell(ctx, floatmem::kReferencePressure, 1013.25f), kOk);
  // Float memory takes little-endian IEEE single bytes: 1013.25 is 0x447D5000, sent as 00 50 7D
  // 44.
  EXPECT_EQ(Sent().back(), "45 04 30 00 50 7D 44");
  ASSERT_EQ(WriteDeviceFloatCell(ctx, param::kZeroSignalU0, 1013.25f), kOk);
  EXPECT_EQ(Sent().back(), "31 04 45 88 7D 50 00");
  float v = 0;
  ASSERT_EQ(ReadDeviceFloatCell(ctx, param::kZeroSignalU0, v), kOk);
  EXPECT_EQ(v, 1013.25f);
  ASSERT_EQ(ReadFloatCell(ctx, floatmem::kReferencePressure, v), kOk);
  EXPECT_EQ(v, 1013.25f);
  ASSERT_EQ(WriteFloatCell(ctx, reg::kAmbientPressure, 1.0f), kOk);
  EXPECT_EQ(Sent().back(), "49 01 06 08 04 00 00 80 3F E5");
  EXPECT_EQ(ReadFloatCell(ctx, reg::kDeviceName, v), kOutOfRange);
}

}  // namespace
}  // namespace device
