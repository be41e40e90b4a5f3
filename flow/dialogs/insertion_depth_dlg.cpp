/*
 * A dialog that reads the sensor's insertion depth when it opens and lets the user change it. On
 * OK it writes the depth back inside a progress window and journals the write. depth_read_ and
 * shown_ carry the reading from OnInitDialog to OnOK: the first is the journal's value before the
 * write, and the second lets an untouched text send the exact value read. A failed read closes the
 * dialog with Cancel.
 */
#include "flow/dialogs/insertion_depth_dlg.h"

#include <cstdio>

#include "areas/insertion_depth_area.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "flow/dialogs/messages.h"
#include "history/entry_text.h"
#include "resources/dialogs.h"
#include "resources/insertion_depth_ids.h"
#include "resources/progress_ids.h"
#include "ui/number_text.h"
#include "ui/progress_dialog.h"

namespace flow {

using namespace res::insertion_depth;

namespace {
bool DepthValid(double d) {
  // Both ends count as valid: 20 and 150 mm pass, 19.9 does not.
  return d >= kMinInsertionDepthMm && d <= kMaxInsertionDepthMm;
}

// Runs `work` in the progress window under the dialog's caption, its line saying what is read or
// written.
void InProgressWindow(ui::Dialog& dialog, bool writing, const std::function<void()>& work) {
  // The work runs inside the callback, so the window stays open for the whole read or write; its
  // line shows step 1 of 1 at progress 0.
  ui::RunWithProgress(dialog.toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      dialog.Caption(), [&](ui::ProgressDialog& window) {
                        window.Report(history::AreaProgressText("insertion_depth", writing, 1, 1),
                                      0, 1);
                        work();
                      });
}

constexpr ui::NumberRange kDepthRange{"Insertion depth", kMinInsertionDepthMm, kMaxInsertionDepthMm,
                                      "mm"};
}  // namespace

CInsertionDepth::CInsertionDepth(ui::Toolkit& toolkit, device::DeviceContext& device,
                                 history::JournalTarget journal)
    : ui::Dialog(toolkit, res::InsertionDepthDialog()),
      device_(device),
      journal_(std::move(journal)) {}

bool CInsertionDepth::OnInitDialog() {
  float depth = 0.0f;
  device::Result rc = device::kOk;
  InProgressWindow(*this, false, [&] { rc = areas::ReadInsertionDepthArea(device_, depth); });
  // A failed read counts as depth 0, which is out of range. The not-ok box and the default of 100
  // therefore come before the communication error box.
  if (rc != device::kOk) depth = 0.0f;
  // Kept as read, even when out of range, as the journal's value before the write.
  depth_read_ = depth;
  if (!DepthValid(depth)) {
    MessageBox(kMsgDepthNotOk);
    depth = kDefaultInsertionDepthMm;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%0.1f", depth);
  SetText(kDepth, text);
  // The value is remembered with its text, so an OK without editing sends the value behind the
  // text, not the rounded text.
  shown_.Remember(kDepth, text, depth);
  if (rc != device::kOk) {
    read_failed_ = true;
    // Without a reading nothing here can be trusted: close without writing, and leave the rest
    // of the program running.
    MessageBox(kMsgCommunicationError);
    EndDialog(ui::kIdCancel);
  }
  return true;
}

void CInsertionDepth::OnOK() {
  // The depth as read goes back unchanged while its text stands; a typed one must be a number.
  const std::string text = GetText(kDepth);
  const std::optional<double> shown = shown_.Unchanged(kDepth, text);
  const std::optional<double> typed = ui::StrictDouble(text);
  // A changed text that is not a number becomes 0, which fails the range check below.
  const double d = shown ? *shown : typed.value_or(0.0);
  if (!DepthValid(d)) {
    MessageBox(ui::WithRangeLine(kMsgDepthWrong, kDepthRange));
    // The dialog stays open so the user can try again.
    return;
  }
  const float depth = static_cast<float>(d);
  int64_t entry = 0;
  areas::RunHooks hooks;
  // The journal entry is begun only once a byte is about to go out, with the depth as read and the
  // depth to be written.
  hooks.before_first_byte = [&] {
    entry = journal_.Begin("insertion_depth",
                           {{"insertion_depth_mm", history::FloatValue(depth_read_)}},
                           {{"insertion_depth_mm", history::FloatValue(depth)}});
  };
  areas::RunResult run;
  InProgressWindow(*this, true, [&] {
    run = areas::RunSteps(device_, transport::kModeNone, areas::InsertionDepthSteps(device_, depth),
                          hooks);
  });
  const device::WriteReport& report = run.report;
  const int failed_step = report.FirstFailedStep();  // 1 update mode, 2 the depth
  if (report.ok()) {
    journal_.Complete(entry, history::Outcome::kWritten, 0, "");
  } else {
    // When report.ok() is false, some step failed or was not tried, so failed_step is at least 1
    // and indexes that step. A refusal is journaled apart from other failures.
    journal_.Complete(
        entry, history::FailureOutcome(device::IsRefusal(report.steps[failed_step - 1].code)),
        failed_step,
        failed_step == 1 ? "update mode was not entered" : "the sensor keeps its insertion depth");
  }
  // On failure the box adds what went through, for example "Failed!" followed by "Nothing was
  // written." when no step succeeded.
  MessageBox(report.ok() ? std::string(kMsgDepthOk)
                         : std::string(kMsgDepthFailed) + "\n" + device::WrittenAndNot(report));
  EndDialog(ui::kIdOk);
}

}  // namespace flow
