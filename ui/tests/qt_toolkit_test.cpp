#include "ui/qt/qt_toolkit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/descriptor_watch.h"
#include "transport/countdown.h"
#include "ui/tests/test_dialog.h"

namespace ui {
namespace {

struct QtFixture : ::testing::Test {
  platform::RealClock clock;
  QtToolkit tk{clock};
};

template <typename W>
W* Widget(QtToolkit& tk, Dialog& d, int id) {
  return qobject_cast<W*>(tk.ControlWidget(d, id));
}

TEST_F(QtFixture, WidgetsFollowTheModelAndUserActionsReachTheHandlers) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [&](test::SampleDialog& d) {
    d.AddItem(18, "one");
    d.AddItem(18, "two");
    d.SetText(17, "shown");
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(tk.WindowOf(dlg)->windowTitle(), "Sample");
      EXPECT_FALSE(Widget<QPushButton>(tk, dlg, 11)->isEnabled());
      EXPECT_FALSE(Widget<QLineEdit>(tk, dlg, 20)->isVisibleTo(tk.WindowOf(dlg)));
      EXPECT_EQ(Widget<QLineEdit>(tk, dlg, 17)->text(), "shown");
      EXPECT_EQ(Widget<QComboBox>(tk, dlg, 18)->count(), 2);
      Widget<QPushButton>(tk, dlg, 10)->click();
      Widget<QCheckBox>(tk, dlg, 12)->click();
      Widget<QRadioButton>(tk, dlg, 13)->click();
      Widget<QRadioButton>(tk, dlg, 14)->click();
      Widget<QLineEdit>(tk, dlg, 16)->setFocus();
      emit Widget<QLineEdit>(tk, dlg, 16)->textEdited("42");
      emit Widget<QComboBox>(tk, dlg, 18)->activated(1);
      dlg.Enable(11, true);
      EXPECT_TRUE(Widget<QPushButton>(tk, dlg, 11)->isEnabled());
      Widget<QPushButton>(tk, dlg, kIdOk)->click();
    });
  };
  EXPECT_EQ(dlg.DoModal(), kIdOk);
  EXPECT_EQ(dlg.events, (std::vector<std::string>{"init", "click 10", "click 12", "click 13",
                                                  "click 14", "edit 16 42", "sel 18 1"}));
  EXPECT_TRUE(dlg.IsChecked(12));
  EXPECT_FALSE(dlg.IsChecked(13));
  EXPECT_TRUE(dlg.IsChecked(14));
  EXPECT_EQ(dlg.GetText(18), "two");
}

// Alt with a letter that no button carries types nothing into the field that has the focus; the
// letter alone, with Shift, and AltGr's characters (sent as Ctrl+Alt by some keyboards) still do.
TEST_F(QtFixture, AltWithALetterTypesNothingIntoAField) {
  static const DialogLayout kLayout{900,
                                    "Keys",
                                    120,
                                    40,
                                    {{1, Kind::kEdit, "", {5, 5, 100, 12}},
                                     {kIdCancel, Kind::kPushButton, "Cancel", {5, 22, 40, 14}}}};
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    const char* typed;
  };
  const Key kKeys[] = {
      {Qt::Key_Z, Qt::AltModifier, "z", ""},
      {Qt::Key_Z, Qt::AltModifier | Qt::ShiftModifier, "Z", ""},
      {Qt::Key_5, Qt::AltModifier, "5", ""},
      {Qt::Key_Z, Qt::NoModifier, "z", "z"},
      {Qt::Key_Z, Qt::ShiftModifier, "Z", "Z"},
      {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", "@"},
  };
  for (const Key& k : kKeys) {
    test::SampleDialog dlg(tk, kLayout);
    std::string typed;
    dlg.on_init = [&](test::SampleDialog&) {
      QTimer::singleShot(0, [&] {
        auto* edit = Widget<QLineEdit>(tk, dlg, 1);
        edit->setFocus();
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, QString::fromUtf8(k.text));
        QApplication::sendEvent(edit, &press);
        typed = edit->text().toStdString();
        Widget<QPushButton>(tk, dlg, kIdCancel)->click();
      });
    };
    dlg.DoModal();
    EXPECT_EQ(typed, k.typed) << "key text " << k.text << ", modifiers " << k.mods.toInt();
  }
}

