// The transport's notices reach the user through the device layer, with the texts, icons and
// moments the transport once showed itself.
#include "device/transport_notices.h"

#include <gtest/gtest.h>

#include "device/tests/device_fixture.h"

namespace device::testing {
namespace {

using Kind = transport::Notice::Kind;

struct TransportNotices : DeviceTest {
  TransportNotices() { ShowTransportNotices(t); }
};

TEST_F(TransportNotices, EachKindShowsItsTextAsUsersKnowIt) {
  const struct {
    Kind kind;
    const char* text;
  } cases[] = {
      {Kind::kCloseWithoutPort, "the port opened is invalid handle value ! "},
      {Kind::kHartChecksumWrong, "received checksum is not equal !"},
      {Kind::kHartCommunicationError,
       "communication error between the main device and the slave device !"},
      {Kind::kHartRequestNotWritten, "read the Sio port failed !"},
      {Kind::kBluetoothSocketFailed, "create socket for the bluetooth fialed !"},
      {Kind::kBluetoothConnectFailed, "Communication Error!"},
  };
  for (const auto& c : cases) {
    boxes.shown.clear();
    transport::Tell(t, {c.kind});
    ASSERT_EQ(Boxes(), std::vector<std::string>{c.text});
    EXPECT_EQ(boxes.shown[0].icon, platform::MbIcon::kNone);
    EXPECT_EQ(boxes.shown[0].buttons, platform::MbButtons::kOk);
  }
}

// A port that does not open for a known cause is a warning that names the port; the close of no
// port is said at once, as the transport returns.
TEST_F(TransportNotices, PortFailuresAreShownAsTheyHappen) {
  opener.failures["COM4"] = platform::OpenError{platform::OpenFailure::kBusy, "/dev/ttyUSB3"};
  EXPECT_EQ(transport::OpenComPort(t, "COM4:9600,N,8,1"), transport::kPortNotOpen);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text.rfind("COM4", 0), 0u) << boxes.shown[0].text;
  EXPECT_NE(boxes.shown[0].text.find("in use by another program"), std::string::npos);
  EXPECT_EQ(boxes.shown[0].icon, platform::MbIcon::kWarning);
  EXPECT_EQ(transport::CloseComPort(t), transport::kCloseNotOpen);
  EXPECT_EQ(Boxes().back(), "the port opened is invalid handle value ! ");
}

// Once the user has given up on what is under way, no notice becomes a box.
TEST_F(TransportNotices, AfterTheUserGaveUpNothingIsShown) {
  opener.failures["COM4"] = platform::OpenError{platform::OpenFailure::kBusy, "/dev/ttyUSB3"};
  t.abandoned = true;
  EXPECT_EQ(transport::OpenComPort(t, "COM4:9600,N,8,1"), transport::kPortNotOpen);
  transport::Tell(t, {Kind::kBluetoothConnectFailed});
  t.abandoned = false;
  EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
}  // namespace device::testing
