/*
 * Paints a trend plot widget over a time window of span_ms ending at EndMs(), or at the current
 * time when EndMs() is not positive. Each visible series is first reduced to one min/max column
 * per pixel. From those columns each unit gets an axis range, padded automatically or taken from
 * the unit's AxisSetting. The widget then draws the local-time grid, the axes, the series strokes
 * and, while the cursor lies inside the plot area, a readout box from DrawReadout. Each paint
 * records painted_end_ms_, painted_empty_ and shown_ranges for other members to read.
 */
#include "ui/qt/trend_plot.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <span>

#include "ui/qt/qt_text.h"

namespace ui {
namespace {

// A line is broken where the poll paused longer than this many poll periods.
constexpr int kGapPeriods = 3;

// 1, 2 or 5 times a power of ten, about a fifth of `range`.
double NiceStep(double range) {
  // The negated test also sends a zero, negative or NaN range to a step of 1. Example: range 37
  // gives raw 7.4, mag 1, f 7.4, so a step of 5; range 0.3 gives raw 0.06, mag 0.01, f 6, so a
  // step of 0.05.
  if (!(range > 0)) return 1;
  double raw = range / 5;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double f = raw / mag;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
}

QString Number(double v, double step) {
  // Decimals are just enough to show the step, at most six: step 0.05 gives ceil(1.30) = 2
  // decimals; a step of 1 or more gives none.
  int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
  return QString::number(v, 'f', decimals);
}

}  // namespace

QColor SeriesColor(recording::Quantity q) {
  static const QColor kColors[recording::kQuantityCount] = {
      QColor(0, 90, 200),    QColor(0, 150, 60),  QColor(120, 120, 120),
      QColor(120, 120, 120), QColor(210, 50, 30), QColor(230, 140, 0),
      QColor(130, 50, 170),  QColor(0, 160, 170), QColor(170, 110, 60)};
  return kColors[recording::Index(q)];
}

void TrendPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const std::vector<std::string> units = Units();
  // The first unit's axis sits on the left and every further unit takes another kAxisWidth strip
  // on the right.
  const int right_axes = units.size() > 1 ? static_cast<int>(units.size()) - 1 : 0;
  QRect area = rect().adjusted(kAxisWidth, 10, -(right_axes * kAxisWidth + 10), -28);
  // A widget too small for a plot area only gets its white background.
  if (area.width() < 10 || area.height() < 10) return;
  const int64_t t1 = EndMs() > 0 ? EndMs() : QDateTime::currentMSecsSinceEpoch();
  const int64_t t0 = t1 - span_ms;
  painted_end_ms_ = t1;
  painted_empty_ = b_.size() == 0;
  const int columns = area.width();
  // Example: a 1000 ms poll period breaks lines across pauses longer than 3000 ms.
  const int64_t gap = static_cast<int64_t>(poll_period_ms) * kGapPeriods;

  // One pass over each visible series for its pixel columns.
  std::vector<std::vector<recording::PlotColumn>> cols(series.size());
  for (size_t i = 0; i < series.size(); ++i) {
    if (visible[i])
      cols[i] = recording::DecimateMinMax(b_, series[i].quantity, t0, t1, columns, gap);
  }

