#pragma once
// The folder a run keeps its state files in, decided once at start. Started in a folder that
// already holds one of them, the program keeps using that folder, as it always has, so existing
// installations and scripts keep working; otherwise (started from the desktop menu, say) it keeps
// them in the user's own folder for it, $XDG_CONFIG_HOME/velmor (~/.config/velmor by default).
// The help document is looked for in the state folder first, then in the installed share folder.
#include <string>

namespace app {

inline constexpr char kHelpDocument[] = "Service software LUMEN.chm";
inline constexpr char kStateFolderName[] = "velmor";

// What the choice depends on; CurrentStateFolderInputs() reads it from the process.
struct StateFolderInputs {
  std::string working_directory;
  std::string xdg_config_home;  // $XDG_CONFIG_HOME, "" when unset
  std::string home;             // $HOME, else the home folder of the user's account
};

struct StateFolder {
  std::string path;                // absolute; "" when there is no home folder to put it in
  bool working_directory = false;  // the working directory, which holds state files already
};

StateFolderInputs CurrentStateFolderInputs();
// True when `folder` holds velmor.ini, CommunicationMode.ini or CommParameter.ini.
bool HoldsStateFiles(const std::string& folder);
// The decision alone: looks at the working directory, creates nothing.
StateFolder ChooseStateFolder(const StateFolderInputs& in);
// Creates the user's folder, and any missing folder above it, with mode 0700 on first start.
// False with the reason when there is none or it cannot be made.
bool PrepareStateFolder(const StateFolder& folder, std::string& error);

// The file `name` in `folder`.
std::string StatePath(const std::string& folder, const std::string& name);

// The share folder of a program installed as PREFIX/bin/NAME: PREFIX/share/velmor.
std::string ShareFolderOf(const std::string& executable);
// The running program's own share folder (from /proc/self/exe); "" when it cannot be told.
std::string OwnShareFolder();
// The help document to open: the state folder's when it is there, else the share folder's; when
// neither holds it, the state folder's path, which the viewer then reports as not found.
std::string HelpDocumentPath(const std::string& state_folder, const std::string& share_folder);

// The lines --help ends with: the rule, and the folders this run would use.
std::string DescribeFiles(const StateFolder& folder, const std::string& share_folder);

}  // namespace app