// A window beside a modal one: shown at once in front of its owner, not modal itself, its list
// following the model as lines come and go, and gone when it ends.
TEST_F(QtFixture, AModelessDialogShowsBesideItsOwnerAndItsListFollowsTheModel) {
  test::SampleDialog owner(tk);
  test::SampleDialog log(tk, test::LogLayout());
  auto shown = [&] {
    std::vector<std::string> texts;
    auto* list = Widget<QListWidget>(tk, log, 30);
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    return texts;
  };
  auto model = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < log.ItemCount(30); ++i) texts.push_back(log.ItemText(30, i));
    return texts;
  };
  owner.on_init = [&](test::SampleDialog&) {
    QTimer::singleShot(0, [&] {
      log.ShowModeless(owner);
      QDialog* w = tk.WindowOf(log);
      ASSERT_NE(w, nullptr);
      EXPECT_TRUE(w->isVisible());
      EXPECT_FALSE(w->isModal());
      EXPECT_EQ(w->parentWidget(), tk.WindowOf(owner));
      std::vector<std::string> lines;
      for (int i = 0; i < 40; ++i) lines.push_back("line " + std::to_string(i));
      // A few at a time (the list shows the change), then more than half of it at once (the
      // list is built again): the widget always holds what the model holds.
      log.AppendItems(30, {lines.begin(), lines.begin() + 10}, 16);
      EXPECT_EQ(shown(), model());
      log.AppendItems(30, {lines.begin() + 10, lines.begin() + 18}, 16);
      EXPECT_EQ(shown(), model());
      EXPECT_EQ(shown().front(), "line 2");
      log.AppendItems(30, {lines.begin() + 18, lines.end()}, 16);
      EXPECT_EQ(shown(), model());
      EXPECT_EQ(shown().front(), "line 24");
      EXPECT_EQ(Widget<QListWidget>(tk, log, 30)->font().fixedPitch(),
                QFontDatabase::systemFont(QFontDatabase::FixedFont).fixedPitch());
      // Shown again while open (its button pressed once more): the same window, in front.
      tk.WindowOf(owner)->activateWindow();
      QCoreApplication::processEvents();
      log.ShowModeless(owner);
      QCoreApplication::processEvents();
      EXPECT_EQ(tk.WindowOf(log), w);
      EXPECT_EQ(QApplication::activeWindow(), w);
      EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "init"), 1);
      log.events.clear();  // taking the focus may select the list's first line
      Widget<QPushButton>(tk, log, 31)->click();
      w->close();  // the close box
      EXPECT_FALSE(log.IsOpen());
      EXPECT_EQ(tk.WindowOf(log), nullptr);
      owner.EndDialog(kIdOk);
    });
  };
  EXPECT_EQ(owner.DoModal(), kIdOk);
  EXPECT_EQ(log.events, (std::vector<std::string>{"click 31"}));
}

// A resizable window: made larger, its list takes the room and the buttons keep to their edges;
// it never gets smaller than its table. A fixed one keeps its size. Lines are coloured by their
// direction.
TEST_F(QtFixture, AResizableWindowGivesItsListTheRoomAndColoursTrafficLines) {
  test::SampleDialog owner(tk);
  test::SampleDialog log(tk, test::ResizableLogLayout());
  owner.on_init = [&](test::SampleDialog&) {
    QTimer::singleShot(0, [&] {
      log.ShowModeless(owner);
      QDialog* w = tk.WindowOf(log);
      ASSERT_NE(w, nullptr);
      QWidget* list = tk.ControlWidget(log, 30);
      QWidget* mark = tk.ControlWidget(log, 31);
      QWidget* close = tk.ControlWidget(log, kIdOk);
      const QSize first = w->size();
      const QRect list0 = list->geometry(), mark0 = mark->geometry(), close0 = close->geometry();
      EXPECT_EQ(w->minimumSize(), first);
      EXPECT_NE(w->maximumSize(), first);
      w->resize(first + QSize(150, 90));
      QCoreApplication::processEvents();
      EXPECT_EQ(list->geometry(), list0.adjusted(0, 0, 150, 90));
      EXPECT_EQ(mark->geometry(), mark0.translated(0, 90));
      EXPECT_EQ(close->geometry(), close0.translated(150, 90));
      w->resize(first - QSize(50, 50));
      QCoreApplication::processEvents();
      EXPECT_GE(w->width(), first.width());
      EXPECT_GE(w->height(), first.height());
      EXPECT_EQ(list->geometry(), list0);

      log.AppendItems(30, {"10 HART > FF 82", "20 HART < FF 86", "30 note"}, 100);
      auto* lw = Widget<QListWidget>(tk, log, 30);
      ASSERT_EQ(lw->count(), 3);
      const QColor sent = lw->item(0)->foreground().color();
      const QColor received = lw->item(1)->foreground().color();
      EXPECT_NE(sent, received);
      EXPECT_NE(sent, lw->item(2)->foreground().color());
      EXPECT_EQ(lw->item(2)->foreground().style(), Qt::NoBrush);
      w->close();
      owner.EndDialog(kIdOk);
    });
  };
  EXPECT_EQ(owner.DoModal(), kIdOk);
  // The sample dialog is not resizable.
  EXPECT_FALSE(test::SampleLayout().resizable);
}

