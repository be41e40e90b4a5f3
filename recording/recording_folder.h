#pragma once
// The folder recordings go to: chosen once by the user and kept in a file of our own in the
// user's configuration folder ($XDG_CONFIG_HOME/velmor/recording-folder, one line); until then the
// user's documents folder.
#include <string>

namespace recording {

// $XDG_DOCUMENTS_DIR as the user's desktop names it (user-dirs.dirs), else ~/Documents.
std::string DocumentsFolder();
// The folder chosen last, or the documents folder.
std::string LoadRecordingFolder();
bool SaveRecordingFolder(const std::string& folder);
// Creates the folder and its parents where missing; false with the reason.
bool MakeFolders(const std::string& folder, std::string& error);

}  // namespace recording
