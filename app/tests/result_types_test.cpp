// The result tables of the layers stay apart: none turns into another or into a number by itself,
// none compares with another or with a number, and none can be or-ed together, so that a code of
// one layer can never be read as a code of another (transport's -1 against the device layer's 1,
// the flow settings steps against the device codes, ...). The numbers that messages show are kept.
#include <gtest/gtest.h>

#include <concepts>
#include <type_traits>

#include "calibration/calibration_codes.h"
#include "device/measured_values.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "flow/settings/flow_settings_io.h"
#include "transport/codes.h"

namespace {

using calibration::CalibrationResult;
using flow::SettingsResult;

template <class A, class B>
concept Comparable = requires(A a, B b) {
  a == b;
};
template <class A, class B>
concept Orable = requires(A a, B b) {
  a | b;
};

template <class A, class B>
constexpr bool kApart = !std::is_convertible_v<A, B> && !std::is_convertible_v<B, A> &&
                        !Comparable<A, B> && !Orable<A, B>;

template <class T>
constexpr bool kNoNumber =
    !std::is_convertible_v<T, int> && !std::is_convertible_v<int, T> &&
    !std::is_convertible_v<T, bool> && !Comparable<T, int> && !Orable<T, T> && !Orable<T, int>;

static_assert(kNoNumber<transport::Result>);
static_assert(kNoNumber<transport::Received>);
static_assert(kNoNumber<device::Result>);
static_assert(kNoNumber<SettingsResult>);
static_assert(kNoNumber<CalibrationResult>);

static_assert(kApart<transport::Result, device::Result>);
static_assert(kApart<transport::Result, SettingsResult>);
static_assert(kApart<transport::Result, CalibrationResult>);
static_assert(kApart<transport::Received, device::Result>);
static_assert(kApart<transport::Received, SettingsResult>);
static_assert(kApart<transport::Received, CalibrationResult>);
static_assert(kApart<device::Result, SettingsResult>);
static_assert(kApart<device::Result, CalibrationResult>);
static_assert(kApart<SettingsResult, CalibrationResult>);
// A failure is a receive's outcome; a receive's outcome is no failure code.
static_assert(std::is_convertible_v<transport::Result, transport::Received>);
static_assert(!std::is_convertible_v<transport::Received, transport::Result>);

// The same check as the program's own code must pass it: one table only with itself.
static_assert(Comparable<device::Result, device::Result>);
static_assert(Comparable<SettingsResult, SettingsResult>);

// The numbers the messages, the service history and scripted output show ("code N").
TEST(ResultTypes, KeepTheirNumbers) {
  EXPECT_EQ(transport::Code(transport::kNoReply), -1);
  EXPECT_EQ(transport::Code(transport::kReadFailure), -3);
  EXPECT_EQ(transport::Code(transport::kChecksumWrong), -12);
  EXPECT_EQ(transport::Code(transport::kBadPreambleCount), 7);
  EXPECT_EQ(device::Code(device::kNoReply), 1);
  EXPECT_EQ(device::Code(device::kRefused), 2);
  EXPECT_EQ(device::Code(device::kStepFailed), 11);
  EXPECT_EQ(device::Code(device::kNoDeviceType), 22);
  EXPECT_EQ(device::Code(device::kEnvelopeNotTerminated), 0x31000020);
  EXPECT_EQ(flow::Code(flow::flow_io::kFilterGradeFailed), 22);
  EXPECT_EQ(flow::Code(flow::flow_io::kUserSlopeFailed), 24);
  EXPECT_EQ(calibration::Code(calibration::kCharacteristicInconsistent), 5);
}

// The transport's codes pass through the device layer with their numbers.
TEST(ResultTypes, PassedOnCodesKeepTheTransportsNumbers) {
  for (transport::Result r :
       {transport::kNoReply, transport::kReplyLengthWrong, transport::kReadFailure,
        transport::kQuit, transport::kPortNotOpen, transport::kBluetoothLost,
        transport::kBluetoothSendError, transport::kStopped, transport::kChecksumWrong}) {
    EXPECT_EQ(device::Code(device::PassedOn(r)), transport::Code(r)) << r;
  }
  EXPECT_EQ(device::PassedOn(transport::kStopped), device::kStopped);
  EXPECT_EQ(device::PassedOn(transport::kChecksumWrong), device::kChecksumMismatch);
  EXPECT_EQ(device::PassedOn(transport::kNoReply), device::kTransportNoReply);
}

// Each code has one meaning whatever the device type: a structured refusal is no service
// command's time-out, and the structured set's silence is the transport's (it once had both
// numbers shared). Code() still shows the numbers the messages always showed.
TEST(ResultTypes, EveryCodeHasOneMeaning) {
  EXPECT_NE(device::kStructuredRefused, device::kNoReply);
  EXPECT_EQ(device::Code(device::kStructuredRefused), 1);
  EXPECT_TRUE(device::IsRefusal(device::kStructuredRefused));
  EXPECT_FALSE(device::IsRefusal(device::kNoReply));
  EXPECT_FALSE(device::NothingCameBack(device::kStructuredRefused));
  EXPECT_TRUE(device::NothingCameBack(device::kNoReply));
  EXPECT_TRUE(device::NothingCameBack(device::kTransportNoReply));
}

// A failed read of the port, the service kit's refusal byte and a HART reply without its start
// are three codes, passed on as three, each shown as -3.
TEST(ResultTypes, TheThreeReadFailuresAreApart) {
  const transport::Result failures[] = {transport::kReadFailure, transport::kRefusalReply,
                                        transport::kNoFrameStart};
  for (transport::Result a : failures) {
    EXPECT_EQ(transport::Code(a), -3) << a;
    EXPECT_EQ(device::Code(device::PassedOn(a)), -3) << a;
    for (transport::Result b : failures) {
      if (a != b) EXPECT_NE(device::PassedOn(a), device::PassedOn(b)) << a << " " << b;
    }
  }
  EXPECT_EQ(device::PassedOn(transport::kRefusalReply), device::kTransportRefusalReply);
  EXPECT_EQ(device::PassedOn(transport::kNoFrameStart), device::kTransportNoFrameStart);
}

// A flow settings read on no identified device type is told apart from a failed filter-grade
// step, which once had the same number.
TEST(ResultTypes, NoDeviceTypeHasItsOwnFlowSettingsCode) {
  EXPECT_NE(flow::flow_io::kNoDeviceType, flow::flow_io::kFilterGradeFailed);
  EXPECT_NE(flow::Code(flow::flow_io::kNoDeviceType),
            flow::Code(flow::flow_io::kFilterGradeFailed));
}

}  // namespace
