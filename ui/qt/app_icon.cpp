/*
 * Draws the application icon with QPainter on a 32-unit grid scaled to the asked size, then
 * gathers four renderings of that one drawing into a QIcon so Qt can pick the nearest size for
 * each use.
 */
#include "ui/qt/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // s maps the 32-unit design grid to pixels: at size 64, s is 2, so the pipe's 28-unit width
  // becomes 56 pixels.
  double s = size / 32.0;
  // Pipe.
  p.setPen(QPen(QColor(40, 60, 90), 2 * s));
  p.setBrush(QColor(200, 215, 235));
  p.drawRoundedRect(QRectF(2 * s, 9 * s, 28 * s, 14 * s), 3 * s, 3 * s);
  // Flow arrow.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 120, 200));
  QPainterPath arrow;
  arrow.moveTo(6 * s, 14 * s);
  arrow.lineTo(18 * s, 14 * s);
  arrow.lineTo(18 * s, 11 * s);
  arrow.lineTo(26 * s, 16 * s);
  arrow.lineTo(18 * s, 21 * s);
  arrow.lineTo(18 * s, 18 * s);
  arrow.lineTo(6 * s, 18 * s);
  arrow.closeSubpath();
  p.drawPath(arrow);
  // Sensor tip.
  p.setBrush(QColor(220, 60, 40));
  p.drawRect(QRectF(14 * s, 1 * s, 4 * s, 10 * s));
  p.end();
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace ui
