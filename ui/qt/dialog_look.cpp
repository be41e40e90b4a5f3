/*
 * Measures and dresses Qt widgets for the dialog layout: dialog units from a font's average letter
 * width and line height, the least room a control's text needs by its kind, the look of read-only
 * edits, and whether a field's text reads as a number so it can be right-aligned.
 */
#include "ui/qt/dialog_look.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>

#include "ui/number_text.h"
#include "ui/qt/alt_letter_filter.h"

namespace ui {

DialogUnits UnitsOf(const QFont& font) {
  QFontMetricsF fm(font);
  static const QString kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The width is the advance of the 52 letters together divided by 52, so fractional advances and
  // kerning go into the average.
  return {fm.horizontalAdvance(kLetters) / kLetters.size(),
          static_cast<double>(QFontMetrics(font).height())};
}

NeededSize TextNeed(const QWidget& w, Kind kind, int width) {
  QFontMetrics fm = w.fontMetrics();
  switch (kind) {
    case Kind::kStatic: {
      const auto& label = static_cast<const QLabel&>(w);
      QString text = label.text();
      if (text.isEmpty()) return {};
      if (!label.wordWrap()) return {fm.horizontalAdvance(text), fm.height()};
      // A wrapped text needs its longest word across and its lines down.
      int widest = 0;
      for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
        widest = std::max(widest, fm.horizontalAdvance(word));
      }
      // Wrapping at the wider of `width` and the longest word keeps any word from being broken;
      // the 1 << 20 height leaves the box open downwards so boundingRect counts every line.
      QRect lines = fm.boundingRect(QRect(0, 0, std::max(width, widest), 1 << 20),
                                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
      return {widest, lines.height()};
    }
    case Kind::kPushButton:
    case Kind::kDefPushButton: {
      const auto& button = static_cast<const QPushButton&>(w);
      if (button.text().isEmpty()) return {};
      // The style's own margins around the text, without its smallest button width.
      const QStyle* style = button.style();
      int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
      int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
      QSize text = fm.size(Qt::TextShowMnemonic, button.text());
      // Only the text, one margin and a frame on each side are added up; sizeHint is not used, so
      // the style's smallest button width stays out.
      return {text.width() + margin + 2 * frame, fm.height()};
    }
    case Kind::kCheckBox:
    case Kind::kRadioButton: {
      const auto& button = static_cast<const QAbstractButton&>(w);
      if (button.text().isEmpty()) return {};
      return {button.sizeHint().width(), fm.height()};
    }
    case Kind::kGroupBox: {
      const auto& box = static_cast<const QGroupBox&>(w);
      if (box.title().isEmpty()) return {};
      // Only the title's width is asked for; the height is 0.
      return {box.minimumSizeHint().width(), 0};
    }
    default:
      return {};
  }
}

void DressEdit(QLineEdit& edit, bool read_only) {
  edit.setReadOnly(read_only);
  IgnoreAltLetters(edit);
  QPalette palette = edit.palette();
  if (read_only) {
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit.setFocusPolicy(Qt::ClickFocus);
  }
  edit.setPalette(palette);
}

bool ReadsAsNumber(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty() || !StrictDouble(t.toStdString())) return false;
  // Example: "-0041" gives first = 1, t[1] is '0' and t[2] a digit, so it is an identifier; in
  // "-0.5" a '.' follows the zero, so it stays a number.
  qsizetype first = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // "0041" is an identifier padded with zeros; "0.5" and "0" are numbers.
  return !(t.size() > first + 1 && t[first] == '0' && t[first + 1].isDigit());
}

}  // namespace ui
