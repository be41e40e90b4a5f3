# The Windows build (cross-compiled with MinGW-w64: cmake/mingw-w64.cmake, scripts/build-windows.sh).
# Debian has no Qt, udev, BlueZ or sd-bus for MinGW: the folders below the window are built, each
# with the host layer's Win32 files (platform/CMakeLists.txt chooses them), and their unit tests,
# which run under Wine (scripts/test-windows.sh).
set(VELMOR_WINDOWS_FOLDERS platform units transport device flow)
set(VELMOR_CORE_ONLY ON)

# localtime_r and gmtime_r from the MinGW C library.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS WIN32_LEAN_AND_MEAN NOMINMAX
                        _WIN32_WINNT=0x0A00)

# GoogleTest from Debian's sources (package googletest), compiled with the cross compiler.
set(VELMOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Its own CMakeLists.txt names the targets GTest::gtest, GTest::gmock, ... as find_package does.
add_subdirectory(${VELMOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
