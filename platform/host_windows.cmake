# The Windows host: Win32 serial ports, Winsock, the system's code pages.
target_sources(velmor_platform PRIVATE
  socket_io_win32.cpp
  ip_address_win32.cpp
  tcp_connect_win32.cpp
  code_page_win32.cpp
  serial_win32.cpp
  serial_devices_none.cpp
)
target_link_libraries(velmor_platform PUBLIC ws2_32)
