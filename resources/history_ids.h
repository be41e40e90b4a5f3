#pragma once
// Control ids of the service history dialog (dialog 220, our own).
namespace res::history_window {

constexpr int kDialogId = 220;
constexpr int kSensor = 1001;
constexpr int kEntries = 1002;
constexpr int kFields = 1003;
constexpr int kDetail = 1004;
constexpr int kSaveBefore = 1005;
constexpr int kExportCsv = 1006;
constexpr int kShowAll = 1007;
constexpr int kFieldsTitle = 1008;

}  // namespace res::history_window
