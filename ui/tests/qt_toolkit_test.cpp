#include "ui/qt/qt_toolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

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

}  // namespace
}  // namespace ui
