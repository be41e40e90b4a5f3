// The Flow Settings controls: the unit, flow type and reference-condition rules and what a
// click or a typed text changes.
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

// --- mode rules and buttons --------------------------------------------------------------------

void CVelocitySetting::NormalModeRule() {
  // Every consumption button starts disabled here; FlowUnitButton then enables only those its rule
  // allows for the unit that gets checked.
  const bool second = input_.device_type == device::kDeviceTypeSecond;
  Enable(kGasList, true);
  for (int id : kConsumptionButtons) Enable(id, false);
  Enable(kFlowTypeFlow, true);
  Enable(kFlowTypeActual, true);
  // Dry-air flow and free air delivery are offered only while the gas name equals kAirName; any
  // other gas leaves both disabled.
  const bool air = gas_type_name_ == kAirName;
  Enable(kFlowTypeDryAir, air);
  Enable(kFlowTypeFad, air);
  // Tonnes per hour and pounds per hour can be chosen only on the second model; every other unit
  // is enabled for all models.
  Enable(kUnitTh, second);
  Enable(kUnitLbh, second);
  for (int id :
       {kUnitKgh, kUnitKgs, kUnitLs, kUnitLmin, kUnitKgmin, kUnitCfm, kUnitM3min, kUnitM3h})
    Enable(id, true);
}

// Steam leaves actual flow as the only flow type and t/h, lb/h and kg/h as the only units, all
// three unchecked, so a caller must check one afterwards (OnGasSelected picks kg/h). The listed
// consumption buttons and every other flow type and unit are disabled and unchecked.
void CVelocitySetting::SteamModeRule() {
  for (int id : {kConsM3, kConsL, kConsCf, kConsKg, kConsLb}) {
    Enable(id, false);
    SetCheck(id, false);
  }
  for (int id : {kFlowTypeFlow, kFlowTypeDryAir, kFlowTypeFad}) {
    Enable(id, false);
    SetCheck(id, false);
  }
  Enable(kFlowTypeActual, true);
  SetCheck(kFlowTypeActual, true);
  for (int id : {kUnitTh, kUnitLbh, kUnitKgh}) {
    Enable(id, true);
    SetCheck(id, false);
  }
  for (int id : {kUnitKgs, kUnitLs, kUnitLmin, kUnitKgmin, kUnitCfm, kUnitM3min, kUnitM3h}) {
    Enable(id, false);
    SetCheck(id, false);
  }
}

void CVelocitySetting::FlowUnitButton(int id) {
  // RuleFor returns null for any id that is not a flow unit button, and then nothing changes.
  const FlowUnitRule* rule = RuleFor(id);
  if (!rule) return;
  // The unit buttons act as one radio group: only the clicked one stays checked, and it is enabled
  // even if a mode rule had disabled it.
  for (int b : kFlowUnitButtons) SetCheck(b, b == id);
  Enable(id, true);

  // For each consumption button, the rule's own counter unit is checked (and enabled only if the
  // rule says so), also_enabled is offered unchecked, t and lb are unchecked but keep their enable
  // state when keep_other_mass_units is set, and every other button is disabled and unchecked.
  for (int c : kConsumptionButtons) {
    if (c == rule->consumption) {
      SetCheck(c, true);
      if (rule->consumption_enabled) Enable(c, true);
    } else if (c == rule->also_enabled) {
      Enable(c, true);
      SetCheck(c, false);
    } else if (rule->keep_other_mass_units && (c == kConsT || c == kConsLb)) {
      SetCheck(c, false);
    } else {
      Enable(c, false);
      SetCheck(c, false);
    }
  }
  // Where the rule allows no norm units, the box is also unchecked, so Collect clears the norm bit
  // and the labels below are built without the "N".
  if (rule->norm) {
    Enable(kNormUnits, true);
  } else {
    Enable(kNormUnits, false);
    SetCheck(kNormUnits, false);
  }
  // Collect writes the new unit into the record's flag bytes. Its false result (a rejected cut-off
  // or gas constant) is not checked here.
  if (rule->collects) Collect();
  // For kg/h the old limit texts are blanked; Recompute at the end writes the new texts from its
  // result.
  if (id == kUnitKgh) {
    SetText(kMaximumFlow, "");
    SetText(kMinimumFlow, "");
  }

  const bool norm = IsChecked(kNormUnits);
  const FlowUnitLabels labels = FlowSettingsLabels(rule->code, norm, false);
  // The flow settings have always counted tonnes as "ton" beside the counters.
  const char* consumption = rule->code == unit::kTonnePerHour ? "ton" : labels.consumption;
  SetText(kMaximumFlowUnit, labels.flow);
  SetText(kMinimumFlowUnit, labels.flow);
  SetText(kCounterStandardUnit, consumption);
  SetText(kCounterReverseUnit, consumption);
  // This must be set before Recompute, which passes current_flow_unit_ on as the flow unit code.
  current_flow_unit_ = rule->code;
  Refresh();
  Recompute();
}

