#pragma once
// The trend plot on Qt Widgets: a window of its own beside the main window. The plot is painted
// here rather than with a chart library: each series is reduced to the extremes of every pixel
// column (recording::DecimateMinMax), so a repaint costs the same for 2 minutes or 24 hours
// (43,200 points a series) and a new sample costs one ring-buffer slot, never a rebuild.
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "recording/trend_buffer.h"
#include "ui/trend_view.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollBar;

namespace ui {

class TrendPlot;

class TrendWindow : public QWidget {
 public:
  TrendWindow(const recording::TrendBuffer& buffer, const TrendSetup& setup,
              QWidget* parent = nullptr);

  void SetSetup(const TrendSetup& setup);
  // New samples: schedules a repaint, at most one per event-loop turn.
  void SamplesAdded();
  // Saves the plot as a PNG picture; false when it cannot be written.
  bool ExportPng(const QString& path);
  // The plot itself (for pictures, tests and benchmarks).
  QWidget* plot() const;
  // For tests and pictures: the span shown, in seconds; a series on or off.
  void SetSpanSeconds(int seconds);
  void ShowSeries(recording::Quantity q, bool on);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void RebuildSeriesBoxes();
  void UpdateScrollBar();
  void AxisChosen();
  void AxisEdited();
  void OnExport();

  const recording::TrendBuffer& buffer_;
  TrendSetup setup_;
  TrendPlot* plot_;
  QWidget* series_panel_;
  std::vector<QCheckBox*> series_boxes_;
  QComboBox* span_;
  QPushButton* pause_;
  QComboBox* axis_;
  QCheckBox* auto_scale_;
  QDoubleSpinBox* axis_min_;
  QDoubleSpinBox* axis_max_;
  QPushButton* export_png_;
  QScrollBar* scroll_;
  bool updating_ = false;
};

// The toolkit's handle of the window: the window lives as long as the handle, the user only hides
// it.
class QtTrendView : public TrendView {
 public:
  QtTrendView(const recording::TrendBuffer& buffer, const TrendSetup& setup, QWidget* beside);
  ~QtTrendView() override;
  bool IsOpen() const override;
  void Raise() override;
  void SamplesAdded() override;
  void SetSetup(const TrendSetup& setup) override;
  TrendWindow* window() const { return window_; }

 private:
  QPointer<TrendWindow> window_;
};

}  // namespace ui
