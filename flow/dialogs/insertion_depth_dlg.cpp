#include "flow/dialogs/insertion_depth_dlg.h"

#include <cstdio>

#include "device/refusal.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "flow/dialogs/messages.h"
#include "resources/dialogs.h"
#include "resources/insertion_depth_ids.h"
#include "transport/transport.h"
#include "ui/busy_scope.h"
#include "ui/number_text.h"

namespace flow {

using namespace res::insertion_depth;

namespace {
bool DepthValid(double d) {
  return d >= kMinInsertionDepthMm && d <= kMaxInsertionDepthMm;
}

constexpr ui::NumberRange kDepthRange{"Insertion depth", kMinInsertionDepthMm, kMaxInsertionDepthMm,
                                      "mm"};
}  // namespace

CInsertionDepth::CInsertionDepth(ui::Toolkit& toolkit, device::DeviceContext& device,
                                 history::JournalTarget journal)
    : ui::Dialog(toolkit, res::InsertionDepthDialog()),
      device_(device),
      journal_(std::move(journal)) {}

bool CInsertionDepth::OnInitDialog() {
  float depth = 0.0f;
  device::Result rc;
  {
    ui::BusyScope busy(*this);
    transport::DrainInput(device_.transport);
    rc = device::ReadInsertionDepth(device_, depth);
  }
  if (rc != device::kOk) depth = 0.0f;
  depth_read_ = depth;
  if (!DepthValid(depth)) {
    MessageBox(kMsgDepthNotOk);
    depth = kDefaultInsertionDepthMm;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%0.1f", depth);
  SetText(kDepth, text);
  shown_.Remember(kDepth, text, depth);
  if (rc != device::kOk) {
    read_failed_ = true;
    // Without a reading nothing here can be trusted: close without writing, and leave the rest
    // of the program running.
    MessageBox(kMsgCommunicationError);
    EndDialog(ui::kIdCancel);
  }
  return true;
}

void CInsertionDepth::OnOK() {
  // The depth as read goes back unchanged while its text stands; a typed one must be a number.
  const std::string text = GetText(kDepth);
  const std::optional<double> shown = shown_.Unchanged(kDepth, text);
  const std::optional<double> typed = ui::StrictDouble(text);
  const double d = shown ? *shown : typed.value_or(0.0);
  if (!DepthValid(d)) {
    MessageBox(ui::WithRangeLine(kMsgDepthWrong, kDepthRange));
    return;
  }
  const int64_t entry =
      journal_.Begin("insertion_depth", {{"insertion_depth_mm", history::FloatValue(depth_read_)}},
                     {{"insertion_depth_mm", history::FloatValue(static_cast<float>(d))}});
  bool failed = false;
  {
    ui::BusyScope busy(*this);
    const auto entered = device::EnterUpdateMode(device_);
    const auto written = device::WriteInsertionDepth(device_, static_cast<float>(d));
    failed = entered != device::kOk || written != device::kOk;
    (void)device::LeaveUpdateMode(device_);
    if (!failed) {
      journal_.Complete(entry, history::Outcome::kWritten, 0, "");
    } else if (entered != device::kOk) {
      journal_.Complete(entry, history::FailureOutcome(device::IsRefusal(entered)), 1,
                        "update mode was not entered");
    } else {
      journal_.Complete(entry, history::FailureOutcome(device::IsRefusal(written)), 2,
                        "the sensor keeps its insertion depth");
    }
  }
  MessageBox(failed ? kMsgDepthFailed : kMsgDepthOk);
  EndDialog(ui::kIdOk);
}

}  // namespace flow