TEST_F(QtFixture, TheCloseBoxGoesToTheDialogAndTimersRun) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [](test::SampleDialog& d) { d.SetTimer(5, 20); };
  dlg.on_timer = [&](test::SampleDialog& d, int) {
    if (d.events.size() == 3) tk.WindowOf(d)->close();
  };
  EXPECT_EQ(dlg.DoModal(), kIdCancel);
  EXPECT_EQ(dlg.events.size(), 3u);
}

TEST_F(QtFixture, MessageBoxShowsTextIconAndButtonsAndReturnsTheChoice) {
  QString seen_text;
  QMessageBox::Icon seen_icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen_text = box->text();
    seen_icon = box->icon();
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(tk.Show("No device found\xEF\xBC\x81", platform::MbIcon::kWarning,
                    platform::MbButtons::kOkCancel),
            platform::MbAnswer::kCancel);
  EXPECT_EQ(seen_text, QString::fromUtf8("No device found\xEF\xBC\x81"));
  EXPECT_EQ(seen_icon, QMessageBox::Warning);
}

// A box raised while a dialog opens (from its initialisation, before it is on the screen) goes
// over the window the user sees, not to a corner of the screen.
TEST_F(QtFixture, AMessageBoxFromAnOpeningDialogGoesOverTheWindowBeneath) {
  test::SampleDialog outer(tk);
  QWidget* box_parent = nullptr;
  QWidget* outer_window = nullptr;
  QPoint box_centre;
  QRect outer_frame;
  outer.on_init = [&](test::SampleDialog&) {
    QTimer::singleShot(0, [&] {
      test::SampleDialog inner(tk);
      inner.on_init = [&](test::SampleDialog& d) {
        QTimer::singleShot(0, [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          ASSERT_NE(box, nullptr);
          box_parent = box->parentWidget();
          box_centre = box->frameGeometry().center();
          outer_window = tk.WindowOf(outer);
          outer_frame = outer_window->frameGeometry();
          box->button(QMessageBox::Ok)->click();
        });
        d.MessageBox("Port not found");
        d.EndDialog(kIdCancel);
      };
      inner.DoModal();
      outer.EndDialog(kIdOk);
    });
  };
  outer.DoModal();
  ASSERT_NE(box_parent, nullptr);
  EXPECT_EQ(box_parent, outer_window);
  EXPECT_TRUE(outer_frame.contains(box_centre))
      << box_centre.x() << "," << box_centre.y() << " outside " << outer_frame.x() << ","
      << outer_frame.y() << " " << outer_frame.width() << "x" << outer_frame.height();
}

// Numbers line up on the right: digits-only fields always, other fields when the program puts a
// number there; identifiers padded with zeros and texts stay on the left.
TEST_F(QtFixture, NumbersAreRightAlignedTextsAndIdentifiersLeft) {
  test::SampleDialog dlg(tk);
  std::vector<std::pair<std::string, bool>> seen;
  dlg.on_init = [&](test::SampleDialog& d) {
    QTimer::singleShot(0, [&] {
      auto right = [&](int id) {
        return bool(Widget<QLineEdit>(tk, d, id)->alignment() & Qt::AlignRight);
      };
      EXPECT_TRUE(right(16)) << "digits only";
      for (const char* text : {"12.5", "-0.25", "1,5", "0", "00a3", "0041", "2024-05-01", "V1.2"}) {
        d.SetText(17, text);
        seen.push_back({text, right(17)});
      }
      d.EndDialog(kIdOk);
    });
  };
  dlg.DoModal();
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"12.5", true},
                                                             {"-0.25", true},
                                                             {"1,5", true},
                                                             {"0", true},
                                                             {"00a3", false},
                                                             {"0041", false},
                                                             {"2024-05-01", false},
                                                             {"V1.2", false}}));
}

// A text the program sets later gets its room too, and its neighbour moves aside.
TEST_F(QtFixture, ALongerTextSetWhileOpenMakesRoomForItself) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [&](test::SampleDialog& d) {
    QTimer::singleShot(0, [&] {
      auto* go = Widget<QPushButton>(tk, d, 10);
      auto* off = Widget<QPushButton>(tk, d, 11);
      int gap = off->x() - go->geometry().right();
      int window_width = tk.WindowOf(d)->width();
      d.SetText(10, "Start the long recording now");
      int need = go->fontMetrics().horizontalAdvance(go->text().remove('&'));
      EXPECT_GT(go->width(), need);
      EXPECT_EQ(off->x() - go->geometry().right(), gap);
      EXPECT_GT(tk.WindowOf(d)->width(), window_width);
      d.EndDialog(kIdOk);
    });
  };
  dlg.DoModal();
}

