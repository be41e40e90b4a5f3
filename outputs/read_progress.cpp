/*
 * Runs a settings dialog's sensor reads or writes inside a modal progress window captioned like
 * the dialog. A read reports a fixed one-of-one step before running. A write counts the list's
 * send steps and wraps each send so it advances the counter and redraws the text just before
 * sending. It then hands the list to the step runner.
 */
#include "outputs/read_progress.h"

#include <algorithm>

#include "history/entry_text.h"
#include "resources/dialogs.h"
#include "resources/progress_ids.h"
#include "ui/progress_dialog.h"

namespace outputs {

namespace {

void InProgressWindow(ui::Dialog& dialog, const std::function<void(ui::ProgressDialog&)>& work) {
  ui::RunWithProgress(dialog.toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      dialog.Caption(), work);
}

}  // namespace

void ReadInProgressWindow(ui::Dialog& dialog, const char* area, const std::function<void()>& read) {
  InProgressWindow(dialog, [&](ui::ProgressDialog& window) {
    // Position 0 of 1: the bar stays empty while the single read runs.
    window.Report(history::AreaProgressText(area, false, 1, 1), 0, 1);
    read();
  });
}

areas::RunResult WriteInProgressWindow(ui::Dialog& dialog, const char* area,
                                       device::DeviceContext& ctx, transport::CommMode channel,
                                       areas::StepList list) {
  int total = 0;
  for (const areas::Step& s : list.steps) total += s.kind == areas::Step::Kind::kSend ? 1 : 0;
  areas::RunResult run;
  InProgressWindow(dialog, [&](ui::ProgressDialog& window) {
    int n = 0;
    auto show = [&] {
      window.Report(history::AreaProgressText(area, true, std::max(n, 1), std::max(total, 1)), n,
                    std::max(total, 1));
    };
    for (areas::Step& s : list.steps) {
      if (s.kind != areas::Step::Kind::kSend) continue;
      // The wrapper holds n and show by reference, so it must only run inside this callback, as
      // RunSteps does. With three sends the window shows 1 of 3 at 0, then 1, 2 and 3 of 3 at
      // positions 1 to 3; with no sends it shows 1 of 1.
      s.send = [&n, &show, send = std::move(s.send)] {
        ++n;
        show();
        return send();
      };
    }
    show();
    run = areas::RunSteps(ctx, channel, list);
  });
  return run;
}

}  // namespace outputs
