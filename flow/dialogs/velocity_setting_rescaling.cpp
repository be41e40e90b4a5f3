// The Flow Settings' analog output rescaling (the question and its writes) and the main model's
// pressure compensation, both worked out from what the dialog holds.
#include <cmath>
#include <cstdio>

#include "device/device_float.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "flow/dialogs/messages.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/dialogs/velocity_setting_parts.h"
#include "resources/flow_settings_ids.h"
#include "ui/number_text.h"

namespace flow {

using namespace res::flow_settings;
using namespace velocity_setting;
using areas::Step;

// The flags are tested in the same order as FlowUnitButtonFromFlags, without its first imperial
// test. Here the imperial bit counts only through velocity_unit, after every mass and volume flag,
// so "cfm" appears only when none of those flags is set.
const char* velocity_setting::PromptUnit(uint8_t a, uint8_t b, int velocity_unit) {
  if (a & flags_a::kCubicMetrePerMinute) return "m3/min";
  if (a & flags_a::kLitrePerSecond) return "l/s";
  if (a & flags_a::kLitrePerMinute) return "l/min";
  if (a & flags_a::kKilogramPerSecond) return "kg/s";
  if (b & flags_b::kKilogramPerMinute) return "kg/min";
  if (b & flags_b::kKilogramPerHour) return "kg/h";
  if (b & flags_b::kPoundPerHour) return "lb/h";
  if (a & flags_a::kTonnePerHour) return "t/h";
  if (velocity_unit == unit::kFeetPerMinute) return "cfm";
  return "m3/h";
}

// On the second model, with a dry air or actual flow type, an output 1 carrying velocity is
// treated as carrying flow. Bit 0 is cleared and bit 1 set, so 0x01 and 0x03 both become 0x02.
// Every other case returns output1 unchanged.
uint8_t CVelocitySetting::EffectiveOutput1(uint8_t output1) const {
  using namespace device;
  if (input_.device_type != kDeviceTypeSecond) return output1;
  const FlowType flow_type = FlowTypeFromByte(flow_type_);
  if ((output1 & kCarriesVelocity) &&
      (flow_type == FlowType::kDryAirFlow || flow_type == FlowType::kActualFlow)) {
    return static_cast<uint8_t>((output1 & ~kCarriesVelocity) | kCarriesFlow);
  }
  return output1;
}

CVelocitySetting::Rescaling CVelocitySetting::RescalingFor(uint8_t output1, uint8_t output2) const {
  using namespace device;
  // The order of the tests matters. With no flow on either output the answer is kNone, whatever
  // the maximum. A negative maximum gives kNoMaximum on every model, even the structured one with
  // flow only on output 2. With a maximum, that last case is kNone, since this model rescales
  // output 1 only. Example on the structured model with outputs 0x01 and 0x02: a maximum of 100
  // gives kNone, while -1 gives kNoMaximum.
  if (!((output1 | output2) & kCarriesFlow)) return Rescaling::kNone;
  // Without a maximum flow there is nothing sound to scale to, whatever the model; the message
  // names what decides it on each model.
  if (maximum_flow_ < 0.0) return Rescaling::kNoMaximum;
  if (input_.device_type == kDeviceTypeStructured && !(output1 & kCarriesFlow))
    return Rescaling::kNone;
  return Rescaling::kAsk;
}

bool CVelocitySetting::AskRescaling() {
  using namespace device;
  const uint8_t a = record_.unit_flags_a, b = record_.unit_flags_b;
  const int velocity_unit = (a & flags_a::kImperial) ? unit::kFeetPerMinute : unit::kMetrePerSecond;
  const char* unit_text = PromptUnit(a, b, velocity_unit);
  char prompt[256];
  // The format takes the unit text twice, around the maximum flow. snprintf cuts a longer prompt
  // at 255 characters.
  std::snprintf(prompt, sizeof prompt, kMsgRescalePrompt, unit_text, maximum_flow_, unit_text);
  return MessageBox(std::string(prompt) + "\n\n" + kMsgRescaleQuestion, platform::MbIcon::kQuestion,
                    platform::MbButtons::kYesNo) == platform::MbAnswer::kYes;
}

void CVelocitySetting::AddRescalingSteps(std::vector<Step>& steps) {
  using namespace device;
  const int type = input_.device_type;
  // Decided when the outputs have been read: nothing to do, or the question (asked before the
  // write began; asked now only where the outputs were not known then). A No, or a missing
  // maximum flow, ends the write here and the dialog stays open.
  steps.push_back(Step::EndIf([this, type] {
    // output1_ here has already passed through EffectiveOutput1 on the second model, in a quiet
    // step added before this one.
    if (!((output1_ | output2_) & kCarriesFlow)) return false;
    velocity_unit_out_ =
        (record_.unit_flags_a & flags_a::kImperial) ? unit::kFeetPerMinute : unit::kMetrePerSecond;
    switch (RescalingFor(output1_, output2_)) {
      case Rescaling::kNone:
        return false;
      case Rescaling::kNoMaximum:
        MessageBox(type == kDeviceTypeSecond ? kMsgCheckProcessConditions
                                             : kMsgCheckReferenceConditions);
        return true;
      case Rescaling::kAsk:
        // rescaling_agreed_ is set when OnOK already had a Yes, so the question is not asked
        // twice.
        if (!rescaling_agreed_ && !AskRescaling()) return true;
        break;
    }
    // rescale_ gates every later rescaling step and the inlet conditions in AreaExtras.
    rescale_ = true;
    return false;
  }));
  auto rescaling = [this](std::function<bool()> also = {}) {
    // The predicate is evaluated when the step runs, not when it is built, so it sees rescale_ as
    // the EndIf step left it.
    return [this, also] { return rescale_ && (!also || also()); };
  };
  auto scale = [this](int output) {
    // The range is always 0 up to the maximum flow, narrowed to float. With no scale_ callback the
    // step reports kStepFailed.
    const float hi = static_cast<float>(maximum_flow_);
    return scale_ ? scale_(device_, output, 0.0f, hi) : kStepFailed;
  };
  const auto same = [](double v) { return v; };
  if (type == kDeviceTypeSecond) {
    // output1_ is written back first because EffectiveOutput1 may have turned a velocity output
    // into a flow output.
    steps.push_back(Step::Send("analog output 1", [this] {
                      return WriteCell(device_, param::kOutput1Measurement, &output1_);
                    }).When(rescaling()));
    steps.push_back(Step::Send("analog output 1", [scale] { return scale(1); }).When(rescaling()));
    steps.push_back(Step::Send("inlet pressure", [this, same] {
                      return WriteAmbientPressure(device_, FieldValue(kInletPressure, same));
                    }).When(rescaling()));
    steps.push_back(Step::Send("inlet temperature", [this, same] {
                      return WriteFloatCell(device_, reg::kInletTemperature,
                                            FieldValue(kInletTemperature, same));
                    }).When(rescaling()));
    steps.push_back(Step::Send("inlet humidity", [this] {
                      // The field holds a percentage and the sensor takes a fraction: 45.3 becomes
                      // 0.453.
                      return WriteFloatCell(
                          device_, reg::kInletHumidity,
                          FieldValue(kInletHumidity, [](double v) { return v / 100.0; }));
                    }).When(rescaling()));
  } else if (type == kDeviceTypeMain) {
    // On the main model each output is scaled only if it carries flow, so a velocity output 2
    // stays as it is.
    steps.push_back(Step::Send("analog output 1", [scale] {
                      return scale(1);
                    }).When(rescaling([this] { return (output1_ & kCarriesFlow) != 0; })));
    steps.push_back(Step::Send("analog output 2", [scale] {
                      return scale(2);
                    }).When(rescaling([this] { return (output2_ & kCarriesFlow) != 0; })));
  } else {
    steps.push_back(Step::Send("analog output 1", [this] {
                      // Payload layout: byte 0 is 2, bytes 1 to 4 hold the low end 0.0 and bytes 5
                      // to 8 hold the maximum flow, both as little-endian floats.
                      uint8_t payload[9] = {2};
                      WriteFloatLE(payload + 1, 0.0f);
                      WriteFloatLE(payload + 5, static_cast<float>(maximum_flow_));
                      return StructuredWrite(device_, structured::kWriteScale, payload);
                    }).When(rescaling()));
  }
}

device::Result CVelocitySetting::PressureCompensation(FlowSettingsRecord& record) {
  using namespace device;
  uint8_t raw[4];
  FirstFailure rc;
  rc.Add(ReadRegisters(device_, param::kBank, param::kZeroSignalU0.address, 4, raw));
  // If the zero-signal read fails, s0 is 0. The calculation still runs, and the return value is
  // the only sign of the failure.
  const float s0 = rc.ok() ? UnpackDeviceFloat(raw) : 0.0f;
  float stored = 0.0f, s1 = 0.0f;
  rc.Add(ReadFloatCell(device_, reg::kOffsetValue1000, stored));
  rc.Add(ReadFloatCell(device_, reg::kUserSlopeInput, s1));
  // The stored cell carries 1000 plus the pressure. d0 is how far the measured zero signal lies
  // from the line k1_·pm + k2_ at that pressure.
  const float p = stored - 1000.0f;
  const float pm = p / 1000.0f;
  const float d0 = s0 - (pm * k1_ + k2_);
  const float po = static_cast<float>(ui::LenientDouble(GetText(kOverPressure)) / 1000.0);
  // When the stored pressure already exceeds the entered over pressure, no compensation is
  // written, and kOk is returned even after a failed read.
  if (pm > po) {
    record.pressure_gain = 1.0f;
    record.pressure_offset = 0.0f;
    return kOk;
  }
  // Worked example with k1_ = 1 and k2_ = 0. stored 1500 gives pm 0.5, and s0 0.5 gives d0 0. A
  // field of 2000 gives po 2, so g = 2. With s1 4, gain = 3.5/2 = 1.75 and offset = -1.5·4/2 = -3.
  const float g = po * k1_ + k2_ + d0;
  const float gain = (s1 - s0) / (s1 - g);
  const float offset = (s0 - g) * s1 / (s1 - g);
  // When s1 equals g, the divisions above give an infinite or NaN result, and this branch writes a
  // gain of 1 and an offset of 0 instead.
  if (s1 == g || !std::isfinite(gain) || !std::isfinite(offset)) {
    // No usable compensation: the sensor measures uncompensated rather than with a NaN.
    record.pressure_gain = 1.0f;
    record.pressure_offset = 0.0f;
  } else {
    record.pressure_gain = gain;
    record.pressure_offset = offset;
  }
  return rc.ok() ? kOk : kStepFailed;
}

}  // namespace flow
