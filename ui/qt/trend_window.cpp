#include "ui/qt/trend_window.h"

#include <QBuffer>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>

#include "platform/files.h"
#include "recording/recording_reader.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/window_beside.h"

namespace ui {
namespace {

QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

constexpr int kAxisWidth = 62;
// A line is broken where the poll paused longer than this many poll periods.
constexpr int kGapPeriods = 3;

struct SpanChoice {
  const char* text;
  int seconds;
};
constexpr SpanChoice kSpans[] = {
    {"2 minutes", 120},   {"5 minutes", 300},  {"10 minutes", 600},
    {"30 minutes", 1800}, {"1 hour", 3600},    {"2 hours", 7200},
    {"6 hours", 21600},   {"12 hours", 43200}, {"24 hours", 86400},
};

QColor SeriesColor(recording::Quantity q) {
  static const QColor kColors[recording::kQuantityCount] = {
      QColor(0, 90, 200),    QColor(0, 150, 60),  QColor(120, 120, 120),
      QColor(120, 120, 120), QColor(210, 50, 30), QColor(230, 140, 0),
      QColor(130, 50, 170),  QColor(0, 160, 170), QColor(170, 110, 60)};
  return kColors[recording::Index(q)];
}

// 1, 2 or 5 times a power of ten, about a fifth of `range`.
double NiceStep(double range) {
  if (!(range > 0)) return 1;
  double raw = range / 5;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double f = raw / mag;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
}

QString Number(double v, double step) {
  int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
  return QString::number(v, 'f', decimals);
}

}  // namespace

// --- the plot -----------------------------------------------------------------------------------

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

void TrendPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const std::vector<std::string> units = Units();
  const int right_axes = units.size() > 1 ? static_cast<int>(units.size()) - 1 : 0;
  QRect area = rect().adjusted(kAxisWidth, 10, -(right_axes * kAxisWidth + 10), -28);
  if (area.width() < 10 || area.height() < 10) return;
  const int64_t t1 = EndMs() > 0 ? EndMs() : QDateTime::currentMSecsSinceEpoch();
  const int64_t t0 = t1 - span_ms;
  painted_end_ms_ = t1;
  painted_empty_ = b_.size() == 0;
  const int columns = area.width();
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
    if (lo > hi) lo = 0, hi = 1;
    if (hi - lo < 1e-9) {
      double pad = std::max(std::fabs(hi) * 0.05, 0.5);
      lo -= pad, hi += pad;
    } else {
      double pad = (hi - lo) * 0.05;
      lo -= pad, hi += pad;
    }
    shown_ranges[unit] = {lo, hi};
    const AxisSetting& a = axes[unit];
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
    if (static_cast<double>(s) * 1000 / span_ms * area.width() >= 90) {
      step_s = s;
      break;
    }
  }
  const int64_t step_ms = static_cast<int64_t>(step_s) * 1000;
  const int64_t offset = QDateTime::fromMSecsSinceEpoch(t1).offsetFromUtc() * 1000LL;
  int64_t first = ((t0 + offset) / step_ms + 1) * step_ms - offset;
  p.setPen(QColor(225, 225, 225));
  for (int64_t t = first; t < t1; t += step_ms) {
    int x = area.left() + static_cast<int>((t - t0) * area.width() / span_ms);
    p.drawLine(x, area.top(), x, area.bottom());
  }
  p.setPen(Qt::black);
  for (int64_t t = first; t < t1; t += step_ms) {
    int x = area.left() + static_cast<int>((t - t0) * area.width() / span_ms);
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
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
      int y = area.bottom() - static_cast<int>((v - lo) / (hi - lo) * area.height());
      if (k == 0) {
        p.setPen(QColor(235, 235, 235));
        p.drawLine(area.left(), y, area.right(), y);
        p.setPen(QColor(90, 90, 90));
      }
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
      if (col.break_before) flush();
      double x = area.left() + c + 0.5;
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
  int64_t t = t0 + static_cast<int64_t>(cursor_x_ - area.left()) * span_ms / area.width();
  QStringList lines;
  size_t i = b_.LowerBound(t);
  if (i == b_.size() && i > 0) --i;
  if (i > 0 && i < b_.size() &&
      std::llabs(b_.at(i - 1).wall_ms - t) < std::llabs(b_.at(i).wall_ms - t))
    --i;
  if (b_.size() == 0 || std::llabs(b_.at(i).wall_ms - t) > poll_period_ms * kGapPeriods) {
    lines << QDateTime::fromMSecsSinceEpoch(t).toString("yyyy-MM-dd HH:mm:ss") << "no values";
  } else {
    const recording::TrendPoint& pt = b_.at(i);
    lines << QDateTime::fromMSecsSinceEpoch(pt.wall_ms).toString("yyyy-MM-dd HH:mm:ss");
    for (size_t k = 0; k < series.size(); ++k) {
      if (!visible[k]) continue;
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

// --- the window ---------------------------------------------------------------------------------

TrendWindow::TrendWindow(const recording::TrendBuffer& buffer, const TrendSetup& setup,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), buffer_(buffer) {
  setWindowIcon(AppIcon());
  plot_ = new TrendPlot(buffer, this);
  series_panel_ = new QWidget(this);
  new QVBoxLayout(series_panel_);
  series_panel_->layout()->setContentsMargins(0, 0, 0, 0);

  span_ = new QComboBox(this);
  for (const SpanChoice& s : kSpans) span_->addItem(s.text, s.seconds);
  span_->setCurrentIndex(2);
  plot_->span_ms = 600 * 1000;
  QObject::connect(span_, &QComboBox::activated, this, [this](int index) {
    plot_->span_ms = span_->itemData(index).toLongLong() * 1000;
    UpdateScrollBar();
    plot_->update();
  });

  pause_ = new QPushButton("&Pause", this);
  pause_->setCheckable(true);
  QObject::connect(pause_, &QPushButton::toggled, this, [this](bool on) {
    plot_->paused = on;
    plot_->view_end_ms = plot_->NewestMs();
    pause_->setText(on ? "&Resume" : "&Pause");
    UpdateScrollBar();
    plot_->update();
  });

  axis_ = new QComboBox(this);
  auto_scale_ = new QCheckBox("A&utoscale", this);
  auto_scale_->setChecked(true);
  axis_min_ = new QDoubleSpinBox(this);
  axis_max_ = new QDoubleSpinBox(this);
  for (QDoubleSpinBox* s : {axis_min_, axis_max_}) {
    s->setRange(-1e9, 1e9);
    s->setDecimals(3);
    s->setEnabled(false);
  }
  QObject::connect(axis_, &QComboBox::activated, this, [this](int) { AxisChosen(); });
  QObject::connect(auto_scale_, &QCheckBox::toggled, this, [this](bool) { AxisEdited(); });
  QObject::connect(axis_min_, &QDoubleSpinBox::valueChanged, this,
                   [this](double) { AxisEdited(); });
  QObject::connect(axis_max_, &QDoubleSpinBox::valueChanged, this,
                   [this](double) { AxisEdited(); });

  export_png_ = new QPushButton("&Export PNG...", this);
  QObject::connect(export_png_, &QPushButton::clicked, this, [this] { OnExport(); });
  open_recording_ = new QPushButton("&Open recording...", this);
  QObject::connect(open_recording_, &QPushButton::clicked, this, [this] { OnOpenRecording(); });

  scroll_ = new QScrollBar(Qt::Horizontal, this);
  QObject::connect(scroll_, &QScrollBar::sliderMoved, this, [this](int value) {
    // Scrolling back holds the view where the user put it.
    if (!plot_->paused) pause_->setChecked(true);
    plot_->view_end_ms = plot_->OldestMs() + static_cast<int64_t>(value) * 1000 + plot_->span_ms;
    plot_->update();
  });

  // Every control has a key: the labels' letters reach the lists beside them, Tab the rest.
  auto* span_label = new QLabel("Time &span:", this);
  span_label->setBuddy(span_);
  auto* axis_label = new QLabel("A&xis:", this);
  axis_label->setBuddy(axis_);
  auto* side = new QVBoxLayout;
  side->addWidget(new QLabel("Values:", this));
  side->addWidget(series_panel_);
  side->addSpacing(8);
  side->addWidget(span_label);
  side->addWidget(span_);
  side->addSpacing(8);
  side->addWidget(axis_label);
  side->addWidget(axis_);
  side->addWidget(auto_scale_);
  auto* range = new QHBoxLayout;
  range->addWidget(axis_min_);
  range->addWidget(axis_max_);
  side->addLayout(range);
  side->addStretch(1);
  side->addWidget(open_recording_);
  side->addWidget(export_png_);

  // Pause and the scroll bar under the plot, as they both move the view in time.
  auto* time_row = new QHBoxLayout;
  time_row->addWidget(pause_);
  time_row->addWidget(scroll_, 1);
  auto* plot_column = new QVBoxLayout;
  plot_column->addWidget(plot_, 1);
  plot_column->addLayout(time_row);
  auto* top = new QHBoxLayout(this);
  top->addLayout(plot_column, 1);
  top->addLayout(side);
  resize(900, 440);
  SetSetup(setup);
}

void TrendWindow::keyPressEvent(QKeyEvent* e) {
  // Escape closes the window as it closes a dialog; the values go on being kept.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TrendWindow::SetSetup(const TrendSetup& setup) {
  // Keep the user's choice of series where the same values come back.
  std::vector<bool> visible;
  for (const recording::Column& c : setup.series) {
    bool on = c.quantity == recording::Quantity::kFlow;
    for (size_t i = 0; i < setup_.series.size(); ++i) {
      if (setup_.series[i].quantity == c.quantity) on = series_boxes_[i]->isChecked();
    }
    visible.push_back(on);
  }
  setup_ = setup;
  setWindowTitle(Q(setup.title));
  plot_->series = setup.series;
  plot_->visible = visible;
  plot_->poll_period_ms = setup.poll_period_ms;
  RebuildSeriesBoxes();
  AxisChosen();
  plot_->update();
}

void TrendWindow::RebuildSeriesBoxes() {
  for (QCheckBox* b : series_boxes_) delete b;
  series_boxes_.clear();
  for (size_t i = 0; i < setup_.series.size(); ++i) {
    const recording::Column& c = setup_.series[i];
    auto* box =
        new QCheckBox(Q(c.caption + (c.unit.empty() ? "" : " [" + c.unit + "]")), series_panel_);
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, SeriesColor(c.quantity));
    box->setPalette(pal);
    box->setChecked(plot_->visible[i]);
    QObject::connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
      plot_->visible[i] = on;
      AxisChosen();
      plot_->update();
    });
    series_panel_->layout()->addWidget(box);
    series_boxes_.push_back(box);
  }
  // Tab goes down the side panel, then to the time row under the plot.
  std::vector<QWidget*> order(series_boxes_.begin(), series_boxes_.end());
  order.insert(order.end(), {span_, axis_, auto_scale_, axis_min_, axis_max_, open_recording_,
                             export_png_, pause_});
  for (size_t k = 0; k + 1 < order.size(); ++k) setTabOrder(order[k], order[k + 1]);
}

