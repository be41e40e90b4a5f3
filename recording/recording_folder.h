#pragma once
// The folder recordings go to: chosen once by the user and kept in a file of our own in the
// user's configuration folder ($XDG_CONFIG_HOME/velmor/recording-folder, one line); until then the
// user's documents folder. The file is one of the program's own: read and written only when it is
// a regular file (platform/files.h).
#include <string>

namespace recording {

// $XDG_DOCUMENTS_DIR as the user's desktop names it (user-dirs.dirs), else ~/Documents.
std::string DocumentsFolder();
// The folder chosen last, or the documents folder.
std::string LoadRecordingFolder();
// Keeps `folder` for the next runs; false with a message for the user in `error` when it could not
// be kept (a link, FIFO or read-only file in the way, a full disk, ...).
bool SaveRecordingFolder(const std::string& folder, std::string& error);

}  // namespace recording
