// Every dialog of the resource tables as the Qt toolkit shows it: no text clipped, Tab following
// the screen, a default button, the main window's mnemonics unique, read-only fields looking so.
// Run at the program's 8-point font and at a larger one; CMake runs it again at 144 dpi.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

#include "connection/search_result_text.h"
#include "platform/clock.h"
#include "resources/dialogs.h"
#include "resources/flow_settings_ids.h"
#include "resources/main_window_ids.h"
#include "resources/properties_ids.h"
#include "ui/dialog.h"
#include "ui/qt/qt_toolkit.h"

namespace {

// Opens a dialog with its table as it is, runs `check` on the shown window, closes it.
class Probe : public ui::Dialog {
 public:
  Probe(ui::QtToolkit& tk, const ui::DialogLayout& layout, std::function<void(QDialog&)> check)
      : ui::Dialog(tk, layout), tk_(tk), check_(std::move(check)) {}
  bool OnInitDialog() override {
    QTimer::singleShot(0, [this] {
      if (QDialog* w = tk_.WindowOf(*this)) check_(*w);
      EndDialog(ui::kIdCancel);
    });
    return true;
  }
  void OnClicked(int id) override { clicks.push_back(id); }
  std::vector<int> clicks;

 private:
  ui::QtToolkit& tk_;
  std::function<void(QDialog&)> check_;
};

QString Plain(QString text) {
  // What the window draws of a text with a mnemonic: the letter underlined, no '&'.
  return text.replace(QRegularExpression("&(.)"), "\\1");
}

struct LookFixture : ::testing::TestWithParam<int> {
  void SetUp() override {
    saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(GetParam());
    QApplication::setFont(font);
  }
  void TearDown() override { QApplication::setFont(saved); }

  // Runs `check` on every dialog of the tables.
  void EveryDialog(const std::function<void(int id, QDialog&)>& check) {
    int seen = 0;
    for (int id = 1; id < 1000; ++id) {
      const ui::DialogLayout* layout = res::FindDialog(id);
      if (!layout) continue;
      ++seen;
      Probe probe(tk, *layout, [&](QDialog& w) {
        SCOPED_TRACE("dialog " + std::to_string(id) + " at " + std::to_string(GetParam()) + " pt");
        check(id, w);
      });
      probe.DoModal();
    }
    EXPECT_GT(seen, 10);
  }

  QFont saved;
  platform::RealClock clock;
  ui::QtToolkit tk{clock};
};

TEST_P(LookFixture, NoTextIsClippedAndEveryControlLiesInsideItsDialog) {
  EveryDialog([](int, QDialog& w) {
    for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QFontMetrics fm = c->fontMetrics();
      QString what = c->metaObject()->className();
      if (auto* l = qobject_cast<QLabel*>(c)) {
        QString text = l->text();
        if (text.isEmpty()) continue;
        if (l->wordWrap()) {
          QRect need = fm.boundingRect(QRect(0, 0, l->width(), 100000), Qt::TextWordWrap, text);
          EXPECT_LE(need.height(), l->height()) << text.toStdString();
          for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            EXPECT_LE(fm.horizontalAdvance(word), l->width()) << text.toStdString();
        } else {
          EXPECT_LE(fm.horizontalAdvance(text), l->width()) << text.toStdString();
          EXPECT_LE(fm.height(), l->height()) << text.toStdString();
        }
      } else if (auto* b = qobject_cast<QPushButton*>(c)) {
        const QStyle* s = b->style();
        int room = s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
                   2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        EXPECT_LE(fm.horizontalAdvance(Plain(b->text())) + room, b->width())
            << b->text().toStdString();
        EXPECT_LE(fm.height(), b->height()) << b->text().toStdString();
      } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
        EXPECT_LE(fm.height(), b->height()) << b->text().toStdString();
      } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
        EXPECT_LE(fm.horizontalAdvance(g->title()), g->width()) << g->title().toStdString();
      }
      EXPECT_TRUE(w.rect().contains(c->geometry())) << what.toStdString();
    }
  });
}

