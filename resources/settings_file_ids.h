#pragma once
// Control ids of our own dialog of a settings file's differences with the sensor (231).
namespace res::settings_file {

constexpr int kCompareDialogId = 231;
constexpr int kDifferences = 1411;
constexpr int kSummary = 1412;

}  // namespace res::settings_file
