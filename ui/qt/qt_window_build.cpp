// The Qt toolkit's windows built from the resource tables: a widget for each control, the
// mnemonics, the tab order, and the controls put in place and fitted to their texts.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "ui/mnemonics.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/dialog_look.h"
#include "ui/qt/qt_toolkit_window.h"
#include "ui/qt/window_beside.h"

namespace ui {
namespace {

bool IsButton(Kind kind) {
  return kind == Kind::kPushButton || kind == Kind::kDefPushButton;
}

// Return in an editable field with its own button beside it (Device name and Set name) presses
// that button, not the dialog's default: what was typed belongs to that button.
class RowButtonOnReturn : public QObject {
 public:
  RowButtonOnReturn(QLineEdit* edit, QPushButton* button) : QObject(edit), button_(button) {
    edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (button_->isEnabled() && button_->isVisible()) button_->click();
    return true;
  }

 private:
  QPushButton* button_;
};

QWidget* MakeWidget(Dialog& dialog, const ControlState& c, QWidget* parent) {
  const ControlLayout& cs = *c.layout;
  int id = cs.id;
  switch (cs.kind) {
    case Kind::kPushButton:
    case Kind::kDefPushButton: {
      auto* b = new QPushButton(Q(c.text), parent);
      b->setAutoDefault(false);
      QObject::connect(b, &QPushButton::clicked, [&dialog, id] { dialog.UserClick(id); });
      return b;
    }
    case Kind::kCheckBox: {
      auto* b = new QCheckBox(Q(c.text), parent);
      QObject::connect(b, &QCheckBox::clicked, [&dialog, id] { dialog.UserClick(id); });
      return b;
    }
    case Kind::kRadioButton: {
      // Build() puts it into its group's QButtonGroup: Tab stops at the group's checked button
      // and the arrow keys move (and check) within the group, as Qt does for an exclusive group.
      auto* b = new QRadioButton(Q(c.text), parent);
      QObject::connect(b, &QRadioButton::clicked, [&dialog, id] { dialog.UserClick(id); });
      return b;
    }
    case Kind::kEdit: {
      auto* e = new QLineEdit(parent);
      DressEdit(*e, cs.style & kReadOnly);
      if (cs.max_length > 0) e->setMaxLength(cs.max_length);
      if (cs.style & kPassword) e->setEchoMode(QLineEdit::Password);
      if (cs.style & kDigitsOnly) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      QObject::connect(e, &QLineEdit::textEdited,
                       [&dialog, id](const QString& t) { dialog.UserType(id, S(t)); });
      return e;
    }
    case Kind::kStatic: {
      auto* l = new QLabel(Q(c.text), parent);
      l->setWordWrap(cs.rect.h > 10);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return l;
    }
    case Kind::kGroupBox:
      return new QGroupBox(Q(c.text), parent);
    case Kind::kDropList: {
      auto* cb = new QComboBox(parent);
      QObject::connect(cb, &QComboBox::activated,
                       [&dialog, id](int index) { dialog.UserSelect(id, index); });
      return cb;
    }
    case Kind::kListBox: {
      if (c.layout->style & kColumns) {
        auto* tw = new QTreeWidget(parent);
        tw->setRootIsDecorated(false);
        tw->setUniformRowHeights(true);
        tw->setAllColumnsShowFocus(true);
        tw->setHeaderLabels(Q(std::string(c.layout->text)).split('\t'));
        tw->header()->setStretchLastSection(true);
        QObject::connect(tw, &QTreeWidget::currentItemChanged,
                         [&dialog, id, tw](QTreeWidgetItem* item, QTreeWidgetItem*) {
                           dialog.UserSelect(id, item ? tw->indexOfTopLevelItem(item) : -1);
                         });
        return tw;
      }
      auto* lw = new QListWidget(parent);
      // One line each: lets a long list lay out without measuring every item.
      lw->setUniformItemSizes(true);
      if (c.layout->style & kFixedPitch) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(parent->font().pointSizeF());
        lw->setFont(fixed);
      }
      QObject::connect(lw, &QListWidget::currentRowChanged,
                       [&dialog, id](int row) { dialog.UserSelect(id, row); });
      return lw;
    }
    case Kind::kProgress: {
      auto* p = new QProgressBar(parent);
      p->setTextVisible(false);
      return p;
    }
  }
  return nullptr;
}

// Controls Tab reaches: everything one can act on, but not a read-only field (the mouse still
// can, to copy from it).
bool TakesTab(const ControlLayout& c) {
  switch (c.kind) {
    case Kind::kEdit:
      return !(c.style & kReadOnly);
    case Kind::kStatic:
    case Kind::kGroupBox:
    case Kind::kProgress:
      return false;
    default:
      return true;
  }
}

// Buttons and check boxes get a mnemonic, except Cancel, which Escape reaches, and OK when it is
// the default button, which Return reaches. Radio buttons do not: arrows move within a group,
// and a list of units would use up the alphabet.
// A check box laid out disabled only shows a state of the sensor: no key reaches it.
bool TakesMnemonic(const ControlLayout& c) {
  bool indicator = c.kind == Kind::kCheckBox && (c.style & kDisabled);
  bool kind = IsButton(c.kind) || (c.kind == Kind::kCheckBox && !indicator);
  return kind && c.id != kStaticId && c.id != kIdCancel;
}

}  // namespace