  // The range of each axis.
  shown_ranges.clear();
  std::map<std::string, std::pair<double, double>> range;
  for (const std::string& unit : units) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t i = 0; i < series.size(); ++i) {
      if (!visible[i] || series[i].unit != unit) continue;
      for (const auto& c : cols[i]) {
        if (!c.has) continue;
        lo = std::min<double>(lo, c.min);
        hi = std::max<double>(hi, c.max);
      }
    }
    // No column of any series in this unit had a value, so the axis falls back to 0..1.
    if (lo > hi) lo = 0, hi = 1;
    // A flat series is padded by 5% of its magnitude, at least 0.5: a constant 20 becomes 19..21.
    if (hi - lo < 1e-9) {
      double pad = std::max(std::fabs(hi) * 0.05, 0.5);
      lo -= pad, hi += pad;
    } else {
      // Otherwise 5% on each side: data from 10 to 30 shows 9..31.
      double pad = (hi - lo) * 0.05;
      lo -= pad, hi += pad;
    }
    // shown_ranges keeps the automatic range even when a manual one is drawn.
    shown_ranges[unit] = {lo, hi};
    const AxisSetting& a = axes[unit];
    // A manual range is used only when its max exceeds its min; otherwise the automatic range
    // applies.
    range[unit] =
        a.automatic || a.max <= a.min ? std::make_pair(lo, hi) : std::make_pair(a.min, a.max);
  }

  // Time grid, on whole local minutes or hours.
  p.setFont(font());
  const QFontMetrics fm = p.fontMetrics();
  static constexpr int kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,  300,
                                   600, 900, 1800, 3600, 7200, 10800, 21600, 43200};
  int step_s = kSteps[std::size(kSteps) - 1];
  for (int s : kSteps) {
    // Takes the first step whose grid lines lie at least 90 px apart: for a 10 min span 600 px
    // wide, 60 s gives 60 px and 120 s gives 120 px, so 120 s.
    if (static_cast<double>(s) * 1000 / span_ms * area.width() >= 90) {
      step_s = s;
      break;
    }
  }
  const int64_t step_ms = static_cast<int64_t>(step_s) * 1000;
  // offsetFromUtc is in seconds; shifting by it puts the grid on whole local minutes and hours.
  const int64_t offset = QDateTime::fromMSecsSinceEpoch(t1).offsetFromUtc() * 1000LL;
  // The first grid time lies strictly after t0: with a 60000 ms step and a local t0 of 125000, it
  // is 180000.
  int64_t first = ((t0 + offset) / step_ms + 1) * step_ms - offset;
  p.setPen(QColor(225, 225, 225));
  for (int64_t t = first; t < t1; t += step_ms) {
    int x = area.left() + static_cast<int>((t - t0) * area.width() / span_ms);
    p.drawLine(x, area.top(), x, area.bottom());
  }
  p.setPen(Qt::black);
  for (int64_t t = first; t < t1; t += step_ms) {
    int x = area.left() + static_cast<int>((t - t0) * area.width() / span_ms);
    // Seconds appear only when grid lines are less than a minute apart.
    QString label = QDateTime::fromMSecsSinceEpoch(t).toString(step_s < 60 ? "HH:mm:ss" : "HH:mm");
    p.drawText(x - fm.horizontalAdvance(label) / 2, area.bottom() + fm.ascent() + 4, label);
  }

  // One axis per unit: the first on the left, the others on the right.
  for (size_t k = 0; k < units.size(); ++k) {
    auto [lo, hi] = range[units[k]];
    double step = NiceStep(hi - lo);
    int x = k == 0 ? area.left() : area.right() + static_cast<int>(k - 1) * kAxisWidth;
    p.setPen(QColor(90, 90, 90));
    p.drawLine(x, area.top(), x, area.bottom());
    // Ticks start at the first multiple of the step at or above lo; y is flipped because pixel
    // rows grow downward.
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
      int y = area.bottom() - static_cast<int>((v - lo) / (hi - lo) * area.height());
      // Only the left axis draws horizontal grid lines, so lines of different units never mix.
      if (k == 0) {
        p.setPen(QColor(235, 235, 235));
        p.drawLine(area.left(), y, area.right(), y);
        p.setPen(QColor(90, 90, 90));
      }
      // Values within a millionth of a step of zero print as 0, avoiding a "-0" from summed steps.
      QString label = Number(std::fabs(v) < step / 1e6 ? 0.0 : v, step);
      int w = fm.horizontalAdvance(label);
      p.drawText(k == 0 ? x - w - 4 : x + 4, y + fm.ascent() / 2, label);
    }
    QString unit = Q(units[k].empty() ? std::string("-") : units[k]);
    int w = fm.horizontalAdvance(unit);
    p.drawText(k == 0 ? x - w - 4 : x + 4, area.top() + fm.ascent() - 10 + 2, unit);
  }
  p.setPen(QColor(90, 90, 90));
  p.drawRect(area.adjusted(0, 0, -1, -1));

  // The series: each pixel column as a vertical stroke from its lowest to its highest point, joined
  // to its neighbours unless a failed poll or a pause lies between.
  p.setClipRect(area);
  for (size_t i = 0; i < series.size(); ++i) {
    if (!visible[i]) continue;
    auto [lo, hi] = range[series[i].unit];
    const double scale = area.height() / (hi - lo);
    auto y_of = [&](float v) { return area.bottom() - (v - lo) * scale; };
    // A one-pixel pen: Qt draws it on its fast path; a wider one goes through the stroker, which
    // costs many times more for a line of thousands of points.
    p.setPen(QPen(SeriesColor(series[i].quantity), 1));
    QPolygonF line;
    auto flush = [&] {
      if (line.size() == 1) {
        p.drawPoint(line[0]);
      } else if (line.size() > 1) {
        p.drawPolyline(line);
      }
      line.clear();
    };
    for (int c = 0; c < columns; ++c) {
      const auto& col = cols[i][c];
      if (!col.has) continue;
      // A break ends the current polyline, so a pause or failed poll is never bridged.
      if (col.break_before) flush();
      double x = area.left() + c + 0.5;
      // Each column adds its first, min, max and last values, so neighbours join at first and
      // last; min and max are added only when they differ.
      line << QPointF(x, y_of(col.first));
      if (col.min != col.max) line << QPointF(x, y_of(col.min)) << QPointF(x, y_of(col.max));
      line << QPointF(x, y_of(col.last));
    }
    flush();
  }
  p.setClipping(false);

  if (b_.size() == 0) {
    p.setPen(Qt::gray);
    p.drawText(area, Qt::AlignCenter, "No values yet: switch the online values on.");
  }
  if (paused) {
    p.setPen(QColor(180, 0, 0));
    p.drawText(area.adjusted(6, 4, -6, -4), Qt::AlignTop | Qt::AlignRight, "Paused");
  }
  if (cursor_x_ >= area.left() && cursor_x_ <= area.right()) DrawReadout(p, area, t0);
}

