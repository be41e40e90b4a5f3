#pragma once
// Writing a text to a file the user chooses, and telling the user where it went or why not.
#include <string>

#include "ui/dialog.h"

namespace app {

// Asks for a file with `choice` over `owner`, writes `text` to it whole and says so with
// `what` followed by the path ("The list was exported to "). False when the user cancelled or
// the file could not be written (the user was told).
bool WriteChosenFile(ui::Dialog& owner, const ui::FileChoice& choice, const std::string& text,
                     const std::string& what);

}  // namespace app
