#pragma once
// A device context over a real transport on the service-kit channel, with a fake serial device
// at COM1 answered by a FakeSensor, all in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/tests/fake_sensor.h"
#include "device/tests/hex.h"
#include "platform/bluetooth_fake.h"
#include "platform/message_boxes.h"
#include "platform/message_pump.h"
#include "platform/serial_fake.h"
#include "transport/transport.h"

namespace device::testing {

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() {
    opener.Attach("COM1", &com1);
    com1.SetPeer(&sensor);
    EXPECT_EQ(transport::OpenComPort(t, "COM1:9600,N,8,1"), transport::kOk);
    transport::SelectServiceKit(t);
    com1.ClearRecords();
  }
  void SetType(int type) { ctx.device_type = type; }
  std::vector<std::string> Sent() const { return sensor.Hex(); }
  std::vector<std::string> Boxes() const { return boxes.Texts(); }
  uint64_t Now() const { return clock.Now(); }

  platform::FakeClock clock{1000};
  platform::NullPump pump;
  platform::FakeMessageBoxes boxes;
  platform::FakeSerialPort com1{clock};
  platform::FakeSerialOpener opener;
  platform::FakeBluetoothStack bt{clock};
  transport::Transport t{clock, pump, boxes, opener, bt};
  FakeSensor sensor;
  DeviceContext ctx{t};
};

}  // namespace device::testing
