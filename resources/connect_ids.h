#pragma once
// Control ids of the connect progress dialog (dialog 146).
namespace res::connect {

constexpr int kDialogId = 146;
constexpr int kText = 1002;
constexpr int kProgress = 1049;
constexpr int kTimer = 8002;

}  // namespace res::connect
