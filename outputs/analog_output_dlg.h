#pragma once
// The "Analogue output / Alarm" dialog: what the two 4-20 mA outputs carry and their scaling, the
// drive of output 1, and the switching output as an alarm on a measured value or as a pulse output
// of a consumption counter. It presents the record areas/analog_outputs_area reads and collects the
// one it writes (analog_output_fields.cpp); the area's steps write it.
#include <array>
#include <cstdint>
#include <string>

#include "device/device_context.h"
#include "device/result_codes.h"
#include "flow/flow_settings_record.h"
#include "history/journal_target.h"
#include "outputs/settings/analog_outputs_record.h"
#include "ui/dialog.h"
#include "ui/number_text.h"

namespace outputs {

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
  // The record to write from the controls; false after the message of the first refused field.
  bool Collect(AnalogOutputsRecord& record);
  // A typed device float of `edit` in its range, packed into `cell`; false after its message.
  bool DeviceFloatField(int edit, int unit_label, const char* name, std::array<uint8_t, 4>& cell);
  // The value of a scaling edit: as read while its text is unchanged, else the checked text.
  bool ScalingValue(int edit, int list, int unit_label, const char* name, float& value);
  void ShowScaling(int edit, float value);
  // A value as the fields show it: two decimals.
  static std::string TwoDecimals(double value);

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
