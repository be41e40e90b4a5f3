# The POSIX host (Linux): termios, sockets, the password database, xdg-open, iconv.
target_sources(velmor_platform PRIVATE
  account.cpp
  files.cpp
  virtual_sensor_folder.cpp
  shell_desktop.cpp
  serial_posix.cpp
  socket_io.cpp
  ip_address_posix.cpp
  tcp_connect_posix.cpp
  code_page_iconv.cpp
  bluetooth_sim.cpp
  bluetooth_virtual_first.cpp
  bluetooth_bluez.cpp
)

# Known Bluetooth devices come from bluetoothd over the system bus when sd-bus is there.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(VELMOR_SDBUS IMPORTED_TARGET libsystemd)
endif()
if(VELMOR_SDBUS_FOUND)
  target_sources(velmor_platform PRIVATE bluez_devices_sdbus.cpp)
  target_link_libraries(velmor_platform PRIVATE PkgConfig::VELMOR_SDBUS)
else()
  target_sources(velmor_platform PRIVATE bluez_devices_none.cpp)
endif()

# The serial devices present come from udev where the build has it.
if(PkgConfig_FOUND)
  pkg_check_modules(VELMOR_UDEV IMPORTED_TARGET libudev)
endif()
if(VELMOR_UDEV_FOUND)
  target_sources(velmor_platform PRIVATE serial_devices_udev.cpp)
  target_link_libraries(velmor_platform PRIVATE PkgConfig::VELMOR_UDEV)
else()
  target_sources(velmor_platform PRIVATE serial_devices_none.cpp)
endif()
