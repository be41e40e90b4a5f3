#include "calibration/pressure_cali_dlg.h"

#include <algorithm>
#include <cstdio>

#include "calibration/pressure_arithmetic.h"
#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/refusal.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "resources/dialogs.h"
#include "resources/pressure_ids.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"

namespace calibration {

using namespace res::pressure;

namespace {

constexpr float kHpaPerBar = 1000.0f;
// An erased offset cell starts with this byte and counts as no offset.
constexpr uint8_t kErasedByte = 0xFF;

std::string FormatHpa(float hpa) {
  char text[48];
  std::snprintf(text, sizeof text, "%0.1f", hpa);
  return text;
}

}  // namespace

CPressureCali::CPressureCali(ui::Toolkit& toolkit, device::DeviceContext& device,
                             PressureSamples& samples, history::JournalTarget journal)
    : ui::Dialog(toolkit, res::PressureDialog()),
      device_(device),
      samples_(samples),
      journal_(std::move(journal)) {}

int64_t CPressureCali::BeginEntry(const float* ambient_hpa, float offset_bar) {
  history::Values before = {
      {"ambient_pressure_hpa", history::FloatValue(ambient_read_bar_ * kHpaPerBar)},
      {"pressure_offset_hpa", history::FloatValue(samples_.offset_bar * kHpaPerBar)},
      {"cells", {{"pressure_offset", history::HexBytes(offset_cell_.data(), 4)}}}};
  history::Values after = history::Values::object();
  if (ambient_hpa) after["ambient_pressure_hpa"] = history::FloatValue(*ambient_hpa);
  after["pressure_offset_hpa"] = history::FloatValue(offset_bar * kHpaPerBar);
  return journal_.Begin("zero_pressure", before, after);
}

bool CPressureCali::OnInitDialog() {
  transport::DrainInput(device_.transport);
  SetTimer(kPollTimer, kTimerPeriodMs);
  float ambient_bar = 0.0f;
  const device::Result ambient_read =
      device::ReadFloatCell(device_, device::reg::kAmbientPressure, ambient_bar);
  if (ambient_read == device::kOk) {
    SetText(kAmbientPressure, FormatHpa(ambient_bar * kHpaPerBar));
    ambient_read_bar_ = ambient_bar;
  }
  uint8_t offset[4] = {};
  const device::Result offset_read =
      device::ReadCell(device_, device::reg::kPressureOffset, offset);
  if (offset_read == device::kOk) {
    std::copy(offset, offset + 4, offset_cell_.begin());
    const float stored = offset[0] == kErasedByte ? 0.0f : device::ReadFloatLE(offset);
    // Samples measured under another offset would enter the next calibration twice.
    if (stored != samples_.offset_bar) ForgetSamples();
    samples_.offset_bar = stored;
    SetText(kOffsetPressure, FormatHpa(samples_.offset_bar * kHpaPerBar));
  }
  if (ambient_read != device::kOk || offset_read != device::kOk) {
    // Without the stored offset no calibration can be computed; the rest of the program goes on.
    MessageBox("Communication error!");
    Close(ui::kIdCancel);
    return true;
  }
  polling_ = true;
  return true;
}

float CPressureCali::MeanHpa() const {
  if (samples_.filled == 0) return 0.0f;
  float sum = 0.0f;
  for (float s : samples_.slots_hpa) sum += s;
  return sum / static_cast<float>(samples_.filled);
}

void CPressureCali::ForgetSamples() {
  samples_.slots_hpa.fill(0.0f);
  samples_.fill = 0;
  samples_.filled = 0;
}

void CPressureCali::OnTimer(int timer_id) {
  if (timer_id != kPollTimer || !polling_ || closing_) return;
  polling_ = false;
  device::ChannelValue value;
  const auto result = device::ReadChannel(device_, device::channel::kPressure, value);
  if (closing_) return;
  // A failed read adds nothing: a zero would pull the mean (and the offset) down.
  if (result == device::kOk) {
    samples_.slots_hpa[samples_.fill] = PressureToHpa(value.AsFloat(), value.unit);
    samples_.fill = (samples_.fill + 1) % PressureSamples::kSlots;
    if (samples_.filled < PressureSamples::kSlots) ++samples_.filled;
    SetText(kMeasuredPressure, FormatHpa(MeanHpa()));
  }
  if (!busy_) polling_ = true;
}

void CPressureCali::OnClicked(int id) {
  if (id == kRemoveOffset) RemoveOffset();
}

void CPressureCali::OnOK() {
  if (busy_ || closing_) return;
  polling_ = false;
  const double ambient_hpa = ui::LenientDouble(GetText(kAmbientPressure));
  if (!AmbientPressureAccepted(ambient_hpa)) {
    MessageBox(ui::WithRangeLine("Ambient pressure is wrong!",
                                 {"Ambient pressure", kAmbientMinHpa, kAmbientMaxHpa, "hPa"}));
    polling_ = true;
    return;
  }
  if (samples_.filled == 0) {
    // Nothing measured yet: an offset computed now would be the whole ambient pressure.
    MessageBox("Wait until value is stable");
    polling_ = true;
    return;
  }
  busy_ = true;
  device::Result result;
  {
    ui::BusyScope busy(*this);
    const float ambient = static_cast<float>(ambient_hpa);
    const float offset = NewPressureOffset(MeanHpa(), samples_.offset_bar, ambient);
    const int64_t entry = BeginEntry(&ambient, offset);
    int step = 1;
    result = device::EnterUpdateMode(device_);
    if (result == device::kOk) {
      step = 2;
      result = device::WriteAmbientPressure(device_, ambient / kHpaPerBar);
    }
    if (result == device::kOk) {
      step = 3;
      result = device::WritePressureOffset(device_, offset);
      if (result == device::kOk) samples_.offset_bar = offset;
      // Even an unanswered write may have changed the offset: measure afresh next time.
      ForgetSamples();
    }
    (void)device::LeaveUpdateMode(device_);
    if (result == device::kOk) {
      journal_.Complete(entry, history::Outcome::kWritten, 0, "");
    } else {
      journal_.Complete(
          entry, history::FailureOutcome(device::IsRefusal(result)), step,
          step == 3 ? "the ambient pressure was written, the offset not" : "nothing was written");
    }
    KillTimer(kPollTimer);
  }
  busy_ = false;
  MessageBox(result == device::kOk ? "OK!" : "Failed!");
  Close(result == device::kOk ? ui::kIdOk : ui::kIdCancel);
}

void CPressureCali::RemoveOffset() {
  if (busy_ || closing_) return;
  polling_ = false;
  busy_ = true;
  device::Result result;
  {
    ui::BusyScope busy(*this);
    const int64_t entry = BeginEntry(nullptr, 0.0f);
    result = device::EnterUpdateMode(device_);
    const int step = result == device::kOk ? 2 : 1;
    if (result == device::kOk) {
      result = device::WritePressureOffset(device_, 0.0f);
      ForgetSamples();
    }
    if (result == device::kOk) {
      journal_.Complete(entry, history::Outcome::kWritten, 0, "");
    } else {
      journal_.Complete(entry, history::FailureOutcome(device::IsRefusal(result)), step,
                        "the sensor keeps its offset");
    }
    // The offset the sensor still holds stays the base of the next calibration when the write
    // failed.
    if (result == device::kOk) samples_.offset_bar = 0.0f;
    (void)device::LeaveUpdateMode(device_);
    device_.transport.clock.SleepMs(kAfterRemoveMs);
  }
  busy_ = false;
  polling_ = true;
  if (result == device::kOk) {
    SetText(kOffsetPressure, "0.0");
    MessageBox("OK!");
  } else {
    MessageBox("Failed!");
  }
}

void CPressureCali::OnCancel() {
  if (busy_) return;
  Close(ui::kIdCancel);
}

void CPressureCali::Close(int result) {
  polling_ = false;
  closing_ = true;
  KillTimer(kPollTimer);
  EndDialog(result);
}

}  // namespace calibration
