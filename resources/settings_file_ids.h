#pragma once
// Control ids of our own settings-file dialogs: the file name (230) and the differences (231).
namespace res::settings_file {

constexpr int kDialogId = 230;
constexpr int kPath = 1401;
constexpr int kFolderNote = 1402;

constexpr int kCompareDialogId = 231;
constexpr int kDifferences = 1411;
constexpr int kSummary = 1412;

}  // namespace res::settings_file
