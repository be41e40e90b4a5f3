#pragma once
#include "app/app_context.h"

namespace app {

// The application object: builds and runs the main window, then the program ends.
class CVelmorApp {
 public:
  explicit CVelmorApp(AppContext& context) : ctx_(context) {}
  // Runs the main window modally; returns its result.
  int Run(bool empty_command_line);

 private:
  AppContext& ctx_;
};

}  // namespace app
