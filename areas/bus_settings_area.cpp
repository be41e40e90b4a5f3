/*
 * Reads and writes the option module's bus settings, dispatching on the module option: M-Bus
 * modules go to the M-Bus area, HART modules to HartModuleSteps, and every other option to
 * ModbusModuleSteps. Reads run at once and return the first failure's code. Writes are built as
 * StepLists whose sends capture the context and the record by reference, and RunSteps then runs
 * them. On the HART channel the module is written through the line itself by HartLineSteps. That
 * list enters update mode with a raw frame and ends by moving the transport to the long address
 * the sensor gives at its new polling address.
 */
#include "areas/bus_settings_area.h"

#include <algorithm>

#include "areas/mbus_area.h"
#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/service_frames.h"
#include "device/shared_operations.h"
#include "transport/hart_frame.h"
#include "transport/transport.h"

namespace areas {

using namespace outputs;

namespace {

// Pauses after leaving update mode: after a successful HART write on the service-kit and Modbus
// channels, on Bluetooth while the module restarts, and on the HART line before the sensor is
// asked to answer.
constexpr uint32_t kAfterHartWriteKitMs = 1000;
constexpr uint32_t kAfterBluetoothWriteMs = 4000;
constexpr uint32_t kAfterHartLineLeaveMs = 2000;
// The raw command 0 of the settings dialog goes out with three preambles.
constexpr int kCommand0Preambles = 3;

// The list goes on after a failure (kGoOn), so off Bluetooth both cells are tried even if one
// fails. The preamble count sent is byte 3 of the record's HART identity.
StepList HartModuleSteps(device::DeviceContext& ctx, transport::CommMode channel,
                         const BusSettingsRecord& r) {
  StepList list;
  list.area = "bus settings";
  list.after_failure = AfterFailure::kGoOn;
  auto polling = Step::Send("polling address", [&ctx, &r] {
    return device::WriteHartPollingAddress(ctx, r.polling_address);
  });
  auto preambles = Step::Send(
      "preambles", [&ctx, &r] { return device::WriteHartPreambles(ctx, r.hart_identity[3]); });
  // Off Bluetooth the polling address goes first and the pause runs only if every earlier step
  // succeeded. On Bluetooth the preambles go first, and each of the two writes stops the run when
  // it fails.
  if (channel != transport::kModeBluetooth) {
    list.steps.push_back(std::move(polling));
    list.steps.push_back(std::move(preambles));
    list.steps.push_back(Step::Leave({}));
    list.steps.push_back(Step::Pause(kAfterHartWriteKitMs).OnlyAfterSuccess());
    return list;
  }
  // A heartbeat that fails, before or after the module restarts, fails the write as well: the
  // link may be gone with the settings unconfirmed.
  list.steps.push_back(std::move(preambles).StopsRun());
  list.steps.push_back(std::move(polling).StopsRun());
  list.steps.push_back(Step::Leave({}));
  // Unlike the other channels this pause has no OnlyAfterSuccess.
  list.steps.push_back(Step::Pause(kAfterBluetoothWriteMs));
  list.steps.push_back(
      Step::Send("connection check", [&ctx] { return device::SendHeartbeat(ctx); }));
  return list;
}

// The short block is sent through its register cell on the second model off Bluetooth; the full
// block is sent otherwise. short_block is worked out once and captured by value, while ctx and r
// are captured by reference.
StepList ModbusModuleSteps(device::DeviceContext& ctx, transport::CommMode channel,
                           const BusSettingsRecord& r) {
  StepList list;
  list.area = "bus settings";
  const bool bluetooth = channel == transport::kModeBluetooth;
  const bool short_block = UsesShortModbusBlock(ctx.device_type, channel);
  list.steps.push_back(Step::Send("Modbus settings", [&ctx, &r, short_block] {
    if (short_block) {
      const auto bytes = EncodeShortModbusBlock(r.modbus);
      return device::WriteCell(ctx, device::reg::kShortModbusBlock, bytes.data());
    }
    const Block block = EncodeModbusBlock(r.modbus);
    return device::WriteModbusBlock(ctx, block.data());
  }));
  // The structured model off Bluetooth takes the block without update mode, so this list has no
  // leave step.
  if (ctx.device_type == device::kDeviceTypeStructured && !bluetooth) {
    list.update_mode = false;
    return list;
  }
  list.steps.push_back(Step::Leave({}));
  if (bluetooth) {
    // The module restarts with its new settings; the check comes after it, not before.
    list.connection_check = false;
    list.after_failure = AfterFailure::kGoOn;
    list.steps.push_back(Step::Pause(kAfterBluetoothWriteMs));
    list.steps.push_back(
        Step::Send("connection check", [&ctx] { return device::SendHeartbeat(ctx); }));
  }
  return list;
}

}  // namespace

// An M-Bus module follows its own block's rule. HART and Modbus modules are readable only on the
// service-kit, Modbus and Bluetooth channels, so the HART channel gives false here.
bool HasBusSettings(uint16_t option, transport::CommMode channel) {
  if (IsMBusModule(option)) return HasMBusBlock(option, channel);
  if (option != device::kOptionHart && option != device::kOptionModbus) return false;
  return channel == transport::kModeServiceKit || channel == transport::kModeModbus ||
         channel == transport::kModeBluetooth;
}

bool UsesShortModbusBlock(int device_type, transport::CommMode channel) {
  return device_type == device::kDeviceTypeSecond && channel != transport::kModeBluetooth;
}

device::Result ReadModbusModule(device::DeviceContext& ctx, transport::CommMode channel,
                                ModbusSettings& s, Block* raw, bool* short_block) {
  // Zeroed, so raw always receives kBlockSize defined bytes, even after the short read of
  // kShortModbusReadLength bytes.
  uint8_t bytes[kBlockSize] = {};
  const bool is_short = UsesShortModbusBlock(ctx.device_type, channel);
  device::Result rc;
  if (is_short) {
    const device::MemoryCell& cell = device::reg::kShortModbusBlock;
    rc = device::ReadRegisters(ctx, cell.bank, cell.address, kShortModbusReadLength, bytes);
    if (rc == device::kOk) s = DecodeShortModbusBlock(bytes);
  } else {
    rc = device::ReadModbusBlock(ctx, bytes);
    if (rc == device::kOk) s = DecodeModbusBlock(bytes);
  }
  // raw is filled only on success; *short_block is set whatever the result.
  if (rc == device::kOk && raw) std::copy(bytes, bytes + kBlockSize, raw->begin());
  if (short_block) *short_block = is_short;
  return rc;
}

device::Result ReadBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                               uint16_t option, BusSettingsRecord& r) {
  if (!HasBusSettings(option, channel)) return device::kNotForDeviceType;
  // The option is stored before any read, so it is kept even when a read then fails.
  r.option = option;
  if (IsMBusModule(option)) return ReadMBusArea(ctx, r.mbus_block);
  const bool bluetooth = channel == transport::kModeBluetooth;
  // The reads that follow tell whether the module answers.
  if (bluetooth) (void)device::SendHeartbeat(ctx);
  if (option == device::kOptionHart) {
    // The polling address is read only after the identity read succeeded.
    auto rc = device::ReadHartModuleIdentity(ctx, r.hart_identity.data());
    if (rc == device::kOk) rc = device::ReadHartPollingAddress(ctx, r.polling_address);
    return rc;
  }
  auto rc = ReadModbusModule(ctx, channel, r.modbus, &r.modbus_block, &r.short_block);
  if (rc == device::kOk && bluetooth) {
    // The module sends its slave information with the settings; nothing of it is kept.
    uint8_t info[26];
    // A failure of this read becomes the area's result even though the settings were already
    // decoded.
    rc = device::ReadModbusInfoBlock(ctx, info);
  }
  return rc;
}

