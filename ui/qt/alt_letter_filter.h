#pragma once
// Alt with a letter is a mnemonic or nothing: a line edit that has the focus does not type the
// letter when no button carries it (Qt's line edit takes a key with Alt held as text).
class QLineEdit;

namespace ui {

void IgnoreAltLetters(QLineEdit& edit);

}  // namespace ui
