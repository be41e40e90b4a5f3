// The receive loops of the service kit, HART and Modbus channels and the device commands above
// them, on replies made of the fuzzer's bytes: every request the program writes is answered by
// the next piece of the input, in up to three chunks at chosen virtual times.
#include <cstring>

#include "device/device_context.h"
#include "device/identification.h"
#include "device/measured_values.h"
#include "device/service_commands.h"
#include "device/structured_transaction.h"
#include "device/transport_notices.h"
#include "fuzz/fuzz_input.h"
#include "platform/bluetooth_fake.h"
#include "platform/clock.h"
#include "platform/serial_fake.h"
#include "transport/transport.h"
#include "ui/headless/headless_toolkit.h"

namespace {

// Answers each write with bytes from the input.
class FuzzPeer : public platform::SerialPeer {
 public:
  // Keeps a reference, so the Input must outlive the peer.
  explicit FuzzPeer(fuzz::Input& in) : in_(in) {}
  // Ignores the request's bytes. Each write gets 0 to 3 reply chunks, and 0 leaves the request
  // unanswered.
  void OnWrite(platform::FakeSerialPort& port, const uint8_t* /*data*/, int /*len*/) override {
    const int chunks = in_.Byte() % 4;
    uint64_t at = port.clock().TickMs();
    for (int i = 0; i < chunks; ++i) {
      // Delays add up, so chunks arrive in order, each 0 to 2040 ms after the previous one.
      at += in_.Byte() * 8u;
      // Each chunk is 0 to 95 bytes long, or fewer once the input runs out.
      port.ScheduleDelivery(in_.Bytes(in_.Byte() % 96), at);
    }
  }

 private:
  fuzz::Input& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  platform::FakeClock clock{100000};
  ui::HeadlessToolkit toolkit{clock, nullptr};
  platform::FakeSerialOpener serial;
  platform::FakeSerialPort port{clock};
  serial.Attach("COM1", &port);
  platform::FakeBluetoothStack bluetooth{clock};
  transport::Transport t{clock, toolkit.Pump(), toolkit, serial, bluetooth};
  device::DeviceContext ctx{t};
  device::ShowTransportNotices(t);
  FuzzPeer peer(in);
  port.SetPeer(&peer);

  // One byte picks both settings: setup % 3 gives device type 4 to 6, and (setup >> 2) % 3 picks
  // the channel.
  const uint8_t setup = in.Byte();
  ctx.device_type = 4 + setup % 3;
  // If the port cannot be opened, the input ends here.
  if (transport::OpenComPort(t, "COM1:9600,e,8,1") != transport::kOk) return 0;
  switch ((setup >> 2) % 3) {
    case 0:
      transport::SelectServiceKit(t);
      break;
    case 1: {
      const uint8_t address[5] = {0x26, 0x04, 0x01, 0x02, 0x03};
      t.state.hart_preambles = 5;
      transport::SelectHart(t, address);
      break;
    }
    case 2:
      transport::SelectModbus(t, 17);
      break;
  }

  // Runs at most 8 operations and stops early once the input is empty. Each operation reads an
  // opcode byte and an argument byte.
  for (int op = 0; op < 8 && !in.empty(); ++op) {
    const uint8_t what = in.Byte();
    const uint8_t arg = in.Byte();
    uint8_t out[transport::kBufferSize] = {};
    // Results are discarded, so only crashes and sanitizer findings count.
    switch (what % 9) {
      case 0:
        (void)device::Identify(ctx, out);
        break;
      case 1:
        (void)device::ReadParameters(ctx, arg, 1 + in.Byte() % 64, out);
        break;
      case 2: {
        device::ChannelValue v;
        (void)device::ReadChannel(ctx, arg % 20, v);
        break;
      }
      case 3: {
        device::CounterValue c;
        (void)device::ReadConsumption(ctx, 3 + arg % 2, c);
        break;
      }
      case 4:
        (void)device::ReadRuntime(ctx, arg, 1 + in.Byte() % 32, out);
        break;
      case 5:
        (void)device::DetectDeviceType(ctx);
        break;
      case 6:
        (void)device::SendHeartbeat(ctx);
        break;
      case 7: {
        uint8_t identity[12];
        (void)transport::ReadHartIdentity(t, identity, arg % 16, 2 + arg % 19);
        break;
      }
      case 8: {
        // The structured device type stays set for every later operation of this input.
        ctx.device_type = device::kDeviceTypeStructured;
        device::ChannelValue v;
        (void)device::ReadChannel(ctx, arg % 13, v);
        break;
      }
    }
  }
  // The port is released before the locals it refers to are destroyed.
  transport::ReleaseComPort(t);
  return 0;
}
