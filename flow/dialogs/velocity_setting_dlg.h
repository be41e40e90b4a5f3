#pragma once
// The "Flow settings" dialog: reference conditions, gas, pipe, flow and consumption units, the two
// consumption counters, cut-off and, on the second model, the flow type and the process and inlet
// conditions. It reads everything when it opens and writes it back on OK.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "areas/flow_area.h"
#include "areas/step_runner.h"
#include "device/device_context.h"
#include "device/result_codes.h"
#include "flow/flow_limits.h"
#include "flow/flow_settings_record.h"
#include "flow/gas_table.h"
#include "flow/settings/flow_settings_io.h"
#include "history/journal_target.h"
#include "ui/busy_scope.h"
#include "ui/dialog.h"
#include "ui/number_text.h"
#include "ui/progress_dialog.h"

namespace flow {

// What the main window hands to the dialog.
struct FlowSettingsInput {
  int device_type = 0;
  transport::CommMode channel = transport::kModeNone;
  int flow_unit = 0;
  int velocity_unit = 0;
};

// Rescales analog output `output` (1 or 2) to `lo` at 4 mA and `hi` at 20 mA; kOk or a failure
// code. The analog output dialog owns the arithmetic of the output stage.
using ScaleAnalogOutput =
    std::function<device::Result(device::DeviceContext&, int output, float lo, float hi)>;

// The largest value a consumption counter can be preset to.
inline constexpr uint32_t kMaxCounterPreset = 1999999999u;
inline constexpr uint32_t kAfterWriteMs = 4000;
inline constexpr uint32_t kAfterCounterMs = 1000;

class CVelocitySetting : public ui::Dialog {
 public:
  CVelocitySetting(ui::Toolkit& toolkit, device::DeviceContext& device,
                   const FlowSettingsInput& input, ScaleAnalogOutput scale = {});

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnEditChange(int id) override;
  void OnSelChange(int id) override;
  void OnOK() override;
  void OnCancel() override;

  // The service history the flow settings write is journaled in (none by default).
  void UseJournal(history::JournalTarget journal) { journal_ = std::move(journal); }
  // The journal the insertion depth dialog opened from here writes to.
  void UseInsertionDepthJournal(history::JournalTarget journal) {
    depth_journal_ = std::move(journal);
  }

  // 1 after a successful write; then the four unit codes are the sensor's new ones.
  int result_flag() const { return result_flag_; }
  int flow_unit() const { return flow_unit_out_; }
  int velocity_unit() const { return velocity_unit_out_; }
  int consumption_unit() const { return consumption_unit_out_; }
  int display_unit() const { return display_unit_out_; }

  // --- state, readable by tests ---------------------------------------------------------
  const FlowSettingsRecord& record() const { return record_; }
  uint8_t flow_type_byte() const { return flow_type_; }
  int current_flow_unit() const { return current_flow_unit_; }
  const std::string& gas_type_name() const { return gas_type_name_; }
  const std::string& calibration_gas_name() const { return cal_name_; }
  float k1() const { return k1_; }
  float k2() const { return k2_; }
  double maximum_flow() const { return maximum_flow_; }
  double minimum_flow() const { return minimum_flow_; }
  // The steps of the last write that failed, by name; empty after a write that succeeded.
  const std::vector<std::string>& failed_steps() const { return failed_steps_; }

