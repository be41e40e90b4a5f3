// Known Bluetooth devices from bluetoothd over the system bus.
#include <systemd/sd-bus.h>

#include <cstring>
#include <string>

#include "platform/bluetooth_bluez.h"

namespace platform {

namespace {

// Three seconds, in the microseconds sd-bus timeouts use.
constexpr uint64_t kCallTimeoutUs = 3'000'000;

// "AA:BB:CC:DD:EE:FF" to 0xAABBCCDDEEFF.
bool ParseColonAddress(const char* text, uint64_t* address) {
  uint64_t v = 0;
  int digits = 0;
  // Colons are skipped wherever they stand, so only digits count, and exactly 12 are needed:
  // "AA:BB:CC:DD:EE:FF" gives 0xAABBCCDDEEFF.
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == ':') continue;
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    // A thirteenth digit fails at once, before it can shift the value past 48 bits.
    if (d < 0 || ++digits > 12) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  if (digits != 12) return false;
  *address = v;
  return true;
}

// Reads the properties of one org.bluez.Device1 ("a{sv}", already entered by the caller's
// container walk). Returns false when the message cannot be read.
bool ReadDeviceProperties(sd_bus_message* m, BtDevice* device, bool* has_address) {
  std::string name, alias;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
  int r;
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* prop = nullptr;
    if (sd_bus_message_read(m, "s", &prop) < 0) return false;
    // Only these three properties are read; every other one is skipped whole.
    bool wanted =
        !std::strcmp(prop, "Address") || !std::strcmp(prop, "Name") || !std::strcmp(prop, "Alias");
    // Entering the variant as "s" succeeds only when it holds a string. Otherwise the variant is
    // skipped.
    if (wanted && sd_bus_message_enter_container(m, 'v', "s") > 0) {
      const char* value = nullptr;
      if (sd_bus_message_read(m, "s", &value) < 0) return false;
      // has_address follows the parse of the Address value, so a badly formed address drops the
      // device.
      if (!std::strcmp(prop, "Address"))
        *has_address = ParseColonAddress(value, &device->address);
      else if (!std::strcmp(prop, "Name"))
        name = value;
      else
        alias = value;
      if (sd_bus_message_exit_container(m) < 0) return false;
    } else if (sd_bus_message_skip(m, "v") < 0) {
      return false;
    }
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  if (r < 0 || sd_bus_message_exit_container(m) < 0) return false;
  // Name is preferred, and Alias is used when Name is missing or empty.
  device->name = name.empty() ? alias : name;
  return true;
}

bool WalkManagedObjects(sd_bus_message* m, std::vector<BtDevice>& out) {
  // GetManagedObjects answers object path to interface to properties; only org.bluez.Device1
  // entries become devices.
  if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") < 0) return false;
  int r;
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") < 0) return false;
    int ri;
    while ((ri = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
      const char* iface = nullptr;
      if (sd_bus_message_read(m, "s", &iface) < 0) return false;
      if (!std::strcmp(iface, "org.bluez.Device1")) {
        BtDevice d;
        bool has_address = false;
        if (!ReadDeviceProperties(m, &d, &has_address)) return false;
        // Devices without a readable address are left out of the list, not treated as an error.
        if (has_address) out.push_back(std::move(d));
      } else if (sd_bus_message_skip(m, "a{sv}") < 0) {
        return false;
      }
      if (sd_bus_message_exit_container(m) < 0) return false;
    }
    // Both the interface array and the object's dict entry are closed before the next object.
    if (ri < 0 || sd_bus_message_exit_container(m) < 0) return false;
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return r >= 0 && sd_bus_message_exit_container(m) >= 0;
}

}  // namespace

bool BluezKnownDevices(std::vector<BtDevice>& out) {
  out.clear();
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return false;
  // The timeout bounds the call if bluetoothd does not answer.
  sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  bool ok = sd_bus_call_method(bus, "org.bluez", "/", "org.freedesktop.DBus.ObjectManager",
                               "GetManagedObjects", &error, &reply, "") >= 0;
  std::vector<BtDevice> found;
  // A read failure anywhere in the reply discards the whole list, so `out` stays empty.
  if (ok) ok = WalkManagedObjects(reply, found);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  if (ok) out = std::move(found);
  return ok;
}

}  // namespace platform
