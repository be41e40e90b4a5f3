#pragma once
// Control ids of the progress window of the searches and of long writes (dialog 240, our own).
#include "ui/progress_dialog.h"

namespace res::progress {

constexpr int kDialogId = 240;
constexpr int kText = 1002;
constexpr int kProgress = 1049;
constexpr int kTimer = 8003;
inline constexpr ui::ProgressControls kControls{kText, kProgress, kTimer};

}  // namespace res::progress
