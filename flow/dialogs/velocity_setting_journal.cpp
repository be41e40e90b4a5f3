// The Flow Settings write in the service history and in the closing message: the entry before
// the first byte (the area as the sensor holds it and as the write leaves it), what the run wrote
// and what failed.
#include <algorithm>

#include "areas/flow_area.h"
#include "configuration/area_journal.h"
#include "flow/dialogs/messages.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "ui/busy_scope.h"

namespace flow {

int64_t CVelocitySetting::BeginJournalEntry() {
  using namespace device;
  if (!journal_.journal) return 0;
  const int type = input_.device_type;
  configuration::AreaSnapshot before{configuration::kAreaFlow, {}};
  // The record as the write will store it: the main model's pressure compensation is worked out
  // from the same cells the write reads.
  FlowSettingsRecord after = record_;
  {
    ui::BusyScope busy(*this);
    // Without the sensor's cells the entry still goes in, with an empty "before".
    if (areas::ReadFlowArea(device_, input_.channel, before.cells) != kOk) before.cells.clear();
    // A failed read leaves the compensation as it is in "after"; the write itself will say so.
    if (type == kDeviceTypeMain) (void)PressureCompensation(after);
  }
  StoreUnitCodes(after);
  if (type != kDeviceTypeStructured) DeriveStoredValues(after);
  const configuration::AreaSnapshot written{configuration::kAreaFlow,
                                            areas::FlowAreaCells(type, after, AreaExtras())};
  return configuration::BeginAreaEntry(journal_, before, written);
}

void CVelocitySetting::CompleteJournalEntry(int64_t entry, int failed, bool leave_open) {
  if (entry == 0) return;
  if (leave_open) {
    journal_.Complete(entry, history::Outcome::kFailed, steps_counted_ + 1,
                      "stopped at the analog output rescaling: the steps before it were written, "
                      "the rest was not");
    return;
  }
  if (failed == 0) {
    journal_.Complete(entry, history::Outcome::kWritten, 0, "");
    return;
  }
  std::string detail = "the sensor did not enter update mode; nothing was written";
  if (!nothing_written_) {
    detail = "failed: ";
    for (size_t i = 0; i < failed_steps_.size(); ++i)
      detail += (i > 0 ? ", " : "") + failed_steps_[i];
    detail += "; everything else was written";
  }
  journal_.Complete(entry, configuration::StepOutcome(first_failed_code_),
                    first_failed_step_, detail);
}

int CVelocitySetting::TakeReport(const areas::RunResult& run) {
  failed_steps_.clear();
  written_steps_.clear();
  nothing_written_ = run.update_mode_refused;
  steps_counted_ = first_failed_step_ = 0;
  first_failed_code_ = device::kOk;
  auto add_once = [](std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  };
  for (const device::WriteStep& s : run.report.steps) {
    // A step never tried is counted only where the program was asked to end before it; after a
    // refused update mode the message says that nothing was written.
    if (!s.tried && run.update_mode_refused) continue;
    ++steps_counted_;
    if (s.tried && s.code == device::kOk) {
      add_once(written_steps_, s.name);
      continue;
    }
    if (first_failed_step_ == 0) {
      first_failed_step_ = steps_counted_;
      first_failed_code_ = s.tried ? s.code : device::kStopped;
    }
    add_once(failed_steps_, s.name);
  }
  return failed_steps_.empty() ? 0 : 1;
}

std::string CVelocitySetting::FailureMessage() const {
  std::string text = kMsgWriteFailed;
  if (nothing_written_)
    return text + "\n\nThe sensor did not enter update mode; nothing was written.";
  if (failed_steps_.empty()) return text;
  text += "\n\nFailed: ";
  for (size_t i = 0; i < failed_steps_.size(); ++i) {
    if (i > 0) text += ", ";
    text += failed_steps_[i];
  }
  text += ".\nEverything else was written.";
  return text;
}

}  // namespace flow
