#pragma once
// Every settings area of a connected sensor as named cells: which areas a sensor has, a read of
// one or all of them, and a write of one through the same write sequence as its dialog.
#include <functional>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/settings_cells.h"
#include "device/write_report.h"
#include "outputs/settings/analog_outputs_record.h"
#include "outputs/settings/bus_blocks.h"
#include "outputs/settings/display_record.h"
#include "transport/transport.h"

namespace configuration {

// Area names as settings files and the service history use them.
inline constexpr char kAreaFlow[] = "flow";
inline constexpr char kAreaAnalogOutputs[] = "analog_outputs";
inline constexpr char kAreaDisplay[] = "display";
inline constexpr char kAreaBus[] = "bus";

struct AreaSnapshot {
  std::string name;
  device::SettingsCells cells;
};

// An area's snapshot from its record, with the cells a read of the area gives: the dialogs use
// these for the values before and after their writes.
AreaSnapshot AnalogOutputsSnapshot(int device_type, const outputs::AnalogOutputsRecord& record);
AreaSnapshot DisplaySnapshot(const outputs::DisplayRecord& record);
AreaSnapshot BusSnapshot(const outputs::BusSettingsRecord& record);

// The record an analog outputs area's cells hold (as ReadArea gives them for `device_type`);
// false when a cell is missing or of the wrong size.
bool AnalogOutputsRecordOf(int device_type, const device::SettingsCells& cells,
                           outputs::AnalogOutputsRecord& record);

// What the areas need to know of the connection.
struct SensorLink {
  device::DeviceContext& device;
  transport::CommMode channel = transport::kModeNone;
  uint16_t option = 0;  // the option module's identifier
  // Told before each area of a read of every area, or of a restore's writes, is begun: the
  // area, whether it is written, and `n` of `total` (from 1). For a progress window; may be empty.
  std::function<void(const std::string& area, bool writing, int n, int total)> on_area = {};
};

// The areas the sensor has on this channel, in the order they are saved and restored (the bus
// settings last: writing them may change how the sensor is reached).
std::vector<std::string> AreasOf(int device_type, uint16_t option, transport::CommMode channel);

// kOk, or the read's failure code.
device::Result ReadArea(SensorLink& link, const std::string& area, AreaSnapshot& out);
// Reads every area; on a failure `failed_area` names it and its code is returned.
device::Result ReadAllAreas(SensorLink& link, std::vector<AreaSnapshot>& out,
                            std::string& failed_area);

// Writes `area` (cells as ReadArea gives them for this device type) through the area's write;
// `before_first_byte` (the service history's entry) is called before anything goes out. Cells
// the snapshot lacks fail the write before anything is sent.
device::WriteReport WriteArea(SensorLink& link, const AreaSnapshot& area,
                              const std::function<void()>& before_first_byte = {});

}  // namespace configuration
