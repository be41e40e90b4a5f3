/*
 * Builds the trend window around a TrendPlot that reads the shared buffer, with a side panel of
 * series boxes, span, axis and file controls, and a pause button and scroll bar under the plot.
 * SetSetup carries the user's series choices over to a new setup, then rebuilds the boxes and
 * calls AxisChosen, which fills the axis list from the visible units and loads that unit's
 * AxisSetting into the controls. AxisEdited writes the controls back, and the updating_ flag keeps
 * programmatic changes from looping through it. SamplesAdded keeps the scroll bar current and
 * repaints only when the plot reports a change. OpenRecordingTrend reads a CSV into a buffer that
 * its window owns, and QtTrendView holds a live window through a QPointer.
 */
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
#include "ui/qt/qt_text.h"
#include "ui/qt/trend_plot.h"
#include "ui/qt/window_beside.h"

namespace ui {
namespace {

// A span as the list shows it, with the seconds that are stored as the item's data.
struct SpanChoice {
  const char* text;
  int seconds;
};
// Ordered from shortest to longest: OpenRecordingTrend takes the first entry that holds a
// recording and falls back to the last one.
constexpr SpanChoice kSpans[] = {
    {"2 minutes", 120},   {"5 minutes", 300},  {"10 minutes", 600},
    {"30 minutes", 1800}, {"1 hour", 3600},    {"2 hours", 7200},
    {"6 hours", 21600},   {"12 hours", 43200}, {"24 hours", 86400},
};

}  // namespace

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
  // Index 2 is "10 minutes", so the list and the plot's 600,000 ms agree before the user picks
  // anything.
  span_->setCurrentIndex(2);
  plot_->span_ms = 600 * 1000;
  // activated fires only on a user's choice, not on setCurrentIndex, so SetSpanSeconds has to set
  // span_ms itself.
  QObject::connect(span_, &QComboBox::activated, this, [this](int index) {
    plot_->span_ms = span_->itemData(index).toLongLong() * 1000;
    UpdateScrollBar();
    plot_->update();
  });