void TrendWindow::AxisChosen() {
  updating_ = true;
  QString current = axis_->currentText();
  axis_->clear();
  for (const std::string& u : plot_->Units())
    axis_->addItem(Q(u.empty() ? std::string("-") : u), Q(u));
  int index = axis_->findText(current);
  axis_->setCurrentIndex(index >= 0 ? index : 0);
  std::string unit = axis_->currentData().toString().toStdString();
  bool any = axis_->count() > 0;
  const AxisSetting& a = plot_->axes[unit];
  auto_scale_->setEnabled(any);
  auto_scale_->setChecked(a.automatic);
  axis_min_->setEnabled(any && !a.automatic);
  axis_max_->setEnabled(any && !a.automatic);
  axis_min_->setValue(a.min);
  axis_max_->setValue(a.max);
  updating_ = false;
}

void TrendWindow::AxisEdited() {
  if (updating_ || axis_->count() == 0) return;
  std::string unit = axis_->currentData().toString().toStdString();
  AxisSetting& a = plot_->axes[unit];
  bool was_automatic = a.automatic;
  a.automatic = auto_scale_->isChecked();
  if (was_automatic && !a.automatic) {
    // The manual range starts from what is shown.
    auto it = plot_->shown_ranges.find(unit);
    if (it != plot_->shown_ranges.end()) {
      updating_ = true;
      axis_min_->setValue(it->second.first);
      axis_max_->setValue(it->second.second);
      updating_ = false;
    }
  }
  a.min = axis_min_->value();
  a.max = axis_max_->value();
  axis_min_->setEnabled(!a.automatic);
  axis_max_->setEnabled(!a.automatic);
  plot_->update();
}

