#include "app/command_connection.h"

#include "resources/main_window_ids.h"
#include "resources/properties_ids.h"
#include "transport/transport.h"
#include "ui/dialog.h"

namespace app {

using namespace res::main_window;

namespace {

constexpr char kNoChannel[] =
    "no channel chosen: choose one with Properties in the program's window first";

// The stored channels the window does not offer Connect for at start.
bool ChosenInProperties(transport::CommMode mode) {
  return mode == transport::kModeModbus || mode == transport::kModeBluetooth;
}

}  // namespace

std::string TakeMessages(ui::HeadlessToolkit& toolkit) {
  std::string text;
  for (const std::string& m : toolkit.MessageTexts())
    text += (text.empty() ? "" : "; ") + OneLine(m);
  toolkit.ClearMessages();
  return text;
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

CommandConnection::State CommandConnection::Fail(std::string why) {
  stage_ = Stage::kDone;
  error_ = std::move(why);
  return State::kFailed;
}

CommandConnection::State CommandConnection::Step(ui::HeadlessToolkit& toolkit) {
  ui::Dialog* top = toolkit.Topmost();
  if (stage_ == Stage::kProperties && top != &dlg_ && top != nullptr) {
    // The stored choice is shown again: OK takes it. A second turn here means OK did not close
    // the dialog (it said why in a message): give up as its close box would.
    if (!ok_pressed_) {
      ok_pressed_ = true;
      if (modbus_slave_ != 0) {
        top->UserType(res::properties::kSlaveAddress, std::to_string(modbus_slave_));
      }
      top->UserClick(ui::kIdOk);
    } else {
      top->UserClick(ui::kIdCancel);
    }
    return State::kWorking;
  }
  if (top != &dlg_) {
    // A dialog the window opened (the connect progress) runs its own sequence: let time pass.
    toolkit.Wait(kIdleWaitMs);
    return State::kWorking;
  }
  switch (stage_) {
    case Stage::kStart:
      if (toolkit.StopRequested()) return Fail("interrupted before connecting");
      if ((modbus_slave_ != 0 || !dlg_.IsEnabled(kConnect)) &&
          ChosenInProperties(dlg_.channel_mode())) {
        stage_ = Stage::kProperties;
        dlg_.UserClick(kProperties);  // returns when the dialog has closed
        stage_ = Stage::kPropertiesClosed;
        return State::kWorking;
      }
      [[fallthrough]];
    case Stage::kPropertiesClosed:
      if (!dlg_.IsEnabled(kConnect)) {
        const std::string said = TakeMessages(toolkit);
        return Fail(said.empty() ? kNoChannel : std::string(kNoChannel) + " (" + said + ")");
      }
      stage_ = Stage::kConnecting;
      dlg_.UserClick(kConnect);  // returns when the connect dialog has closed
      return State::kWorking;
    case Stage::kConnecting: {
      if (dlg_.connected()) {
        stage_ = Stage::kDone;
        return State::kConnected;
      }
      const std::string said = TakeMessages(toolkit);
      if (toolkit.StopRequested()) return Fail("interrupted while connecting");
      return Fail(said.empty() ? "the sensor did not answer" : said);
    }
    case Stage::kProperties:
    case Stage::kDone:
      break;
  }
  return dlg_.connected() ? State::kConnected : State::kFailed;
}

}  // namespace app
