// The main window in virtual time against the in-process virtual sensor on one channel (service
// kit with each model, HART, Modbus, Bluetooth), with the sensor's replies changed in flight by
// the fuzzer: flipped, cut, lengthened or lost. The session connects, runs the part the input
// chooses (polls; or opens one settings dialog and presses its OK, the write sequence; or clears
// the error code) and disconnects. Whatever comes back, the program must neither crash nor hang.
//
// Input: a byte for the channel, model and option module; a byte for the part; then the bytes
// that change the replies. One part per input keeps an input short (a whole session is about
// eight times as long), so that a few seconds of fuzzing reach deep into each part.
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/sha256.h"
#include "app/velmor_dlg.h"
#include "device/memory_map.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/memory_folder.h"
#include "resources/main_window_ids.h"
#include "resources/password_ids.h"
#include "resources/properties_ids.h"
#include "state/state_files.h"
#include "testing/app_world.h"
#include "testing/virtual_sensors.h"

namespace {

using namespace res::main_window;
namespace props = res::properties;
using ui::HeadlessToolkit;

constexpr char kPassword[] = "fuzz";
constexpr uint64_t kBtAddress = 0x00802512ABCDull;

// One reply on its way: most go through unchanged, so that a session gets deep.
void Tamper(fuzz::Input& in, std::vector<uint8_t>& reply) {
  if (in.empty() || reply.empty()) return;
  const uint8_t op = in.Byte();
  switch (op % 8) {
    case 4:
      reply[in.Byte() % reply.size()] ^= static_cast<uint8_t>(in.Byte() | 1);
      break;
    case 5:
      reply.resize(in.Byte() % reply.size());
      break;
    case 6: {
      const size_t at = in.Byte() % (reply.size() + 1);
      const std::vector<uint8_t> extra = in.Bytes(1 + in.Byte() % 8);
      reply.insert(reply.begin() + static_cast<long>(at), extra.begin(), extra.end());
      break;
    }
    case 7:
      reply.clear();
      break;
    default:
      break;
  }
}

// The parts of a session between connect and disconnect: On, a while of polling, Off; the
// settings dialogs' buttons, each opening its dialog; Clear.
constexpr int kParts[] = {kOnOff,   kFlowSettings, kAnalogOutput,    kCommSetting,
                          kDisplay, kZeroFlowCal,  kZeroPressureCal, kClear};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t setup = in.Byte();
  const int part = kParts[in.Byte() % std::size(kParts)];
  vtest::AppWorld w{fuzz::MemoryFolder()};
  w.context.service_password_sha256 = app::Sha256Hex(kPassword);
  vtest::VirtualSensors sensors{w};
  app::CVelmorDlg dlg(w.context);
  auto on_main = [&dlg](HeadlessToolkit& t) { return t.Topmost() == &dlg; };
  auto click_main = [&](int id) {
    w.Step([&, id](HeadlessToolkit& t) {
      if (on_main(t) && dlg.IsEnabled(id)) dlg.UserClick(id);
    });
  };
  auto wait = [&](int ms) { w.Step([ms](HeadlessToolkit& t) { t.Wait(ms); }); };

  sim::SimSensor* sensor = nullptr;
  const int type = 4 + (setup >> 3) % 3;
  // On the service kit and Bluetooth the option module varies too, for the Comm. setting dialogs.
  sim::SensorConfig config;
  constexpr int kOptions[] = {-1, device::kOptionModbus, device::kOptionMBus, device::kOptionHart};
  config.option_identifier = kOptions[(setup >> 5) % 4];
  switch (setup % 5) {
    case 0:
      sensor = &sensors.ServiceKit(type, 1, config);
      vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {1});
      vtest::TempWorkingDir::Write(app::kCommParameterIni,
                                   vtest::CommParameterBytes({1, 0, 0, 0, 0, 0, 0}));
      break;
    case 1:
      sensor = &sensors.OnHart(sensors.HartLine(1), 5);
      vtest::TempWorkingDir::Write(app::kCommunicationModeIni, {3});
      vtest::TempWorkingDir::Write(app::kCommParameterIni,
                                   vtest::CommParameterBytes({3, 0, 5, 0, 0, 0, 5}));
      break;
    case 2:
    case 3:
      sensor = &sensors.OnModbus(sensors.ModbusLine(1), type, 17);
      click_main(kProperties);
      w.Step([](HeadlessToolkit& t) {
        ui::Dialog& p = *t.Topmost();
        p.UserClick(props::kModbus);
        p.UserSelect(props::kPort, 0);
        p.UserSelect(props::kBaudrate, 3);
        p.UserType(props::kSlaveAddress, "17");
        p.UserSelect(props::kParity, 0);
        p.UserSelect(props::kTransmissionMode, 0);
        p.UserClick(ui::kIdOk);
      });
      break;
    case 4:
      sensor = &sensors.Bluetooth(type, kBtAddress, config);
      click_main(kProperties);
      w.Step([](HeadlessToolkit& t) {
        ui::Dialog& p = *t.Topmost();
        p.UserClick(props::kBluetooth);
        p.UserClick(props::kSearch);
        p.UserClick(ui::kIdOk);
      });
      break;
  }
  sensor->faults.tamper = [&in](std::vector<uint8_t>& reply) { Tamper(in, reply); };

  click_main(kConnect);
  wait(120000);
  if (part == kOnOff) {
    click_main(kOnOff);
    wait(9000);
    click_main(kOnOff);
    // A poll that failed has switched polling off already, and the click above on again: off it
    // goes, as a user ends a session. Left on, it refuses the disconnect, and the session's last
    // wait would poll on for two minutes.
    w.Step([&](HeadlessToolkit& t) {
      if (on_main(t) && dlg.IsEnabled(kOnOff) && dlg.GetText(kOnOff) == "Off") {
        dlg.UserClick(kOnOff);
      }
    });
  } else if (part == kClear) {
    click_main(kClear);
  } else {
    click_main(part);
    // The steps below run inside the dialog the click opened (if it did).
    w.Step([&](HeadlessToolkit& t) {
      ui::Dialog* top = t.Topmost();
      if (top && top->resource_id() == res::password::kDialogId) {
        top->UserType(res::password::kPassword, kPassword);
        top->UserClick(ui::kIdOk);
      }
    });
    wait(3000);
    w.Step([&](HeadlessToolkit& t) {
      if (!on_main(t) && t.Topmost()->IsEnabled(ui::kIdOk)) t.Topmost()->UserClick(ui::kIdOk);
    });
    wait(30000);
    for (int i = 0; i < 4; ++i) {
      w.Step([&](HeadlessToolkit& t) {
        if (!on_main(t)) t.Topmost()->UserClick(ui::kIdCancel);
      });
    }
    for (int i = 0; i < 2; ++i) {
      w.Step([&](HeadlessToolkit& t) {
        if (!on_main(t)) t.Topmost()->EndDialog(ui::kIdCancel);
      });
    }
  }
  click_main(kConnect);  // Disconnect
  wait(120000);
  w.Step([](HeadlessToolkit& t) { t.Quit(); });
  dlg.DoModal();
  // For looking into a finding: VELMOR_FUZZ_TRANSCRIPT=1 build-fuzz/fuzz/fuzz_main_window FILE
  if (std::getenv("VELMOR_FUZZ_TRANSCRIPT")) std::cerr << w.transcript.str();
  // A session cut short may leave the line open: close it while the virtual sensors (declared
  // after the world) still exist.
  transport::ReleaseComPort(w.transport);
  transport::CloseBluetooth(w.transport);
  return 0;
}
