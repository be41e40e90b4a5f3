// The script language: any text is parsed, and the steps it holds are run on the main window in
// virtual time (no sensor attached), as `velmor --script` would run them.
#include <sstream>
#include <string>

#include "app/velmor_dlg.h"
#include "fuzz/memory_folder.h"
#include "testing/app_world.h"
#include "ui/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ui::ParseResult parsed = ui::ParseScript(text);
  for (const std::string& e : parsed.errors) {
    // A message repeats at most a short piece of the line.
    if (e.size() > 120) __builtin_trap();
  }
  if (parsed.steps.size() > 64) parsed.steps.resize(64);
  vtest::AppWorld w{fuzz::MemoryFolder()};
  std::ostringstream out;
  ui::ScriptRunner runner(parsed.steps, out);
  w.toolkit.SetStepSource(&runner);
  app::CVelmorDlg dlg(w.context);
  dlg.DoModal();
  return 0;
}
