#pragma once
// Control ids of the display settings dialog (dialog 133, "Display setting").
namespace res::display {

constexpr int kDialogId = 133;

constexpr int kContrast = 1004;
constexpr int kUpsideDown = 1063;
constexpr int kRightToLeft = 1005;
constexpr int kLeftToRight = 1006;
constexpr int kTemperaturePage = 1064;

}  // namespace res::display
