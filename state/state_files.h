#pragma once
// The small binary files in the working directory in which the main window keeps its state
// between runs. Raw little-endian records despite their .ini names.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr char kVelmorIni[] = "velmor.ini";
inline constexpr char kCommunicationModeIni[] = "CommunicationMode.ini";
inline constexpr char kCommParameterIni[] = "CommParameter.ini";
inline constexpr char kHartDeviceNoIni[] = "HartDeviceNo.ini";
inline constexpr char kManualModbusDeviceNoIni[] = "ManualModbusDeviceNo.ini";
inline constexpr char kModbusDeviceNoIni[] = "ModbusDeviceNo.ini";
inline constexpr const char* kStateFileNames[] = {
    kVelmorIni,       kCommunicationModeIni,    kCommParameterIni,
    kHartDeviceNoIni, kManualModbusDeviceNoIni, kModbusDeviceNoIni};

inline constexpr int kVelmorIniSize = 160;
inline constexpr int kRecordSettingsSize = 136;
inline constexpr int kPasswordSize = 20;
inline constexpr int kCommParameterSize = 28;

// Recording settings: restored at start and written back at exit; nothing else uses them.
// Text fields are NUL-terminated within their size; bytes after the NUL are kept as they were.
struct RecordSettings {
  std::array<char, 3> hours{'0', '0', 0};
  std::array<char, 3> minutes{'0', '0', 0};
  std::array<char, 3> seconds{'0', '5', 0};
  std::array<char, 20> file_name{};
  std::array<char, 100> description{};
  std::array<uint8_t, 3> unused{};
  int32_t average = 0;  // record average value: 1 yes, 0 no
};

// What velmor.ini holds.
struct VelmorIni {
  int32_t hart_port_index = 0;
  RecordSettings record;
  std::array<char, kPasswordSize> password{};
};

// CommParameter.ini: seven signed 32-bit integers.
struct CommParameters {
  int32_t mode = 0;
  int32_t port_index = 0;
  int32_t address = 0;  // Modbus slave address or HART polling address
  int32_t baud_index = 0;
  int32_t parity_index = 0;
  int32_t transmission_index = 0;
  int32_t hart_preambles = 0;
};

// Every state file is read and written only when it is a regular file: a link, FIFO or device of
// that name is left alone (reads fail, writes are refused), and a read-only file is read but never
// replaced. Writes replace the file as a whole; false when the file was not written.

// Reads velmor.ini field by field: a field the file is too short for keeps what `ini` held.
// False when the file cannot be opened.
bool ReadVelmorIni(const std::string& path, VelmorIni& ini);
// Writes the 160 bytes over the start of the file (created when missing, never truncated).
bool WriteVelmorIni(const std::string& path, const VelmorIni& ini);

// The first byte of CommunicationMode.ini; nullopt when the file is missing or empty.
std::optional<uint8_t> ReadCommunicationMode(const std::string& path);
bool WriteCommunicationMode(const std::string& path, uint8_t mode);

// The seven integers; nullopt when the file is missing or shorter than 28 bytes.
std::optional<CommParameters> ReadCommParameters(const std::string& path);
bool WriteCommParameters(const std::string& path, const CommParameters& p);

// Creates the file anew, empty (an existing one is replaced by an empty one).
bool CreateEmptyFile(const std::string& path);
// The files of `names` in `folder` that the program leaves alone: those that are there but not
// regular files, and the read-only ones.
struct FilesLeftAlone {
  std::vector<std::string> not_regular;
  std::vector<std::string> read_only;
  bool empty() const { return not_regular.empty() && read_only.empty(); }
};
FilesLeftAlone StateFilesLeftAlone(const std::string& folder,
                                   const std::vector<std::string>& names);
// Whether a state file is one of those (the start told the user about it, so a write to it that
// fails needs no message of its own).
bool StateFileLeftAlone(const std::string& path);
// Deletes the file if it exists; failures are ignored.
void RemoveFileIfPresent(const std::string& path);

}  // namespace app