// Only m3 and litre relabel the counters, with an "N" prefix under norm units (e.g. "Nl"). Any
// other consumption button returns without changing a label.
void CVelocitySetting::ConsumptionButton(int id) {
  const bool norm = IsChecked(kNormUnits);
  const char* label = nullptr;
  if (id == kConsM3) label = norm ? "Nm3" : "m3";
  if (id == kConsL) label = norm ? "Nl" : "l";
  if (!label) return;
  SetText(kCounterStandardUnit, label);
  SetText(kCounterReverseUnit, label);
  Refresh();
}

void CVelocitySetting::FlowTypeButton(int id) {
  uint8_t bit = 0;
  if (id == kFlowTypeFlow) bit = ft::kFlow;
  if (id == kFlowTypeDryAir) bit = ft::kDryAirFlow;
  if (id == kFlowTypeFad) bit = ft::kFreeAirDelivery;
  if (id == kFlowTypeActual) bit = ft::kActualFlow;
  if (bit == 0) return;
  // Only the four flow-type bits are replaced. The steam bit and the other function bits stay, so
  // steam plus flow becomes steam plus actual flow when actual is clicked.
  flow_type_ = static_cast<uint8_t>(
      (flow_type_ & ~(ft::kFlow | ft::kDryAirFlow | ft::kFreeAirDelivery | ft::kActualFlow)) | bit);
  for (int b : kFlowTypeButtons) SetCheck(b, b == id);
  Refresh();
  Recompute();
}

void CVelocitySetting::ReferenceConditionButton(int id) {
  // A customer condition keeps the current texts and only unlocks them for typing, with no
  // recompute until a text changes.
  if (id == kCustomerCondition) {
    Enable(kReferenceTemperature, true);
    Enable(kReferencePressure, true);
    return;
  }
  // Norm and standard write fixed texts and lock both fields. Collect then reads the changed texts
  // as °C, adds kKelvinOffset into the record, and Recompute uses the new values.
  if (id == kNormCondition) {
    SetFormatted(kReferenceTemperature, "%.1f", 0.00001);
    SetFormatted(kReferencePressure, "%.2f", 1013.25);
  } else {
    SetFormatted(kReferenceTemperature, "%.1f", 20.0);
    SetFormatted(kReferencePressure, "%.1f", 1000.0);
  }
  Enable(kReferenceTemperature, false);
  Enable(kReferencePressure, false);
  Refresh();
  Collect();
  Recompute();
}

// Unit buttons are matched first through RuleFor. Ids that fall into none of these groups are
// ignored.
void CVelocitySetting::OnClicked(int id) {
  if (RuleFor(id)) {
    FlowUnitButton(id);
  } else if (IsIn(id, kConsumptionButtons)) {
    ConsumptionButton(id);
  } else if (IsIn(id, kFlowTypeButtons)) {
    FlowTypeButton(id);
  } else if (id == kNormCondition || id == kStandardCondition || id == kCustomerCondition) {
    ReferenceConditionButton(id);
  } else if (id == kNonCenterInstallation) {
    NonCenterClicked();
  }
}

void CVelocitySetting::NonCenterClicked() {
  // Unchecking needs no sensor read: the flag is known to be off and will be written.
  if (!IsChecked(kNonCenterInstallation)) {
    non_center_known_ = true;
    return;
  }
  CInsertionDepth depth(toolkit(), device_, depth_journal_);
  depth.DoModal();
  // Without a depth the sensor could not tell, the installation cannot be non-center.
  if (depth.read_failed()) {
    SetCheck(kNonCenterInstallation, false);
  } else {
    non_center_known_ = true;
  }
}

void CVelocitySetting::OnEditChange(int id) {
  switch (id) {
    case kPipeDiameter: {
      // NumberWithPoint may rewrite the edit, e.g. "12,5" becomes "12.5". The profile factor shown
      // is then worked out again from the new diameter.
      const double d = NumberWithPoint(kPipeDiameter);
      SetFormatted(kProfileFactor, "%.3f",
                   ProfileFactor(static_cast<float>(d), input_.device_type));
      Refresh();
      Recompute();
      break;
    }
    case kGasConstant:
    case kReferenceTemperature:
    case kReferencePressure:
    case kProfileFactor:
      // Recompute takes the gas constant from record_, so Collect must store the typed value
      // first.
      Collect();
      Recompute();
      break;
    case kCutOff:
      // Recompute passes cut_off_ on, so the typed cut-off is stored before it runs. An untouched
      // text keeps the value read.
      cut_off_ = FieldValue(kCutOff, [](double v) { return v; });
      Recompute();
      break;
    default:
      // The process and inlet condition edits are read by Recompute itself, so no Collect is
      // needed.
      if (IsIn(id, kConditionEdits)) Recompute();
      break;
  }
}

void CVelocitySetting::OnSelChange(int id) {
  if (id == kGasList) OnGasSelected();
}

void CVelocitySetting::OnCancel() {
  // A result flag of 0 tells the caller that nothing was written, so it ignores the unit codes.
  result_flag_ = 0;
  EndDialog(ui::kIdCancel);
}

}  // namespace flow
