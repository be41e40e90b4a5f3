#include "connection/hart_search.h"

#include <cstdio>
#include <cstring>

#include "device/identification.h"
#include "device/memory_map.h"
#include "device/shared_operations.h"
#include "transport/hart_frame.h"

namespace connection {
namespace {

constexpr int kIdentityDataLength = 12;

}  // namespace

bool SearchHartSensors(device::DeviceContext& ctx, int port_index, int preambles,
                       std::vector<HartSensor>& found, const SearchProgress& progress) {
  transport::Transport& t = ctx.transport;
  char mode[32];
  std::snprintf(mode, sizeof mode, "COM%d:1200,o,8,1", port_index + 1);
  if (transport::OpenComPort(t, mode) != transport::kOk) {
    (void)transport::CloseComPort(t);
    return false;
  }
  found.clear();
  // Every sensor reached over HART is read as the main model; the option module is asked with
  // that type, and the type the program had before the search is put back afterwards.
  int saved_type = ctx.device_type;
  for (int a = 0; a <= kMaxHartPollingAddress; ++a) {
    if (progress.Stopped()) break;
    progress.Step(a + 1, kHartPollingAddresses);
    uint8_t id[kIdentityDataLength];
    if (ReadHartIdentityExact(t, a, preambles, id) != transport::kOk) continue;
    HartSensor sensor;
    sensor.polling_address = static_cast<uint8_t>(a);
    transport::HartLongAddressFromCommand0(id, sensor.long_address);
    transport::SelectHart(t, sensor.long_address);
    if (!device::SetHartDeviceType(ctx, id[2])) continue;
    uint16_t option = 0;
    if (device::ReadOptionModuleId(ctx, option) == device::kOk && option == device::kOptionHart) {
      found.push_back(sensor);
    }
    ctx.device_type = saved_type;
  }
  ctx.device_type = saved_type;
  (void)transport::CloseComPort(t);
  return !found.empty();
}

}  // namespace connection
