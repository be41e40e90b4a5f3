/*
 * Turns one settings-area write into a service-history entry. BeginAreaEntry opens the entry with
 * the area's cells before and after, rendered as JSON. CompleteAreaEntry closes it from the write
 * report. The id returned by the first call is what the second needs; an id of 0 means there is no
 * entry, and completing it then does nothing.
 */
#include "configuration/area_journal.h"

#include "configuration/settings_document.h"
#include "device/refusal.h"

namespace configuration {

int64_t BeginAreaEntry(const history::JournalTarget& journal, const AreaSnapshot& before,
                       const AreaSnapshot& after) {
  if (!journal.journal) return 0;
  return journal.Begin(after.name, AreaJson(before, journal.code_page),
                       AreaJson(after, journal.code_page));
}

history::Outcome StepOutcome(device::Result code) {
  if (code == device::kOk) return history::Outcome::kWritten;
  return history::FailureOutcome(device::IsRefusal(code));
}

void CompleteAreaEntry(const history::JournalTarget& journal, int64_t id,
                       const device::WriteReport& report, const std::string& context) {
  if (!journal.journal || id == 0) return;
  std::string summary = report.Summary();
  if (report.interrupted) summary = "the program was asked to end; " + summary;
  const std::string detail =
      context.empty() ? summary : (summary.empty() ? context : context + ": " + summary);
  const int step = report.FirstFailedStep();
  if (step == 0) {
    journal.Complete(id, history::Outcome::kWritten, 0, detail);
    return;
  }
  // FirstFailedStep counts from 1, with 0 meaning every step went through, so step 3 is steps[2].
  const device::WriteStep& failed = report.steps[static_cast<size_t>(step - 1)];
  const history::Outcome outcome =
      failed.tried ? StepOutcome(failed.code) : history::Outcome::kFailed;
  journal.Complete(id, outcome, step, detail);
}

}  // namespace configuration
