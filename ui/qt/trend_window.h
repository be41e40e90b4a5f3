#pragma once
// The trend plot on Qt Widgets: a window of its own beside the main window. The plot is painted
// here rather than with a chart library: each series is reduced to the extremes of every pixel
// column (recording::DecimateMinMax), so a repaint costs the same for 2 minutes or 24 hours
// (43,200 points a series) and a new sample costs one ring-buffer slot, never a rebuild.
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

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
  // Keeps `buffer` (the one the window shows) for as long as the window lives.
  void Own(std::unique_ptr<recording::TrendBuffer> buffer);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void RebuildSeriesBoxes();
  void UpdateScrollBar();
  void AxisChosen();
  void AxisEdited();
  void OnExport();
  void OnOpenRecording();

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
  QPushButton* open_recording_;
  std::unique_ptr<recording::TrendBuffer> owned_;
  QScrollBar* scroll_;
  bool updating_ = false;
};

// Opens the recording (CSV) at `path` in a trend window of its own, beside `beside` (or alone),
// drawn as the live trend is, the whole recording in view. The window deletes itself when closed.
// nullptr with a sentence for the user in `error` when the file cannot be read as a recording.
TrendWindow* OpenRecordingTrend(const std::string& path, QWidget* beside, std::string& error);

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
