#pragma once
#include <QIcon>

namespace ui {
// The application icon: a flow arrow through a pipe, drawn at start-up.
QIcon AppIcon();
}  // namespace ui
