// The state files as the program finds them at start: velmor.ini, CommunicationMode.ini,
// CommParameter.ini and lumenmbusconfig.dat with any content, then written back. A value read is
// written back exactly as it was read, and a second read gives the same values.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/memory_folder.h"
#include "outputs/mbus_config_file.h"
#include "state/state_files.h"

namespace {

// One private folder for the whole run, in memory, removed at the end; each input works in it
// afresh.
const std::string& Folder() {
  static const struct Private {
    std::string path;
    Private() {
      std::string tmpl = fuzz::MemoryFolder() + "/velmor-fuzz-XXXXXX";
      if (!::mkdtemp(tmpl.data())) std::abort();
      path = tmpl;
    }
    ~Private() { std::filesystem::remove_all(path); }
  } folder;
  return folder.path;
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string dir = Folder() + "/";
  const std::string velmor = dir + app::kVelmorIni, mode = dir + app::kCommunicationModeIni,
                    params = dir + app::kCommParameterIni, mbus = dir + outputs::kMBusConfigFile;
  const uint8_t which = in.Byte();
  const std::vector<uint8_t> bytes = in.Rest();

  switch (which % 4) {
    case 0: {
      Put(velmor, bytes);
      app::VelmorIni ini;
      Check(app::ReadVelmorIni(velmor, ini));
      Check(app::WriteVelmorIni(velmor, ini));
      const std::vector<uint8_t> back = Get(velmor);
      // The written file keeps every byte the program read (the password field's last byte is
      // the only one cut to its NUL) and the tail beyond the 160 bytes.
      Check(back.size() == std::max<size_t>(bytes.size(), app::kVelmorIniSize));
      if (bytes.size() >= static_cast<size_t>(app::kVelmorIniSize)) {
        Check(std::memcmp(back.data(), bytes.data(), app::kVelmorIniSize - 1) == 0);
        Check(std::equal(bytes.begin() + app::kVelmorIniSize, bytes.end(),
                         back.begin() + app::kVelmorIniSize));
      }
      app::VelmorIni again;
      Check(app::ReadVelmorIni(velmor, again));
      Check(std::memcmp(&again.record, &ini.record, sizeof ini.record) == 0);
      Check(again.hart_port_index == ini.hart_port_index && again.password == ini.password);
      break;
    }
    case 1: {
      Put(mode, bytes);
      auto m = app::ReadCommunicationMode(mode);
      Check(m.has_value() == !bytes.empty());
      if (m) {
        Check(app::WriteCommunicationMode(mode, *m));
        Check(Get(mode) == bytes);
      }
      break;
    }
    case 2: {
      Put(params, bytes);
      auto p = app::ReadCommParameters(params);
      Check(p.has_value() == (bytes.size() >= static_cast<size_t>(app::kCommParameterSize)));
      if (p) {
        Check(app::WriteCommParameters(params, *p));
        const std::vector<uint8_t> back = Get(params);
        Check(std::equal(back.begin(), back.end(), bytes.begin()));
      }
      break;
    }
    case 3: {
      Put(mbus, bytes);
      auto block = outputs::ReadMBusConfig(mbus);
      Check(block.has_value() == (bytes.size() >= static_cast<size_t>(outputs::kBlockSize)));
      if (block) {
        Check(outputs::WriteMBusConfig(*block, mbus));
        Check(Get(mbus) ==
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + outputs::kBlockSize));
      }
      break;
    }
  }
  return 0;
}
