/*
 * Builds the device-name write as steps. On the structured model it is a single step. On the
 * service models four framed texts go to the Bluetooth module first, each followed by a pause that
 * runs only after success. Then comes the name write, which enters update mode itself, and update
 * mode is left only if that write was tried.
 */
#include "areas/device_name_area.h"

#include <memory>

#include "device/service_commands.h"
#include "device/service_frames.h"
#include "device/shared_operations.h"

namespace areas {

namespace {
// The longer pause follows the first set-mode text; the shorter one follows each later module
// text.
constexpr uint32_t kModuleSetPauseMs = 1500;
constexpr uint32_t kModulePauseMs = 100;

Step ModuleText(device::DeviceContext& ctx, std::string name, std::string text) {
  return Step::Send(std::move(name), [&ctx, text = std::move(text)] {
    const device::ServiceRequest frame =
        device::BuildBluetoothText(text.data(), static_cast<int>(text.size()));
    // Every result but a reply is a failure: a frame refused before sending included.
    return device::SendRaw(ctx, frame.bytes.data(), frame.length) == device::kOk
               ? device::kOk
               : device::kStepFailed;
  });
}
}  // namespace

// A frame of length 0 means the text cannot be carried.
bool ModuleCanCarry(const std::string& module_rename) {
  return device::BuildBluetoothText(module_rename.data(), static_cast<int>(module_rename.size()))
             .length != 0;
}

StepList DeviceNameSteps(device::DeviceContext& ctx, const DeviceNameWrite& w) {
  StepList list;
  list.area = "device name";
  // The write has no connection check of its own; the service models enter update mode only for
  // the name itself (device::WriteDeviceName), after the module.
  list.connection_check = false;
  list.update_mode = false;
  auto name = Step::Send("device name",
                         [&ctx, &w] { return device::WriteDeviceName(ctx, w.field.data()); });
  if (ctx.device_type == device::kDeviceTypeStructured) {
    list.steps.push_back(std::move(name));
    return list;
  }
  // Shared, so the flag outlives the copies of the step that the list holds. It records whether
  // the name write ran, and that decides whether the final leave step runs.
  auto name_tried = std::make_shared<bool>(false);
  name.send = [&ctx, &w, name_tried] {
    *name_tried = true;
    return device::WriteDeviceName(ctx, w.field.data());
  };
  // Set mode is sent twice: before the new name and again after it.
  list.steps.push_back(ModuleText(ctx, "Bluetooth module set mode", kModuleSet));
  list.steps.push_back(Step::Pause(kModuleSetPauseMs).OnlyAfterSuccess());
  list.steps.push_back(ModuleText(ctx, "Bluetooth module name", w.module_rename));
  list.steps.push_back(Step::Pause(kModulePauseMs).OnlyAfterSuccess());
  list.steps.push_back(ModuleText(ctx, "Bluetooth module set mode", kModuleSet));
  list.steps.push_back(Step::Pause(kModulePauseMs).OnlyAfterSuccess());
  list.steps.push_back(ModuleText(ctx, "Bluetooth module reset", kModuleReset));
  list.steps.push_back(Step::Pause(kModulePauseMs).OnlyAfterSuccess());
  list.steps.push_back(std::move(name));
  list.steps.push_back(Step::Leave("update mode").When([name_tried] { return *name_tried; }));
  return list;
}

}  // namespace areas