void TrendWindow::UpdateScrollBar() {
  int64_t stored = plot_->NewestMs() - plot_->OldestMs();
  int max = static_cast<int>(std::max<int64_t>(0, stored - plot_->span_ms) / 1000);
  QSignalBlocker block(scroll_);
  scroll_->setRange(0, max);
  scroll_->setPageStep(static_cast<int>(plot_->span_ms / 1000));
  if (!plot_->paused) {
    scroll_->setValue(max);
  } else {
    scroll_->setValue(static_cast<int>(
        std::max<int64_t>(0, plot_->view_end_ms - plot_->span_ms - plot_->OldestMs()) / 1000));
  }
}

void TrendWindow::SamplesAdded() {
  UpdateScrollBar();
  if (isVisible() && plot_->NeedsRepaint()) plot_->update();
}

void TrendWindow::SetSpanSeconds(int seconds) {
  for (int i = 0; i < span_->count(); ++i) {
    if (span_->itemData(i).toInt() == seconds) span_->setCurrentIndex(i);
  }
  plot_->span_ms = static_cast<int64_t>(seconds) * 1000;
  UpdateScrollBar();
  plot_->update();
}

QWidget* TrendWindow::plot() const {
  return plot_;
}

void TrendWindow::ShowSeries(recording::Quantity q, bool on) {
  for (size_t i = 0; i < setup_.series.size(); ++i) {
    if (setup_.series[i].quantity == q) series_boxes_[i]->setChecked(on);
  }
}