 private:
  int ReadAll();
  void Present();
  void ShowGasList();
  bool Collect();
  void Recompute();
  void NormalModeRule();
  void SteamModeRule();
  void FlowUnitButton(int id);
  void FlowTypeButton(int id);
  void ConsumptionButton(int id);
  void ReferenceConditionButton(int id);
  void ApplyGasSelectionToState();
  void OnGasSelected();
  // Replaces every "," of the edit's text by "." (in the edit too) and reads the number.
  double NumberWithPoint(int id);
  void SetFormatted(int id, const char* format, double value);
  // Shows `shown` in field `id` and keeps `raw`, the value read, for as long as the field keeps
  // that text.
  void ShowValue(int id, const char* format, double shown, double raw);
  // The value read behind field `id` while the user has not changed its text.
  std::optional<double> Untouched(int id) const;
  // A typed value of a field: the value read when the text is untouched, else the text read
  // leniently and converted by `from_text`.
  float FieldValue(int id, double (*from_text)(double)) const;
  // Every changed number field is a number within what its quantity can be; otherwise a message
  // naming the field and its range, and false.
  bool CheckTypedNumbers();
  void NonCenterClicked();
  // The flow area's write with what OK writes beside it, through the step runner; `journal` makes
  // the history's entry before the first byte.
  areas::RunResult WriteSequence(const std::function<void()>& journal);
  // Keeps what the run wrote and what failed for the messages and the history; 0 when nothing
  // failed.
  int TakeReport(const areas::RunResult& run);
  // What the flow area holds beside the record, as the dialog has it.
  areas::FlowAreaExtras AreaExtras() const;
  static void StoreUnitCodes(FlowSettingsRecord& record);
  // What OK does about the analog outputs' scale, from their measurement bytes (the second
  // model's first output already moved from velocity to flow where the flow type asks for it).
  enum class Rescaling { kNone, kNoMaximum, kAsk };
  Rescaling RescalingFor(uint8_t output1, uint8_t output2) const;
  // The second model's first output carries flow, not velocity, under a dry-air or actual flow.
  uint8_t EffectiveOutput1(uint8_t output1) const;
  // The rescaling question; true for Yes.
  bool AskRescaling();
  // Reads the outputs' measurement bytes when the dialog opens, so that OK can ask its question
  // before it writes anything; unknown after a failed read (the write then asks, as it goes).
  void ReadOutputsForRescaling();
  // The analog output rescaling as steps of the write: asked before the write, or when the
  // outputs have been read; on Yes its writes, on No the end of the write.
  void AddRescalingSteps(std::vector<areas::Step>& steps);
  // Works the main model's pressure compensation out into `record`.
  device::Result PressureCompensation(FlowSettingsRecord& record);
  // The history's entry for the write: the flow settings area as the sensor holds it now and as
  // the write will leave it. 0 without a history.
  int64_t BeginJournalEntry();
  void CompleteJournalEntry(int64_t entry, int failed, bool leave_open);
  std::string FailureMessage() const;

  device::DeviceContext& device_;
  history::JournalTarget journal_;
  history::JournalTarget depth_journal_;
  FlowSettingsInput input_;
  ScaleAnalogOutput scale_;
  FlowSettingsRecord record_;
  std::vector<GasEntry> gas_list_;
  std::string cal_name_;
  std::string cal_name2_;
  std::string gas_type_name_;
  float cal_gas_constant_register_ = 0.0f;  // register bank 1 address 60 (service models)
  float sensor_gas_constant_ = 0.0f;        // the record's gas_constant as read
  float k1_ = 0.0f;
  float k2_ = 0.0f;
  uint8_t flow_type_ = 0;
  float maximum_velocity_ = 0.0f;
  float cut_off_ = 0.0f;
  // False when the sensor would not tell its cut-off: then it is not written either.
  bool cut_off_known_ = true;
  // Whether "Non center installation" holds the sensor's flag (read, or set by the user); a flag
  // nobody knows is not written.
  bool non_center_known_ = false;
  ui::ShownValues shown_;
  std::vector<std::string> failed_steps_;
  std::vector<std::string> written_steps_;
  bool nothing_written_ = false;
  struct OutputsRead {
    bool known = false;
    uint8_t output1 = 0, output2 = 0;
  };
  OutputsRead outputs_at_open_;
  // The technician said Yes to the rescaling before the write began.
  bool rescaling_agreed_ = false;
  // While the write runs: the outputs' measurement bytes as read, whether they are rescaled, the
  // area's cells as written, the busy cursor from the rescaling on.
  uint8_t output1_ = 0, output2_ = 0;
  bool rescale_ = false;
  device::SettingsCells write_cells_;
  std::optional<ui::BusyScope> busy_;
  // The progress window while OK writes; null otherwise.
  ui::ProgressDialog* progress_ = nullptr;
  // The line and bar of the progress window while the dialog reads the sensor (step from 0).
  void ShowReadStep(int step);
  void ShowWritePhase(const char* text, int phase);
  int current_flow_unit_ = 14;
  double maximum_flow_ = -1.0;
  double minimum_flow_ = -1.0;
  uint32_t standard_counter_ = 0;
  uint32_t reverse_counter_ = 0;
  int standard_counter_unit_ = 0;
  int reverse_counter_unit_ = 0;
  int result_flag_ = 0;
  int steps_counted_ = 0;
  int first_failed_step_ = 0;
  device::Result first_failed_code_ = device::kOk;
  int flow_unit_out_ = 0;
  int velocity_unit_out_ = 0;
  int consumption_unit_out_ = 0;
  int display_unit_out_ = 0;
};

}  // namespace flow
