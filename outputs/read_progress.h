#pragma once
// The settings dialogs' reads and writes of the sensor in the progress window (dialog 240, under
// the dialog's caption, without Cancel) and the busy cursor: the window says what is read or
// written ("Reading the display (1 of 1)...", "Writing the analog outputs (3 of 9)...") and, being
// modal, takes the clicks meanwhile.
#include <functional>

#include "areas/step_runner.h"
#include "device/device_context.h"
#include "ui/dialog.h"

namespace outputs {

// Runs `read` (the reads of area `area`, a configuration area name) in the progress window over
// the window beneath `dialog`, which is still opening.
void ReadInProgressWindow(ui::Dialog& dialog, const char* area, const std::function<void()>& read);

// Runs the write `list` of area `area` through the step runner in the progress window over
// `dialog`: n of m counts the steps that send.
areas::RunResult WriteInProgressWindow(ui::Dialog& dialog, const char* area,
                                       device::DeviceContext& ctx, transport::CommMode channel,
                                       areas::StepList list);

}  // namespace outputs
