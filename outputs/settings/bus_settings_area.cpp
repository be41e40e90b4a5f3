/*
 * Reads and writes the option module's bus settings through the device layer, choosing each
 * sequence by the module option and the communication channel. ReadBusSettings first checks
 * HasBusSettings, then fills one BusSettingsRecord through the M-Bus, HART or Modbus read.
 * WriteBusSettings sends such a record on to WriteMBusModule, WriteHartModule or
 * WriteModbusModule. Each of those records every step in a WriteReport instead of returning at the
 * first error code. Most writes run inside update mode. The waits after a write give the module
 * time to restart before a heartbeat or the next request.
 */
#include "outputs/settings/bus_settings_area.h"

#include <algorithm>

#include "device/memory_access.h"
#include "device/memory_map.h"
#include "device/result_codes.h"
#include "device/service_commands.h"
#include "device/shared_operations.h"
#include "transport/transport.h"

namespace outputs {

namespace {
// Waited only after a HART write on the service-kit or Modbus channel in which update mode,
// polling address and preambles all succeeded.
constexpr uint32_t kAfterHartWriteKitMs = 1000;
// Waited after every Bluetooth write, whatever its steps returned, before the closing heartbeat
// checks the link again.
constexpr uint32_t kAfterBluetoothWriteMs = 4000;
// The M-Bus module restarts with its new settings when update mode ends.
constexpr uint32_t kAfterMBusWriteMs = 3000;
}  // namespace

// Both M-Bus options, with or without the pivoting analog output, take the same paths everywhere
// in this file.
bool IsMBusModule(uint16_t option) {
  return option == device::kOptionMBus || option == device::kOptionMBusAnalogPivot;
}

// M-Bus only on the service kit; HART and Modbus on the service kit, Modbus or Bluetooth; any
// other option or channel gives false.
bool HasBusSettings(uint16_t option, transport::CommMode channel) {
  if (IsMBusModule(option)) return channel == transport::kModeServiceKit;
  if (option != device::kOptionHart && option != device::kOptionModbus) return false;
  return channel == transport::kModeServiceKit || channel == transport::kModeModbus ||
         channel == transport::kModeBluetooth;
}

device::Result ReadModbusModule(device::DeviceContext& ctx, transport::CommMode channel,
                                ModbusSettings& s, Block* raw, bool* short_block) {
  // Zeroed so that after a short read the bytes past kShortModbusReadLength are 0 when they are
  // copied into raw.
  uint8_t bytes[kBlockSize] = {};
  // Only the second model keeps a short block, and only off Bluetooth; every other model, and
  // every Bluetooth read, uses the full block.
  const bool is_short =
      ctx.device_type == device::kDeviceTypeSecond && channel != transport::kModeBluetooth;
  device::Result rc;
  if (is_short) {
    const device::MemoryCell& cell = device::reg::kShortModbusBlock;
    rc = device::ReadRegisters(ctx, cell.bank, cell.address, kShortModbusReadLength, bytes);
    // s is overwritten only on success, so on failure the caller's settings stay as they were.
    if (rc == device::kOk) s = DecodeShortModbusBlock(bytes);
  } else {
    rc = device::ReadModbusBlock(ctx, bytes);
    if (rc == device::kOk) s = DecodeModbusBlock(bytes);
  }
  // raw gets all kBlockSize bytes even after a short read, so its tail holds the buffer's zeroes.
  if (rc == device::kOk && raw) std::copy(bytes, bytes + kBlockSize, raw->begin());
  // Set whether or not the read succeeded, so a caller can tell which layout a failed read tried.
  if (short_block) *short_block = is_short;
  return rc;
}

device::Result ReadBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                               uint16_t option, BusSettingsRecord& r) {
  // Checked first, so an unsupported option and channel pair sends nothing and leaves the record
  // untouched.
  if (!HasBusSettings(option, channel)) return device::kNotForDeviceType;
  // Stored before the module read, so the record names its module even when that read fails;
  // WriteBusSettings later dispatches on this field.
  r.option = option;
  if (IsMBusModule(option)) return ReadMBusModule(ctx, r.mbus_block);
  const bool bluetooth = channel == transport::kModeBluetooth;
  // The reads that follow tell whether the module answers.
  if (bluetooth) (void)device::SendHeartbeat(ctx);
  if (option == device::kOptionHart) {
    auto rc = device::ReadHartModuleIdentity(ctx, r.hart_identity.data());
    // The polling address is asked for only after the identity came back; the first failure's code
    // is what is returned.
    if (rc == device::kOk) rc = device::ReadHartPollingAddress(ctx, r.polling_address);
    return rc;
  }
  // The raw block and its layout go into the record together with the decoded settings.
  auto rc = ReadModbusModule(ctx, channel, r.modbus, &r.modbus_block, &r.short_block);
  if (rc == device::kOk && bluetooth) {
    // The module sends its slave information with the settings; nothing of it is kept.
    uint8_t info[26];
    // A failure here fails the whole read, although the settings have already been decoded into
    // the record.
    rc = device::ReadModbusInfoBlock(ctx, info);
  }
  return rc;
}

