// The flow settings area holds every cell the Flow Settings OK writes: the bytes a restore of the
// area sends are those the dialog's OK sends, memory cell for memory cell, apart from what the
// area leaves out on purpose (the consumption counters, the outputs' rescaling). Compared on the
// byte log of both. The second model's inlet conditions, which the dialog writes with the
// rescaling only, are in the area too.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>

#include "areas/flow_area.h"
#include "device/device_float.h"
#include "device/memory_map.h"
#include "device/service_frames.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/tests/flow_world.h"
#include "units/unit_catalogue.h"

namespace flow {
namespace {

// One byte of the sensor's memory: which memory, bank and address.
using areas::FlowAreaCells;
using areas::FlowAreaExtras;
using areas::ReadFlowArea;
using areas::WriteFlowArea;
using Place = std::tuple<char, int, int>;
using Written = std::map<Place, uint8_t>;

// The memory bytes the service-kit write requests in `sent` put into the sensor.
Written WrittenBytes(const std::vector<std::vector<uint8_t>>& sent) {
  Written out;
  auto put = [&](char memory, int bank, int address, const uint8_t* data, int n) {
    for (int i = 0; i < n; ++i) out[{memory, bank, address + i}] = data[i];
  };
  for (const auto& s : sent) {
    if (s.size() >= 3 && s[0] == device::kCmdWriteParameters && s.size() >= 3u + s[1]) {
      put('P', 0, s[2], s.data() + 3, s[1]);
    } else if (s.size() >= 3 && s[0] == device::kCmdWriteFloatMemory && s.size() >= 3u + s[1]) {
      put('F', 0, s[2], s.data() + 3, s[1]);
    } else if (s.size() >= 5 && s[0] == device::kCmdWrite && s[1] == device::kWriteRegisters &&
               s.size() >= 5u + s[4]) {
      put('R', s[3], s[2], s.data() + 5, s[4]);
    }
  }
  return out;
}

// What the area leaves out: the consumption counters are running values, not settings.
void DropCounters(Written& w) {
  for (const device::MemoryCell& c :
       {device::reg::kReverseCounterPreset, device::reg::kReverseCounterChecksum}) {
    for (int i = 0; i < c.length; ++i) w.erase({'R', c.bank, c.address + i});
  }
}

// The second model's inlet conditions: written by the dialog with the rescaling of the outputs.
const device::MemoryCell kInletCells[] = {
    device::reg::kAmbientPressure, device::reg::kInletTemperature, device::reg::kInletHumidity};

void DropInletConditions(Written& w) {
  for (const device::MemoryCell& c : kInletCells) {
    for (int i = 0; i < c.length; ++i) w.erase({'R', c.bank, c.address + i});
  }
}

struct FlowAreaByteLog : FlowWorld, ::testing::WithParamInterface<int> {};

TEST_P(FlowAreaByteLog, TheAreaWritesEveryCellTheDialogWrites) {
  const int type = GetParam();
  Connect(type);
  // Neither output carries flow: the rescaling of the outputs belongs to the analog outputs, not to
  // the flow area, and does not run; so the dialog leaves the inlet conditions alone here.
  *Cell(device::param::kOutput1Measurement) = 0;
  *Cell(device::reg::kOutput2Measurement) = 0;
  FlowSettingsInput in;
  in.device_type = type;
  in.channel = transport::kModeServiceKit;
  in.flow_unit = unit::kNormCubicMetrePerHour;
  in.velocity_unit = unit::kNormMetrePerSecond;
  {
    CVelocitySetting dlg(w.toolkit, w.device, in,
                         [](device::DeviceContext&, int, float, float) { return device::kOk; });
    w.Step(Click(ui::kIdOk));
    dlg.DoModal();
  }
  Written dialog = WrittenBytes(sent);
  DropCounters(dialog);
  ASSERT_FALSE(dialog.empty());

  device::SettingsCells cells;
  ASSERT_EQ(ReadFlowArea(w.device, transport::kModeServiceKit, cells), device::kOk);
  sent.clear();
  const device::WriteReport report = WriteFlowArea(w.device, transport::kModeServiceKit, cells);
  ASSERT_TRUE(report.ok()) << report.Summary();
  Written area = WrittenBytes(sent);
  DropInletConditions(area);

  for (const auto& [place, value] : dialog) {
    const auto& [memory, bank, address] = place;
    const auto it = area.find(place);
    EXPECT_TRUE(it != area.end()) << "the dialog writes " << memory << " bank " << bank
                                  << " address " << address << ", the area does not";
    if (it != area.end()) {
      EXPECT_EQ(it->second, value) << memory << bank << "/" << address;
    }
  }
  for (const auto& [place, value] : area) {
    const auto& [memory, bank, address] = place;
    EXPECT_TRUE(dialog.count(place)) << "the area writes " << memory << " bank " << bank
                                     << " address " << address << ", the dialog does not";
  }
}

INSTANTIATE_TEST_SUITE_P(ServiceModels, FlowAreaByteLog, ::testing::Values(4, 5));

// Settings files saved before the area held the process humidity or the inlet conditions are
// restored without them: the sensor keeps its own.
TEST_F(FlowWorld, AFlowAreaWithoutTheProcessHumidityIsWrittenWithoutIt) {
  const std::pair<const char*, device::MemoryCell> missing[] = {
      {"process_humidity", device::reg::kProcessHumidity},
      {"inlet_pressure_bar", device::reg::kAmbientPressure},
      {"inlet_temperature_C", device::reg::kInletTemperature},
      {"inlet_humidity", device::reg::kInletHumidity},
  };
  Connect(device::kDeviceTypeSecond);
  for (const auto& [name, cell] : missing) {
    device::SettingsCells cells;
    ASSERT_EQ(ReadFlowArea(w.device, transport::kModeServiceKit, cells), device::kOk);
    ASSERT_NE(device::FindCell(cells, name), nullptr) << name;
    std::erase_if(cells, [name = std::string(name)](const device::SettingsCell& c) {
      return c.name == name;
    });
    sent.clear();
    const device::WriteReport report = WriteFlowArea(w.device, transport::kModeServiceKit, cells);
    EXPECT_TRUE(report.ok()) << name << ": " << report.Summary();
    EXPECT_EQ(WrittenBytes(sent).count({'R', cell.bank, cell.address}), 0u) << name;
    EXPECT_FALSE(WrittenBytes(sent).empty()) << name;
  }
}

// A restore of the second model's area puts back the inlet conditions it read, after the cut-off
// and before the process humidity as the dialog writes them, each cell as its bytes were.
TEST_F(FlowWorld, TheSecondModelsAreaRestoresTheInletConditionsInTheDialogsOrder) {
  Connect(device::kDeviceTypeSecond);
  const float inlet[] = {1.01325f, 21.5f, 0.42f};
  for (size_t i = 0; i < std::size(kInletCells); ++i) {
    const device::MemoryCell& c = kInletCells[i];
    device::WriteFloatLE(Cell(c), inlet[i]);
  }
  device::SettingsCells cells;
  ASSERT_EQ(ReadFlowArea(w.device, transport::kModeServiceKit, cells), device::kOk);
  for (const device::MemoryCell& c : kInletCells) device::WriteFloatLE(Cell(c), 0.0f);
  sent.clear();
  const device::WriteReport report = WriteFlowArea(w.device, transport::kModeServiceKit, cells);
  ASSERT_TRUE(report.ok()) << report.Summary();
  for (size_t i = 0; i < std::size(kInletCells); ++i)
    EXPECT_EQ(device::ReadFloatLE(Cell(kInletCells[i])), inlet[i]) << i;
  std::vector<std::string> order;
  for (const device::WriteStep& s : report.steps) order.push_back(s.name);
  auto at = [&order](const std::string& name) {
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_LT(at("cut-off"), at("inlet pressure")) << report.Summary();
  EXPECT_LT(at("inlet pressure"), at("inlet temperature"));
  EXPECT_LT(at("inlet temperature"), at("inlet humidity"));
  EXPECT_LT(at("inlet humidity"), at("process humidity"));
  EXPECT_LT(at("process humidity"), static_cast<long>(order.size()));
}

TEST(FlowAreaCells, TheSecondModelsAreaHoldsTheProcessHumidityAsTheDialogWritesIt) {
  FlowAreaExtras x;
  x.process_humidity = 0.37f;
  const device::SettingsCells cells = FlowAreaCells(device::kDeviceTypeSecond, {}, x);
  const device::SettingsCell* h = device::FindCell(cells, "process_humidity");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->bytes.size(), 4u);
  EXPECT_EQ(device::FindCell(FlowAreaCells(device::kDeviceTypeMain, {}, x), "process_humidity"),
            nullptr);
}

}  // namespace
}  // namespace flow
