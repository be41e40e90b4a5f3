// What the Qt toolkit does when the program changes a control of an open window: its text,
// check, list, enabled and shown state, its items appended, the window's caption.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "ui/qt/dialog_look.h"
#include "ui/qt/qt_toolkit_window.h"

namespace ui {
namespace {

// Tab stops at a radio group's checked button (at its first shown, enabled one while none is).
// Qt moves the stop only when a button of the group takes the focus, so without this a group
// whose check the program set is entered at its first button, where an arrow key moves the focus
// but checks nothing (Qt checks the next button only when the focused one is checked).
void TabStopAtChecked(const QButtonGroup& group) {
  QAbstractButton* stop = group.checkedButton();
  if (!stop || !stop->isEnabled() || stop->isHidden()) {
    stop = nullptr;
    for (QAbstractButton* b : group.buttons()) {
      if (b->isEnabled() && !b->isHidden()) {
        stop = b;
        break;
      }
    }
  }
  for (QAbstractButton* b : group.buttons())
    b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
  // The window's focus on another button of the group goes with the check: Qt makes the focused
  // button the stop again when the window is next activated.
  auto* focused = stop ? qobject_cast<QAbstractButton*>(stop->window()->focusWidget()) : nullptr;
  if (focused && focused != stop && focused->group() == &group && group.checkedButton() == stop)
    stop->setFocus();
}

// Adds `lines` to a list; a list of traffic lines colours each by the direction mark that follows
// its tick and channel: requests sent in one colour, replies received in another.
void AddLines(QListWidget& list, const QStringList& lines, bool direction_colours) {
  const int first = list.count();
  list.addItems(lines);
  if (!direction_colours) return;
  static const QBrush kSent(QColor(0x1f, 0x4e, 0x9e));
  static const QBrush kReceived(QColor(0x1b, 0x6e, 0x2a));
  for (int i = first; i < list.count(); ++i) {
    QListWidgetItem* item = list.item(i);
    const QString mark = item->text().section(' ', 2, 2);
    if (mark == ">") item->setForeground(kSent);
    if (mark == "<") item->setForeground(kReceived);
  }
}

}  // namespace

void QtToolkit::ControlChanged(Dialog& dialog, int id) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return;
  Window& win = *it->second;
  auto cit = win.controls.find(id);
  const ControlState* c = dialog.model().Find(id);
  if (cit == win.controls.end() || !c) return;
  QWidget* w = cit->second;
  QSignalBlocker block(w);
  w->setEnabled(c->enabled);
  w->setVisible(c->visible);
  QString text = Q(c->text);
  bool text_shown = false;
  switch (c->layout->kind) {
    case Kind::kPushButton:
    case Kind::kDefPushButton: {
      auto* b = static_cast<QPushButton*>(w);
      QString shown = Q(ShownText(win, id, c->text));
      text_shown = b->text() != shown;
      b->setText(shown);
      break;
    }
    case Kind::kCheckBox:
    case Kind::kRadioButton: {
      auto* b = static_cast<QAbstractButton*>(w);
      QString shown = Q(ShownText(win, id, c->text));
      text_shown = b->text() != shown;
      b->setText(shown);
      if (QButtonGroup* group = b->group(); group && !c->checked && b->isChecked()) {
        // An exclusive group keeps its checked button; the model may leave the whole group
        // unchecked.
        b->setAutoExclusive(false);
        group->setExclusive(false);
        b->setChecked(false);
        group->setExclusive(true);
        b->setAutoExclusive(true);
      } else {
        b->setChecked(c->checked);
      }
      if (const QButtonGroup* group = b->group()) TabStopAtChecked(*group);
      break;
    }
    case Kind::kEdit: {
      auto* e = static_cast<QLineEdit*>(w);
      if (e->text() != text) e->setText(text);
      // Numbers line up on the right. A field decides by the text the program puts there, not
      // while the user types into it; digits-only fields always hold numbers.
      if (!(c->layout->style & kDigitsOnly) && !text.trimmed().isEmpty() &&
          (e->isReadOnly() || !e->hasFocus())) {
        e->setAlignment((ReadsAsNumber(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
      }
      break;
    }
    case Kind::kStatic: {
      auto* l = static_cast<QLabel*>(w);
      text_shown = l->text() != text;
      l->setText(text);
      break;
    }
    case Kind::kGroupBox:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case Kind::kDropList: {
      auto* cb = static_cast<QComboBox*>(w);
      cb->clear();
      for (const auto& item : c->items) cb->addItem(Q(item));
      cb->setCurrentIndex(c->selection);
      break;
    }
    case Kind::kListBox: {
      if (auto* tw = qobject_cast<QTreeWidget*>(w)) {
        // A new selection alone (the user's click included) keeps the rows that are there.
        bool same = tw->topLevelItemCount() == static_cast<int>(c->items.size());
        for (int i = 0; same && i < tw->topLevelItemCount(); ++i) {
          const QTreeWidgetItem* item = tw->topLevelItem(i);
          QStringList texts;
          for (int col = 0; col < item->columnCount(); ++col) texts << item->text(col);
          same = texts.join('\t') == Q(c->items[i]);
        }
        if (!same) {
          tw->clear();
          QList<QTreeWidgetItem*> items;
          for (const auto& item : c->items)
            items.push_back(new QTreeWidgetItem(Q(item).split('\t')));
          tw->addTopLevelItems(items);
          for (int i = 0; i + 1 < tw->columnCount(); ++i) tw->resizeColumnToContents(i);
        }
        if (c->selection >= 0 && c->selection < tw->topLevelItemCount())
          tw->setCurrentItem(tw->topLevelItem(c->selection));
        break;
      }
      auto* lw = static_cast<QListWidget*>(w);
      lw->clear();
      QStringList lines;
      for (const auto& item : c->items) lines << Q(item);
      AddLines(*lw, lines, c->layout->style & kDirectionColours);
      lw->setCurrentRow(c->selection);
      break;
    }
    case Kind::kProgress: {
      auto* p = static_cast<QProgressBar*>(w);
      p->setRange(c->range_lo, c->range_hi);
      p->setValue(c->pos);
      break;
    }
  }
  // A new text that does not fit makes room for itself (once the first placement is made).
  if (text_shown && !win.placement.rects.empty()) Fit(win, dialog.model().layout(), false);
}

void QtToolkit::ItemsAppended(Dialog& dialog, int id, size_t dropped) {
  auto it = windows_.find(&dialog);
  const ControlState* c = dialog.model().Find(id);
  if (it == windows_.end() || !c) return;
  auto w = it->second->controls.find(id);
  auto* lw = w == it->second->controls.end() ? nullptr : qobject_cast<QListWidget*>(w->second);
  const size_t shown = lw ? static_cast<size_t>(lw->count()) : 0;
  // The whole list again when the change is most of it (or the widget is not a plain list).
  if (!lw || dropped > shown / 2 || shown - dropped > c->items.size()) {
    ControlChanged(dialog, id);
    if (lw) lw->scrollToBottom();
    return;
  }
  QSignalBlocker block(lw);
  QScrollBar* bar = lw->verticalScrollBar();
  const bool at_end = bar->value() == bar->maximum();
  const int keep_value = bar->value();
  for (size_t i = 0; i < dropped; ++i) delete lw->takeItem(0);
  QStringList added;
  for (size_t i = shown - dropped; i < c->items.size(); ++i) added << Q(c->items[i]);
  AddLines(*lw, added, c->layout->style & kDirectionColours);
  if (lw->currentRow() != c->selection) lw->setCurrentRow(c->selection);
  // A reader at the end follows the new lines; one who scrolled back keeps his place.
  if (at_end) {
    lw->scrollToBottom();
  } else {
    bar->setValue(std::max(0, keep_value - static_cast<int>(dropped)));
  }
}

void QtToolkit::CaptionChanged(Dialog& dialog) {
  if (QDialog* w = WindowOf(dialog)) w->setWindowTitle(Q(dialog.Caption()));
}

}  // namespace ui