void TrendPlot::DrawReadout(QPainter& p, const QRect& area, int64_t t0) {
  p.setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
  p.drawLine(cursor_x_, area.top(), cursor_x_, area.bottom());
  // Maps the cursor's pixel back to a time by the same linear scale the grid uses.
  int64_t t = t0 + static_cast<int64_t>(cursor_x_ - area.left()) * span_ms / area.width();
  QStringList lines;
  // Picks the point nearest t: the lower bound, stepped back at the end or when the point before
  // lies closer.
  size_t i = b_.LowerBound(t);
  if (i == b_.size() && i > 0) --i;
  if (i > 0 && i < b_.size() &&
      std::llabs(b_.at(i - 1).wall_ms - t) < std::llabs(b_.at(i).wall_ms - t))
    --i;
  // A nearest point more than kGapPeriods poll periods away counts as no value.
  if (b_.size() == 0 || std::llabs(b_.at(i).wall_ms - t) > poll_period_ms * kGapPeriods) {
    lines << QDateTime::fromMSecsSinceEpoch(t).toString("yyyy-MM-dd HH:mm:ss") << "no values";
  } else {
    const recording::TrendPoint& pt = b_.at(i);
    lines << QDateTime::fromMSecsSinceEpoch(pt.wall_ms).toString("yyyy-MM-dd HH:mm:ss");
    for (size_t k = 0; k < series.size(); ++k) {
      if (!visible[k]) continue;
      // A point whose poll failed shows "no reply"; decimals are clamped to 0..5.
      QString value = pt.ok ? QString::number(pt.values[recording::Index(series[k].quantity)], 'f',
                                              std::clamp(series[k].decimals, 0, 5))
                            : QString("no reply");
      lines << Q(series[k].caption) + ": " + value + " " + Q(series[k].unit);
    }
  }
  const QFontMetrics fm = p.fontMetrics();
  int w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  QRect box(0, 0, w + 12, static_cast<int>(lines.size()) * fm.height() + 8);
  // The box flips to the cursor's left when it would pass the plot's right edge.
  int x =
      cursor_x_ + 10 + box.width() > area.right() ? cursor_x_ - 10 - box.width() : cursor_x_ + 10;
  box.moveTopLeft(QPoint(x, area.top() + 8));
  p.setPen(QColor(120, 120, 120));
  p.setBrush(QColor(255, 255, 240, 235));
  p.drawRect(box);
  p.setPen(Qt::black);
  for (int k = 0; k < lines.size(); ++k)
    p.drawText(box.left() + 6, box.top() + 4 + fm.ascent() + k * fm.height(), lines[k]);
}

}  // namespace ui
