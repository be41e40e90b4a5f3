#include "ui/qt/qt_toolkit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "platform/descriptor_watch.h"
#include "ui/dialog.h"
#include "ui/dialog_geometry.h"
#include "ui/mnemonics.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/dialog_look.h"
#include "ui/qt/report_pdf.h"
#include "ui/qt/trend_window.h"
#include "ui/qt/window_beside.h"

namespace ui {
namespace {

QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

std::string S(const QString& s) {
  return s.toUtf8().toStdString();
}

// A dialog window that hands its close box, Escape and window menu to the dialog's handlers.
class DialogWidget : public QDialog {
 public:
  explicit DialogWidget(Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {}
  void reject() override { dialog_.OnCancel(); }
  void accept() override { dialog_.OnOK(); }
  std::vector<std::pair<QString, int>> menu;
  // A resizable window puts its controls in place again after each change of its size.
  std::function<void()> resized;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    if (resized) resized();
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    dialog_.OnClose();
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (menu.empty()) return;
    QMenu m(this);
    for (const auto& [text, command] : menu) {
      int cmd = command;
      m.addSeparator();
      m.addAction(text, this, [this, cmd] { dialog_.OnSysCommand(cmd); });
    }
    m.exec(e->globalPos());
  }

 private:
  Dialog& dialog_;
};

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

}  // namespace

struct QtToolkit::Window {
  DialogWidget* widget = nullptr;
  std::map<int, QWidget*> controls;
  std::vector<QWidget*> widgets;  // every control, in resource order
  std::map<int, size_t> index;    // resource position of each control with an id
  Placement placement;
  std::map<int, char> mnemonics;  // the letter each button shows, by id
  std::map<int, QTimer*> timers;
  bool ended = false;
  int result = 0;
  bool running = false;
  bool modeless = false;
  bool sized = false;  // a resizable window has had its first size
};

QtToolkit::QtToolkit(platform::Clock& clock) : clock_(clock) {
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { quit_message_ = true; });
  platform::SetDescriptorClosingHandler([this](int fd) { StopWatching(fd); });
}

QtToolkit::~QtToolkit() {
  platform::SetDescriptorClosingHandler({});
}

QDialog* QtToolkit::WindowOf(Dialog& dialog) const {
  auto it = windows_.find(&dialog);
  return it == windows_.end() ? nullptr : it->second->widget;
}

QWidget* QtToolkit::ControlWidget(Dialog& dialog, int id) const {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return nullptr;
  auto c = it->second->controls.find(id);
  return c == it->second->controls.end() ? nullptr : c->second;
}

namespace {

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

void QtToolkit::TearDown(Dialog& dialog, Window& win) {
  win.widget->resized = nullptr;
  for (auto& [id, timer] : win.timers) timer->stop();
  if (capture_ == &dialog) SetCapture(nullptr);
  dialog.OnDestroy();
  dialog.SetOpen(false);
}

int QtToolkit::RunModal(Dialog& dialog) {
  // A dialog opens over the visible window beneath it.
  QWidget* parent = TopVisibleWindow();
  stack_.push_back(&dialog);
  Window* win = Build(dialog, parent);
  DialogWidget* w = win->widget;
  dialog.OnInitDialog();
  int result = win->result;
  if (!win->ended) {
    SetTabOrder(dialog, *win);
    win->running = true;
    result = w->exec();
  }
  TearDown(dialog, *win);
  stack_.pop_back();
  windows_.erase(&dialog);
  delete w;
  return result;
}

void QtToolkit::ShowModeless(Dialog& dialog, Dialog& owner) {
  if (auto open = windows_.find(&dialog); open != windows_.end()) {
    // Asked for again while open, perhaps hidden behind other windows: brought to the front.
    BringToFront(*open->second->widget);
    return;
  }
  Window* win = Build(dialog, WindowOf(owner));
  win->modeless = true;
  dialog.OnInitDialog();
  if (win->ended) {
    CloseModeless(dialog);
    return;
  }
  SetTabOrder(dialog, *win);
  win->running = true;
  ShowBeside(*win->widget, WindowOf(owner));
}

void QtToolkit::CloseModeless(Dialog& dialog) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return;
  std::unique_ptr<Window> win = std::move(it->second);
  windows_.erase(it);
  TearDown(dialog, *win);
  win->widget->hide();
  // The widget may be in the middle of handing the click that closed it to the dialog.
  win->widget->deleteLater();
}

QWidget* QtToolkit::TopVisibleWindow() const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    QDialog* w = WindowOf(**it);
    if (w && w->isVisible()) return w;
  }
  return nullptr;
}

void QtToolkit::EndModal(Dialog& dialog, int result) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end() || it->second->ended) return;
  Window& win = *it->second;
  win.ended = true;
  win.result = result;
  if (win.modeless) {
    if (win.running) CloseModeless(dialog);
    return;
  }
  if (win.running) win.widget->done(result);
}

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

