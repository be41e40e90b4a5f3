#pragma once
// The write of a settings area as a list of named steps, and the one runner that carries out any
// such list: the Bluetooth connection check and update mode before the steps, the service
// history's entry before the first byte, progress, stopping or going on after a failure as the
// list's rule says, update mode left on every path, and a report of what was and was not written.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/result_codes.h"
#include "device/write_report.h"

namespace areas {

struct Step {
  enum class Kind {
    kSend,             // sends; reported under its name
    kLeaveUpdateMode,  // always sent; reported (when named) unless the run has stopped already
    kPause,            // the sensor's time to store what it was sent (`pause_ms`)
    kQuiet,            // work between the sends, reported nowhere (`quiet`)
    kEndIf,            // ends the run here when `end_if` says so (the user went back)
  };
  Kind kind = Kind::kSend;
  std::string name;
  std::function<device::Result()> send;
  uint32_t pause_ms = 0;
  std::function<void()> quiet;
  std::function<bool()> end_if;
  // Progress: shown as the step begins (kPause mostly); empty keeps the last text.
  std::string phase;
  int phase_number = 0;
  // Skipped (and not reported) when this says no at the moment the step is reached.
  std::function<bool()> when;
  // Skipped (and not reported) once a step has failed: a closing connection check.
  bool only_after_success = false;
  // Skipped (and not reported) unless a step has failed; sent even when the list stops: putting
  // back what the failed step's neighbours already changed.
  bool only_after_failure = false;
  // In a list that goes on after a failure: a failure of this step stops the run all the same
  // (the steps that lead up to the ones that go on).
  bool stops_run = false;
  // Once the run has stopped: skipped without a report (a closing step the report of a stopped
  // write does not name).
  bool silent_after_stop = false;

  static Step Send(std::string name, std::function<device::Result()> send) {
    Step s;
    s.name = std::move(name);
    s.send = std::move(send);
    return s;
  }
  static Step Leave(std::string name);
  static Step Pause(uint32_t ms, std::string phase = {}, int phase_number = 0) {
    Step s;
    s.kind = Kind::kPause;
    s.pause_ms = ms;
    s.phase = std::move(phase);
    s.phase_number = phase_number;
    return s;
  }
  static Step Quiet(std::function<void()> f) {
    Step s;
    s.kind = Kind::kQuiet;
    s.quiet = std::move(f);
    return s;
  }
  static Step EndIf(std::function<bool()> f) {
    Step s;
    s.kind = Kind::kEndIf;
    s.end_if = std::move(f);
    return s;
  }
  Step&& When(std::function<bool()> f) && {
    when = std::move(f);
    return std::move(*this);
  }
  Step&& OnlyAfterSuccess() && {
    only_after_success = true;
    return std::move(*this);
  }
  Step&& OnlyAfterFailure() && {
    only_after_failure = true;
    return std::move(*this);
  }
  Step&& SilentAfterStop() && {
    silent_after_stop = true;
    return std::move(*this);
  }
  Step&& StopsRun() && {
    stops_run = true;
    return std::move(*this);
  }
};

// What the runner does after a step that failed.
enum class AfterFailure {
  kStop,  // the steps after it are not tried (reported as such); update mode is still left
  kGoOn,  // every step is tried; the report names each failure
};

struct StepList {
  std::string area;  // for the report of an incomplete list
  std::vector<Step> steps;
  // Before the steps: the connection check on Bluetooth, then update mode (not on the structured
  // model, which takes settings without it). A sensor that refuses update mode gets nothing.
  bool update_mode = true;
  // The connection check on Bluetooth before update mode; off where the dialog checked the link
  // itself just before its question, or where a list checks the connection at its end only.
  bool connection_check = true;
  // In a list that goes on after a failure: a failed connection check stops it all the same.
  bool stop_without_connection = false;
  AfterFailure after_failure = AfterFailure::kStop;
  // A cell the write needs was missing: nothing is sent.
  bool incomplete = false;
};

struct RunHooks {
  // Before the first byte goes out (the service history's entry).
  std::function<void()> before_first_byte;
  // Progress: the phase's text and number.
  std::function<void(const std::string& text, int phase)> progress;
  // A pause; by default the clock sleeps.
  std::function<void(uint32_t ms)> pause;
};

struct RunResult {
  device::WriteReport report;
  // The sensor did not enter update mode: nothing was written.
  bool update_mode_refused = false;
  // A kEndIf step ended the run (the steps before it went out, the rest did not).
  bool ended_early = false;
};

// Whether the step `name` of `report` was tried and written, or tried and failed.
bool Written(const device::WriteReport& report, const std::string& name);
bool Failed(const device::WriteReport& report, const std::string& name);

RunResult RunSteps(device::DeviceContext& ctx, transport::CommMode channel, const StepList& list,
                   const RunHooks& hooks = {});

}  // namespace areas
