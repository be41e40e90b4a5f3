// The Flow Settings OK: the checks and the rescaling question before anything is sent, then the
// flow area's write with what the dialog writes beside it, through the one step runner, journaled
// in the service history.
#include <algorithm>
#include <cstring>

#include "areas/flow_area.h"
#include "configuration/area_journal.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "flow/dialogs/messages.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/dialogs/velocity_setting_parts.h"
#include "flow/gas_selection.h"
#include "resources/dialogs.h"
#include "resources/flow_settings_ids.h"
#include "resources/progress_ids.h"
#include "transport/transport.h"
#include "ui/number_text.h"

namespace flow {

using namespace res::flow_settings;
using namespace velocity_setting;
using areas::Step;

void CVelocitySetting::OnOK() {
  if (GasChangeForbidden(cal_name_, gas_type_name_)) {
    MessageBox(kMsgNoHydrogenOrHelium);
    return;
  }
  if (!Collect()) return;
  if (!CheckTypedNumbers()) return;
  const int64_t standard = ui::StrictInteger(GetText(kCounterStandard)).value_or(standard_counter_);
  const int64_t reverse = ui::StrictInteger(GetText(kCounterReverse)).value_or(reverse_counter_);
  auto out_of_range = [](int64_t n) { return n < 0 || n > kMaxCounterPreset; };
  if (out_of_range(standard) || out_of_range(reverse)) {
    MessageBox(ui::WithRangeLine(kMsgCounterRange, kCounterFields[out_of_range(standard) ? 0 : 1]));
    return;
  }
  standard_counter_ = static_cast<uint32_t>(standard);
  reverse_counter_ = static_cast<uint32_t>(reverse);
  if (input_.device_type == device::kDeviceTypeMain)
    cut_off_ = FieldValue(kCutOff, [](double v) { return v; });

  // The rescaling is settled before the first byte goes out: a No (or a missing maximum flow)
  // leaves the sensor untouched and the dialog open.
  rescaling_agreed_ = false;
  if (outputs_at_open_.known) {
    switch (RescalingFor(EffectiveOutput1(outputs_at_open_.output1), outputs_at_open_.output2)) {
      case Rescaling::kNone:
        break;
      case Rescaling::kNoMaximum:
        MessageBox(input_.device_type == device::kDeviceTypeSecond ? kMsgCheckProcessConditions
                                                                   : kMsgCheckReferenceConditions);
        return;
      case Rescaling::kAsk:
        if (!AskRescaling()) return;
        rescaling_agreed_ = true;
        break;
    }
  }

  int64_t entry = 0;
  areas::RunResult run;
  // The read for the history's "before" and the write take some seconds; a window shows how far
  // they are from the click on. It cannot be cancelled: a sequence cut short would leave half the
  // settings written.
  ui::RunWithProgress(toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      "Flow settings", [&](ui::ProgressDialog& window) {
                        progress_ = &window;
                        window.Report(kProgressReadingBefore, 0, kWritePhases);
                        run = WriteSequence([&] {
                          entry = BeginJournalEntry();
                          ShowWritePhase(kProgressWriting, 0);
                        });
                        progress_ = nullptr;
                      });
  const int failed = TakeReport(run);
  CompleteJournalEntry(entry, failed, run.ended_early);
  if (run.ended_early) {
    // Stopped at the rescaling in the middle of the write (the outputs were not known when the
    // dialog opened): what went out is said here, not only in the history.
    std::string written;
    for (const std::string& s : written_steps_)
      if (s != "update mode" && s != "connection check" && s != "reading the analog outputs")
        written += (written.empty() ? "" : ", ") + s;
    if (!written.empty())
      MessageBox("The flow settings were written only in part.\nWritten: " + written +
                     ".\nNot written: the other flow settings and the consumption counters.\n"
                     "Press OK to write them all.",
                 platform::MbIcon::kWarning);
    return;
  }
  if (failed != 0) {
    result_flag_ = 0;
    MessageBox(FailureMessage());
    EndDialog(ui::kIdCancel);
    return;
  }
  result_flag_ = 1;
  MessageBox(kMsgFlowSettingsWritten, platform::MbIcon::kInformation);
  EndDialog(ui::kIdOk);
}

namespace {

// The sensor's time to store what it was sent, with the windows live. A quit message does not cut
// it short: the rest of it then passes without them.
void StoringPause(transport::Transport& t, uint32_t ms) {
  const uint32_t start = t.clock.TickMs();
  if (transport::PauseKeepingWindow(t, ms)) return;
  const uint32_t elapsed = t.clock.TickMs() - start;
  if (elapsed < ms) t.clock.SleepMs(ms - elapsed);
}

}  // namespace

void CVelocitySetting::ShowWritePhase(const char* text, int phase) {
  if (progress_) progress_->Report(text, phase, kWritePhases);
}

areas::FlowAreaExtras CVelocitySetting::AreaExtras() const {
  areas::FlowAreaExtras extras;
  extras.cut_off = cut_off_;
  std::memcpy(extras.gas_type_name, gas_type_name_.data(),
              std::min<size_t>(gas_type_name_.size(), kGasNameMaxLength));
  extras.flow_type = flow_type_;
  extras.process_humidity = FieldValue(kProcessHumidity, [](double v) { return v / 100.0; });
  // The inlet conditions go out with the rescaling only.
  if (input_.device_type == device::kDeviceTypeSecond && (rescale_ || rescaling_agreed_)) {
    const auto same = [](double v) { return v; };
    extras.inlet = areas::FlowAreaExtras::Inlet{
        FieldValue(kInletPressure, same), FieldValue(kInletTemperature, same),
        FieldValue(kInletHumidity, [](double v) { return v / 100.0; })};
  }
  return extras;
}

void CVelocitySetting::StoreUnitCodes(FlowSettingsRecord& record) {
  const UnitCodes codes = UnitCodesFromFlags(record.unit_flags_a, record.unit_flags_b);
  record.velocity_unit_code = codes.velocity;
  record.flow_unit_code = codes.flow;
  record.consumption_unit_code = codes.consumption;
}

areas::RunResult CVelocitySetting::WriteSequence(const std::function<void()>& journal) {
  using namespace device;
  const int type = input_.device_type;
  const bool bluetooth = input_.channel == transport::kModeBluetooth;
  output1_ = output2_ = 0;
  rescale_ = false;
  // The cells as the write leaves them; worked out again once the compensation and the unit codes
  // are known, just before the record's cells go out.
  write_cells_ = areas::FlowAreaCells(type, record_, AreaExtras());

  areas::FlowDialogParts parts;
  if (cut_off_known_) parts.structured_cut_off = cut_off_;
  std::vector<Step>& steps = parts.after_cut_off;
  if (type == kDeviceTypeStructured) {
    steps.push_back(Step::Send("reading the analog outputs", [this] {
      uint8_t scale[9] = {};
      const auto rc = StructuredRead(device_, structured::kReadScale, scale, 9);
      if (rc == kOk) output1_ = MeasurementFromCode(scale[0]);
      return rc;
    }));
  } else {
    steps.push_back(Step::Send("reading the analog outputs", [this] {
      return ReadCell(device_, param::kOutput1Measurement, &output1_);
    }));
    if (type == kDeviceTypeMain) {
      steps.push_back(Step::Send("reading the analog outputs", [this] {
        return ReadCell(device_, reg::kOutput2Measurement, &output2_);
      }));
    }
  }
  if (type == kDeviceTypeSecond) {
    steps.push_back(Step::Quiet([this] { output1_ = EffectiveOutput1(output1_); }));
    if (non_center_known_) {
      steps.push_back(Step::Send("non center installation", [this] {
        return WriteNonCenterInstallation(device_, IsChecked(kNonCenterInstallation));
      }));
    }
  }
  steps.push_back(Step::Quiet([this] { velocity_unit_out_ = input_.velocity_unit; }));
  AddRescalingSteps(steps);
  steps.push_back(Step::Quiet([this] { busy_.emplace(*this); }));
  steps.push_back(Step::Send("consumption counter(reverse)", [this] {
    return SetConsumptionCounter(device_, Counter::kReverse, reverse_counter_);
  }));
  if (type == kDeviceTypeMain) {
    steps.push_back(
        Step::Send("pressure compensation", [this] { return PressureCompensation(record_); }));
  }
  steps.push_back(Step::Quiet([this, type] {
    StoreUnitCodes(record_);
    velocity_unit_out_ = record_.velocity_unit_code;
    flow_unit_out_ = record_.flow_unit_code;
    consumption_unit_out_ = record_.consumption_unit_code;
    if (type != kDeviceTypeStructured) DeriveStoredValues(record_);
    write_cells_ = areas::FlowAreaCells(type, record_, AreaExtras());
  }));

  parts.before_display_unit.push_back(Step::Send("display unit", [this] {
    int display_unit = 0;
    const auto rc = ReadOutputUnits(device_, display_unit);
    if (rc == kOk) display_unit_out_ = display_unit;
    return rc;
  }));
  parts.storing_phase = kProgressStoring;
  parts.storing_phase_number = 1;
  Step counter_phase = Step::Quiet([] {});
  counter_phase.phase = kProgressCounter;
  counter_phase.phase_number = 2;
  parts.after_storing.push_back(counter_phase);
  std::vector<Step>& counter = parts.after_check;
  counter.push_back(
      Step::Send("consumption counter(standard)", [this] { return EnterUpdateMode(device_); }));
  counter.push_back(Step::Send("consumption counter(standard)", [this] {
    return SetConsumptionCounter(device_, Counter::kStandard, standard_counter_);
  }));
  counter.push_back(Step::Leave("update mode"));
  counter.push_back(Step::Pause(kAfterCounterMs, kProgressFinishing, 3));
  if (bluetooth)
    counter.push_back(Step::Send("connection check", [this] { return SendHeartbeat(device_); }));

  areas::RunHooks hooks;
  hooks.before_first_byte = journal;
  hooks.progress = [this](const std::string& text, int phase) {
    ShowWritePhase(text.c_str(), phase);
  };
  hooks.pause = [this](uint32_t ms) { StoringPause(device_.transport, ms); };
  const areas::StepList list = areas::FlowAreaSteps(device_, input_.channel, write_cells_, &parts);
  areas::RunResult run = areas::RunSteps(device_, input_.channel, list, hooks);
  busy_.reset();
  return run;
}

}  // namespace flow
