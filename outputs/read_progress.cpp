#include "outputs/read_progress.h"

#include "history/entry_text.h"
#include "resources/dialogs.h"
#include "resources/progress_ids.h"
#include "ui/progress_dialog.h"

namespace outputs {

void ReadInProgressWindow(ui::Dialog& dialog, const char* area, const std::function<void()>& read) {
  ui::RunWithProgress(dialog.toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      dialog.Caption(), [&](ui::ProgressDialog& window) {
                        window.Report(history::AreaProgressText(area, false, 1, 1), 0, 1);
                        read();
                      });
}

}  // namespace outputs
