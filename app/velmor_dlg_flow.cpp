// The main window's "Flow Settings" button: the flow settings dialog, handed the device type, the
// channel and the window's flow and velocity units. After a successful write the window takes the
// sensor's new units back and shows the system information again.
#include "app/velmor_dlg.h"
#include "flow/dialogs/velocity_setting_dlg.h"
#include "areas/analog_outputs_area.h"

namespace app {

void CVelmorDlg::OnFlowSettings() {
  flow::FlowSettingsInput input;
  input.device_type = device_type_;
  input.channel = channel_mode_;
  input.flow_unit = ctx_.device.units.flow;
  input.velocity_unit = ctx_.device.units.velocity;
  flow::CVelocitySetting dlg(ctx_.toolkit, ctx_.device, input, areas::WriteAnalogScaling);
  dlg.UseJournal(JournalTargetNow());
  dlg.UseInsertionDepthJournal(JournalTargetNow());
  dlg.DoModal();
  if (dlg.result_flag() != 1) return;
  ctx_.device.units.flow = dlg.flow_unit();
  ctx_.device.units.velocity = dlg.velocity_unit();
  ctx_.device.units.consumption = dlg.consumption_unit();
  ShowSystemInformation();
}

}  // namespace app
