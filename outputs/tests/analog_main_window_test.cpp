// The main window's "Analog output" button opens the analogue output / alarm dialog with what the
// window knows of the connection.
#include <gtest/gtest.h>

#include "app/tests/main_window_fixture.h"
#include "device/memory_map.h"
#include "resources/analog_output_ids.h"
#include "sim/model/sensor_model.h"

namespace app {
namespace {

namespace ao = res::analog_output;

struct AnalogButtonTest : MainWindowTest {};

TEST_F(AnalogButtonTest, OpensTheDialogAndItsOkWritesTheSensor) {
  // A simulated sensor on the service kit, which the window then connects to.
  sim::SimSensor& sensor = sensors.ServiceKit(4);
  UseServiceKit(0);
  std::string flow_unit;
  // The steps run in order: connect, check the window, open the dialog from its button, type and
  // confirm, then disconnect.
  Run(ToggleConnection() +
      Steps{OnMain([&](CVelmorDlg& d) {
              EXPECT_TRUE(d.IsEnabled(kAnalogOutput));
              // Taken from the main window so that the dialog's unit label can be compared with
              // it.
              flow_unit = d.GetText(kFlowUnit);
            }),
            Click(kAnalogOutput),
            [&](ui::HeadlessToolkit& t) {
              ui::Dialog* dlg = t.Topmost();
              ASSERT_EQ(dlg->resource_id(), ao::kDialogId);
              // Output 1 carries flow: labelled with the window's flow unit.
              EXPECT_EQ(dlg->GetText(ao::kOutput1HighUnit), flow_unit);
              EXPECT_TRUE(dlg->IsEnabled(ao::kOutput2Measurement));
              dlg->UserType(ao::kOutput1High, "60");
              dlg->UserClick(ui::kIdOk);
            },
            OnMain([](CVelmorDlg& d) { EXPECT_TRUE(d.connected()); })} +
      ToggleConnection());
  // Output 1's upper scale value in register bank 0, read back as a float, must be the 60 typed in
  // the dialog.
  const device::MemoryCell high{device::Memory::kRegisters, 0, device::param::kScaleHigh.address,
                                4};
  EXPECT_EQ(sim::CellFloat(sensor.model, high), 60.0f);
  // The dialog's write does not leave the sensor in update mode.
  EXPECT_FALSE(sensor.model.update_mode);
  // The write is confirmed.
  EXPECT_EQ(w.toolkit.MessageTexts(),
            std::vector<std::string>{"The analog output settings were written to the sensor."})
      << w.transcript.str();
}

TEST_F(AnalogButtonTest, HandsOverTheHartPollingAddress) {
  sim::HartFrontend& line = sensors.HartLine(1);
  // Sensor on the HART line at polling address 3, with the window set to use that address.
  sensors.OnHart(line, 3);
  UseHart(0, 3, 5);
  Run(ToggleConnection() +
      Steps{Click(kAnalogOutput),
            [](ui::HeadlessToolkit& t) {
              ui::Dialog* dlg = t.Topmost();
              ASSERT_EQ(dlg->resource_id(), ao::kDialogId);
              // With a polling address handed over, output 1's measurement and scaling cannot be
              // edited; Cancel closes the dialog without writing.
              EXPECT_FALSE(dlg->IsEnabled(ao::kOutput1Measurement));
              EXPECT_FALSE(dlg->IsEnabled(ao::kOutput1High));
              dlg->UserClick(ui::kIdCancel);
            }} +
      ToggleConnection());
}

}  // namespace
}  // namespace app
