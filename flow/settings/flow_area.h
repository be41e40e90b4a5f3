#pragma once
// The flow settings as a settings area for saving, comparing and restoring: every cell the flow
// settings dialog writes back from what it read, kept as the bytes read. The write puts the bytes
// back as they are, in the order of the dialog's write, inside update mode; the values the dialog
// derives when the user changes a setting (correction, flow per velocity, mass factor) are
// restored as they were read instead of being worked out again. Consumption counters and the
// analog output rescaling are not part of the area: they are running values and choices of the
// moment.
#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/settings_cells.h"
#include "device/write_report.h"
#include "flow/flow_settings_record.h"
#include "transport/transport.h"

namespace flow {

// 0, or the first failing read's code.
device::Result ReadFlowArea(device::DeviceContext& ctx, transport::CommMode channel,
                            device::SettingsCells& cells);

// What the flow settings dialog writes beside the record.
struct FlowAreaExtras {
  float cut_off = 0.0f;           // m/s (service models)
  uint8_t gas_type_name[10]{};    // zero-padded
  uint8_t flow_type = 0;          // service models
  float process_humidity = 0.0f;  // the second model: relative, 0 to 1
};

// The cells ReadFlowArea would give once `record` and `extras` are written as the flow settings
// dialog writes them (the record's derived values as it stores them, see DeriveStoredValues).
device::SettingsCells FlowAreaCells(int device_type, const FlowSettingsRecord& record,
                                    const FlowAreaExtras& extras);

// Writes `cells` (as ReadFlowArea gives them for the same device type); stops at the first
// failure and takes the sensor out of update mode. A cell missing from `cells` fails the write
// before anything is sent.
device::WriteReport WriteFlowArea(device::DeviceContext& ctx, transport::CommMode channel,
                                  const device::SettingsCells& cells);

}  // namespace flow