// The group box a control lies in (the smallest around its centre), or nullptr.
QGroupBox* BoxOf(QDialog& w, QWidget* c) {
  QGroupBox* best = nullptr;
  for (QGroupBox* g : w.findChildren<QGroupBox*>()) {
    if (g == c || !g->geometry().contains(c->geometry().center())) continue;
    if (!best || g->width() * g->height() < best->width() * best->height()) best = g;
  }
  return best;
}

TEST_P(LookFixture, TabFollowsTheScreenAndEveryDialogHasADefaultButton) {
  EveryDialog([](int, QDialog& w) {
    std::vector<QWidget*> chain;
    for (QWidget* c = w.nextInFocusChain(); c != &w; c = c->nextInFocusChain()) {
      if ((c->focusPolicy() & Qt::TabFocus) && c->parentWidget() == &w) chain.push_back(c);
    }
    ASSERT_FALSE(chain.empty());
    // Within a group box, each next control lies below the one before or to its right.
    std::set<QGroupBox*> left_behind;
    for (size_t k = 0; k + 1 < chain.size(); ++k) {
      QRect a = chain[k]->geometry();
      QRect b = chain[k + 1]->geometry();
      QGroupBox* box_a = BoxOf(w, chain[k]);
      QGroupBox* box_b = BoxOf(w, chain[k + 1]);
      if (box_a == box_b) {
        bool below = b.top() >= a.top() + std::min(a.height(), b.height()) / 2;
        bool same_row_right = b.top() < a.bottom() && b.left() > a.left();
        EXPECT_TRUE(below || same_row_right)
            << chain[k]->metaObject()->className() << " at " << a.x() << "," << a.y() << " then "
            << chain[k + 1]->metaObject()->className() << " at " << b.x() << "," << b.y();
      } else {
        // A group box is visited as a whole: once left, Tab does not come back to it.
        if (box_a) left_behind.insert(box_a);
        EXPECT_FALSE(box_b && left_behind.count(box_b)) << box_b->title().toStdString();
      }
    }
    int defaults = 0;
    for (QPushButton* b : w.findChildren<QPushButton*>()) defaults += b->isDefault();
    EXPECT_EQ(defaults, 1);
  });
}

TEST_P(LookFixture, TheMainWindowsButtonsHaveMnemonicsOfTheirOwn) {
  Probe probe(tk, res::MainWindowDialog(), [](QDialog& w) {
    std::map<QString, QString> seen;
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
      if (qobject_cast<QRadioButton*>(b)) continue;
      if (qobject_cast<QCheckBox*>(b) && !b->isEnabled()) continue;  // shows a state only
      QKeySequence key = QKeySequence::mnemonic(b->text());
      ASSERT_FALSE(key.isEmpty()) << b->text().toStdString();
      QString k = key.toString();
      EXPECT_TRUE(seen.emplace(k, b->text()).second)
          << k.toStdString() << " twice: " << b->text().toStdString() << " and "
          << seen[k].toStdString();
    }
    EXPECT_GE(seen.size(), 15u);
  });
  probe.DoModal();
}

TEST_P(LookFixture, SystemInformationLooksReadOnlyAndTheDeviceNameEditable) {
  Probe* self = nullptr;
  Probe probe(tk, res::MainWindowDialog(), [&](QDialog& w) {
    std::vector<QLineEdit*> read_only, editable;
    for (QLineEdit* e : w.findChildren<QLineEdit*>()) {
      (e->isReadOnly() ? read_only : editable).push_back(e);
    }
    ASSERT_EQ(editable.size(), 1u) << "only the device name can be typed into";
    EXPECT_EQ(editable[0], tk.ControlWidget(*self, res::main_window::kDeviceName));
    QColor edit_white = editable[0]->palette().color(QPalette::Base);
    EXPECT_TRUE(editable[0]->focusPolicy() & Qt::TabFocus);
    ASSERT_GT(read_only.size(), 15u);
    for (QLineEdit* e : read_only) {
      EXPECT_NE(e->palette().color(QPalette::Base), edit_white);
      EXPECT_EQ(e->palette().color(QPalette::Base), w.palette().color(QPalette::Window));
      EXPECT_FALSE(e->focusPolicy() & Qt::TabFocus) << "Tab skips what cannot be changed";
    }
  });
  self = &probe;
  probe.DoModal();
}