  pause_ = new QPushButton("&Pause", this);
  pause_->setCheckable(true);
  QObject::connect(pause_, &QPushButton::toggled, this, [this](bool on) {
    plot_->paused = on;
    // Pausing freezes the view at the newest sample shown. On resume the value is left unused,
    // because EndMs follows NewestMs while the plot is not paused.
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
  // valueChanged also fires on programmatic setValue, so AxisChosen and AxisEdited raise updating_
  // around their own writes.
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
  // sliderMoved fires only on a drag, never on setValue from UpdateScrollBar.
  QObject::connect(scroll_, &QScrollBar::sliderMoved, this, [this](int value) {
    // Scrolling back holds the view where the user put it.
    if (!plot_->paused) pause_->setChecked(true);
    // Runs after setChecked, whose toggled handler has just set view_end_ms to the newest sample;
    // this line overrides it. The slider value is the view's start in seconds after the oldest
    // sample. For example, a value of 30 with a 600 s span gives an end of oldest + 630,000 ms.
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
    // close() only hides this window unless WA_DeleteOnClose was set, as OpenRecordingTrend does.
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void TrendWindow::SetSetup(const TrendSetup& setup) {
  // Keep the user's choice of series where the same values come back.
  std::vector<bool> visible;
  // This must run before setup_ is replaced, because series_boxes_ is still indexed by the old
  // setup. In the constructor the old setup is empty, so only flow starts checked. If a quantity
  // appears twice in the old setup, the last box wins.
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
  // RebuildSeriesBoxes reads plot_->visible, so visible is assigned first. AxisChosen comes after
  // because Units depends on visible.
  RebuildSeriesBoxes();
  AxisChosen();
  plot_->update();
}

void TrendWindow::RebuildSeriesBoxes() {
  for (QCheckBox* b : series_boxes_) delete b;
  series_boxes_.clear();
  for (size_t i = 0; i < setup_.series.size(); ++i) {
    const recording::Column& c = setup_.series[i];
    // The caption with the unit in brackets: caption "Flow" with unit "m/s" reads "Flow [m/s]".
    // With no unit, the caption stands alone.
    auto* box =
        new QCheckBox(Q(c.caption + (c.unit.empty() ? "" : " [" + c.unit + "]")), series_panel_);
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, SeriesColor(c.quantity));
    box->setPalette(pal);
    box->setChecked(plot_->visible[i]);
    // Captures the index i, which stays valid because the boxes are always rebuilt together with
    // plot_->visible.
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
  // Chains each pair in turn, so Tab walks the list from the first box to pause_.
  for (size_t k = 0; k + 1 < order.size(); ++k) setTabOrder(order[k], order[k + 1]);
}

void TrendWindow::AxisChosen() {
  updating_ = true;
  QString current = axis_->currentText();
  axis_->clear();
  // An empty unit is shown as "-" but keeps "" as its data, which is the key into plot_->axes.
  for (const std::string& u : plot_->Units())
    axis_->addItem(Q(u.empty() ? std::string("-") : u), Q(u));
  int index = axis_->findText(current);
  // Keeps the axis the user had when its unit is still visible; otherwise the first is chosen.
  // With no units the list is empty and unit becomes "".
  axis_->setCurrentIndex(index >= 0 ? index : 0);
  std::string unit = axis_->currentData().toString().toStdString();
  bool any = axis_->count() > 0;
  // operator[] inserts a default setting (automatic, 0 to 100) for a unit seen for the first time.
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
  // Only on the switch from automatic to manual: the spin boxes are seeded from the range the last
  // paint drew, under updating_ so their valueChanged does not re-enter.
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
  // Whole seconds of stored time beyond one span. For example, 900 s stored with a 600 s span
  // gives a range of 0 to 300, and with less than a span stored the range is 0 to 0.
  int max = static_cast<int>(std::max<int64_t>(0, stored - plot_->span_ms) / 1000);
  QSignalBlocker block(scroll_);
  scroll_->setRange(0, max);
  scroll_->setPageStep(static_cast<int>(plot_->span_ms / 1000));
  // Live, the slider sits at the end. Paused, it sits at the view's start: an end 700 s after the
  // oldest sample with a 600 s span gives 100.
  if (!plot_->paused) {
    scroll_->setValue(max);
  } else {
    scroll_->setValue(static_cast<int>(
        std::max<int64_t>(0, plot_->view_end_ms - plot_->span_ms - plot_->OldestMs()) / 1000));
  }
}

void TrendWindow::SamplesAdded() {
  UpdateScrollBar();
  // The scroll bar follows every sample, but the plot repaints only when visible and when the
  // newest sample reaches a new pixel column.
  if (isVisible() && plot_->NeedsRepaint()) plot_->update();
}

void TrendWindow::SetSpanSeconds(int seconds) {
  for (int i = 0; i < span_->count(); ++i) {
    // setCurrentIndex does not emit activated, so span_ms is set below. A number of seconds
    // missing from the list still applies, while the list keeps its old choice.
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
  // grab() renders the plot as it is now into a pixmap. A failed encoding returns false before any
  // file is touched.
  if (!plot_->grab().save(&buffer, "PNG")) return false;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(png.constData()),
                                       static_cast<size_t>(png.size()));
  return platform::ReplaceRegularFile(path.toStdString(), bytes) == platform::FileStatus::kOk;
}

void TrendWindow::OnExport() {
  QString path = QFileDialog::getSaveFileName(this, "Export trend", "trend.png", "PNG (*.png)");
  if (path.isEmpty()) return;
  // A name typed without the extension gets it: "trend" becomes "trend.png", while "a.PNG" is kept
  // as it is.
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
  // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string device = file->HeaderValue("Device name");
  const std::string serial = file->HeaderValue("Serial number");
  setup.title = "Recording " + name;
  if (!device.empty() || !serial.empty()) {
    // For example, a serial with no device name reads "Recording a.csv - sensor (serial no. 42)".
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
  // The window is built on a reference to the buffer, and Own then moves the buffer into the
  // window, so it lives exactly as long as the window.
  auto buffer = std::make_unique<recording::TrendBuffer>(file->Buffer());
  auto* window = new TrendWindow(*buffer, setup);
  window->Own(std::move(buffer));
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The whole recording in view: the shortest span that holds it.
  const int64_t length_s = (file->points.back().wall_ms - file->points.front().wall_ms) / 1000;
  // The first span that is at least the recording's length: 3000 s picks "1 hour", and anything
  // over 86,400 s keeps "24 hours".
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
  // The window was made without a parent; ShowBeside makes it a window of `beside`.
  ShowBeside(*window_, beside);
}

QtTrendView::~QtTrendView() {
  // QPointer turns null once the window is deleted elsewhere, and deleting a null pointer does
  // nothing.
  delete window_.data();
}

bool QtTrendView::IsOpen() const {
  // A window the user closed still exists, hidden, because nothing here sets WA_DeleteOnClose on
  // it.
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