device::WriteReport WriteHartModule(device::DeviceContext& ctx, transport::CommMode channel,
                                    uint8_t polling, uint8_t preambles) {
  device::WriteReport report;
  // On the service-kit and Modbus channels every step is tried even after one has failed, and ok
  // combines all three results.
  if (channel != transport::kModeBluetooth) {
    bool ok = report.Tried("update mode", device::EnterUpdateMode(ctx));
    ok &= report.Tried("polling address", device::WriteHartPollingAddress(ctx, polling));
    ok &= report.Tried("preambles", device::WriteHartPreambles(ctx, preambles));
    (void)device::LeaveUpdateMode(ctx);
    // The wait follows only a fully successful write; the result of leaving update mode has no
    // part in ok.
    if (ok) ctx.transport.clock.SleepMs(kAfterHartWriteKitMs);
    return report;
  }
  // A heartbeat that fails, before or after the module restarts, fails the write as well: the
  // link may be gone with the settings unconfirmed.
  report.Tried("connection check", device::SendHeartbeat(ctx));
  // On Bluetooth the preambles go before the polling address, the reverse of the other channels.
  // Each step runs only if the one before it succeeded, and a skipped step is recorded as not
  // tried.
  bool ok = report.Tried("update mode", device::EnterUpdateMode(ctx));
  if (ok) {
    ok = report.Tried("preambles", device::WriteHartPreambles(ctx, preambles));
  } else {
    report.NotTried("preambles");
  }
  if (ok) {
    ok = report.Tried("polling address", device::WriteHartPollingAddress(ctx, polling));
  } else {
    report.NotTried("polling address");
  }
  // Comes only from the update-mode steps; the heartbeats' results are in the report but never
  // change ok.
  report.stopped = !ok;
  (void)device::LeaveUpdateMode(ctx);
  // Slept in every case, even when update mode was never entered.
  ctx.transport.clock.SleepMs(kAfterBluetoothWriteMs);
  report.Tried("connection check", device::SendHeartbeat(ctx));
  return report;
}

