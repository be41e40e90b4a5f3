#pragma once
// Control ids of the progress window of the searches and of long writes (dialog 240, our own).
namespace res::progress {

constexpr int kDialogId = 240;
constexpr int kText = 1002;
constexpr int kProgress = 1049;
constexpr int kTimer = 8003;

}  // namespace res::progress