std::string QtToolkit::ShownText(Window& win, int id, const std::string& text) {
  auto own = win.mnemonics.find(id);
  if (own == win.mnemonics.end()) return text;
  std::string taken;
  for (const auto& [other, letter] : win.mnemonics) {
    if (other != id && letter) taken += letter;
  }
  std::string shown = WithMnemonic(text, taken, own->second);
  own->second = MnemonicOf(shown);
  return shown;
}

void QtToolkit::Fit(Window& win, const DialogLayout& layout, bool place) {
  NeedFunction need = [&](size_t i, int width) {
    NeededSize n = TextNeed(*win.widgets[i], layout.controls[i].kind, width);
    // A closed drop-down list is as high as the style draws it.
    if (layout.controls[i].kind == Kind::kDropList) n.h = win.widgets[i]->sizeHint().height();
    return n;
  };
  if (!GrowToFit(win.placement, layout, need) && !place) return;
  if (!layout.resizable) {
    PlaceControls(win, layout);
    win.widget->setFixedSize(win.placement.width, win.placement.height);
    return;
  }
  // Never smaller than the table needs; as large as the user made it otherwise.
  win.widget->setMinimumSize(win.placement.width, win.placement.height);
  const QSize size = win.sized ? win.widget->size().expandedTo(win.widget->minimumSize())
                               : QSize(win.placement.width, win.placement.height);
  win.sized = true;
  if (size != win.widget->size()) win.widget->resize(size);
  PlaceControls(win, layout);
}

void QtToolkit::PlaceControls(Window& win, const DialogLayout& layout) {
  const int dx = layout.resizable ? std::max(0, win.widget->width() - win.placement.width) : 0;
  const int dy = layout.resizable ? std::max(0, win.widget->height() - win.placement.height) : 0;
  for (size_t i = 0; i < win.widgets.size(); ++i) {
    PixelRect r = win.placement.rects[i];
    const uint32_t style = layout.controls[i].style;
    if (style & kGrowRight) r.w += dx;
    if (style & kGrowDown) r.h += dy;
    if (style & kFollowRight) r.x += dx;
    if (style & kFollowDown) r.y += dy;
    win.widgets[i]->setGeometry(r.x, r.y, r.w, r.h);
  }
}

