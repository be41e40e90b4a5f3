#pragma once
// Control ids of the M-Bus settings dialog (dialog 181, "M-Bus Settings").
namespace res::mbus {

constexpr int kDialogId = 181;

constexpr int kPrimaryAddress = 1058;
constexpr int kSecondaryAddress = 1059;
constexpr int kManufacturerCode = 1060;
constexpr int kVersion = 1061;
constexpr int kBaudRate = 1062;
constexpr int kFabricationNumber = 1063;
constexpr int kResponseDelay = 1011;
constexpr int kResponseTimeout = 1013;
constexpr int kReceiveTimeout = 1012;
constexpr int kLoadLastConfig = 1067;

}  // namespace res::mbus
