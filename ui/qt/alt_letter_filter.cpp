#include "ui/qt/alt_letter_filter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

namespace {

class AltLetterFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Ctrl+Alt is how some keyboards send AltGr, which types characters such as @ and €.
    if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint()) return false;
    // Eaten: the shortcuts (the buttons' mnemonics) had their turn before the key reached the
    // edit.
    e->ignore();
    return true;
  }
};

}  // namespace

void IgnoreAltLetters(QLineEdit& edit) {
  edit.installEventFilter(new AltLetterFilter(&edit));
}

}  // namespace ui
