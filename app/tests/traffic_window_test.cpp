// The traffic window: every request and reply of a session against the virtual sensor in virtual
// time, shown live beside the main window, with Pause, Clear and Save; and its view of a ring
// that drops lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/tests/main_window_fixture.h"
#include "app/traffic_dlg.h"
#include "resources/dialogs.h"
#include "resources/traffic_ids.h"
#include "transport/traffic.h"

namespace app {
namespace {

namespace tw = res::traffic_window;

// The lines the window shows, without their notes: as --traffic prints them.
std::vector<std::string> Shown(const ui::Dialog& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.ItemCount(tw::kLines); ++i) {
    const std::string text = d.ItemText(tw::kLines, i);
    out.push_back(text.substr(0, text.find(kNoteSeparator)));
  }
  return out;
}

// The notes the window shows after the lines ("" where a line has none).
std::vector<std::string> Notes(const ui::Dialog& d) {
  std::vector<std::string> out;
  for (int i = 0; i < d.ItemCount(tw::kLines); ++i) {
    const std::string text = d.ItemText(tw::kLines, i);
    const size_t at = text.find(kNoteSeparator);
    out.push_back(at == std::string::npos ? "" : text.substr(at + std::strlen(kNoteSeparator)));
  }
  return out;
}

std::vector<std::string> Kept(const recording::TrafficLog& log) {
  std::vector<std::string> out;
  for (size_t i = 0; i < log.size(); ++i) out.push_back(log.at(i));
  return out;
}

struct TrafficWindowTest : MainWindowTest {
  // What --traffic would print, seen by a watcher the program had before the main window.
  std::vector<std::string> printed;
  TrafficWindowTest() {
    w.transport.traffic = [this](const transport::TrafficRecord& r) {
      printed.push_back(transport::FormatTraffic(r));
    };
  }
  Steps Connected() {
    sensors.ServiceKit(4, 1);
    UseServiceKit(0);
    return ToggleConnection();
  }
  CTrafficDlg& Window() { return *dlg->traffic_window(); }
  // Lets `ms` pass, then until the view has taken the last lines (a quarter second at most).
  Step WaitSettled(int ms) {
    return [this, ms](ui::HeadlessToolkit& tk) {
      tk.Wait(ms);
      for (int i = 0; i < 100 && dlg->traffic_window() && Window().refresh_pending(); ++i)
        tk.Wait(5);
      ASSERT_FALSE(dlg->traffic_window() && Window().refresh_pending());
    };
  }
  // A step on the traffic window, which lies beside the main window, not on top of it.
  Step OnTraffic(std::function<void(CTrafficDlg&)> f) {
    return OnMain([this, f](CVelmorDlg&) {
      ASSERT_NE(dlg->traffic_window(), nullptr);
      ASSERT_TRUE(Window().IsOpen());
      f(Window());
    });
  }
};

TEST_F(TrafficWindowTest, ShowsEveryRequestAndReplyLiveAsTrafficPrintsThem) {
  size_t lines_at_open = 0;
  Run(Connected() +
      Steps{OnMain([&](CVelmorDlg& d) {
              // Collected from the start, before any window showed them.
              ASSERT_FALSE(printed.empty());
              EXPECT_EQ(Kept(d.traffic_log()), printed);
            }),
            Click(kTraffic), OnTraffic([&](CTrafficDlg& t) {
              // Opened beside the main window, not modal: the main window stays on top of the
              // stack and takes the next clicks.
              EXPECT_EQ(w.toolkit.Topmost(), dlg.get());
              EXPECT_EQ(w.toolkit.Modeless(), std::vector<ui::Dialog*>{&t});
              EXPECT_EQ(Shown(t), printed);
              // Each line says what it is: the connect's first request is the identify, and
              // each reply is named after its request.
              const std::vector<std::string> notes = Notes(t);
              ASSERT_FALSE(notes.empty());
              for (const std::string& n : notes) EXPECT_FALSE(n.empty());
              EXPECT_NE(std::find(notes.begin(), notes.end(), "identify"), notes.end());
              EXPECT_NE(std::find(notes.begin(), notes.end(), "reply to identify"), notes.end());
              lines_at_open = printed.size();
              EXPECT_EQ(t.GetText(tw::kStatus), std::to_string(printed.size()) + " lines.");
            }),
            Click(kOnOff), WaitSettled(5000), OnTraffic([&](CTrafficDlg& t) {
              // The poll's requests and replies came in while the window was open.
              EXPECT_GT(printed.size(), lines_at_open);
              EXPECT_EQ(Shown(t), printed);
              EXPECT_EQ(t.GetText(tw::kStatus), std::to_string(printed.size()) + " lines.");
              const auto sent = std::count_if(
                  printed.begin() + lines_at_open, printed.end(), [](const std::string& l) {
                    return l.find(" service-kit > ") != std::string::npos;
                  });
              const auto received = std::count_if(
                  printed.begin() + lines_at_open, printed.end(), [](const std::string& l) {
                    return l.find(" service-kit < ") != std::string::npos;
                  });
              EXPECT_GE(sent, 1);
              EXPECT_GE(received, 1);
            }),
            Click(kOnOff)} +
      ToggleConnection());
  // Closed with the main window.
  EXPECT_FALSE(Window().IsOpen());
  EXPECT_NE(w.transcript.str().find("open 241 \"Traffic\""), std::string::npos);
  EXPECT_NE(w.transcript.str().find("close 241 "), std::string::npos);
  EXPECT_TRUE(Window().missing_ids().empty());
}

// The view takes new lines at its next refresh, a quarter of a second after the first of them,
// all at once.
TEST_F(TrafficWindowTest, NewLinesReachTheViewWithinAQuarterSecond) {
  size_t before = 0;
  Run(Connected() +
      Steps{Click(kTraffic), OnTraffic([&](CTrafficDlg& t) { before = Shown(t).size(); }),
            Click(kOnOff),
            [&](ui::HeadlessToolkit& tk) {
              // The first poll runs a few seconds after On.
              for (int ms = 0; ms < 6000 && printed.size() == before; ms += 10) tk.Wait(10);
              ASSERT_GT(printed.size(), before);
              tk.Wait(CTrafficDlg::kRefreshMs);
              EXPECT_EQ(Shown(Window()), printed);
            },
            Click(kOnOff)} +
      ToggleConnection());
}

TEST_F(TrafficWindowTest, PauseHoldsTheViewWhileCollectingAndClearEmptiesBoth) {
  std::vector<std::string> frozen;
  Run(Connected() +
      Steps{Click(kTraffic), Click(kOnOff), WaitSettled(3000), OnTraffic([&](CTrafficDlg& t) {
              EXPECT_TRUE(t.UserClick(tw::kPause));
              EXPECT_TRUE(t.paused());
              frozen = Shown(t);
              EXPECT_EQ(frozen, printed);
            }),
            WaitSettled(4500), OnTraffic([&](CTrafficDlg& t) {
              EXPECT_EQ(Shown(t), frozen);
              EXPECT_GT(printed.size(), frozen.size());
              EXPECT_EQ(Kept(dlg->traffic_log()), printed);  // still collecting
              const std::string waiting = std::to_string(printed.size() - frozen.size());
              EXPECT_EQ(t.GetText(tw::kStatus), "Paused, still collecting: " + waiting +
                                                    " new lines not shown. " +
                                                    std::to_string(printed.size()) + " lines.");
              // Unpaused, it catches up at once.
              EXPECT_TRUE(t.UserClick(tw::kPause));
              EXPECT_FALSE(t.paused());
              EXPECT_EQ(Shown(t), printed);
              // Clear empties the view and the ring; what comes next is shown again.
              EXPECT_TRUE(t.UserClick(tw::kClear));
              EXPECT_TRUE(Shown(t).empty());
              EXPECT_EQ(dlg->traffic_log().size(), 0u);
              EXPECT_EQ(t.GetText(tw::kStatus), "0 lines.");
              printed.clear();
            }),
            WaitSettled(4500), OnTraffic([&](CTrafficDlg& t) {
              ASSERT_FALSE(printed.empty());
              EXPECT_EQ(Shown(t), printed);
            }),
            Click(kOnOff)} +
      ToggleConnection());
}

TEST_F(TrafficWindowTest, SaveWritesTheLinesCollectedAsPlainText) {
  Run(Connected() +
      Steps{Click(kTraffic), Click(kOnOff), Wait(3000), OnTraffic([&](CTrafficDlg& t) {
              // Paused: the file still gets every line collected.
              t.UserClick(tw::kPause);
            }),
            Wait(2500), Click(kOnOff), OnTraffic([&](CTrafficDlg& t) {
              w.toolkit.QueueFile("traffic.txt");
              EXPECT_TRUE(t.UserClick(tw::kSave));
              // Cancelled: nothing written, nothing said.
              EXPECT_TRUE(t.UserClick(tw::kSave));
            })} +
      ToggleConnection());
  ASSERT_EQ(w.toolkit.file_choices().size(), 2u);
  EXPECT_EQ(w.toolkit.file_choices()[0].title, "Save traffic");
  EXPECT_EQ(w.toolkit.file_choices()[0].filter, "Text files (*.txt)");
  std::ifstream in("traffic.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Up to the moment of Save: the disconnect's traffic came later.
  ASSERT_LE(lines.size(), printed.size());
  EXPECT_EQ(lines, std::vector<std::string>(printed.begin(), printed.begin() + lines.size()));
  EXPECT_GT(lines.size(), 10u);
  const auto messages = w.toolkit.MessageTexts();
  ASSERT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.find("traffic.txt") != m.npos; }),
            1);
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "The traffic (" + std::to_string(lines.size()) +
                          " lines) was saved to traffic.txt."),
            messages.end());
}

