#pragma once
// The trend window's plot: each series reduced to the extremes of every pixel column, an axis
// per unit, gaps where the poll paused, and a readout under the mouse. Only for the trend
// window's files (ui/qt/trend_*.cpp).
#include <QColor>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recording/trend_buffer.h"

class QPainter;

namespace ui {

inline constexpr int kAxisWidth = 62;

// The colour of a quantity's line, its box and its readout.
QColor SeriesColor(recording::Quantity q);

struct AxisSetting {
  bool automatic = true;
  double min = 0, max = 100;
};

class TrendPlot : public QWidget {
 public:
  TrendPlot(const recording::TrendBuffer& buffer, QWidget* parent) : QWidget(parent), b_(buffer) {
    setMouseTracking(true);
    setMinimumSize(400, 260);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

  std::vector<recording::Column> series;
  std::vector<bool> visible;
  int64_t span_ms = 600 * 1000;
  int poll_period_ms = 2000;
  bool paused = false;
  int64_t view_end_ms = 0;  // while paused
  std::map<std::string, AxisSetting> axes;
  // What the last paint found: the automatic range of each axis.
  std::map<std::string, std::pair<double, double>> shown_ranges;

  int64_t NewestMs() const { return b_.size() ? b_.at(b_.size() - 1).wall_ms : 0; }
  // A new sample changes the picture only once it reaches the next pixel column: at a span of
  // 24 hours a column holds about 100 s of polls, so most polls need no repaint.
  bool NeedsRepaint() const {
    if (paused) return false;
    // The first values replace the "No values yet" at once.
    if (painted_empty_) return b_.size() > 0;
    const int64_t column_ms = span_ms / std::max(1, width() - kAxisWidth);
    return NewestMs() - painted_end_ms_ >= column_ms;
  }
  int64_t OldestMs() const { return b_.size() ? b_.at(0).wall_ms : 0; }
  int64_t EndMs() const { return paused ? view_end_ms : NewestMs(); }
  std::vector<std::string> Units() const {
    std::vector<std::string> units;
    for (size_t i = 0; i < series.size(); ++i) {
      if (visible[i] && std::find(units.begin(), units.end(), series[i].unit) == units.end())
        units.push_back(series[i].unit);
    }
    return units;
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override {
    cursor_x_ = static_cast<int>(e->position().x());
    update();
  }
  void leaveEvent(QEvent*) override {
    cursor_x_ = -1;
    update();
  }

 private:
  void DrawReadout(QPainter& p, const QRect& area, int64_t t0);

  const recording::TrendBuffer& b_;
  int cursor_x_ = -1;
  int64_t painted_end_ms_ = 0;
  bool painted_empty_ = true;
};

}  // namespace ui
