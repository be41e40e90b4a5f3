#pragma once
// What the Qt toolkit's own files share: the window of an open dialog with its widgets, the
// dialog widget that hands window events to the dialog, and the text conversions. Only for the
// files of ui/qt/qt_*.cpp.
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QResizeEvent>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_geometry.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_toolkit.h"

class QTimer;

namespace ui {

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

}  // namespace ui
