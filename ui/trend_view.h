#pragma once
// The trend plot as the main window sees it: a window beside it, not modal, that shows the samples
// of a buffer the main window fills. The toolkit opens it; the user may close it at any time.
#include <string>
#include <vector>

#include "recording/live_sample.h"

namespace recording {
class TrendBuffer;
}

namespace ui {

struct TrendSetup {
  std::string title;
  // The values this sensor has, with the captions and units the main window shows.
  std::vector<recording::Column> series;
  int poll_period_ms = 2000;
  // Where "Open recording..." begins to look (the recording folder); "" for the working folder.
  std::string recordings_folder;
};

class TrendView {
 public:
  virtual ~TrendView() = default;
  virtual bool IsOpen() const = 0;
  // Shows the window again (when the user closed it) and brings it to the front.
  virtual void Raise() = 0;
  // The buffer has new samples. Cheap: the window repaints when the toolkit gets to it.
  virtual void SamplesAdded() = 0;
  // The series or units changed (another sensor, other units).
  virtual void SetSetup(const TrendSetup& setup) = 0;
};

}  // namespace ui
