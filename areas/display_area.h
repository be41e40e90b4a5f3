#pragma once
// The main model's local display as a settings area: whether the sensor has one, the display
// dialog's read into the plain record, and its write as named steps.
#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"
#include "outputs/settings/display_record.h"
#include "transport/transport.h"

namespace areas {

using outputs::DisplayRecord;

// Only the main model has a display the program sets.
bool HasDisplay(int device_type);

// On Bluetooth a heartbeat goes first; elsewhere what is waiting on the line is dropped. 0 or the
// first failure's code.
device::Result ReadDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                               DisplayRecord& record);

// The connection check (Bluetooth) and update mode, the two cells, the display unit refresh and
// leaving update mode; every step tried even after one has failed. `record` must outlive the run.
StepList DisplaySteps(device::DeviceContext& ctx, const DisplayRecord& record);

// Runs DisplaySteps.
device::WriteReport WriteDisplayArea(device::DeviceContext& ctx, transport::CommMode channel,
                                     const DisplayRecord& record, const RunHooks& hooks = {});

}  // namespace areas
