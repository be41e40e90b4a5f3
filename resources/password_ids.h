#pragma once
// Control ids of the password dialog (dialog 143).
namespace res::password {

constexpr int kDialogId = 143;
constexpr int kPassword = 1002;

}  // namespace res::password
