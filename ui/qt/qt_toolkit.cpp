// The Qt toolkit: modal and modeless windows, timers, the cursor and mouse capture, the window
// menu, the trend window, the clipboard, file choice and the report. Building the windows, the
// control updates, the message box and the event wait have files of their own (qt_*.cpp).
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "platform/descriptor_watch.h"
#include "ui/qt/qt_toolkit_window.h"
#include "ui/qt/report_pdf.h"
#include "ui/qt/trend_window.h"
#include "ui/qt/window_beside.h"

namespace ui {

QtToolkit::QtToolkit(platform::Clock& clock) : clock_(clock) {
  // aboutToQuit only raises a flag: WaitOn returns kMessage while it is set, and DispatchOne turns
  // it into kQuit once and clears it.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { quit_message_ = true; });
  // A descriptor about to close drops its notifiers through StopWatching first; the destructor
  // clears the handler because it captures this.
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
  // The dialog goes on stack_ before Build and OnInitDialog; it is not visible yet, so
  // TopVisibleWindow puts a box raised there over the window beneath.
  stack_.push_back(&dialog);
  Window* win = Build(dialog, parent);
  DialogWidget* w = win->widget;
  dialog.OnInitDialog();
  // OnInitDialog may already call EndModal: then ended is set, result holds its value and exec is
  // never entered.
  int result = win->result;
  if (!win->ended) {
    SetTabOrder(dialog, *win);
    win->running = true;
    result = w->exec();
  }
  TearDown(dialog, *win);
  stack_.pop_back();
  // Erasing destroys the Window record but not its widget, a raw pointer, so the widget is deleted
  // here after TearDown has used it.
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
  // modeless is set before OnInitDialog so that an EndModal from there only records the end
  // (running is still false); the window is closed just below instead.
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
  // The Window is moved out and erased before TearDown, so anything OnDestroy calls no longer
  // finds the dialog among the open windows.
  std::unique_ptr<Window> win = std::move(it->second);
  windows_.erase(it);
  TearDown(dialog, *win);
  win->widget->hide();
  // The widget may be in the middle of handing the click that closed it to the dialog.
  win->widget->deleteLater();
}

QWidget* QtToolkit::TopVisibleWindow() const {
  // Walks the modal stack from the top; modeless windows are never pushed on stack_, so they are
  // never chosen.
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
  // Before exec has started, running is false and only the result is kept; RunModal then skips
  // exec.
  if (win.running) win.widget->done(result);
}

void QtToolkit::StartTimer(Dialog& dialog, int timer_id, int period_ms) {
  auto it = windows_.find(&dialog);
  if (it == windows_.end()) return;
  // The reference into the map makes a null entry on first use; a second call restarts the same
  // timer, parented to the window widget, with the new period.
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
  // The old grab is released before the new one is taken, so at most one window holds the mouse.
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
  // Items are kept only when the layout asks for a system menu; the context menu shows each after
  // a separator.
  if (it == windows_.end() || !dialog.model().layout().system_menu_about) return false;
  it->second->widget->menu.push_back({Q(text), command});
  return true;
}

std::unique_ptr<TrendView> QtToolkit::OpenTrend(Dialog& owner, const TrendSetup& setup,
                                                const recording::TrendBuffer& buffer) {
  return std::make_unique<QtTrendView>(buffer, setup, WindowOf(owner));
}

void QtToolkit::SetClipboardText(const std::string& text) {
  QApplication::clipboard()->setText(Q(text));
}

std::string QtToolkit::ChooseFile(Dialog& owner, const FileChoice& choice) {
  // For a folder the suggested name serves as the starting directory and the filter is not used.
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

}  // namespace ui
