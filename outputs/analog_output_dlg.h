#pragma once
// The "Analogue output / Alarm" dialog: what the two 4-20 mA outputs carry and their scaling, the
// drive of output 1, and the switching output as an alarm on a measured value or as a pulse output
// of a consumption counter. It presents and collects; outputs/settings/analog_outputs_area reads
// and writes the area (and holds the scaling write the flow settings use).
#include <array>
#include <cstdint>
#include <string>

#include "device/device_context.h"
#include "flow/flow_settings_record.h"
#include "history/journal_target.h"
#include "outputs/settings/analog_outputs_area.h"
#include "ui/dialog.h"
#include "ui/number_text.h"

namespace outputs {

// The flow at `maximum_velocity` (m/s) in the pipe and conditions of `record`, in the flow unit
// its unit flags name: the default 20 mA value of an output that carries flow.
float MaximumFlowInFlowUnit(const flow::FlowSettingsRecord& record, float maximum_velocity,
                            int device_type);

// What the main window hands to the dialog.
struct AnalogOutputInput {
  int device_type = 0;
  transport::CommMode channel = transport::kModeNone;
  uint8_t hart_polling_address = 0;
  device::UnitSelection units;
};

class CScale : public ui::Dialog {
 public:
  CScale(ui::Toolkit& toolkit, device::DeviceContext& device, const AnalogOutputInput& input);

  bool OnInitDialog() override;
  void OnClicked(int id) override;
  void OnSelChange(int id) override;
  void OnOK() override;

  // The service history the write is journaled in (none by default).
  void UseJournal(history::JournalTarget journal) { journal_ = std::move(journal); }

 private:
  // The values the dialog reads when it opens: the area's cells and the maximum velocity, which
  // gives the default 20 mA value of a velocity or flow output.
  struct Readings : AnalogOutputsRecord {
    float maximum_velocity = 0;
  };
  // What OK collects from the controls; the threshold and hysteresis cells as they are written.
  struct Choice {
    uint8_t flags = 0, measurement1 = 0, output2 = 0, routing = 0;
    std::array<uint8_t, 4> threshold{}, hysteresis{};
    float low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  };
  using CellBytes = std::array<uint8_t, 4>;

  bool Structured() const;
  device::Result ReadAll();
  bool Present();
  void DisableForDeviceType();
  void ApplyChannelRules();
  void MeasurementChanged(int list);
  void RoutingChanged();
  void ChooseAlarm();
  void ChoosePulse();
  void ShowAlarmControls(bool alarm);
  void FillRouting(bool alarm_list);
  std::string RoutingShown() const;
  bool CounterAlarmShown() const;
  std::string UnitOfMeasurement(int position) const;
  std::string UnitOfRouting(const std::string& entry) const;
  void SetAlarmUnits(const std::string& unit);
  bool Collect(Choice& c);
  // The value of a scaling edit: as read while its text is unchanged, else the checked text.
  bool ScalingValue(int edit, int list, int unit_label, const char* name, float& value);
  void ShowScaling(int edit, float value);

  device::DeviceContext& device_;
  AnalogOutputInput input_;
  history::JournalTarget journal_;
  Readings read_;
  // The second model's output 2 byte as read (its record counts it as 0).
  uint8_t second_model_output2_ = 0;
  flow::FlowSettingsRecord settings_;
  // The list positions of 1045 and 1046 as last presented or chosen.
  int position1_ = -1;
  int position2_ = -1;
  // The values as read and the texts they were shown as: an untouched field is written back
  // exactly as the sensor had it.
  // The threshold and hysteresis cells are kept as bytes: a device float goes back unchanged.
  ui::ShownValues shown_;
  CellBytes threshold_bytes_{}, hysteresis_bytes_{};
  bool threshold_read_as_counter_ = false;
};

}  // namespace outputs