device::Result ReadHartIdentityOnLine(device::DeviceContext& ctx, uint8_t polling_address,
                                      uint8_t identity[kHartIdentitySize]) {
  // The command-0 request carries kCommand0Preambles preambles; any transport result other than
  // kOk becomes kStepFailed.
  return transport::ReadHartIdentity(ctx.transport, identity, polling_address,
                                     kCommand0Preambles) == transport::kOk
             ? device::kOk
             : device::kStepFailed;
}

StepList BusSettingsSteps(device::DeviceContext& ctx, transport::CommMode channel,
                          const BusSettingsRecord& r) {
  if (IsMBusModule(r.option)) return MBusBlockSteps(ctx, r.mbus_block);
  if (r.option == device::kOptionHart) return HartModuleSteps(ctx, channel, r);
  return ModbusModuleSteps(ctx, channel, r);
}

StepList HartLineSteps(device::DeviceContext& ctx, const BusSettingsRecord& r,
                       std::function<void(uint8_t)> on_new_address) {
  StepList list;
  list.area = "bus settings";
  list.update_mode = false;  // entered below, judged by the length of the answer alone
  // Only the reply's length is judged: exactly one byte is success, whatever that byte holds.
  list.steps.push_back(Step::Send(kHartLineUpdateMode, [&ctx] {
    uint8_t reply[transport::kBufferSize];
    return device::Transact(ctx, device::BuildEnterUpdateMode(), reply) ==
                   transport::Received::Bytes(1)
               ? device::kOk
               : device::kStepFailed;
  }));
  // kOk when acknowledged; a reply other than the acknowledgement is a refusal.
  auto write_byte = [&ctx](const device::MemoryCell& cell, const uint8_t* value) {
    uint8_t reply[transport::kBufferSize];
    const device::ServiceRequest request =
        device::BuildWriteRegisters(cell.bank, cell.address, value, 1);
    // A reply of any other length is kStepFailed, kept apart from a refusal (kRefused).
    if (device::Transact(ctx, request, reply) != transport::Received::Bytes(1))
      return device::kStepFailed;
    return reply[0] == device::kAck ? device::kOk : device::kRefused;
  };
  // write_byte is copied into each step and holds ctx by reference.
  list.steps.push_back(Step::Send("preambles", [write_byte, &r] {
    return write_byte(device::reg::kHartPreambles, &r.hart_identity[3]);
  }));
  list.steps.push_back(Step::Send("polling address", [write_byte, &r] {
    return write_byte(device::reg::kHartPollingAddress, &r.polling_address);
  }));
  // The sensor answers at the new address from now on, whatever comes next (its long address does
  // not change with the polling address).
  list.steps.push_back(
      Step::Quiet([on_new_address, &r] { on_new_address(r.polling_address); }).OnlyAfterSuccess());
  list.steps.push_back(Step::Leave({}));
  list.steps.push_back(Step::Pause(kAfterHartLineLeaveMs).OnlyAfterSuccess());
  // Reads command 0 at the new polling address, turns the reply into the 5-byte long address and
  // selects it on the transport, so later exchanges reach the sensor there.
  list.steps.push_back(Step::Send(kHartLineAnswer, [&ctx, &r] {
                         uint8_t identity[kHartIdentitySize];
                         if (ReadHartIdentityOnLine(ctx, r.polling_address, identity) !=
                             device::kOk)
                           return device::kStepFailed;
                         uint8_t long_address[5];
                         transport::HartLongAddressFromCommand0(identity, long_address);
                         transport::SelectHart(ctx.transport, long_address);
                         return device::kOk;
                       }).OnlyAfterSuccess());
  return list;
}

device::WriteReport WriteBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                                     const BusSettingsRecord& record, const RunHooks& hooks) {
  // Only the run's report is returned.
  return RunSteps(ctx, channel, BusSettingsSteps(ctx, channel, record), hooks).report;
}

// record is a copy, so the new address changes only this copy. A HART module on the HART channel
// goes through HartLineSteps, with a callback that ignores the address. Every other case goes
// through WriteBusSettings.
device::WriteReport WriteBusAddress(device::DeviceContext& ctx, transport::CommMode channel,
                                    BusSettingsRecord record, uint8_t address,
                                    const RunHooks& hooks) {
  if (record.option == device::kOptionHart) {
    record.polling_address = address;
    if (channel == transport::kModeHart)
      return RunSteps(ctx, channel, HartLineSteps(ctx, record, [](uint8_t) {}), hooks).report;
  } else if (record.option == device::kOptionModbus) {
    record.modbus.slave = address;
  }
  return WriteBusSettings(ctx, channel, record, hooks);
}

}  // namespace areas
