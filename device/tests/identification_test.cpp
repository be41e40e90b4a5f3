/*
 * Checks how the identification reply sets the device type, the message box shown for an unknown
 * type, what happens on a refused or silent exchange, the Hart type byte, the firmware version
 * taken from the identification, and the type reset hooked into the transport.
 */
#include "device/identification.h"

#include "device/result_codes.h"
#include "device/tests/device_fixture.h"

namespace device {
namespace {

using testing::DeviceTest;

struct IdCase {
  const char* text;
  int type;
  bool unknown_message;
};

class Identification : public DeviceTest {};

TEST_F(Identification, DeviceTypeRules) {
  // ">LU" with major digit 6 or more gives 4, ">LQ" gives 5 and ">LK" gives 6. A lower major, a
  // non-digit or another letter gives 0 with the message. Characters after the major digit are not
  // checked.
  const IdCase cases[] = {
      {">LU6.0", 4, false}, {">LU9.9", 4, false}, {">LU5.9", 0, true},  {">LU5.0", 0, true},
      {">LQ1.0", 5, false}, {">LK0.1", 6, false}, {">XU6.0", 0, true},  {">LZ6.0", 0, true},
      {">LUx.0", 0, true},  {">LU6xx", 4, false}, {">LU60.", 4, false},
  };
  for (const IdCase& c : cases) {
    sensor.identification = c.text;
    boxes.shown.clear();
    // 99 is not a result of any case, so each case shows the type being written, 0 included.
    ctx.device_type = 99;
    EXPECT_EQ(DetectDeviceType(ctx), kOk) << c.text;
    EXPECT_EQ(ctx.device_type, c.type) << c.text;
    EXPECT_EQ(GetDeviceType(ctx), c.type);
    if (c.unknown_message) {
      EXPECT_EQ(Boxes(), std::vector<std::string>{"Device type is unknown!"}) << c.text;
      EXPECT_EQ(boxes.shown[0].buttons, platform::MbButtons::kOk);
    } else {
      EXPECT_TRUE(Boxes().empty()) << c.text;
    }
  }
}

TEST_F(Identification, FailedExchange) {
  ctx.device_type = 4;
  sensor.refuse = {0};
  EXPECT_EQ(DetectDeviceType(ctx), kRefused);
  EXPECT_EQ(ctx.device_type, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Get device type failed!"});
  ctx.device_type = 4;
  // The first call used request 0, so 1 and 2 are the new read and its repeat.
  sensor.silent = {1, 2};
  EXPECT_EQ(DetectDeviceType(ctx), kNoReply);
  EXPECT_EQ(ctx.device_type, 0);
}

TEST_F(Identification, HartDeviceTypeByte) {
  ctx.device_type = 0;
  EXPECT_TRUE(SetHartDeviceType(ctx, 0));
  EXPECT_EQ(ctx.device_type, 4);
  ctx.device_type = 5;
  EXPECT_FALSE(SetHartDeviceType(ctx, 0x23));
  EXPECT_EQ(ctx.device_type, 5);
  // Both Hart calls send nothing; a byte the code does not know returns false and leaves the type
  // alone.
  EXPECT_TRUE(sensor.requests.empty());
}

TEST_F(Identification, FirmwareVersion) {
  int version = -1;
  sensor.identification = ">LU6.0";
  EXPECT_EQ(ReadFirmwareVersion(ctx, version), kOk);
  EXPECT_EQ(version, 60);
  sensor.identification = ">LQ4.3";
  EXPECT_EQ(ReadFirmwareVersion(ctx, version), kOk);
  EXPECT_EQ(version, 43);
  // Requests 0 and 1 went to the two reads above, so 2 is this call's; a failed read leaves the
  // version as it was.
  sensor.refuse = {2};
  EXPECT_EQ(ReadFirmwareVersion(ctx, version), kRefused);
  EXPECT_EQ(version, 43);
}

TEST_F(Identification, LineTwoForgetsTheType) {
  AttachDeviceTypeReset(ctx);
  ctx.device_type = 4;
  ASSERT_TRUE(t.on_device_type_reset);
  t.on_device_type_reset();
  EXPECT_EQ(ctx.device_type, 0);
}

}  // namespace
}  // namespace device
