// The main window's "Analog output" button: the analogue output / alarm dialog, handed the device
// type, the channel, the HART polling address and the unit selection. It hands nothing back; the
// unit selection it refreshes after a write lives in the device context the window reads from.
#include "app/velmor_dlg.h"
#include "outputs/analog_output_dlg.h"
#include "transport/transport.h"

namespace app {

void CVelmorDlg::OnAnalogOutput() {
  outputs::AnalogOutputInput input;
  input.device_type = device_type_;
  input.channel = channel_mode_;
  input.hart_polling_address = channel_mode_ == transport::kModeHart ? hart_polling_address_ : 0;
  input.units = ctx_.device.units;
  outputs::CScale dlg(ctx_.toolkit, ctx_.device, input);
  dlg.UseJournal(JournalTargetNow());
  dlg.DoModal();
}

}  // namespace app
