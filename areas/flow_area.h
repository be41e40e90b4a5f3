#pragma once
// The flow settings as a settings area for saving, comparing and restoring: every cell the flow
// settings dialog writes back from what it read, kept as the bytes read. The write puts the bytes
// back as they are, in the order of the dialog's write, inside update mode; the values the dialog
// derives when the user changes a setting (correction, flow per velocity, mass factor) are
// restored as they were read instead of being worked out again. Consumption counters and the
// analog output rescaling are not part of the area: they are running values and choices of the
// moment.
#include <optional>
#include <vector>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/settings_cells.h"
#include "device/write_report.h"
#include "flow/flow_settings_record.h"
#include "transport/transport.h"

namespace areas {

using flow::FlowSettingsRecord;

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

// What the Flow Settings OK writes beside the area, at its places in the area's sequence. With
// these the list goes on after a failed step (the closing connection check included) (the dialog
// names every step that failed), writes the record's cells as one step "flow settings" and leaves
// update mode as "update mode".
struct FlowDialogParts {
  // The structured model's cut-off, written back as read where the sensor told it.
  std::optional<float> structured_cut_off;
  std::vector<Step> after_cut_off;        // outputs, rescaling, counter, compensation
  std::vector<Step> before_display_unit;  // the read of the output units
  std::string storing_phase;              // progress while the sensor stores
  int storing_phase_number = 0;
  std::vector<Step> after_storing;  // before the connection check that follows the pause
  std::vector<Step> after_check;    // the counter phase
};

// The area's write as steps, from `cells` (as ReadFlowArea gives them for the same device type).
// The steps look their cells up as they are sent, so `cells` must outlive the run and may be
// changed by a step of `dialog` before the cells' steps (same names and sizes). A cell missing
// from `cells` marks the list incomplete: nothing is sent.
StepList FlowAreaSteps(device::DeviceContext& ctx, transport::CommMode channel,
                       const device::SettingsCells& cells, const FlowDialogParts* dialog = nullptr);

// Writes `cells` through FlowAreaSteps: stops at the first failure and takes the sensor out of
// update mode.
device::WriteReport WriteFlowArea(device::DeviceContext& ctx, transport::CommMode channel,
                                  const device::SettingsCells& cells, const RunHooks& hooks = {});

}  // namespace areas
