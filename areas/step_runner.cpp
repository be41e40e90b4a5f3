/*
 * Carries out a StepList and records each named step in a WriteReport. An incomplete list, a
 * failed Bluetooth connection check or a refused update mode ends the run early, with the
 * remaining sends marked not tried. Otherwise the steps run in order, filtered by their
 * conditions, and a send after a failure is tried or skipped by the list's AfterFailure rule and
 * by stops_run.
 */
#include "areas/step_runner.h"

#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "transport/transport.h"

namespace areas {

using device::Result;

Step Step::Leave(std::string name) {
  Step s;
  s.kind = Kind::kLeaveUpdateMode;
  s.name = std::move(name);
  // This send does nothing: the runner calls LeaveUpdateMode itself for this kind.
  s.send = [] { return device::kOk; };
  return s;
}

namespace {

bool Applies(const Step& s) {
  return !s.when || s.when();
}

// Every step from `from` on that would have sent, as not tried.
void NotTriedFrom(const StepList& list, size_t from, device::WriteReport& report) {
  for (size_t i = from; i < list.steps.size(); ++i) {
    const Step& s = list.steps[i];
    // Sends tied to success or failure are left out, and `when` is asked now, since their turn
    // never comes.
    if (s.kind == Step::Kind::kSend && Applies(s) && !s.only_after_success && !s.only_after_failure)
      report.NotTried(s.name);
  }
}

}  // namespace

bool Written(const device::WriteReport& report, const std::string& name) {
  // An entry only marked not tried counts as neither written nor failed.
  for (const device::WriteStep& s : report.steps)
    if (s.name == name && s.tried && s.code == device::kOk) return true;
  return false;
}

bool Failed(const device::WriteReport& report, const std::string& name) {
  for (const device::WriteStep& s : report.steps)
    if (s.name == name && s.tried && s.code != device::kOk) return true;
  return false;
}

RunResult RunSteps(device::DeviceContext& ctx, transport::CommMode channel, const StepList& list,
                   const RunHooks& hooks) {
  RunResult run;
  device::WriteReport& report = run.report;
  if (hooks.before_first_byte) hooks.before_first_byte();
  if (list.incomplete) {
    report.NotTried(list.area + " (the settings are incomplete)");
    report.stopped = true;
    return run;
  }
  const bool go_on = list.after_failure == AfterFailure::kGoOn;
  auto pause = [&](uint32_t ms) {
    if (hooks.pause) {
      hooks.pause(ms);
    } else {
      ctx.transport.clock.SleepMs(ms);
    }
  };

  // A failed check ends the run when the list stops on failure, or when a go-on list sets
  // stop_without_connection. Otherwise the failure is only reported and the run continues.
  if (channel == transport::kModeBluetooth && list.connection_check &&
      !report.Tried("connection check", device::SendHeartbeat(ctx)) &&
      (!go_on || list.stop_without_connection)) {
    NotTriedFrom(list, 0, report);
    report.stopped = true;
    return run;
  }
  bool in_update_mode = false;
  if (list.update_mode) {
    if (!report.Tried("update mode", device::EnterUpdateModeExceptStructured(ctx))) {
      // In case the sensor did enter update mode and only its answer was lost.
      (void)device::LeaveUpdateMode(ctx);
      run.update_mode_refused = true;
      NotTriedFrom(list, 0, report);
      report.stopped = true;
      return run;
    }
    in_update_mode = true;
  }

  bool ok = true;       // no step has failed so far
  bool halted = false;  // a step that stops the run has failed
  for (size_t i = 0; i < list.steps.size(); ++i) {
    const Step& s = list.steps[i];
    // Once a send has failed, an OnlyAfterSuccess pause is skipped and an OnlyAfterFailure send
    // now goes out.
    if (!Applies(s) || (s.only_after_success && !ok) || (s.only_after_failure && ok)) continue;
    if (!s.phase.empty() && hooks.progress) hooks.progress(s.phase, s.phase_number);
    switch (s.kind) {
      case Step::Kind::kQuiet:
        s.quiet();
        break;
      case Step::Kind::kPause:
        pause(s.pause_ms);
        break;
      case Step::Kind::kEndIf:
        if (s.end_if()) {
          // The user goes back to the settings; the sensor does not stay in update mode.
          if (in_update_mode) (void)device::LeaveUpdateMode(ctx);
          run.ended_early = true;
          return run;
        }
        break;
      case Step::Kind::kLeaveUpdateMode: {
        const Result left = device::LeaveUpdateMode(ctx);
        in_update_mode = false;
        // A named leave step is reported while nothing has failed, or in a go-on list not yet
        // halted; a failed leave then makes ok false.
        if (!s.name.empty() && (ok || (go_on && !halted))) ok = report.Tried(s.name, left) && ok;
        break;
      }
      case Step::Kind::kSend:
        if (s.only_after_failure) {
          (void)report.Tried(s.name, s.send());
          break;
        }
        // In a kGoOn list, a failed StopsRun step sets halted, so every later send is marked not
        // tried. A failure in any other step lets later sends still be tried.
        if (!ok && (!go_on || halted)) {
          if (!s.silent_after_stop) report.NotTried(s.name);
          break;
        }
        if (!report.Tried(s.name, s.send())) {
          ok = false;
          halted = halted || s.stops_run;
        }
        break;
    }
  }
  report.stopped = !ok && (!go_on || halted);
  if (in_update_mode) (void)device::LeaveUpdateMode(ctx);
  return run;
}

}  // namespace areas
