#pragma once
// The virtual sensor's state, apart from any channel: its memories as the service commands
// address them, its identity, update mode, the settings only the structured command set reaches,
// and the live process it measures. Front-ends pass requests to it; nothing here knows how the
// bytes travelled.
#include <array>
#include <cstdint>
#include <string>

#include "device/memory_map.h"

namespace sim {

inline constexpr int kMemorySize = 256;
inline constexpr int kBankCount = 9;  // register banks 0 to 8; bank 0 is the parameter memory
inline constexpr int kInfoBlockSize = 14;
inline constexpr int kRuntimeSize = 16;
inline constexpr int kNameField = 16;
inline constexpr int kGasNameField = 10;

using Memory256 = std::array<uint8_t, kMemorySize>;

// The process the sensor sits in and what it has counted so far. Integrated by AdvanceLive.
struct LiveState {
  uint64_t last_ms = 0;     // virtual or real milliseconds of the last advance
  bool started = false;     // false until the first advance fixes the time origin
  uint64_t origin_ms = 0;   // time of the first advance; the slow swings are phased from it
  uint64_t rng = 1;         // noise generator state (seeded, so runs repeat)
  double velocity_ms = 0;   // true velocity at reference conditions, m/s, with its noise
  double standard_m3 = 0;   // consumption counted in the standard direction, m3
  double reverse_m3 = 0;    // in the reverse direction
  double medium_c = 0;      // medium temperature
  double ambient_c = 0;     // ambient (electronics) temperature
  double pressure_bar = 0;  // absolute line pressure as the pressure cell sees it (type 5)
  uint64_t run_ms = 0;      // since the last reset, for the hour counters
};

// What the process does, set at creation; the live values follow it.
struct ProcessSettings {
  double nominal_velocity_ms = 6.0;  // mean velocity at reference conditions
  double swing_fraction = 0.06;      // slow swing of the velocity around the mean
  double swing_period_s = 90.0;
  double noise_ms = 0.03;     // velocity noise, m/s (uniform, peak)
  bool reverse_flow = false;  // the flow runs against the standard direction
  double medium_c = 21.5;
  double ambient_c = 27.0;
  double pressure_bar = 1.019;  // what the pressure cell reads before the offset
};

struct SensorModel {
  int device_type = 4;
  // Identification text as the '9' command returns it after the acknowledge: "LU6.0".
  std::array<char, 5> identification{'L', 'U', '6', '.', '0'};

  Memory256 parameters{};  // also register bank 0
  Memory256 float_memory{};
  std::array<Memory256, kBankCount> banks{};  // banks[0] is unused: bank 0 is `parameters`
  std::array<uint8_t, kRuntimeSize> runtime{};
  std::array<uint8_t, kInfoBlockSize> info_block{};

  bool update_mode = false;

  // Settings only the structured command set reaches (forwarded to types 4 and 5 as well).
  float insertion_depth_mm = 0.0f;
  uint8_t non_center_installation = 0;
  uint8_t gas_index = 0;  // index in the program's gas table; 0xFF "Others"
  std::array<uint8_t, 2> calibration_gas_index{0, 0xFF};
  std::array<float, 2> calibration_gas_constant{287.1f, 0.0f};
  std::array<uint8_t, kGasNameField> second_calibration_gas_name{};
  uint8_t maximum_velocity_selector = 0;
  // Type 6 keeps its three unit codes as the structured command set sets them (velocity, flow,
  // consumption); types 4 and 5 derive them from the unit flag bytes.
  std::array<uint8_t, 3> unit_codes{12, 19, 27};

  // The Bluetooth module that shares the service line: its name and the name a RESET will take.
  std::string bluetooth_name;
  std::string pending_bluetooth_name;
  int bluetooth_resets = 0;

  // Bus settings of the option module as the module runs with them. They are taken from the
  // memories when the sensor starts and whenever update mode ends (the module restarts then), so
  // a new slave or polling address answers only after the write sequence is complete.
  uint8_t active_modbus_slave = 1;
  uint8_t active_hart_polling_address = 0;
  // How often the option module has restarted (update mode ended) since the sensor started.
  int module_restarts = 0;

  ProcessSettings process;
  LiveState live;
};

// The bytes of a cell, or nullptr when it lies outside its memory. Bank 0 is the parameter memory.
uint8_t* CellBytes(SensorModel& m, device::Memory memory, int bank, int address, int length);
uint8_t* CellBytes(SensorModel& m, const device::MemoryCell& cell);

// Typed access to the cells of the memory map.
float CellFloat(SensorModel& m, const device::MemoryCell& cell);  // IEEE single, little-endian
void SetCellFloat(SensorModel& m, const device::MemoryCell& cell, float v);
float CellDeviceFloat(SensorModel& m, const device::MemoryCell& cell);
void SetCellDeviceFloat(SensorModel& m, const device::MemoryCell& cell, float v);
uint32_t CellU32(SensorModel& m, const device::MemoryCell& cell);
void SetCellU32(SensorModel& m, const device::MemoryCell& cell, uint32_t v);
uint16_t CellU16(SensorModel& m, const device::MemoryCell& cell);
void SetCellU16(SensorModel& m, const device::MemoryCell& cell, uint16_t v);
uint8_t CellByte(SensorModel& m, const device::MemoryCell& cell);
void SetCellByte(SensorModel& m, const device::MemoryCell& cell, uint8_t v);
void SetCellText(SensorModel& m, const device::MemoryCell& cell, const std::string& text);
std::string CellText(SensorModel& m, const device::MemoryCell& cell);

uint16_t OptionIdentifier(const SensorModel& m);
// The Modbus slave address and HART polling address the memories hold now.
uint8_t StoredModbusSlave(SensorModel& m);
uint8_t StoredHartPollingAddress(SensorModel& m);
// Takes the stored bus settings into use, as the module does when it restarts.
void RestartOptionModule(SensorModel& m);

// Update mode, as the '7' and '8' commands switch it.
void EnterUpdateMode(SensorModel& m);
void LeaveUpdateMode(SensorModel& m);
// Types 4 and 5 take configuration writes only in update mode; type 6 takes them at any time.
bool AcceptsConfigurationWrite(const SensorModel& m);

}  // namespace sim
