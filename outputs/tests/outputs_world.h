#pragma once
// The output dialogs in virtual time against virtual sensors: a channel opened the way the
// connect sequence opens it, and a dialog run with the steps a user would take.
#include <gtest/gtest.h>

#include <functional>

#include "device/service_frames.h"
#include "testing/dialog_world.h"

namespace outputs::test {

inline constexpr uint64_t kBtAddress = vtest::kDialogBtAddress;

// Requests or their data, one entry each, in the order sent.
using Frames = std::vector<std::vector<uint8_t>>;

struct OutputsTest : vtest::DialogWorld {
  static sim::SensorConfig WithOption(int option) {
    sim::SensorConfig c;
    c.option_identifier = option;
    return c;
  }

  void ServiceKit(int type, int option = -1) { ConnectServiceKit(type, WithOption(option)); }
  void Bluetooth(int type, int option = -1) { ConnectBluetooth(type, WithOption(option)); }
  void Hart(uint8_t polling_address, int preambles = 5) { ConnectHart(polling_address, preambles); }
  void Modbus(int type, uint8_t slave) { ConnectModbus(type, slave); }

  // Runs `dlg` modally; `steps` act on it once it is open (not when it closed while opening).
  // Afterwards the dialog is closed with its close box unless a step closed it. Returns the
  // dialog's result.
  template <class D>
  int Run(D& dlg, const std::function<void(D&)>& steps = {}) {
    opened = false;
    w.Step([&](ui::HeadlessToolkit& t) {
      if (t.Topmost() != &dlg) return;
      opened = true;
      if (steps) steps(dlg);
    });
    int result = dlg.DoModal();
    if (steps) {
      EXPECT_TRUE(opened) << "the dialog closed while it opened";
    }
    EXPECT_TRUE(dlg.missing_ids().empty());
    EXPECT_FALSE(w.toolkit.wait_cursor());
    EXPECT_EQ(w.toolkit.capture(), nullptr);
    return result;
  }
  bool opened = false;

  // Requests the program wrote on COM1 from write `from` on.
  size_t ComWrites() { return sensors.Com(1).writes().size(); }

  // The requests written on COM1 (the service kit's raw frames) from number `from` on.
  std::vector<std::vector<uint8_t>> Requests(size_t from = 0) {
    std::vector<std::vector<uint8_t>> out;
    const auto& writes = sensors.Com(1).writes();
    for (size_t i = from; i < writes.size(); ++i) out.push_back(writes[i].bytes);
    return out;
  }
  // The data of each register write to `cell` on the service kit, in the order sent.
  std::vector<std::vector<uint8_t>> RegisterWrites(const device::MemoryCell& cell,
                                                   size_t from = 0) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& r : Requests(from)) {
      if (r.size() > 6 && r[0] == device::kCmdWrite && r[1] == device::kWriteRegisters &&
          r[2] == cell.address && r[3] == cell.bank) {
        out.emplace_back(r.begin() + 5, r.begin() + 5 + r[4]);
      }
    }
    return out;
  }
  // The commands (first bytes) of the requests from number `from` on, e.g. to see that the
  // last one left update mode.
  std::vector<uint8_t> Commands(size_t from = 0) {
    std::vector<uint8_t> out;
    for (const auto& r : Requests(from)) out.push_back(r.empty() ? 0 : r[0]);
    return out;
  }
};

}  // namespace outputs::test