TEST_F(QtFixture, WaitsKeepTheWindowAlive) {
  test::SampleDialog dlg(tk);
  dlg.on_init = [&](test::SampleDialog& d) {
    d.SetTimer(9, 10);
    QTimer::singleShot(0, [&] {
      // A 200 ms wait in a handler: timers keep running meanwhile.
      EXPECT_TRUE(transport::WaitPumpingMs(clock, tk.Pump(), 200));
      d.KillTimer(9);
      d.EndDialog(kIdOk);
    });
  };
  dlg.DoModal();
  EXPECT_GE(dlg.events.size(), 10u);
}

// Waits on `fd` for `total_ms` as the transport's loops do, again after each handled message:
// how the wait ended and after how many ms; `turns` counts the waits.
std::pair<platform::WaitResult, long> WaitOut(platform::MessagePump& pump, int fd, int total_ms,
                                              int& turns) {
  using Ms = std::chrono::milliseconds;
  auto start = std::chrono::steady_clock::now();
  turns = 0;
  for (;;) {
    auto spent = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    ++turns;
    auto r = pump.WaitForEvent(fd, std::max<int>(0, total_ms - static_cast<int>(spent.count())));
    if (r != platform::WaitResult::kMessage) return {r, static_cast<long>(spent.count())};
  }
}

// The pump's own wait ends on input, on its timer or on a window event, and does not wake
// in between. Like the transport's loops, the test waits again after a handled message.
TEST_F(QtFixture, TheWaitEndsOnInputTimeOrAWindowEventOnly) {
  using platform::WaitResult;
  using Ms = std::chrono::milliseconds;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  platform::MessagePump& pump = tk.Pump();
  int turns = 0;
  auto wait = [&](int fd, int total_ms) { return WaitOut(pump, fd, total_ms, turns); };

  auto [r1, ms1] = wait(fds[0], 150);
  EXPECT_EQ(r1, WaitResult::kTimedOut);
  EXPECT_LT(turns, 5);

  QTimer::singleShot(30, [&] { ASSERT_EQ(write(fds[1], "x", 1), 1); });
  auto [r2, ms2] = wait(fds[0], 2000);
  EXPECT_EQ(r2, WaitResult::kReadable);
  EXPECT_LT(ms2, 1000);
  EXPECT_LT(turns, 5);
  // Input already waiting ends the wait at once.
  EXPECT_EQ(wait(fds[0], 2000).first, WaitResult::kReadable);
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);

  bool handled = false;
  QTimer::singleShot(30, [&] { handled = true; });
  auto start = std::chrono::steady_clock::now();
  while (!handled && pump.WaitForEvent(-1, 2000) != WaitResult::kTimedOut) {
  }
  EXPECT_TRUE(handled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(1000));
  close(fds[0]);
  close(fds[1]);
}

// The notifier of the descriptor last waited on stays on between waits. Input that comes while
// nobody waits must not keep the event loop busy, a wait on time alone must not end for it, and
// a descriptor closed after the notice leaves no watch behind on its number.
TEST_F(QtFixture, TheWatchKeptBetweenWaitsNeitherSpinsNorOutlivesItsDescriptor) {
  using platform::WaitResult;
  struct SocketActivations : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::SockAct) ++count;
      return false;
    }
  } activations;
  qApp->installEventFilter(&activations);
  std::vector<std::string> warnings;
  static std::vector<std::string>* seen;
  seen = &warnings;
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        seen->push_back(text.toStdString());
      });
  auto run_loop_ms = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };
  platform::MessagePump& pump = tk.Pump();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int turns = 0;

  EXPECT_EQ(WaitOut(pump, fds[0], 20, turns).first, WaitResult::kTimedOut);
  ASSERT_EQ(write(fds[1], "x", 1), 1);  // comes while nobody waits, and stays unread
  activations.count = 0;
  run_loop_ms(150);
  EXPECT_LE(activations.count, 1);
  auto [r, ms] = WaitOut(pump, -1, 60, turns);
  EXPECT_EQ(r, WaitResult::kTimedOut);
  EXPECT_LT(turns, 5);
  EXPECT_EQ(WaitOut(pump, fds[0], 2000, turns).first, WaitResult::kReadable);
  char c;
  ASSERT_EQ(read(fds[0], &c, 1), 1);

  // Watched (the last wait timed out), then closed after the notice; the loop then polls no
  // stale number and the next file with that number wakes nothing.
  EXPECT_EQ(WaitOut(pump, fds[0], 20, turns).first, WaitResult::kTimedOut);
  platform::NoteDescriptorClosing(fds[0]);
  close(fds[0]);
  close(fds[1]);
  run_loop_ms(50);
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "y", 1), 1);
  activations.count = 0;
  run_loop_ms(100);
  EXPECT_EQ(activations.count, 0);
  close(fds[0]);
  close(fds[1]);
  qInstallMessageHandler(previous);
  qApp->removeEventFilter(&activations);
  for (const std::string& w : warnings) ADD_FAILURE() << w;
}

}  // namespace
}  // namespace ui
