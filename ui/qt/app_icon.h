#pragma once
#include <QIcon>
#include <QImage>

namespace ui {
// The application icon: a flow arrow through a pipe, drawn at start-up.
QIcon AppIcon();
// The same drawing at `size` x `size` pixels (also rendered into the package's icon theme).
QImage AppIconImage(int size);
}  // namespace ui