QtToolkit::Window* QtToolkit::Build(Dialog& dialog, QWidget* parent) {
  auto window = std::make_unique<Window>();
  Window* win = window.get();
  auto* w = new DialogWidget(dialog, parent);
  win->widget = w;
  const DialogLayout& layout = dialog.model().layout();
  w->setWindowTitle(Q(dialog.Caption()));
  w->setWindowIcon(AppIcon());

  std::vector<const ControlState*> states = dialog.model().All();
  for (size_t i = 0; i < states.size(); ++i) {
    QWidget* cw = MakeWidget(dialog, *states[i], w);
    cw->setEnabled(states[i]->enabled);
    cw->setVisible(states[i]->visible);
    // Group boxes lie behind the controls drawn over them.
    if (layout.controls[i].kind == Kind::kGroupBox) cw->lower();
    win->widgets.push_back(cw);
    int id = layout.controls[i].id;
    if (id != kStaticId) {
      win->controls[id] = cw;
      win->index[id] = i;
    }
  }
  // Each run of radio buttons the model counts as a group becomes one exclusive QButtonGroup.
  std::map<int, QButtonGroup*> groups;  // by the group's first button
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    if (layout.controls[i].kind != Kind::kRadioButton) continue;
    const std::vector<int> members = dialog.model().RadioGroup(layout.controls[i].id);
    if (members.empty()) continue;
    QButtonGroup*& group = groups[members.front()];
    if (!group) group = new QButtonGroup(w);
    group->addButton(static_cast<QRadioButton*>(win->widgets[i]));
  }
  win->placement = PlaceInUnits(layout, UnitsOf(w->font()));

  // The default button: the one the table names, else OK, else a lone button.
  std::vector<size_t> all_buttons;
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    if (IsButton(layout.controls[i].kind)) all_buttons.push_back(i);
  }
  auto named = std::find_if(all_buttons.begin(), all_buttons.end(), [&](size_t i) {
    return layout.controls[i].kind == Kind::kDefPushButton;
  });
  auto ok = std::find_if(all_buttons.begin(), all_buttons.end(),
                         [&](size_t i) { return layout.controls[i].id == kIdOk; });
  size_t chosen = named != all_buttons.end() ? *named
                  : ok != all_buttons.end()  ? *ok
                  : all_buttons.size() == 1  ? all_buttons.front()
                                             : layout.controls.size();
  if (chosen < layout.controls.size()) {
    static_cast<QPushButton*>(win->widgets[chosen])->setDefault(true);
  }

  // Mnemonics, unique in the window: buttons choose before check boxes, and larger buttons (the
  // window's main commands) before smaller ones, each kind in screen order.
  std::vector<size_t> buttons, checks;
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    const ControlLayout& c = layout.controls[i];
    if (!TakesMnemonic(c) || (c.id == kIdOk && i == chosen)) continue;
    (IsButton(c.kind) ? buttons : checks).push_back(i);
  }
  std::vector<size_t> choosers = ScreenOrder(win->placement, buttons);
  std::stable_sort(choosers.begin(), choosers.end(), [&](size_t l, size_t r) {
    const Rect& a = layout.controls[l].rect;
    const Rect& b = layout.controls[r].rect;
    return a.w * a.h > b.w * b.h;
  });
  for (size_t i : ScreenOrder(win->placement, checks)) choosers.push_back(i);
  std::vector<std::string> texts;
  for (size_t i : choosers) texts.push_back(states[i]->text);
  texts = WithMnemonics(texts);
  for (size_t k = 0; k < choosers.size(); ++k) {
    win->mnemonics[layout.controls[choosers[k]].id] = MnemonicOf(texts[k]);
  }

  if (layout.resizable) {
    w->setSizeGripEnabled(true);
    w->resized = [win, &layout] {
      if (!win->placement.rects.empty()) PlaceControls(*win, layout);
    };
  }
  windows_[&dialog] = std::move(window);
  dialog.SetOpen(true);
  for (const auto& [id, cw] : win->controls) ControlChanged(dialog, id);
  Fit(*win, layout, true);

  // An editable field followed in its row by a button hands Return to that button.
  for (size_t e = 0; e < layout.controls.size(); ++e) {
    const ControlLayout& c = layout.controls[e];
    if (c.kind != Kind::kEdit || (c.style & kReadOnly)) continue;
    const Rect& er = c.rect;
    size_t best = layout.controls.size();
    for (size_t b : all_buttons) {
      const Rect& br = layout.controls[b].rect;
      bool same_row = br.y < er.y + er.h && er.y < br.y + br.h;
      if (!same_row || br.x < er.x + er.w) continue;
      if (best == layout.controls.size() || br.x < layout.controls[best].rect.x) best = b;
    }
    if (best == layout.controls.size() || best == chosen) continue;
    // Only when nothing else lies between the field and the button.
    bool between = false;
    for (size_t o = 0; o < layout.controls.size(); ++o) {
      const Rect& r = layout.controls[o].rect;
      if (o == e || o == best || layout.controls[o].kind == Kind::kGroupBox) continue;
      bool same_row = r.y < er.y + er.h && er.y < r.y + r.h;
      if (same_row && r.x >= er.x + er.w && r.x < layout.controls[best].rect.x) between = true;
    }
    if (!between) {
      new RowButtonOnReturn(static_cast<QLineEdit*>(win->widgets[e]),
                            static_cast<QPushButton*>(win->widgets[best]));
    }
  }

  return win;
}

void QtToolkit::SetTabOrder(Dialog& dialog, Window& win) {
  const DialogLayout& layout = dialog.model().layout();
  std::vector<const ControlState*> states = dialog.model().All();
  // Tab follows the screen, as the controls lie once the texts are in.
  std::vector<size_t> tab;
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    if (TakesTab(layout.controls[i])) tab.push_back(i);
  }
  std::vector<size_t> order = ScreenOrder(win.placement, tab);
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    QWidget::setTabOrder(win.widgets[order[k]], win.widgets[order[k + 1]]);
  }
  // The first control that takes input has the focus when the dialog opens.
  for (size_t i : order) {
    const ControlState* c = states[i];
    if (c->enabled && c->visible) {
      // A radio group takes the focus where Tab would enter it, at its checked button.
      QWidget* first = win.widgets[i];
      if (auto* radio = qobject_cast<QRadioButton*>(first); radio && radio->group()) {
        for (QAbstractButton* b : radio->group()->buttons())
          if (b->focusPolicy() & Qt::TabFocus) first = b;
      }
      first->setFocus();
      break;
    }
  }
}

}  // namespace ui