// --- the window over a small ring, without a sensor -----------------------------------------

struct Owner : ui::Dialog {
  explicit Owner(ui::Toolkit& tk) : ui::Dialog(tk, res::MainWindowDialog()) {}
};

struct SmallRing : ::testing::Test {
  vtest::AppWorld w;
  recording::TrafficLog log{4};
  bool exchange = false;
  CTrafficDlg window{w.toolkit, log, [this] { return exchange; }};
  Owner owner{w.toolkit};

  void Add(int from, int to) {
    for (int i = from; i < to; ++i) log.Append(std::to_string(i));
    window.LinesAdded();
  }
  // Runs `body` with the traffic window open beside its owner.
  void WithWindow(std::function<void(ui::HeadlessToolkit&)> body) {
    w.Step([&, body](ui::HeadlessToolkit& t) {
      window.ShowModeless(owner);
      body(t);
      window.EndDialog(ui::kIdCancel);
    });
    w.Step([](ui::HeadlessToolkit& t) { t.Quit(); });
    owner.DoModal();
  }
};

TEST_F(SmallRing, TheViewHoldsWhatTheRingKeepsAndSaysHowManyWereDropped) {
  WithWindow([&](ui::HeadlessToolkit& t) {
    Add(0, 3);
    t.Wait(CTrafficDlg::kRefreshMs);
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(window.GetText(tw::kStatus), "3 lines.");
    Add(3, 6);  // the ring drops 0 and 1; the view drops them too
    t.Wait(CTrafficDlg::kRefreshMs);
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(window.GetText(tw::kStatus), "4 lines, 2 older lines dropped (the last 4 are kept).");
    // Paused while more than the ring holds goes by: the view starts again from the ring,
    // without a hole.
    window.UserClick(tw::kPause);
    Add(6, 15);
    t.Wait(CTrafficDlg::kRefreshMs);
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(window.GetText(tw::kStatus),
              "Paused, still collecting: 9 new lines not shown. 4 lines, 11 older lines "
              "dropped (the last 4 are kept).");
    window.UserClick(tw::kPause);
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"11", "12", "13", "14"}));
  });
}

// The file chooser runs a loop of its own: asked for during an exchange with the sensor, it
// opens when the exchange is over, so that it never holds a reply up.
TEST_F(SmallRing, SaveDuringAnExchangeWaitsForItsEnd) {
  WithWindow([&](ui::HeadlessToolkit& t) {
    Add(0, 2);
    exchange = true;
    window.UserClick(tw::kSave);
    window.UserClick(tw::kSave);  // a second press asks no second time
    t.Wait(300);
    EXPECT_TRUE(t.file_choices().empty());
    exchange = false;
    t.Wait(CTrafficDlg::kSaveRetryMs);
    EXPECT_EQ(t.file_choices().size(), 1u);
    t.Wait(500);
    EXPECT_EQ(t.file_choices().size(), 1u);
  });
}

}  // namespace
}  // namespace app
