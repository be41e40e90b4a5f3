#include "sim/model/factory_contents.h"

#include <cmath>
#include <cstring>

#include "device/device_float.h"
#include "device/memory_map.h"

namespace sim {

namespace {

using namespace device;

// Days of the serial date 0 (30 December 1899) before 1 January 1970.
constexpr int64_t kSerialDaysBefore1970 = 25569;

int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void PutDouble(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

struct TypeDefaults {
  char model_letter;
  const char* version;
  uint32_t serial;
  int32_t item;
  uint16_t main_identifier;
  uint8_t main_hardware;
  const char* name;
};

constexpr TypeDefaults kTypeDefaults[] = {
    {'U', "6.0", 23051234, 600410, 0x0410, 12, "Compressor 2"},
    {'Q', "1.3", 22114702, 600520, 0x0520, 21, "Dryer outlet"},
    {'K', "2.1", 24030917, 600630, 0x0630, 10, "Main header"},
};

const TypeDefaults& DefaultsOf(int type) {
  return kTypeDefaults[type == 5 ? 1 : type == 6 ? 2 : 0];
}

// Gain, offset and converter codes of one output stage for its scaling, the way the program
// computes them when it writes a scaling, so the factory values agree with a rewrite.
void ScaleOutputStage(SensorModel& m, int bank, int base_code, int base_gain, int base_scale,
                      int base_cal, float lo, float hi) {
  auto cell = [bank](int address, int length) {
    return MemoryCell{Memory::kRegisters, static_cast<uint8_t>(bank), static_cast<uint8_t>(address),
                      static_cast<uint8_t>(length)};
  };
  const float i1 = 4.0f, i2 = 20.0f, d1 = 823.0f, d2 = 4018.0f;
  SetCellFloat(m, cell(base_cal, 4), i1);
  SetCellFloat(m, cell(base_cal + 4, 4), i2);
  SetCellFloat(m, cell(base_cal + 8, 4), d1);
  SetCellFloat(m, cell(base_cal + 12, 4), d2);
  const float e = (lo - hi) * -0.0625f;
  const float x1 = e * i1 + (lo - 4 * e), x2 = e * i2 + (lo - 4 * e);
  const float gain = (d1 - d2) / (x1 - x2);
  const float offset = d1 - x1 * gain;
  SetCellDeviceFloat(m, cell(base_gain, 4), gain);
  SetCellDeviceFloat(m, cell(base_gain + 4, 4), offset);
  SetCellFloat(m, cell(base_scale, 4), lo);
  SetCellFloat(m, cell(base_scale + 4, 4), hi);
  SetCellU16(m, cell(base_code, 2),
             static_cast<uint16_t>(static_cast<int32_t>(gain * lo + offset)));
  SetCellU16(m, cell(base_code + 2, 2),
             static_cast<uint16_t>(static_cast<int32_t>(gain * hi + offset)));
}

void FillModbusBlock(uint8_t* b, uint8_t slave) {
  std::memset(b, 0, 22);
  WriteU16(b + 0, slave);
  WriteU32(b + 2, 9600);
  WriteU16(b + 6, 3);    // baud rate index of 9600
  WriteU16(b + 8, 0);    // 8,E,1
  WriteU16(b + 10, 10);  // response time-out 1.0 s
  WriteU16(b + 12, 5);   // response delay
  WriteU32(b + 14, 0);
  WriteU16(b + 18, 7);  // interframe spacing in half characters
  WriteU16(b + 20, 0);  // RTU
}

void FillMBusBlock(uint8_t* b, uint32_t serial) {
  std::memset(b, 0, 22);
  b[0] = 1;                             // primary address
  WriteU32(b + 1, serial % 100000000);  // secondary address
  WriteU16(b + 5, 0x15C4);              // manufacturer code
  b[7] = 1;                             // M-Bus version
  WriteU32(b + 8, 2400);
  WriteU32(b + 12, serial);  // fabrication number
  WriteU16(b + 16, 20);      // response delay, ms
  WriteU16(b + 18, 500);     // response time-out, ms
  WriteU16(b + 20, 100);     // receive time-out, ms
}

}  // namespace

double DateSerial(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) + kSerialDaysBefore1970);
}

void HartIdentity(SensorModel& m, uint8_t out[12]) {
  std::memcpy(out, CellBytes(m, reg::kHartModuleIdentity), 12);
}

