// The Flow Settings opening: every read of the sensor, under a progress window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "areas/flow_area.h"
#include "configuration/area_journal.h"
#include "device/device_float.h"
#include "device/measured_values.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "device/structured_transaction.h"
#include "flow/dialogs/insertion_depth_dlg.h"
#include "flow/dialogs/messages.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "flow/dialogs/velocity_setting_parts.h"
#include "flow/flow_at_velocity.h"
#include "flow/gas_selection.h"
#include "flow/profile_factor.h"
#include "flow/settings/flow_settings_io.h"
#include "resources/dialogs.h"
#include "resources/flow_settings_ids.h"
#include "resources/progress_ids.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"
#include "units/unit_catalogue.h"

namespace flow {

using namespace res::flow_settings;
namespace ft = flow_type_bits;
using namespace velocity_setting;

// --- opening ---------------------------------------------------------------------------------

bool CVelocitySetting::OnInitDialog() {
  // The pound and tonne consumption buttons start unchecked and disabled, before anything has been
  // read from the sensor.
  SetCheck(kConsLb, false);
  Enable(kConsLb, false);
  SetCheck(kConsT, false);
  Enable(kConsT, false);

  CGasInfo gases;
  gases.GetGasCount();
  // The gas list is filled with the second argument false only on the second model; every other
  // model passes true.
  gases.FillGasList(gas_list_, input_.device_type != device::kDeviceTypeSecond);
  result_flag_ = 0;

  // The reads take some seconds (many more on a slow line): a window says how far they are.
  int failed = 1;
  // progress_ points at the window only while ReadAll runs, so ShowReadStep reports into it then
  // and does nothing at any other time.
  ui::RunWithProgress(toolkit(), res::WorkProgressDialog(), res::progress::kControls,
                      "Flow settings", [&](ui::ProgressDialog& window) {
                        progress_ = &window;
                        failed = ReadAll();
                        progress_ = nullptr;
                      });
  // Present runs only after a read with no failure. One failed read shows the message and closes
  // the dialog with Cancel, even though some controls were already filled.
  if (failed == 0) Present();
  if (failed != 0) {
    MessageBox(kMsgReadFlowSettingFailed);
    EndDialog(ui::kIdCancel);
  }
  return true;
}

int CVelocitySetting::ReadAll() {
  using namespace device;
  const int type = input_.device_type;
  const bool second = type == kDeviceTypeSecond;
  const bool structured = type == kDeviceTypeStructured;
  // Every read runs; the dialog fills what came and the outcome is judged once.
  bool failed = false;
  // Each result is folded into one flag, so a single failure keeps failed true to the end. rc is
  // compared with the kOk of its own type, which lets reads with different result types share this
  // counter.
  auto count = [&failed](auto rc) { failed = failed || rc != decltype(rc)::kOk; };

  ShowReadStep(0);
  count(ReadyLineForReads(device_, input_.channel));

  // Only the second model shows a flow-type choice. The byte's bits are tried in a fixed order, so
  // a byte with both the dry air and the actual flow bits set checks Dry Air. With no known bit
  // set, the buttons keep their checks. The steam bit is tested apart from these.
  if (second) {
    uint8_t byte = 0;
    const auto rc = ReadCell(device_, param::kFlowType, &byte);
    count(rc);
    if (rc == kOk) {
      flow_type_ = byte;
      int checked = 0;
      if (byte & ft::kFlow) {
        checked = kFlowTypeFlow;
      } else if (byte & ft::kDryAirFlow) {
        checked = kFlowTypeDryAir;
      } else if (byte & ft::kFreeAirDelivery) {
        checked = kFlowTypeFad;
      } else if (byte & ft::kActualFlow) {
        checked = kFlowTypeActual;
      }
      if (checked != 0)
        for (int id : kFlowTypeButtons) SetCheck(id, id == checked);
      if (byte & ft::kSteam) SteamModeRule();
    }
  } else {
    // The other models hide the flow-type buttons, their label and the non center installation
    // box.
    for (int id : kFlowTypeButtons) Show(id, false);
    Show(kFlowTypeLabel, false);
    Show(kNonCenterInstallation, false);
  }

  count(ReadFlowSettings(device_, record_));
  // The gas constant as the sensor holds it is kept apart from record_, which the dialog may
  // change.
  sensor_gas_constant_ = record_.gas_constant;

  if (structured) {
    uint8_t factor[4];
    // The four-byte output factor is only counted; its bytes are not kept.
    count(StructuredRead(device_, structured::kReadOutputFactor, factor, 4));
  } else {
    // The switching-output cells; only some of them decide whether the dialog may open. The
    // flow-type byte among them is the one the write carries back on the main model.
    uint8_t scratch[8];
    // Some reads go out as the sensor's own procedure has them, and count for nothing.
    (void)ReadCell(device_, param::kItemNumber, scratch);
    count(ReadCell(device_, param::kFlowSettingsUnused, scratch));
    count(ReadCell(device_, param::kSwitchingOutputFlags, scratch));
    uint8_t flow_type = 0;
    const auto rc = ReadCell(device_, param::kFlowType, &flow_type);
    count(rc);
    // On the second model flow_type_ already came from the earlier read, so this read only counts
    // there.
    if (rc == kOk && !second) flow_type_ = flow_type;
    (void)ReadCell(device_, param::kSerialNumber, scratch);
    (void)ReadCell(device_, param::kItemNumber, scratch);
    count(ReadCell(device_, param::kProductionDate, scratch));
  }

  ShowReadStep(1);
  count(ReadMaximumVelocity(device_, maximum_velocity_));
  uint8_t identity[7];
  count(Identify(device_, identity));

  CounterValue counter;
  auto rc = ReadConsumption(device_, channel::kCounterStandard, counter);
  count(rc);
  if (rc == kOk) {
    standard_counter_ = counter.value;
    // Only the low byte of the unit word is kept: a word of 0x1203 keeps 0x03.
    standard_counter_unit_ = counter.unit_word & 0xFF;
  }
  rc = ReadConsumption(device_, channel::kCounterReverse, counter);
  count(rc);
  if (rc == kOk) {
    reverse_counter_ = counter.value;
    reverse_counter_unit_ = counter.unit_word & 0xFF;
  }

  bool two_direction = false;
  rc = ReadTwoDirectionFlag(device_, two_direction);
  count(rc);
  // A failed flag read leaves Two direction unchecked, and the reverse counter field is disabled
  // whenever the flag is not both read and set.
  SetCheck(kTwoDirection, rc == kOk && two_direction);
  if (!(rc == kOk && two_direction)) Enable(kCounterReverse, false);

  ShowReadStep(2);
  // On the structured model a failed cut-off read does not fail the opening. cut_off_known_ then
  // decides whether the write sends the cut-off at all.
  rc = ReadCutOff(device_, cut_off_);
  if (structured) {
    // The third model's cut-off has no field here to change it; when the sensor does not tell
    // it, it is left as the sensor has it.
    cut_off_known_ = rc == kOk;
  } else {
    count(rc);
  }
  if (!structured)
    count(ReadFloatCell(device_, reg::kCalibrationGasConstant, cal_gas_constant_register_));

  uint8_t info[14];
  count(ReadInfoBlock(device_, info));
  uint8_t runtime_byte = 0;
  count(ReadRuntimeByte(device_, runtime::kFlowSettingsByte.address, runtime_byte));

  uint8_t name[kGasNameFieldSize] = {};
  rc = ReadCalibrationGasName(device_, 0, name);
  count(rc);
  if (rc == kOk) cal_name_ = RecogniseGasName(name, gas_list_);
  cal_name2_.clear();
  // The second calibration gas name is read only on the structured model, and only when its second
  // gas constant lies strictly between 1 and 5000. Otherwise cal_name2_ stays empty.
  if (structured && record_.cal_gas_constant2 > 1.0f && record_.cal_gas_constant2 < 5000.0f) {
    uint8_t name2[kGasNameFieldSize] = {};
    rc = ReadCalibrationGasName(device_, 1, name2);
    count(rc);
    if (rc == kOk) cal_name2_ = RecogniseGasName(name2, gas_list_);
  }

  if (!structured) {
    // Written back unchanged on OK: the user offset has no control of its own, and only the
    // main model computes a pressure compensation.
    count(ReadFloatCell(device_, param::kUserOffset, record_.user_offset));
    // Only the second model reads back a stored gain and offset. The main model works them out
    // again in PressureCompensation during the write.
    if (second) {
      count(ReadDeviceFloatCell(device_, param::kPressureCompensationGain, record_.pressure_gain));
      count(ReadDeviceFloatCell(device_, param::kPressureCompensationOffset,
                                record_.pressure_offset));
    }
  }

  ShowReadStep(3);
  if (second) {
    float v = 0.0f;
    rc = ReadFloatCell(device_, reg::kProcessHumidity, v);
    count(rc);
    // Humidity is held as a fraction and shown as a percentage: 0.453 shows as "45.3". The raw
    // value is passed as well.
    if (rc == kOk) ShowValue(kProcessHumidity, "%0.1f", v * 100.0, v);
    rc = ReadFloatCell(device_, reg::kAmbientPressure, v);
    count(rc);
    if (rc == kOk) ShowValue(kInletPressure, "%0.5f", v, v);
    rc = ReadFloatCell(device_, reg::kInletTemperature, v);
    count(rc);
    if (rc == kOk) ShowValue(kInletTemperature, "%0.1f", v, v);
    rc = ReadFloatCell(device_, reg::kInletHumidity, v);
    count(rc);
    if (rc == kOk) ShowValue(kInletHumidity, "%0.1f", v * 100.0, v);
    // Process pressure and temperature get fixed texts, not values read from the sensor.
    SetText(kProcessPressure, "6.0");
    SetText(kProcessTemperature, "35.0");
    Enable(kTemperatureCoefficient, false);
    Show(kTemperatureCompensation, false);
  } else {
    for (int id : kConditionEdits) Enable(id, false);
    // The cut-off field can be edited only on the main model.
    Enable(kCutOff, type == kDeviceTypeMain);
  }

  uint8_t gas_name[kGasNameFieldSize] = {};
  rc = ReadGasTypeName(device_, gas_name);
  count(rc);
  if (rc == kOk) gas_type_name_ = RecogniseGasName(gas_name, gas_list_);
  ShowReadStep(4);
  // The outputs' reads do not count toward failed. Their outcome only sets outputs_at_open_.known,
  // which OnOK needs before it can ask the rescaling question early.
  ReadOutputsForRescaling();
  return failed ? 1 : 0;
}

void CVelocitySetting::ReadOutputsForRescaling() {
  using namespace device;
  const int type = input_.device_type;
  OutputsRead read;
  // FirstFailure collects every result, so known is true only when every output read succeeded.
  FirstFailure rc;
  if (type == kDeviceTypeStructured) {
    uint8_t scale[9] = {};
    rc.Add(StructuredRead(device_, structured::kReadScale, scale, 9));
    // The first byte of the nine-byte scale reply is the measurement code: code 2 gives 0x02, the
    // flow bit. No output 2 is read on this model.
    read.output1 = MeasurementFromCode(scale[0]);
  } else {
    rc.Add(ReadCell(device_, param::kOutput1Measurement, &read.output1));
    // Only the main model reads a second output.
    if (type == kDeviceTypeMain) rc.Add(ReadCell(device_, reg::kOutput2Measurement, &read.output2));
  }
  read.known = rc.ok();
  outputs_at_open_ = read;
}

void CVelocitySetting::ShowReadStep(int step) {
  if (progress_)
    progress_->Report(std::string(kProgressReadingSteps[step]) + " (" + std::to_string(step + 1) +
                          " of " + std::to_string(kReadSteps) + ")...",
                      step, kReadSteps);
}

}  // namespace flow
