// The Qt toolkit's message box: over the window the user sees, with the icon and buttons asked
// for, and the answer its close box gives.
#include <QApplication>
#include <QMessageBox>

#include "ui/qt/qt_toolkit_window.h"

namespace ui {

platform::MbAnswer QtToolkit::Show(const std::string& text, platform::MbIcon icon,
                                   platform::MbButtons buttons) {
  using platform::MbAnswer;
  // Over the window the user sees: a dialog still opening is not on the screen yet, so a box it
  // raises from its initialisation goes over the window beneath it.
  QMessageBox box(TopVisibleWindow());
  box.setWindowTitle("Velmor");
  box.setText(Q(text));
  switch (icon) {
    case platform::MbIcon::kNone:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case platform::MbIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case platform::MbIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case platform::MbIcon::kError:
      box.setIcon(QMessageBox::Critical);
      break;
    case platform::MbIcon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case platform::MbButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case platform::MbButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case platform::MbButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case platform::MbButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // A captured mouse would keep the box from being clicked: let go while it is up.
  Dialog* captured = capture_;
  if (captured) SetCapture(nullptr);
  bool waiting = QApplication::overrideCursor() != nullptr;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  int r = box.exec();
  if (waiting) QApplication::restoreOverrideCursor();
  if (captured) SetCapture(captured);
  switch (r) {
    case QMessageBox::Ok:
      return MbAnswer::kOk;
    case QMessageBox::Yes:
      return MbAnswer::kYes;
    case QMessageBox::No:
      return MbAnswer::kNo;
    case QMessageBox::Cancel:
      return MbAnswer::kCancel;
    default:
      // Closed by its close box: the answer the box gives for Escape.
      return buttons == platform::MbButtons::kOk      ? MbAnswer::kOk
             : buttons == platform::MbButtons::kYesNo ? MbAnswer::kNo
                                                      : MbAnswer::kCancel;
  }
}

}  // namespace ui
