/*
 * Reads the display area in a progress window when the dialog opens, shows its contrast and flag
 * bits in the controls, and on OK builds a new record from them and writes it through the area's
 * steps. The write is journaled in the service history, with the record as read as the entry's
 * before state. A failed read closes the dialog at once; a failed write closes it as Cancel after
 * listing which steps went through.
 */
#include "outputs/display_settings_dlg.h"

#include <string>

#include "areas/display_area.h"
#include "configuration/area_journal.h"
#include "configuration/sensor_areas.h"
#include "outputs/messages.h"
#include "outputs/read_progress.h"
#include "resources/dialogs.h"
#include "resources/display_ids.h"
#include "ui/number_text.h"

namespace outputs {

using namespace res::display;

CAlarm::CAlarm(ui::Toolkit& toolkit, device::DeviceContext& device, transport::CommMode channel)
    : ui::Dialog(toolkit, res::DisplaySettingsDialog()), device_(device), channel_(channel) {}

bool CAlarm::OnInitDialog() {
  DisplayRecord record;
  device::Result rc = device::kOk;
  // The read runs inside the progress window; its result comes back through rc, which the lambda
  // captures by reference.
  ReadInProgressWindow(*this, configuration::kAreaDisplay,
                       [&] { rc = areas::ReadDisplayArea(device_, channel_, record); });
  const uint8_t flags = record.flags;
  const uint8_t contrast = record.contrast;
  // A failed read ends the dialog before any control is filled. The handler still returns true, as
  // it does on success.
  if (rc != device::kOk) {
    MessageBox(kMsgReadCommunicationError);
    EndDialog(ui::kIdCancel);
    return true;
  }
  // contrast_ is kept because OK falls back to it for any text that is not a whole number.
  contrast_ = contrast;
  read_ = record;
  SetText(kContrast, std::to_string(contrast));
  SetCheck(kUpsideDown, flags & kDisplayUpsideDown);
  // The box is checked when the off bit is clear. The two arrow boxes are always set opposite to
  // each other.
  SetCheck(kTemperaturePage, !(flags & kDisplayTemperaturePageOff));
  const bool left_to_right = flags & kDisplayArrowLeftToRight;
  SetCheck(kLeftToRight, left_to_right);
  SetCheck(kRightToLeft, !left_to_right);
  return true;
}

void CAlarm::OnOK() {
  // The edit takes whole numbers only; any other text leaves the contrast as it was.
  const int64_t contrast = ui::StrictInteger(GetText(kContrast)).value_or(contrast_);
  if (contrast < kMinContrast || contrast > kMaxContrast) {
    MessageBox(ui::WithRangeLine(kMsgContrastRange, {"Contrast", kMinContrast, kMaxContrast, ""}));
    return;
  }
  // The flags are built from zero, so only these three bits are sent; any other bit of the flags
  // as read is not carried over.
  uint8_t flags = 0;
  if (IsChecked(kUpsideDown)) flags |= kDisplayUpsideDown;
  if (!IsChecked(kTemperaturePage)) flags |= kDisplayTemperaturePageOff;
  // Only the right-to-left box decides the arrow bit; the left-to-right box is not consulted.
  if (!IsChecked(kRightToLeft)) flags |= kDisplayArrowLeftToRight;
  const DisplayRecord record{flags, static_cast<uint8_t>(contrast)};
  // The journal entry is opened before the write and completed with its report, so a failed write
  // is recorded too.
  const int64_t entry = configuration::BeginAreaEntry(
      journal_, configuration::DisplaySnapshot(read_), configuration::DisplaySnapshot(record));
  const device::WriteReport report =
      WriteInProgressWindow(*this, configuration::kAreaDisplay, device_, channel_,
                            areas::DisplaySteps(device_, record))
          .report;
  configuration::CompleteAreaEntry(journal_, entry, report);
  if (!report.ok()) {
    MessageBox(kMsgWriteCommunicationError + ("\n" + device::WrittenAndNot(report)));
    EndDialog(ui::kIdCancel);
    return;
  }
  MessageBox(kMsgDisplayWritten, platform::MbIcon::kInformation);
  EndDialog(ui::kIdOk);
}

}  // namespace outputs
