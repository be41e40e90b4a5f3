#pragma once
// How the Qt toolkit measures, places and dresses a dialog's widgets: dialog units from the
// dialog's own font, the room each text needs, the look of read-only and numeric fields.
#include <QString>

#include "ui/dialog_geometry.h"

class QFont;
class QLineEdit;
class QWidget;

namespace ui {

// The dialog units of `font`: a quarter of its average width over A-Z and a-z across, an eighth
// of its height down.
DialogUnits UnitsOf(const QFont& font);

// The least room the text of widget `w` (a control of kind `kind`) needs at `width` pixels.
NeededSize TextNeed(const QWidget& w, Kind kind, int width);

// A read-only field looks like one (the window's face behind it, not the edit white) and is
// reached by the mouse, not by Tab; an editable one keeps the edit look.
void DressEdit(QLineEdit& edit, bool read_only);

// Whether a field's text is a number a person reads by its digits (right-aligned): an optional
// sign, digits, a decimal point or comma with digits, an exponent; not zero-padded like an
// identifier ("0041").
bool ReadsAsNumber(const QString& text);

}  // namespace ui
