#pragma once
// The analog outputs with the switching output (alarm or pulse) as a settings area: whether the
// sensor has them, the reads of the "Analogue output / Alarm" dialog into the plain record, and
// the dialog's write as named steps. Also the scaling write of one output stage, which the flow
// settings use when they rescale an output to a new maximum flow.
#include <cstdint>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"
#include "outputs/settings/analog_outputs_record.h"
#include "transport/transport.h"

namespace areas {

using outputs::AnalogOutputsRecord;

// Whether a sensor of `device_type` with option module `option` has the area.
bool HasAnalogOutputs(int device_type, uint16_t option);

// The dialog's first reads (everything but the alarm threshold), every read tried even after one
// has failed: 0 or device::kStepFailed. On the structured model these are all the reads.
device::Result ReadAnalogOutputCells(device::DeviceContext& ctx, AnalogOutputsRecord& record);
// The alarm threshold cell (service models; the structured model has none: 0).
device::Result ReadAlarmThreshold(device::DeviceContext& ctx, AnalogOutputsRecord& record);
// Both, for a whole read of the area (on the second model with output 2's byte as well, which the
// dialog sets without reading).
device::Result ReadAnalogOutputs(device::DeviceContext& ctx, AnalogOutputsRecord& record);

// Writes the scaling of analog output `output` (1 or 2): gain, offset, the two values, the
// measurement byte as the sensor has it, and the converter codes. 0, or device::kStepFailed when an
// exchange fails or the sensor's calibration leaves the gain undefined (nothing written then).
device::Result WriteAnalogScaling(device::DeviceContext& ctx, int output, float lo, float hi);

// The dialog's write of `record` on `channel` as steps. Service models: the switching output's
// cells inside update mode, the first failure of which stops the run (update mode is left); then
// the scalings of the outputs, the display unit refresh and leaving update mode, every one tried
// even after one has failed. The structured model: the pulse divider and output 1's scaling,
// stopping at the first failure. `record` must outlive the run.
StepList AnalogOutputsSteps(device::DeviceContext& ctx, transport::CommMode channel,
                            const AnalogOutputsRecord& record);

// Runs AnalogOutputsSteps.
device::WriteReport WriteAnalogOutputs(device::DeviceContext& ctx, transport::CommMode channel,
                                       const AnalogOutputsRecord& record,
                                       const RunHooks& hooks = {});

}  // namespace areas
