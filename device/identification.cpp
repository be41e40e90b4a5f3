/*
 * Turns the 7-byte identification reply into a device type and a firmware number. DetectDeviceType
 * stores the type in ctx.device_type, resetting it to none and showing a message when the
 * identification fails. A reply it does not recognise also shows a message but still returns kOk,
 * so callers must check the stored type. SetHartDeviceType maps HART device type 0 to the main
 * model and refuses any other value.
 */
#include "device/identification.h"

#include <charconv>

#include "device/messages.h"
#include "device/result_codes.h"
#include "device/service_commands.h"

namespace device {
namespace {

// The version text from byte 3 on: digits with at most one decimal point, up to the first other
// character. Read without the locale so that "5.9" is 5.9 on every host.
double ParseVersion(const uint8_t id[7]) {
  char text[8] = {};
  int n = 0;
  bool point = false;
  // Only bytes 3 to 5 are scanned, so the text holds at most three characters; '6', '.', '1' give
  // 6.1.
  for (int i = 3; i < 6; ++i) {
    const char c = static_cast<char>(id[i]);
    if (c >= '0' && c <= '9') {
      text[n++] = c;
    } else if (c == '.' && !point) {
      point = true;
      text[n++] = c;
    } else {
      break;
    }
  }
  double value = 0.0;
  // If parsing fails, for example on empty text, value stays 0.0 and never passes the 5.9 test.
  std::from_chars(text, text + n, value);
  return value;
}

void ShowOk(DeviceContext& ctx, const char* text) {
  ctx.transport.boxes.Show(text, platform::MbIcon::kNone, platform::MbButtons::kOk);
}

}  // namespace

int DeviceTypeFromIdentification(const uint8_t id[7]) {
  if (id[1] != 'L') return kDeviceTypeNone;
  switch (id[2]) {
    case 'U':
      // The test is strictly greater: "5.9" maps to none, "6.0" to the main model.
      return ParseVersion(id) > 5.9 ? kDeviceTypeMain : kDeviceTypeNone;
    case 'Q':
      return kDeviceTypeSecond;
    case 'K':
      return kDeviceTypeStructured;
    default:
      return kDeviceTypeNone;
  }
}

int FirmwareVersionNumber(const uint8_t id[7]) {
  // Only the low nibbles of bytes 3 and 5 are used, so each must be a single digit; "6.1" gives
  // 61.
  return 10 * (id[3] & 0x0F) + (id[5] & 0x0F);
}

Result DetectDeviceType(DeviceContext& ctx) {
  uint8_t id[7] = {};
  Result code = Identify(ctx, id);
  if (code != kOk) {
    ShowOk(ctx, kMsgGetDeviceTypeFailed);
    ctx.device_type = kDeviceTypeNone;
    return code;
  }
  ctx.device_type = DeviceTypeFromIdentification(id);
  if (ctx.device_type == kDeviceTypeNone) ShowOk(ctx, kMsgDeviceTypeUnknown);
  return kOk;
}

bool SetHartDeviceType(DeviceContext& ctx, uint8_t hart_device_type) {
  // Any nonzero HART device type leaves ctx.device_type untouched.
  if (hart_device_type != 0) return false;
  ctx.device_type = kDeviceTypeMain;
  return true;
}

Result ReadFirmwareVersion(DeviceContext& ctx, int& version) {
  uint8_t id[7] = {};
  Result code = Identify(ctx, id);
  if (code == kOk) version = FirmwareVersionNumber(id);
  return code;
}

}  // namespace device
