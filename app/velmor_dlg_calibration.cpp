// The main window's calibration commands: the zero flow calibration behind the service password,
// and the zero pressure calibration of the second model.
#include "app/password_dlg.h"
#include "app/velmor_dlg.h"
#include "calibration/pressure_cali_dlg.h"
#include "calibration/temp_cal_dlg.h"
#include "resources/main_window_ids.h"
#include "resources/strings.h"
#include "transport/countdown.h"
#include "ui/busy_scope.h"

namespace app {

using namespace res::main_window;

namespace {
constexpr int kBeforeZeroFlowS = 1;
constexpr int kAfterZeroFlowS = 2;
}  // namespace

void CVelmorDlg::OnZeroFlowCal() {
  CPassword password(ctx_.toolkit, ctx_.service_password_sha256, persistent_.password);
  password.DoModal();
  if (!password.accepted) {
    MessageBox(res::LoadString(res::kIdsPasswordNotValid), platform::MbIcon::kWarning);
    return;
  }
  platform::Clock& clock = ctx_.transport.clock;
  poll_active_ = false;
  transport::WaitPumping(clock, ctx_.toolkit.Pump(), kBeforeZeroFlowS);
  {
    // The dialog is built under the wait cursor.
    calibration::CTempCal dlg = [&] {
      ui::WaitCursorScope busy(*this);
      return calibration::CTempCal(ctx_.toolkit, ctx_.device, calibration_.zero_flow, channel_mode_,
                                   device_type_, JournalTargetNow());
    }();
    dlg.SetLastVelocity(last_velocity_);
    dlg.DoModal();
  }
  transport::WaitPumping(clock, ctx_.toolkit.Pump(), kAfterZeroFlowS);
  ShowSystemInformation();
  for (int id : {kFlow, kConsumption, kVelocity}) SetText(id, "");
  skip_count_ = 0;
  poll_active_ = true;
}

void CVelmorDlg::OnZeroPressureCal() {
  calibration::CPressureCali dlg(ctx_.toolkit, ctx_.device, calibration_.pressure,
                                 JournalTargetNow());
  dlg.DoModal();
}

}  // namespace app
