#include "state/state_files.h"

#include <unistd.h>

#include <vector>

#include "device/device_float.h"
#include "platform/files.h"

namespace app {
namespace {

// Reads up to `max` bytes from the start of the file; nullopt when it cannot be read or is not
// a regular file (a FIFO in its place must not block the start).
std::optional<std::vector<uint8_t>> ReadPrefix(const std::string& path, size_t max) {
  std::vector<uint8_t> data;
  if (platform::ReadRegularFile(path, max, data) != platform::FileStatus::kOk) return std::nullopt;
  return data;
}

// Files written over their start keep their tail; a larger file than this is left alone.
constexpr size_t kLargestKeptFile = 1 << 20;

// Writes `data` at the start of the file, creating it when missing; `truncate` drops what the
// file held beyond it. The file is replaced as a whole, never followed through a link.
bool WriteAtStart(const std::string& path, const std::vector<uint8_t>& data, bool truncate) {
  std::vector<uint8_t> whole = data;
  if (!truncate) {
    std::vector<uint8_t> old;
    platform::FileStatus read = platform::ReadRegularFile(path, kLargestKeptFile + 1, old);
    if (read == platform::FileStatus::kOk) {
      if (old.size() > kLargestKeptFile) return false;
      if (old.size() > whole.size())
        whole.insert(whole.end(), old.begin() + whole.size(), old.end());
    } else if (read != platform::FileStatus::kMissing) {
      return false;
    }
  }
  return platform::ReplaceRegularFile(path, whole) == platform::FileStatus::kOk;
}

int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(device::ReadU32(p));
}

void PutI32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t bytes[4];
  device::WriteU32(bytes, static_cast<uint32_t>(v));
  out.insert(out.end(), bytes, bytes + 4);
}

template <size_t N, typename T>
void PutBytes(std::vector<uint8_t>& out, const std::array<T, N>& a) {
  for (T c : a) out.push_back(static_cast<uint8_t>(c));
}

template <size_t N, typename T>
void GetBytes(const uint8_t* p, std::array<T, N>& a) {
  for (size_t i = 0; i < N; ++i) a[i] = static_cast<T>(p[i]);
}

}  // namespace

bool ReadVelmorIni(const std::string& path, VelmorIni& ini) {
  auto data = ReadPrefix(path, kVelmorIniSize);
  if (!data) return false;
  const uint8_t* p = data->data();
  size_t size = data->size();
  if (size >= 4) ini.hart_port_index = GetI32(p);
  if (size >= 4 + kRecordSettingsSize) {
    const uint8_t* r = p + 4;
    RecordSettings& rec = ini.record;
    GetBytes(r + 0, rec.hours);
    GetBytes(r + 3, rec.minutes);
    GetBytes(r + 6, rec.seconds);
    GetBytes(r + 9, rec.file_name);
    GetBytes(r + 29, rec.description);
    GetBytes(r + 129, rec.unused);
    rec.average = GetI32(r + 132);
  }
  if (size >= kVelmorIniSize) {
    GetBytes(p + 140, ini.password);
    // A text field without its NUL is cut at its last byte rather than read beyond it.
    ini.password.back() = 0;
  }
  return true;
}

bool WriteVelmorIni(const std::string& path, const VelmorIni& ini) {
  std::vector<uint8_t> out;
  out.reserve(kVelmorIniSize);
  PutI32(out, ini.hart_port_index);
  const RecordSettings& rec = ini.record;
  PutBytes(out, rec.hours);
  PutBytes(out, rec.minutes);
  PutBytes(out, rec.seconds);
  PutBytes(out, rec.file_name);
  PutBytes(out, rec.description);
  PutBytes(out, rec.unused);
  PutI32(out, rec.average);
  PutBytes(out, ini.password);
  return WriteAtStart(path, out, false);
}

std::optional<uint8_t> ReadCommunicationMode(const std::string& path) {
  auto data = ReadPrefix(path, 1);
  if (!data || data->empty()) return std::nullopt;
  return (*data)[0];
}

bool WriteCommunicationMode(const std::string& path, uint8_t mode) {
  return WriteAtStart(path, {mode}, false);
}

std::optional<CommParameters> ReadCommParameters(const std::string& path) {
  auto data = ReadPrefix(path, kCommParameterSize);
  if (!data || data->size() < static_cast<size_t>(kCommParameterSize)) return std::nullopt;
  const uint8_t* p = data->data();
  CommParameters c;
  c.mode = GetI32(p);
  c.port_index = GetI32(p + 4);
  c.address = GetI32(p + 8);
  c.baud_index = GetI32(p + 12);
  c.parity_index = GetI32(p + 16);
  c.transmission_index = GetI32(p + 20);
  c.hart_preambles = GetI32(p + 24);
  return c;
}

bool WriteCommParameters(const std::string& path, const CommParameters& c) {
  std::vector<uint8_t> out;
  for (int32_t v : {c.mode, c.port_index, c.address, c.baud_index, c.parity_index,
                    c.transmission_index, c.hart_preambles}) {
    PutI32(out, v);
  }
  return WriteAtStart(path, out, true);
}

bool CreateEmptyFile(const std::string& path) {
  return WriteAtStart(path, {}, true);
}

FilesLeftAlone StateFilesLeftAlone(const std::string& folder,
                                   const std::vector<std::string>& names) {
  FilesLeftAlone found;
  for (const std::string& name : names) {
    const std::string path = folder.empty() ? name : folder + "/" + name;
    switch (platform::CheckRegularFile(path)) {
      case platform::FileStatus::kNotRegular:
        found.not_regular.push_back(name);
        break;
      case platform::FileStatus::kReadOnly:
        found.read_only.push_back(name);
        break;
      default:
        break;
    }
  }
  return found;
}

bool StateFileLeftAlone(const std::string& path) {
  const platform::FileStatus status = platform::CheckRegularFile(path);
  return status == platform::FileStatus::kNotRegular || status == platform::FileStatus::kReadOnly;
}

void RemoveFileIfPresent(const std::string& path) {
  ::unlink(path.c_str());
}

}  // namespace app
