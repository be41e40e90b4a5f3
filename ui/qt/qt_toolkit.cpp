#include "ui/qt/qt_toolkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "ui/dialog.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/report_pdf.h"
#include "ui/qt/trend_window.h"

namespace ui {
namespace {

// Dialog units to pixels for an 8-point dialog font.
QRect ToPixels(const Rect& r) {
  return QRect(r.x * 3 / 2, r.y * 13 / 8, r.w * 3 / 2, r.h * 13 / 8);
}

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

 protected:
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

}  // namespace

struct QtToolkit::Window {
  DialogWidget* widget = nullptr;
  std::map<int, QWidget*> controls;
  std::map<int, QTimer*> timers;
  bool ended = false;
  int result = 0;
  bool running = false;
};

QtToolkit::QtToolkit(platform::Clock& clock) : clock_(clock) {
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { quit_message_ = true; });
}

QtToolkit::~QtToolkit() = default;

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

int QtToolkit::RunModal(Dialog& dialog) {
  auto window = std::make_unique<Window>();
  QWidget* parent = stack_.empty() ? nullptr : WindowOf(*stack_.back());
  auto* w = new DialogWidget(dialog, parent);
  window->widget = w;
  const DialogLayout& layout = dialog.model().layout();
  w->setWindowTitle(Q(dialog.Caption()));
  w->setWindowIcon(AppIcon());
  w->setFixedSize(ToPixels({0, 0, layout.width, layout.height}).size());

  // Group boxes first, so that they lie behind the controls drawn over them.
  for (int pass = 0; pass < 2; ++pass) {
    for (const ControlState* c : dialog.model().All()) {
      const ControlLayout& cs = *c->layout;
      bool group = cs.kind == Kind::kGroupBox;
      if ((pass == 0) != group) continue;
      QWidget* cw = nullptr;
      int id = cs.id;
      switch (cs.kind) {
        case Kind::kPushButton:
        case Kind::kDefPushButton: {
          auto* b = new QPushButton(Q(c->text), w);
          b->setAutoDefault(false);
          b->setDefault(cs.kind == Kind::kDefPushButton);
          QObject::connect(b, &QPushButton::clicked, [&dialog, id] { dialog.UserClick(id); });
          cw = b;
          break;
        }
        case Kind::kCheckBox: {
          auto* b = new QCheckBox(Q(c->text), w);
          QObject::connect(b, &QCheckBox::clicked, [&dialog, id] { dialog.UserClick(id); });
          cw = b;
          break;
        }
        case Kind::kRadioButton: {
          auto* b = new QRadioButton(Q(c->text), w);
          b->setAutoExclusive(false);  // the dialog model keeps the group
          QObject::connect(b, &QRadioButton::clicked, [&dialog, id] { dialog.UserClick(id); });
          cw = b;
          break;
        }
        case Kind::kEdit: {
          auto* e = new QLineEdit(w);
          e->setReadOnly(cs.style & kReadOnly);
          if (cs.max_length > 0) e->setMaxLength(cs.max_length);
          if (cs.style & kPassword) e->setEchoMode(QLineEdit::Password);
          if (cs.style & kDigitsOnly) {
            e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
          }
          QObject::connect(e, &QLineEdit::textEdited,
                           [&dialog, id](const QString& t) { dialog.UserType(id, S(t)); });
          cw = e;
          break;
        }
        case Kind::kStatic: {
          auto* l = new QLabel(Q(c->text), w);
          l->setWordWrap(cs.rect.h > 10);
          cw = l;
          break;
        }
        case Kind::kGroupBox:
          cw = new QGroupBox(Q(c->text), w);
          break;
        case Kind::kDropList: {
          auto* cb = new QComboBox(w);
          QObject::connect(cb, &QComboBox::activated,
                           [&dialog, id](int index) { dialog.UserSelect(id, index); });
          cw = cb;
          break;
        }
        case Kind::kListBox: {
          if (cs.style & kColumns) {
            auto* tw = new QTreeWidget(w);
            tw->setRootIsDecorated(false);
            tw->setUniformRowHeights(true);
            tw->setAllColumnsShowFocus(true);
            tw->setHeaderLabels(Q(std::string(cs.text)).split('\t'));
            tw->header()->setStretchLastSection(true);
            QObject::connect(tw, &QTreeWidget::currentItemChanged,
                             [&dialog, id, tw](QTreeWidgetItem* item, QTreeWidgetItem*) {
                               dialog.UserSelect(id, item ? tw->indexOfTopLevelItem(item) : -1);
                             });
            cw = tw;
            break;
          }
          auto* lw = new QListWidget(w);
          QObject::connect(lw, &QListWidget::currentRowChanged,
                           [&dialog, id](int row) { dialog.UserSelect(id, row); });
          cw = lw;
          break;
        }
        case Kind::kProgress: {
          auto* p = new QProgressBar(w);
          p->setTextVisible(false);
          cw = p;
          break;
        }
      }
      QRect geometry = ToPixels(cs.rect);
      // A drop-down list's height in the table includes its opened list; closed it is one line.
      if (cs.kind == Kind::kDropList) geometry.setHeight(cw->sizeHint().height());
      cw->setGeometry(geometry);
      cw->setEnabled(c->enabled);
      cw->setVisible(c->visible);
      if (id != kStaticId) window->controls[id] = cw;
    }
  }

  Window* win = window.get();
  windows_[&dialog] = std::move(window);
  stack_.push_back(&dialog);
  dialog.SetOpen(true);
  for (const auto& [id, cw] : win->controls) ControlChanged(dialog, id);
  dialog.OnInitDialog();
  int result = win->result;
  if (!win->ended) {
    win->running = true;
    result = w->exec();
  }
  for (auto& [id, timer] : win->timers) timer->stop();
  if (capture_ == &dialog) SetCapture(nullptr);
  dialog.OnDestroy();
  dialog.SetOpen(false);
  stack_.pop_back();
  windows_.erase(&dialog);
  delete w;
  return result;
}