SensorModel MakeSensor(const SensorConfig& config) {
  SensorModel m;
  const int type = (config.device_type == 5 || config.device_type == 6) ? config.device_type : 4;
  const TypeDefaults& def = DefaultsOf(type);
  m.device_type = type;
  m.process = config.process;

  const std::string version =
      config.firmware_version.empty() ? def.version : config.firmware_version;
  m.identification = {'L', def.model_letter, version.size() > 0 ? version[0] : '0', '.',
                      version.size() > 2 ? version[2] : '0'};

  const uint32_t serial = config.serial_number != 0 ? config.serial_number : def.serial;
  const std::string name =
      (config.device_name.empty() ? std::string(def.name) : config.device_name).substr(0, 15);
  const uint16_t option = config.option_identifier >= 0
                              ? static_cast<uint16_t>(config.option_identifier)
                              : kOptionAnalog;

  // Identity and history.
  SetCellU32(m, param::kSerialNumber, serial);
  SetCellU32(m, param::kItemNumber, static_cast<uint32_t>(def.item));
  PutDouble(CellBytes(m, param::kProductionDate), DateSerial(2023, 3, 14));
  PutDouble(CellBytes(m, floatmem::kLastCalibrationDate), DateSerial(2024, 5, 6));
  WriteU16(&m.info_block[0], def.main_identifier);
  const uint8_t build[7] = {0x17, 0x03, 0x24, 0x00, 0x01, 0x00, 0x00};
  std::memcpy(&m.info_block[2], build, sizeof build);
  m.info_block[9] = def.main_hardware;
  WriteU16(&m.info_block[10], option);
  m.info_block[12] = 13;  // option software 1.3
  m.info_block[13] = 11;  // option hardware 1.1
  SetCellU16(m, reg::kOptionModuleId, option);

  SetCellText(m, reg::kDeviceName, name);
  SetCellByte(m, reg::kExApproval, 0x00);
  std::memset(CellBytes(m, reg::kErrorCode), 0, 4);
  SetCellFloat(m, reg::kMaxAmbientTemperature, 48.3f);
  SetCellFloat(m, reg::kMinAmbientTemperature, 8.7f);
  SetCellFloat(m, reg::kMaxMediumTemperature, 61.2f);
  SetCellFloat(m, reg::kMinMediumTemperature, 4.1f);
  SetCellU32(m, reg::kOperatingHours, 12873);
  SetCellText(m, reg::kCalibrationGasName, "Air");
  SetCellText(m, reg::kGasTypeName, "Air");
  SetCellByte(m, reg::kTwoDirection, type == 5 ? 0x01 : 0x00);

  // Units: Nm3/h, Nm/s and Nm3, temperature compensation on.
  SetCellByte(m, param::kUnitFlagsA, 0x21);
  SetCellByte(m, param::kUnitFlagsB, 0x0C);

  // Reference conditions, gas and pipe (DN50, 53.1 mm inside).
  const float diameter_mm = 53.1f;
  const float area = diameter_mm * diameter_mm * 3.14156f * 0.25f;
  const float profile = 0.82f;
  SetCellFloat(m, floatmem::kReferenceTemperature, 273.15f);
  SetCellFloat(m, floatmem::kGasConstant, 287.1f);
  SetCellFloat(m, floatmem::kReferencePressure, 1013.25f);
  SetCellFloat(m, floatmem::kPipeCrossSection, area);
  SetCellFloat(m, floatmem::kCalibrationTemperature, 293.15f);
  SetCellFloat(m, floatmem::kCalibrationGasConstant, 287.1f);
  SetCellFloat(m, floatmem::kCalibrationPressure, 1013.25f);
  SetCellFloat(m, floatmem::kProfileFactor, profile);
  SetCellFloat(m, floatmem::kCharacteristicV0, 0.0f);
  SetCellFloat(m, floatmem::kCharacteristicV1, 225.0f);
  SetCellFloat(m, floatmem::kMaximumVelocity, 80.0f);
  SetCellFloat(m, floatmem::kOverPressure, 6000.0f);
  SetCellFloat(m, reg::kCalibrationGasConstant, 287.1f);

  SetCellDeviceFloat(m, param::kGasCorrection, 1.0f);
  SetCellDeviceFloat(m, param::kFlowPerVelocity, area * 0.0036f * profile);
  SetCellDeviceFloat(m, param::kPressureCompensationGain, 1.0f);
  SetCellDeviceFloat(m, param::kPressureCompensationOffset, 0.0f);
  SetCellByte(m, param::kFilterAndVolumeFlow, 5);
  SetCellDeviceFloat(m, param::kZeroSignalU0, 352.4f);
  SetCellDeviceFloat(m, param::kUpperSignalU1, 905.0f);
  SetCellDeviceFloat(m, param::kZeroSlope, 1.0517f);
  SetCellDeviceFloat(m, param::kZeroIntercept, -163.2f);
  SetCellDeviceFloat(m, param::kMassFactor, 1013.25f * 0.02777f / (273.15f * 287.1f));
  SetCellFloat(m, param::kUserOffset, 0.0f);
  SetCellFloat(m, param::kUserSlope, 1.0f);
  SetCellFloat(m, reg::kTemperatureCoefficient, 0.0015f);
  SetCellFloat(m, reg::kUserZeroPoint, 0.0f);
  SetCellFloat(m, reg::kCutOffMain, 0.100f);
  SetCellFloat(m, reg::kMaximumFlow, 1039.5f);
  SetCellFloat(m, reg::kMinimumFlow, 0.65f);
  SetCellFloat(m, reg::kOffsetValue1000, 1000.0f);
  SetCellFloat(m, reg::kUserSlopeInput, 880.0f);
  SetCellByte(m, param::kFlowType, type == 5 ? 0x04 : 0x00);

  // Outputs: output 1 carries flow 0 to 100, output 2 velocity 0 to 40; pulses of the standard
  // counter, one per ten units.
  SetCellByte(m, param::kSwitchingOutputFlags, 0x40);
  SetCellByte(m, param::kOutput1Measurement, 0x02);
  ScaleOutputStage(m, 0, 12, 16, 25, 33, 0.0f, 100.0f);
  SetCellByte(m, reg::kOutput2Measurement, 0x01);
  ScaleOutputStage(m, 8, 50, 54, 63, 71, 0.0f, 40.0f);
  SetCellDeviceFloat(m, reg::kAlarmThreshold, 80.0f);
  SetCellDeviceFloat(m, reg::kHysteresis, 2.0f);
  SetCellByte(m, reg::kAlarmPulseRouting, 0x80);

  // Display, pressure cells of type 5, flow conditions.
  SetCellByte(m, reg::kDisplayFlags, 0x04);
  SetCellByte(m, reg::kDisplayValue, 25);
  SetCellFloat(m, reg::kAmbientPressure, 1.01325f);
  SetCellFloat(m, reg::kCutOffSecond, 20.0f);
  SetCellFloat(m, reg::kPressureOffset, 0.0f);
  SetCellFloat(m, reg::kProcessHumidity, 0.35f);
  SetCellFloat(m, reg::kInletTemperature, 25.0f);
  SetCellFloat(m, reg::kInletHumidity, 0.40f);

  // Option-module blocks. Bank 8 from address 100 on is the window of the fitted module: the
  // M-Bus block, the Modbus block with its information block, or the HART identity and polling
  // address lie on top of each other there, so only the fitted module's contents are filled.
  // Type 5 keeps its Modbus settings in a short block of bank 4 and its M-Bus block at 102.
  const uint8_t short_values[7] = {config.modbus_slave, 3, 0, 10, 5, 7, 0};
  std::memcpy(CellBytes(m, device::reg::kShortModbusBlock), short_values, 7);
  if (option == kOptionMBus || option == kOptionMBusAnalogPivot) {
    FillMBusBlock(CellBytes(m, type == 5 ? reg::kMBusBlockSecond : reg::kMBusBlockMain), serial);
  } else if (option == kOptionHart) {
    // Expansion 254, manufacturer, device type 0 (the main model), five preambles, revisions,
    // and the low three bytes of the serial number as device identifier.
    const uint8_t identity[12] = {254,
                                  0x26,
                                  0x00,
                                  5,
                                  5,
                                  1,
                                  12,
                                  static_cast<uint8_t>((5 << 3) | 1),
                                  0,
                                  static_cast<uint8_t>(serial >> 16),
                                  static_cast<uint8_t>(serial >> 8),
                                  static_cast<uint8_t>(serial)};
    std::memcpy(CellBytes(m, reg::kHartModuleIdentity), identity, 12);
    SetCellByte(m, reg::kHartPollingAddress, config.hart_polling_address & 0x0F);
  } else {
    FillModbusBlock(CellBytes(m, reg::kModbusBlock), config.modbus_slave);
    uint8_t* info = CellBytes(m, reg::kModbusInfoBlock);
    WriteU16(info + 0, 0x0102);
    WriteU16(info + 2, 0x0011);
    WriteU16(info + 4, 0x0000);
    std::memcpy(info + 6, "MB-OPT 1.1", 10);
    WriteU32(info + 22, serial);
  }
  m.active_modbus_slave = config.modbus_slave;
  m.active_hart_polling_address = config.hart_polling_address & 0x0F;

  // Runtime: standard direction.
  m.runtime[runtime::kFlowDirection.address] = 0x01;

  // Structured-only settings.
  m.insertion_depth_mm = type == 5 ? 60.0f : 0.0f;
  m.gas_index = 0;

  m.bluetooth_name = "LUMEN_" + std::to_string(serial) + name;
  m.pending_bluetooth_name = m.bluetooth_name;

  // Live start: counters with some history, temperatures settled.
  m.live.rng = config.seed == 0 ? 0x9E3779B97F4A7C15ull : config.seed;
  m.live.velocity_ms = m.process.nominal_velocity_ms;
  m.live.standard_m3 = 48213.0;
  m.live.reverse_m3 = 12.0;
  m.live.medium_c = m.process.medium_c;
  m.live.ambient_c = m.process.ambient_c;
  m.live.pressure_bar = m.process.pressure_bar;
  m.runtime[runtime::kHoursSinceReset.address] = 0;

  RestartOptionModule(m);
  return m;
}

}  // namespace sim
