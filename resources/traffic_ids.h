#pragma once
// Control ids of the traffic window (dialog 241, our own).
namespace res::traffic_window {

constexpr int kDialogId = 241;
constexpr int kLines = 1001;
constexpr int kStatus = 1002;
constexpr int kPause = 1003;
constexpr int kClear = 1004;
constexpr int kSave = 1005;

// Window timers: the one that brings new lines into the view, and the one that waits for the
// end of an exchange before Save asks for a file.
constexpr int kRefreshTimer = 8101;
constexpr int kSaveTimer = 8102;

}  // namespace res::traffic_window