bool TrendWindow::ExportPng(const QString& path) {
  // Encoded in memory and written as a whole, as every file is (platform/files.h).
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!plot_->grab().save(&buffer, "PNG")) return false;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(png.constData()),
                                       static_cast<size_t>(png.size()));
  return platform::ReplaceRegularFile(path.toStdString(), bytes) == platform::FileStatus::kOk;
}

void TrendWindow::OnExport() {
  QString path = QFileDialog::getSaveFileName(this, "Export trend", "trend.png", "PNG (*.png)");
  if (path.isEmpty()) return;
  if (!path.endsWith(".png", Qt::CaseInsensitive)) path += ".png";
  if (!ExportPng(path)) QMessageBox::warning(this, "Velmor", "Cannot write " + path + ".");
}

void TrendWindow::Own(std::unique_ptr<recording::TrendBuffer> buffer) {
  owned_ = std::move(buffer);
}

void TrendWindow::OnOpenRecording() {
  const QString path = QFileDialog::getOpenFileName(
      this, "Open recording", Q(setup_.recordings_folder), "Recordings (*.csv);;All files (*)");
  if (path.isEmpty()) return;
  std::string error;
  if (!OpenRecordingTrend(path.toStdString(), this, error))
    QMessageBox::warning(this, "Velmor", Q(error));
}

TrendWindow* OpenRecordingTrend(const std::string& path, QWidget* beside, std::string& error) {
  const std::optional<recording::RecordingFile> file = recording::ReadRecording(path, error);
  if (!file) return nullptr;
  TrendSetup setup;
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string device = file->HeaderValue("Device name");
  const std::string serial = file->HeaderValue("Serial number");
  setup.title = "Recording " + name;
  if (!device.empty() || !serial.empty()) {
    setup.title += " - " + (device.empty() ? std::string("sensor") : device) +
                   (serial.empty() ? "" : " (serial no. " + serial + ")");
  }
  if (file->skipped_rows > 0) {
    setup.title += " - " + std::to_string(file->skipped_rows) +
                   (file->skipped_rows == 1 ? " damaged row" : " damaged rows") + " left out";
  }
  setup.series = file->columns;
  setup.poll_period_ms = file->interval_ms;
  const size_t slash = path.rfind('/');
  setup.recordings_folder = slash == std::string::npos ? "" : path.substr(0, slash);
  auto buffer = std::make_unique<recording::TrendBuffer>(file->Buffer());
  auto* window = new TrendWindow(*buffer, setup);
  window->Own(std::move(buffer));
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The whole recording in view: the shortest span that holds it.
  const int64_t length_s = (file->points.back().wall_ms - file->points.front().wall_ms) / 1000;
  int span = kSpans[std::size(kSpans) - 1].seconds;
  for (const SpanChoice& s : kSpans) {
    if (s.seconds >= length_s) {
      span = s.seconds;
      break;
    }
  }
  window->SetSpanSeconds(span);
  ShowBeside(*window, beside);
  return window;
}

// --- the toolkit's handle -----------------------------------------------------------------------

QtTrendView::QtTrendView(const recording::TrendBuffer& buffer, const TrendSetup& setup,
                         QWidget* beside)
    : window_(new TrendWindow(buffer, setup)) {
  ShowBeside(*window_, beside);
}

QtTrendView::~QtTrendView() {
  delete window_.data();
}

bool QtTrendView::IsOpen() const {
  return window_ && window_->isVisible();
}

void QtTrendView::Raise() {
  if (window_) BringToFront(*window_);
}

void QtTrendView::SamplesAdded() {
  if (window_) window_->SamplesAdded();
}

void QtTrendView::SetSetup(const TrendSetup& setup) {
  if (window_) window_->SetSetup(setup);
}

}  // namespace ui
