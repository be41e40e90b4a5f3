#pragma once
// The "Analogue output / Alarm" dialog: what the two 4-20 mA outputs carry and their scaling, the
// drive of output 1, and the switching output as an alarm on a measured value or as a pulse output
// of a consumption counter. Also the scaling write of one output stage, which the flow settings
// use when they rescale an output to a new maximum flow.
#include <array>
#include <cstdint>
#include <string>

#include "device/device_context.h"
#include "flow/flow_settings_record.h"
#include "ui/dialog.h"
#include "ui/number_text.h"

namespace outputs {

// Output measurement bytes (output 1: bank 0 address 24; output 2: bank 8 address 62).
inline constexpr uint8_t kMeasureVelocity = 0x01;
inline constexpr uint8_t kMeasureFlow = 0x02;
inline constexpr uint8_t kMeasureTemperature = 0x04;
// In the output 2 byte: analog output 1 drives the loop passively.
inline constexpr uint8_t kOutput1Passive = 0x80;

// Routing byte of the switching output (bank 8 address 95).
inline constexpr uint8_t kRouteFlow = 0x01;
inline constexpr uint8_t kRouteStandardCounter = 0x02;
inline constexpr uint8_t kRouteReverseCounter = 0x04;
inline constexpr uint8_t kRouteTemperature = 0x08;
inline constexpr uint8_t kRouteVelocity = 0x10;
inline constexpr uint8_t kRouteUp = 0x20;
inline constexpr uint8_t kRouteNoList = 0x40;  // with kRoutePulse clear: the list stays empty
inline constexpr uint8_t kRoutePulse = 0x80;

// Switching-output flags (bank 0 address 4); other bits travel through unchanged.
inline constexpr uint8_t kFlagsNoMode = 0x02;
inline constexpr uint8_t kFlagsReverseCounter = 0x04;
inline constexpr uint8_t kFlagsPer100 = 0x20;
inline constexpr uint8_t kFlagsPer10 = 0x40;

// A threshold on a counter is a whole number of consumption units in this range.
inline constexpr int64_t kMinCounterThreshold = 1;
inline constexpr int64_t kMaxCounterThreshold = 1999999999;

// The output stage's gain and offset for a scaling, and the converter codes for 4 mA and 20 mA.
struct OutputStage {
  float gain = 0.0f;
  float offset = 0.0f;
  uint16_t code_4ma = 0;
  uint16_t code_20ma = 0;
};

// The stage for the values `lo` at 4 mA and `hi` at 20 mA from the calibration currents I1, I2
// (mA) and the converter values D1, D2 that produced them. False when the gain is undefined
// (equal values at 4 and 20 mA, equal calibration currents) or a result is not a usable number;
// nothing may be written then.
bool ComputeOutputStage(float lo, float hi, float i1, float i2, float d1, float d2,
                        OutputStage& out);

// Writes the scaling of analog output `output` (1 or 2): gain, offset, the two values, the
// measurement byte as the sensor has it, and the converter codes. 0, or device::kStepFailed when an
// exchange fails or the sensor's calibration leaves the gain undefined (nothing written then).
int WriteAnalogScaling(device::DeviceContext& ctx, int output, float lo, float hi);

// The flow at `maximum_velocity` (m/s) in the pipe and conditions of `record`, in the flow unit
// its unit flags name: the default 20 mA value of an output that carries flow.
float MaximumFlowInFlowUnit(const flow::FlowSettingsRecord& record, float maximum_velocity,
                            int device_type);

// What the main window hands to the dialog.
struct AnalogOutputInput {
  int device_type = 0;
  int channel = 0;  // transport::kMode*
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

 private:
  // The values the dialog reads when it opens.
  struct Readings {
    float low1 = 0, high1 = 0, low2 = 0, high2 = 0;
    uint8_t measurement1 = 0, measurement2 = 0;
    uint8_t flags = 0, routing = 0;
    float hysteresis = 0;
    std::array<uint8_t, 4> hysteresis_bytes{};  // the cell as read (device float)
    float maximum_velocity = 0;
    uint8_t structured_code = 0;  // the structured model's measurement code
  };
  // What OK collects from the controls; the threshold and hysteresis cells as they are written.
  struct Choice {
    uint8_t flags = 0, measurement1 = 0, output2 = 0, routing = 0;
    std::array<uint8_t, 4> threshold{}, hysteresis{};
    float low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  };
  using CellBytes = std::array<uint8_t, 4>;

  bool Structured() const;
  int ReadAll();
  int ReadAllStructured();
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
  int WriteSwitchingOutput(const Choice& c);
  int WriteStructured(const Choice& c);

  device::DeviceContext& device_;
  AnalogOutputInput input_;
  Readings read_;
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
