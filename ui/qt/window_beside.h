#pragma once
// The windows of their own that the main window opens (the trend, the byte traffic): opened and
// brought to the front the same way.
class QWidget;

namespace ui {

// Makes `window` a window of `owner`'s family and shows it beside `owner` (see PlaceBeside), whole
// on the owner's screen. The owner runs a modal loop, which blocks every window outside its family;
// in the family the window takes the mouse and the keyboard, and stays in front of the owner.
void ShowBeside(QWidget& window, QWidget* owner);

// Shows `window` again where it was (when the user closed it) and brings it to the front.
void BringToFront(QWidget& window);

}  // namespace ui
