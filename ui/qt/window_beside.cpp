/*
 * Places and shows the secondary windows. ShowBeside reparents the window into the owner's family,
 * estimates its frame from the owner's frame, lets PlaceBeside choose a rectangle in the screen's
 * free area, shrinks the window if needed, then shows, raises and activates it.
 */
#include "ui/qt/window_beside.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/window_placement.h"

namespace ui {
namespace {

PixelRect Pixels(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

void ShowBeside(QWidget& window, QWidget* owner) {
  if (owner && window.parentWidget() != owner) {
    // setParent replaces the window flags, so Qt::Window is added again to keep the widget a
    // window of its own.
    window.setParent(owner, window.windowFlags() | Qt::Window);
  }
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect free = screen->availableGeometry();
    // The window's frame is not known before it is shown: it gets the same as its owner's.
    QMargins frame;
    // With no owner, PlaceBeside gets a zero-size rectangle at the centre of the free area.
    QRect owner_frame(free.center(), QSize(0, 0));
    if (owner) {
      owner_frame = owner->frameGeometry();
      const QRect inner = owner->geometry();
      frame = QMargins(inner.left() - owner_frame.left(), inner.top() - owner_frame.top(),
                       owner_frame.right() - inner.right(), owner_frame.bottom() - inner.bottom());
    }
    const QSize size = window.size();
    const PixelRect r =
        PlaceBeside(Pixels(owner_frame), size.width() + frame.left() + frame.right(),
                    size.height() + frame.top() + frame.bottom(), Pixels(free));
    const QSize fits(r.w - frame.left() - frame.right(), r.h - frame.top() - frame.bottom());
    // boundedTo only shrinks the window, never grows it past its own size.
    if (fits != size) window.resize(size.boundedTo(fits));
    // A window's position is its frame's.
    window.move(r.x, r.y);
  }
  window.show();
  window.raise();
  window.activateWindow();
}

void BringToFront(QWidget& window) {
  window.showNormal();
  window.raise();
  window.activateWindow();
}

}  // namespace ui
