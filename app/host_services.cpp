#include "app/host_services.h"

#include "platform/serial_posix.h"

namespace app {
namespace {

// Stands in until the host's Bluetooth stack is wired: every call fails at once.
class NoBluetoothStack : public platform::BluetoothStack {
 public:
  bool Startup() override { return false; }
  void Cleanup() override {}
  bool KnownDevices(std::vector<platform::BtDevice>& out) override {
    out.clear();
    return false;
  }
  platform::BtSocket CreateSocket() override { return platform::kInvalidBtSocket; }
  bool Connect(platform::BtSocket, uint64_t, int) override { return false; }
  int Send(platform::BtSocket, const uint8_t*, int) override { return -1; }
  int WaitReadable(platform::BtSocket, int) override { return -1; }
  int Receive(platform::BtSocket, uint8_t*, int) override { return -1; }
  void Close(platform::BtSocket) override {}
};

}  // namespace

bool MakeHostServices(const Options& options, HostServices& out, std::string& error) {
  for (const std::string& assignment : options.port_overrides) {
    if (!out.port_map.AddOverride(assignment)) {
      error = "--port takes COMn=PATH with n from 1 to 9, not \"" + assignment + "\"";
      return false;
    }
  }
  if (!options.port_dir.empty()) out.port_map.SetDirectory(options.port_dir);
  out.serial = std::make_unique<platform::PosixSerialOpener>(out.port_map);
  out.bluetooth = std::make_unique<NoBluetoothStack>();
  return true;
}

}  // namespace app
