/*
 * Asks the user for a target file over the owner dialog, replaces the file's whole content with
 * the given text and reports the outcome in a message box.
 */
#include "app/chosen_file.h"

#include <cstdint>
#include <span>

#include "platform/files.h"

namespace app {

bool WriteChosenFile(ui::Dialog& owner, const ui::FileChoice& choice, const std::string& text,
                     const std::string& what) {
  const std::string path = owner.toolkit().ChooseFile(owner, choice);
  // An empty path means the user cancelled, and no message is shown then.
  if (path.empty()) return false;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  switch (platform::ReplaceRegularFile(path, bytes)) {
    case platform::FileStatus::kOk:
      owner.MessageBox(what + path + ".", platform::MbIcon::kInformation);
      return true;
    case platform::FileStatus::kNotRegular:
      owner.MessageBox("Not written: " + path + " is not a regular file.",
                       platform::MbIcon::kWarning);
      return false;
    case platform::FileStatus::kReadOnly:
      owner.MessageBox("Not written: " + path + " is read-only.", platform::MbIcon::kWarning);
      return false;
    // Any status not named above gets this generic warning.
    default:
      owner.MessageBox("Could not write " + path + ".", platform::MbIcon::kWarning);
      return false;
  }
}

}  // namespace app
