/*
 * Gives bounds-checked byte access to the model's memories, typed reads and writes built on it,
 * and the update-mode cycle that decides when stored bus settings take effect. Every typed
 * accessor resolves its cell through CellBytes, where register bank 0 aliases the parameter
 * memory. Leaving update mode restarts the option module, which copies the stored Modbus slave and
 * HART polling address into the active fields.
 */
#include "sim/model/sensor_model.h"

#include <algorithm>
#include <cstring>

#include "device/device_float.h"

namespace sim {

uint8_t* CellBytes(SensorModel& m, device::Memory memory, int bank, int address, int length) {
  // The bank is checked only for register memory; other memories ignore it.
  if (address < 0 || length < 0) return nullptr;
  int limit = kMemorySize;
  uint8_t* base = nullptr;
  switch (memory) {
    case device::Memory::kParameters:
      base = m.parameters.data();
      break;
    case device::Memory::kRegisters:
      if (bank < 0 || bank >= kBankCount) return nullptr;
      base = bank == 0 ? m.parameters.data() : m.banks[bank].data();
      break;
    case device::Memory::kFloat:
      base = m.float_memory.data();
      break;
    case device::Memory::kRuntime:
      base = m.runtime.data();
      limit = kRuntimeSize;
      break;
  }
  // The whole cell must fit: address 250 with length 8 reaches 258 and gives nullptr. The runtime
  // memory ends at 16, the others at 256.
  if (address + length > limit) return nullptr;
  return base + address;
}

uint8_t* CellBytes(SensorModel& m, const device::MemoryCell& cell) {
  return CellBytes(m, cell.memory, cell.bank, cell.address, cell.length);
}

float CellFloat(SensorModel& m, const device::MemoryCell& cell) {
  return device::ReadFloatLE(CellBytes(m, cell));
}

void SetCellFloat(SensorModel& m, const device::MemoryCell& cell, float v) {
  device::WriteFloatLE(CellBytes(m, cell), v);
}

float CellDeviceFloat(SensorModel& m, const device::MemoryCell& cell) {
  return device::UnpackDeviceFloat(CellBytes(m, cell));
}

void SetCellDeviceFloat(SensorModel& m, const device::MemoryCell& cell, float v) {
  device::DeviceFloatBytes b = device::PackDeviceFloat(v);
  std::memcpy(CellBytes(m, cell), b.data(), b.size());
}

uint32_t CellU32(SensorModel& m, const device::MemoryCell& cell) {
  return device::ReadU32(CellBytes(m, cell));
}

void SetCellU32(SensorModel& m, const device::MemoryCell& cell, uint32_t v) {
  device::WriteU32(CellBytes(m, cell), v);
}

uint16_t CellU16(SensorModel& m, const device::MemoryCell& cell) {
  return device::ReadU16(CellBytes(m, cell));
}

void SetCellU16(SensorModel& m, const device::MemoryCell& cell, uint16_t v) {
  device::WriteU16(CellBytes(m, cell), v);
}

uint8_t CellByte(SensorModel& m, const device::MemoryCell& cell) {
  return *CellBytes(m, cell);
}

void SetCellByte(SensorModel& m, const device::MemoryCell& cell, uint8_t v) {
  *CellBytes(m, cell) = v;
}

void SetCellText(SensorModel& m, const device::MemoryCell& cell, const std::string& text) {
  uint8_t* p = CellBytes(m, cell);
  // Zero-fills first, so a shorter text leaves no old bytes behind; a text of the full cell length
  // or longer is cut to the length with no terminating zero.
  std::memset(p, 0, cell.length);
  std::memcpy(p, text.data(), std::min<size_t>(text.size(), cell.length));
}

std::string CellText(SensorModel& m, const device::MemoryCell& cell) {
  const uint8_t* p = CellBytes(m, cell);
  int n = 0;
  while (n < cell.length && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

uint16_t OptionIdentifier(const SensorModel& m) {
  return device::ReadU16(&m.info_block[10]);
}

uint8_t StoredModbusSlave(SensorModel& m) {
  // Type 5 keeps its Modbus settings in the short block; the others in the 22-byte block.
  if (m.device_type == 5) return CellByte(m, device::reg::kShortModbusBlock);
  // Uses only the first byte of the block.
  return CellBytes(m, device::reg::kModbusBlock)[0];
}

uint8_t StoredHartPollingAddress(SensorModel& m) {
  // Only the low four bits count, giving 0 to 15.
  return CellByte(m, device::reg::kHartPollingAddress) & 0x0F;
}

void RestartOptionModule(SensorModel& m) {
  const uint16_t option = OptionIdentifier(m);
  const bool modbus = option == device::kOptionModbus || option == device::kOptionModbusAnalogPivot;
  // Only the fitted module reads its own window of bank 8; another module's bytes there mean
  // nothing to the bus the sensor is on.
  if (modbus || m.device_type == 5) {
    const uint8_t slave = StoredModbusSlave(m);
    // A stored slave outside 1..247 leaves the previous active slave in use.
    if (slave >= 1 && slave <= 247) m.active_modbus_slave = slave;
  }
  // Only a HART module takes the polling address; type 5 takes the Modbus slave whatever module
  // the identifier names.
  if (option == device::kOptionHart) m.active_hart_polling_address = StoredHartPollingAddress(m);
}

void EnterUpdateMode(SensorModel& m) {
  m.update_mode = true;
}

void LeaveUpdateMode(SensorModel& m) {
  m.update_mode = false;
  // Counts a restart even when update mode was never entered.
  ++m.module_restarts;
  RestartOptionModule(m);
}

bool AcceptsConfigurationWrite(const SensorModel& m) {
  return m.device_type == 6 || m.update_mode;
}

}  // namespace sim