// Return presses the default button (Connect), but in the device name field it presses Set name:
// what was typed there is meant for it.
TEST_P(LookFixture, ReturnPressesTheDefaultButtonOrTheButtonOfTheFieldsRow) {
  using namespace res::main_window;
  Probe* self = nullptr;
  auto press_return = [](QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  };
  Probe probe(tk, res::MainWindowDialog(), [&](QDialog& w) {
    self->Enable(kConnect);
    self->Enable(kSetName);
    press_return(tk.ControlWidget(*self, kDeviceName));
    press_return(&w);
  });
  self = &probe;
  probe.DoModal();
  EXPECT_EQ(probe.clicks, (std::vector<int>{kSetName, kConnect}));
}

// The widest lines the searches give in practice (a 15-character device name; a two-digit polling
// address) fit the result list with its arrow, so that sensors are told apart at a glance.
TEST_P(LookFixture, SearchResultLinesFitTheResultList) {
  using namespace res::properties;
  connection::HartSensor hart;
  hart.polling_address = 15;
  const uint8_t long_address[5] = {0x26, 0x06, 0xBC, 0x61, 0x4E};
  std::copy(long_address, long_address + 5, hart.long_address);
  const std::vector<std::string> lines = {
      connection::BluetoothResultLine(
          {0x001A7DDA7113ull, connection::MakeNameEntry("LUMEN_23051234Compressor hall")}),
      connection::BluetoothResultLine(
          {0x00DDDDDDDDDDull, connection::MakeNameEntry("LUMEN_88888888MMMMMMMMMM")}),
      connection::HartResultLine(hart)};
  Probe* self = nullptr;
  Probe probe(tk, res::PropertiesDialog(), [&](QDialog&) {
    self->Enable(kResult);
    for (const std::string& line : lines) self->AddItem(kResult, line);
    auto* combo = qobject_cast<QComboBox*>(tk.ControlWidget(*self, kResult));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    for (int i = 0; i < combo->count(); ++i) {
      QStyleOptionComboBox option;
      option.initFrom(combo);
      const QFontMetrics fm = combo->fontMetrics();
      const QSize text(fm.horizontalAdvance(combo->itemText(i)), fm.height());
      const QSize need =
          combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo);
      EXPECT_LE(need.width(), combo->width()) << combo->itemText(i).toStdString();
    }
  });
  self = &probe;
  probe.DoModal();
}

// A number the program shows has its unit right beside it, on the field's row: the hour counters
// and temperature extremes of the main window, the density, user offset and temperatures of the
// flow settings.
TEST_P(LookFixture, NumbersHaveTheirUnitsBesideThem) {
  struct Beside {
    int field;
    const char* unit;
  };
  namespace mw = res::main_window;
  namespace fs = res::flow_settings;
  const struct {
    const ui::DialogLayout& layout;
    std::vector<Beside> fields;
  } kDialogs[] = {
      {res::MainWindowDialog(),
       {{mw::kOperatingHours, "h"},
        {mw::kSinceLastReset, "h"},
        {mw::kMaxAmbientTemp, "°C"},
        {mw::kMinAmbientTemp, "°C"},
        {mw::kMaxMediumTemp, "°C"},
        {mw::kMinMediumTemp, "°C"}}},
      {res::FlowSettingsDialog(),
       {{fs::kDensity, "kg/s per m3/h"},
        {fs::kUserOffset, "mV"},
        {fs::kReferenceTemperature, "°C"},
        {fs::kProcessTemperature, "°C"},
        {fs::kInletTemperature, "°C"}}},
  };
  for (const auto& d : kDialogs) {
    Probe* self = nullptr;
    Probe probe(tk, d.layout, [&](QDialog& w) {
      for (const Beside& b : d.fields) {
        QWidget* field = tk.ControlWidget(*self, b.field);
        ASSERT_NE(field, nullptr) << b.field;
        EXPECT_FALSE(field->isHidden()) << b.field;
        const QRect f = field->geometry();
        // The nearest label right of the field whose middle lies on the field's row.
        QLabel* unit = nullptr;
        for (QLabel* l : w.findChildren<QLabel*>()) {
          const QRect r = l->geometry();
          if (r.left() < f.right() || r.center().y() < f.top() || r.center().y() > f.bottom())
            continue;
          if (!unit || r.left() < unit->geometry().left()) unit = l;
        }
        ASSERT_NE(unit, nullptr) << b.field;
        EXPECT_EQ(unit->text().toStdString(), b.unit) << b.field;
        EXPECT_LT(unit->geometry().left() - f.right(), unit->fontMetrics().height()) << b.field;
      }
    });
    self = &probe;
    probe.DoModal();
  }
}