device::WriteReport WriteModbusModule(device::DeviceContext& ctx, transport::CommMode channel,
                                      const ModbusSettings& s) {
  device::WriteReport report;
  // Bluetooth always writes the full block, even on the second model. A failed entry skips the
  // write and marks the report stopped, but leaving update mode, the wait and the heartbeat still
  // follow.
  if (channel == transport::kModeBluetooth) {
    const bool entered = report.Tried("update mode", device::EnterUpdateMode(ctx));
    const Block block = EncodeModbusBlock(s);
    if (entered) {
      report.Tried("Modbus settings", device::WriteModbusBlock(ctx, block.data()));
    } else {
      report.NotTried("Modbus settings");
      report.stopped = true;
    }
    (void)device::LeaveUpdateMode(ctx);
    ctx.transport.clock.SleepMs(kAfterBluetoothWriteMs);
    report.Tried("connection check", device::SendHeartbeat(ctx));
    return report;
  }
  // The structured model takes the full block directly, with no update mode around it.
  if (ctx.device_type == device::kDeviceTypeStructured) {
    const Block block = EncodeModbusBlock(s);
    report.Tried("Modbus settings", device::WriteModbusBlock(ctx, block.data()));
    return report;
  }
  if (!report.Tried("update mode", device::EnterUpdateMode(ctx))) {
    report.NotTried("Modbus settings");
    report.stopped = true;
  } else if (ctx.device_type == device::kDeviceTypeSecond) {
    const auto bytes = EncodeShortModbusBlock(s);
    report.Tried("Modbus settings",
                 device::WriteCell(ctx, device::reg::kShortModbusBlock, bytes.data()));
  } else {
    const Block block = EncodeModbusBlock(s);
    report.Tried("Modbus settings", device::WriteModbusBlock(ctx, block.data()));
  }
  (void)device::LeaveUpdateMode(ctx);
  // Unlike the Bluetooth path, there is no wait and no heartbeat after leaving update mode.
  return report;
}

BusSettingsRecord ModbusWriteRecord(int device_type, transport::CommMode channel,
                                    const ModbusSettings& s) {
  BusSettingsRecord r;
  r.option = device::kOptionModbus;
  r.modbus = s;
  // Makes the same choice as ReadModbusModule and WriteModbusModule, so the record's block holds
  // the bytes that write sends.
  r.short_block = device_type == device::kDeviceTypeSecond && channel != transport::kModeBluetooth;
  if (r.short_block) {
    const auto bytes = EncodeShortModbusBlock(s);
    // Only the short block's bytes are copied into the front of modbus_block; the rest keeps its
    // zero initialisation.
    std::copy(bytes.begin(), bytes.end(), r.modbus_block.begin());
  } else {
    r.modbus_block = EncodeModbusBlock(s);
  }
  return r;
}

device::Result ReadMBusModule(device::DeviceContext& ctx, Block& block) {
  // No update mode is entered on the structured model, but LeaveUpdateMode below is called in
  // every case, including after a failed entry.
  device::Result rc = device::EnterUpdateModeExceptStructured(ctx);
  if (rc == device::kOk) rc = device::ReadMBusBlock(ctx, block.data());
  (void)device::LeaveUpdateMode(ctx);
  return rc;
}

device::WriteReport WriteMBusModule(device::DeviceContext& ctx, const Block& block) {
  device::WriteReport report;
  // A failed entry still calls LeaveUpdateMode without recording it, and the report stops with the
  // block not tried.
  if (!report.Tried("update mode", device::EnterUpdateModeExceptStructured(ctx))) {
    (void)device::LeaveUpdateMode(ctx);
    report.NotTried("M-Bus settings");
    report.stopped = true;
    return report;
  }
  // A failed block write leaves update mode without recording it and returns without the restart
  // wait.
  if (!report.Tried("M-Bus settings", device::WriteMBusBlock(ctx, block.data()))) {
    (void)device::LeaveUpdateMode(ctx);
    report.stopped = true;
    return report;
  }
  // Only the service models record leaving update mode and then wait kAfterMBusWriteMs, even if
  // the leave failed. The structured model never entered update mode and returns without leaving
  // it.
  if (ctx.device_type != device::kDeviceTypeStructured) {
    report.Tried("leaving update mode", device::LeaveUpdateMode(ctx));
    ctx.transport.clock.SleepMs(kAfterMBusWriteMs);
  }
  return report;
}

device::WriteReport WriteBusSettings(device::DeviceContext& ctx, transport::CommMode channel,
                                     const BusSettingsRecord& r) {
  if (IsMBusModule(r.option)) return WriteMBusModule(ctx, r.mbus_block);
  if (r.option == device::kOptionHart)
    return WriteHartModule(ctx, channel, r.polling_address, r.hart_identity[3]);
  // Any option that is neither M-Bus nor HART is written as Modbus, from the decoded settings
  // rather than modbus_block; HasBusSettings is not checked on this path.
  return WriteModbusModule(ctx, channel, r.modbus);
}

}  // namespace outputs