void QtToolkit::StartTimer(Dialog& dialog, int timer_id, int period_ms) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return;
  QTimer*& t = it->second->timers[timer_id];
  if (!t) {
    t = new QTimer(it->second->widget);
    QObject::connect(t, &QTimer::timeout, [&dialog, timer_id] { dialog.OnTimer(timer_id); });
  }
  t->start(period_ms);
}

void QtToolkit::StopTimer(Dialog& dialog, int timer_id) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return;
  auto t = it->second->timers.find(timer_id);
  if (t != it->second->timers.end()) t->second->stop();
}

void QtToolkit::SetWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtToolkit::SetCapture(Dialog* dialog) {
  if (capture_) {
    if (QDialog* w = WindowOf(*capture_)) w->releaseMouse();
  }
  capture_ = dialog;
  if (capture_) {
    if (QDialog* w = WindowOf(*capture_)) w->grabMouse();
  }
}

void QtToolkit::Refresh(Dialog& dialog) {
  if (QDialog* w = WindowOf(dialog)) w->repaint();
}

bool QtToolkit::AppendSystemMenuItem(Dialog& dialog, const std::string& text, int command) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end() || !dialog.model().layout().system_menu_about) return false;
  it->second->widget->menu.push_back({Q(text), command});
  return true;
}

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

// Sleeps in Qt's own event wait, so that the port or socket, the countdown and every window event
// wake it, and nothing else does.
platform::WaitResult QtToolkit::WaitForEvent(int fd, int timeout_ms) {
  return WaitOn(wait_notifier_, fd, false, timeout_ms);
}

platform::WaitResult QtToolkit::WaitForWritable(int fd, int timeout_ms) {
  return WaitOn(write_notifier_, fd, true, timeout_ms);
}

platform::WaitResult QtToolkit::WaitOn(std::unique_ptr<QSocketNotifier>& notifier, int fd,
                                       bool write, int timeout_ms) {
  using platform::WaitResult;
  if (quit_message_) return WaitResult::kMessage;
  if (!wait_timer_) {
    wait_timer_ = std::make_unique<QTimer>();
    wait_timer_->setSingleShot(true);
    wait_timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(wait_timer_.get(), &QTimer::timeout,
                     [this] { wait_result_ = WaitResult::kTimedOut; });
  }
  if (fd >= 0 && (!notifier || notifier->socket() != fd)) {
    notifier = std::make_unique<QSocketNotifier>(
        fd, write ? QSocketNotifier::Write : QSocketNotifier::Read);
    QSocketNotifier* n = notifier.get();
    QObject::connect(n, &QSocketNotifier::activated, [this, n, fd] {
      // Input nobody waits for stays unread until the next wait: a notifier left on would
      // wake the loop again and again for it.
      if (waiting_on_ == fd)
        wait_result_ = WaitResult::kReadable;
      else
        n->setEnabled(false);
    });
  }
  if (fd >= 0) notifier->setEnabled(true);
  const int outer = waiting_on_;
  waiting_on_ = fd;
  wait_result_ = WaitResult::kMessage;
  wait_timer_->start(std::max(0, timeout_ms));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  waiting_on_ = outer;
  events_handled_by_wait_ = true;
  wait_timer_->stop();
  // A connect under way is waited on once; its notifier is not kept on.
  if (write && notifier) notifier->setEnabled(false);
  return wait_result_;
}

void QtToolkit::StopWatching(int fd) {
  if (wait_notifier_ && wait_notifier_->socket() == fd) wait_notifier_.reset();
  if (write_notifier_ && write_notifier_->socket() == fd) write_notifier_.reset();
}

std::unique_ptr<TrendView> QtToolkit::OpenTrend(Dialog& owner, const TrendSetup& setup,
                                                const recording::TrendBuffer& buffer) {
  return std::make_unique<QtTrendView>(buffer, setup, WindowOf(owner));
}

void QtToolkit::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(Q(text));
}

std::string QtToolkit::ChooseFile(Dialog& owner, const FileChoice& choice) {
  if (choice.folder)
    return S(QFileDialog::getExistingDirectory(WindowOf(owner), Q(choice.title),
                                               Q(choice.suggested_name)));
  QString path = choice.save
                     ? QFileDialog::getSaveFileName(WindowOf(owner), Q(choice.title),
                                                    Q(choice.suggested_name), Q(choice.filter))
                     : QFileDialog::getOpenFileName(WindowOf(owner), Q(choice.title),
                                                    Q(choice.suggested_name), Q(choice.filter));
  return S(path);
}

bool QtToolkit::PrintReport(const ServiceReport& report, const std::string& path,
                            std::string& error) {
  return WriteReportPdf(report, path, error);
}

platform::PumpResult QtToolkit::DispatchOne() {
  if (quit_message_) {
    quit_message_ = false;
    return platform::PumpResult::kQuit;
  }
  // Waiters turn between DispatchOne and a wait. What woke the last wait was handled by it, so
  // another pass over the event sources straight after would only cost a turn of the loop;
  // anything posted since makes the next wait return at once.
  if (events_handled_by_wait_) {
    events_handled_by_wait_ = false;
    return platform::PumpResult::kDispatched;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return platform::PumpResult::kDispatched;
}

}  // namespace ui
