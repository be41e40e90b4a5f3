#pragma once
// The settings dialogs' reads of the sensor in the progress window (dialog 240, under the
// dialog's caption, without Cancel) and the busy cursor: the window says what is read ("Reading
// the display (1 of 1)...") and, being modal, takes the clicks meanwhile.
#include <functional>

#include "ui/dialog.h"

namespace outputs {

// Runs `read` (the reads of area `area`, a configuration area name) in the progress window over
// the window beneath `dialog`, which is still opening.
void ReadInProgressWindow(ui::Dialog& dialog, const char* area, const std::function<void()>& read);

}  // namespace outputs
