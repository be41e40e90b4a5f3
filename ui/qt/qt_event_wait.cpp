// The Qt toolkit as the transport's message pump: waits on a port or socket, the countdown and
// the window events in Qt's own event wait, and dispatches pending messages.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

#include "ui/qt/qt_toolkit_window.h"

namespace ui {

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