void QtToolkit::EndModal(Dialog& dialog, int result) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end() || it->second->ended) return;
  Window& win = *it->second;
  win.ended = true;
  win.result = result;
  if (win.running) win.widget->done(result);
}

void QtToolkit::ControlChanged(Dialog& dialog, int id) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return;
  auto cit = it->second->controls.find(id);
  const ControlState* c = dialog.model().Find(id);
  if (cit == it->second->controls.end() || !c) return;
  QWidget* w = cit->second;
  QSignalBlocker block(w);
  w->setEnabled(c->enabled);
  w->setVisible(c->visible);
  QString text = Q(c->text);
  switch (c->layout->kind) {
    case Kind::kPushButton:
    case Kind::kDefPushButton:
      static_cast<QPushButton*>(w)->setText(text);
      break;
    case Kind::kCheckBox:
    case Kind::kRadioButton: {
      auto* b = static_cast<QAbstractButton*>(w);
      b->setText(text);
      b->setChecked(c->checked);
      break;
    }
    case Kind::kEdit: {
      auto* e = static_cast<QLineEdit*>(w);
      if (e->text() != text) e->setText(text);
      break;
    }
    case Kind::kStatic:
      static_cast<QLabel*>(w)->setText(text);
      break;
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
      for (const auto& item : c->items) lw->addItem(Q(item));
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
  QMessageBox box(stack_.empty() ? nullptr : WindowOf(*stack_.back()));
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
  using platform::WaitResult;
  if (quit_message_) return WaitResult::kMessage;
  if (!wait_timer_) {
    wait_timer_ = std::make_unique<QTimer>();
    wait_timer_->setSingleShot(true);
    wait_timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(wait_timer_.get(), &QTimer::timeout,
                     [this] { wait_result_ = WaitResult::kTimedOut; });
  }
  if (fd >= 0 && (!wait_notifier_ || wait_notifier_->socket() != fd)) {
    wait_notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(wait_notifier_.get(), &QSocketNotifier::activated,
                     [this] { wait_result_ = WaitResult::kReadable; });
  }
  if (fd >= 0) wait_notifier_->setEnabled(true);
  wait_result_ = WaitResult::kMessage;
  wait_timer_->start(std::max(0, timeout_ms));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  wait_timer_->stop();
  // Off between waits: the descriptor may be closed, and a closed one would wake the loop.
  if (wait_notifier_) wait_notifier_->setEnabled(false);
  return wait_result_;
}

std::unique_ptr<TrendView> QtToolkit::OpenTrend(Dialog& owner, const TrendSetup& setup,
                                                const recording::TrendBuffer& buffer) {
  return std::make_unique<QtTrendView>(buffer, setup, WindowOf(owner));
}

void QtToolkit::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(Q(text));
}

std::string QtToolkit::ChooseFile(Dialog& owner, const FileChoice& choice) {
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
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return platform::PumpResult::kDispatched;
}

}  // namespace ui
