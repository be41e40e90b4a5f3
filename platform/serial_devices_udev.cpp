// The serial devices of a Linux host, from udev: every tty with a hardware device behind it.
#include <libudev.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/serial_devices.h"

namespace platform {

namespace {

std::string Text(const char* s) {
  return s ? s : "";
}

std::string FirstNonEmpty(std::initializer_list<std::string> texts) {
  for (const std::string& t : texts)
    if (!t.empty()) return t;
  return "";
}

// udev's database names maker and model with '_' for blanks in ID_VENDOR/ID_MODEL.
std::string Spaced(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// The /dev/serial/by-id link of a device: from udev's list of links, or, where no udev daemon
// keeps that list (containers), from the links themselves.
std::string ByIdLink(udev_device* dev, const std::string& path) {
  std::istringstream links(Text(udev_device_get_property_value(dev, "DEVLINKS")));
  for (std::string link; links >> link;)
    if (link.rfind("/dev/serial/by-id/", 0) == 0) return link;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/serial/by-id", ec)) {
    std::error_code ec2;
    if (std::filesystem::canonical(entry.path(), ec2) == path) return entry.path().string();
  }
  return "";
}

// A built-in port name exists for every UART slot the kernel reserves; only a slot with a UART
// behind it (type other than 0, "unknown") is a port.
bool IsRealPort(udev_device* dev) {
  udev_device* parent = udev_device_get_parent(dev);
  if (parent == nullptr) return false;  // virtual terminals, the console, pseudo-terminals
  const std::string driver = Text(udev_device_get_driver(parent));
  if (driver != "serial8250" && driver.rfind("serial", 0) != 0) return true;
  const std::string type = Text(udev_device_get_sysattr_value(dev, "type"));
  return !type.empty() && type != "0";
}

SerialDeviceInfo Describe(udev_device* dev, const std::string& path) {
  SerialDeviceInfo info;
  info.path = path;
  info.by_id = ByIdLink(dev, path);
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
  auto usb_attr = [usb](const char* name) {
    return usb ? Text(udev_device_get_sysattr_value(usb, name)) : std::string();
  };
  auto prop = [dev](const char* name) { return Text(udev_device_get_property_value(dev, name)); };
  info.vendor = FirstNonEmpty(
      {prop("ID_VENDOR_FROM_DATABASE"), usb_attr("manufacturer"), Spaced(prop("ID_VENDOR"))});
  info.product = FirstNonEmpty(
      {usb_attr("product"), prop("ID_MODEL_FROM_DATABASE"), Spaced(prop("ID_MODEL"))});
  info.serial = FirstNonEmpty({prop("ID_SERIAL_SHORT"), usb_attr("serial")});
  const std::string vid = FirstNonEmpty({prop("ID_VENDOR_ID"), usb_attr("idVendor")});
  const std::string pid = FirstNonEmpty({prop("ID_MODEL_ID"), usb_attr("idProduct")});
  if (!vid.empty()) info.vid_pid = vid + ":" + pid;
  return info;
}

class UdevSerialDeviceList : public SerialDeviceList {
 public:
  std::vector<SerialDeviceInfo> List() override {
    std::vector<SerialDeviceInfo> out;
    udev* u = udev_new();
    if (u == nullptr) return out;
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "tty");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
      udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
      if (dev == nullptr) continue;
      const std::string node = Text(udev_device_get_devnode(dev));
      if (!node.empty() && IsRealPort(dev)) out.push_back(Describe(dev, node));
      udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    std::sort(out.begin(), out.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.path < b.path; });
    return out;
  }
};

}  // namespace

std::unique_ptr<SerialDeviceList> MakeHostSerialDeviceList() {
  return std::make_unique<UdevSerialDeviceList>();
}

}  // namespace platform