// A group of radio buttons is one stop of Tab, at its checked button, and the arrow keys move
// within the group, checking the button they reach (the dialog hears it as a click): real key
// presses in every dialog that has such a group. Once each button was a stop of its own.
TEST_P(LookFixture, ARadioGroupIsOneTabStopWithTheArrowKeysInside) {
  int groups_tried = 0;
  for (int id = 1; id < 1000; ++id) {
    const ui::DialogLayout* layout = res::FindDialog(id);
    if (!layout) continue;
    Probe* self = nullptr;
    Probe probe(tk, *layout, [&](QDialog& w) {
      SCOPED_TRACE("dialog " + std::to_string(id) + " at " + std::to_string(GetParam()) + " pt");
      // Every group shown and enabled (some are only for one model), its last button checked as
      // the program checks the sensor's choice: Tab must enter the group there, not at the first
      // button (which Qt reaches first when nothing moved the group's stop).
      std::map<QButtonGroup*, std::vector<int>> groups;
      for (const ui::ControlLayout& c : layout->controls) {
        if (c.kind != ui::Kind::kRadioButton) continue;
        self->Show(c.id, true);
        self->Enable(c.id, true);
        auto* b = qobject_cast<QRadioButton*>(tk.ControlWidget(*self, c.id));
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->group(), nullptr) << b->text().toStdString();
        groups[b->group()].push_back(c.id);
      }
      if (groups.empty()) return;
      for (auto& [group, ids] : groups)
        for (int member : ids) self->SetCheck(member, member == ids.back());
      w.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

      ASSERT_NE(QApplication::focusWidget(), nullptr);
      // Tab twice round the window: each group is reached at its checked button only.
      int stops = 0;
      for (QWidget* c = w.nextInFocusChain(); c != &w; c = c->nextInFocusChain())
        stops += (c->focusPolicy() & Qt::TabFocus) != 0;
      std::map<QButtonGroup*, std::set<QAbstractButton*>> reached;
      for (int k = 0; k < 2 * stops + 2; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (auto* b = qobject_cast<QRadioButton*>(QApplication::focusWidget()))
          reached[b->group()].insert(b);
      }
      for (auto& [group, ids] : groups) {
        QAbstractButton* checked = group->checkedButton();
        ASSERT_NE(checked, nullptr);
        EXPECT_EQ(reached[group], std::set<QAbstractButton*>{checked})
            << "group of " << checked->text().toStdString();
      }

      // The arrow key towards the group's next button moves there and checks it; the opposite
      // key goes back.
      for (auto& [group, ids] : groups)
        for (int member : ids) self->SetCheck(member, member == ids.front());
      for (auto& [group, ids] : groups) {
        if (ids.size() < 2) continue;
        ++groups_tried;
        QWidget* first = tk.ControlWidget(*self, ids[0]);
        QWidget* second = tk.ControlWidget(*self, ids[1]);
        const bool across = second->x() > first->x() + first->width() / 2;
        first->setFocus();
        self->clicks.clear();
        QTest::keyClick(first, across ? Qt::Key_Right : Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), second) << ids[1];
        EXPECT_TRUE(self->IsChecked(ids[1]));
        EXPECT_FALSE(self->IsChecked(ids[0]));
        EXPECT_EQ(self->clicks, std::vector<int>{ids[1]});
        QTest::keyClick(second, across ? Qt::Key_Left : Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(), first) << ids[0];
        EXPECT_TRUE(self->IsChecked(ids[0]));
        EXPECT_FALSE(self->IsChecked(ids[1]));
      }
    });
    self = &probe;
    probe.DoModal();
  }
  EXPECT_GE(groups_tried, 8);
}

INSTANTIATE_TEST_SUITE_P(Fonts, LookFixture, ::testing::Values(8, 12),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
