#pragma once
// Every cell of the sensor's memories that the program reads or writes, by name. Dialogs use
// these names, never bare addresses.
#include <cstdint>

namespace device {

enum class Memory : uint8_t { kParameters, kRegisters, kFloat, kRuntime };

// A cell: the memory it lives in, its bank (register banks only), its address and its length.
struct MemoryCell {
  Memory memory;
  uint8_t bank;
  uint8_t address;
  uint8_t length;
};

// Parameter memory ('2' / '1'); register bank 0 holds the same cells.
namespace param {
inline constexpr uint8_t kBank = 0;
inline constexpr MemoryCell kFlowSettingsUnused{Memory::kParameters, 0, 2, 2};
inline constexpr MemoryCell kSwitchingOutputFlags{Memory::kParameters, 0, 4, 1};
// Flow-type byte (type 5); its reply header carries the option module of type 5.
inline constexpr MemoryCell kFlowType{Memory::kParameters, 0, 5, 1};
inline constexpr MemoryCell kOutput1Code4mA{Memory::kParameters, 0, 12, 2};
inline constexpr MemoryCell kOutput1Code20mA{Memory::kParameters, 0, 14, 2};
inline constexpr MemoryCell kOutput1Gain{Memory::kParameters, 0, 16, 4};    // device float
inline constexpr MemoryCell kOutput1Offset{Memory::kParameters, 0, 20, 4};  // device float
// Output 1 measurement: 0x01 velocity, 0x02 flow, 0x04 temperature; bit 0 picks the output unit.
inline constexpr MemoryCell kOutput1Measurement{Memory::kParameters, 0, 24, 1};
inline constexpr MemoryCell kScaleLow{Memory::kParameters, 0, 25, 4};   // LE float, value at 4 mA
inline constexpr MemoryCell kScaleHigh{Memory::kParameters, 0, 29, 4};  // LE float, value at 20 mA
inline constexpr MemoryCell kOutput1CurrentI1{Memory::kParameters, 0, 33, 4};
inline constexpr MemoryCell kOutput1CurrentI2{Memory::kParameters, 0, 37, 4};
inline constexpr MemoryCell kOutput1ConverterD1{Memory::kParameters, 0, 41, 4};
inline constexpr MemoryCell kOutput1ConverterD2{Memory::kParameters, 0, 45, 4};
inline constexpr MemoryCell kGasCorrection{Memory::kParameters, 0, 51, 4};    // device float
inline constexpr MemoryCell kFlowPerVelocity{Memory::kParameters, 0, 55, 4};  // device float
inline constexpr MemoryCell kUnitFlagsA{Memory::kParameters, 0, 59, 1};
inline constexpr MemoryCell kPressureCompensationGain{Memory::kParameters, 0, 60,
                                                      4};  // device float, type 4
inline constexpr MemoryCell kPressureCompensationOffset{Memory::kParameters, 0, 64,
                                                        4};  // device float, type 4
inline constexpr MemoryCell kFilterAndVolumeFlow{Memory::kParameters, 0, 68, 1};
inline constexpr MemoryCell kZeroSignalU0{Memory::kParameters, 0, 69, 4};    // device float
inline constexpr MemoryCell kUpperSignalU1{Memory::kParameters, 0, 73, 4};   // device float
inline constexpr MemoryCell kZeroSlope{Memory::kParameters, 0, 109, 4};      // device float
inline constexpr MemoryCell kZeroIntercept{Memory::kParameters, 0, 141, 4};  // device float
inline constexpr MemoryCell kMassFactor{Memory::kParameters, 0, 173, 4};     // device float
inline constexpr MemoryCell kUnitFlagsB{Memory::kParameters, 0, 177, 1};
inline constexpr MemoryCell kUserOffset{Memory::kParameters, 0, 186, 4};  // LE float
inline constexpr MemoryCell kUserSlope{Memory::kParameters, 0, 194, 4};   // LE float
inline constexpr MemoryCell kSerialNumber{Memory::kParameters, 0, 236, 4};
inline constexpr MemoryCell kItemNumber{Memory::kParameters, 0, 240, 4};
inline constexpr MemoryCell kProductionDate{Memory::kParameters, 0, 244,
                                            8};  // double, days since 30.12.1899
}  // namespace param

// Float memory ('F' / 'E'), LE floats unless noted.
namespace floatmem {
inline constexpr MemoryCell kReferenceTemperature{Memory::kFloat, 0, 40, 4};  // K
inline constexpr MemoryCell kGasConstant{Memory::kFloat, 0, 44, 4};
inline constexpr MemoryCell kReferencePressure{Memory::kFloat, 0, 48, 4};  // hPa
inline constexpr MemoryCell kPipeCrossSection{Memory::kFloat, 0, 52, 4};   // mm2
inline constexpr MemoryCell kCalibrationTemperature{Memory::kFloat, 0, 56, 4};
inline constexpr MemoryCell kCalibrationGasConstant{Memory::kFloat, 0, 60, 4};
inline constexpr MemoryCell kCalibrationPressure{Memory::kFloat, 0, 64, 4};
inline constexpr MemoryCell kProfileFactor{Memory::kFloat, 0, 72, 4};
inline constexpr MemoryCell kCharacteristicV0{Memory::kFloat, 0, 84, 4};
inline constexpr MemoryCell kCharacteristicV1{Memory::kFloat, 0, 88, 4};
inline constexpr MemoryCell kMaximumVelocity{Memory::kFloat, 0, 120, 4};
inline constexpr MemoryCell kOverPressure{Memory::kFloat, 0, 198, 4};         // hPa
inline constexpr MemoryCell kLastCalibrationDate{Memory::kFloat, 0, 202, 8};  // double
}  // namespace floatmem

// Register banks 1 to 8 ('J' 0x03 / 'I' 0x01).
namespace reg {
inline constexpr MemoryCell kCalibrationGasConstant{Memory::kRegisters, 1, 60, 4};
inline constexpr MemoryCell kTwoDirection{Memory::kRegisters, 2, 0, 1};  // bit 0
inline constexpr MemoryCell kTemperatureCoefficient{Memory::kRegisters, 3, 157, 4};
inline constexpr MemoryCell kUserZeroPoint{Memory::kRegisters, 3, 196, 4};  // type 5
inline constexpr MemoryCell kCutOffMain{Memory::kRegisters, 3, 220, 4};     // type 4
inline constexpr MemoryCell kReverseCounterPreset{Memory::kRegisters, 3, 224, 4};
inline constexpr MemoryCell kReverseCounterChecksum{Memory::kRegisters, 3, 228, 1};
inline constexpr MemoryCell kMaximumFlow{Memory::kRegisters, 3, 237, 4};
inline constexpr MemoryCell kMinimumFlow{Memory::kRegisters, 3, 241, 4};
inline constexpr MemoryCell kOffsetValue1000{Memory::kRegisters, 3, 249,
                                             4};  // stored with an offset of 1000
inline constexpr MemoryCell kDeviceName{Memory::kRegisters, 4, 0, 16};
inline constexpr MemoryCell kExApproval{Memory::kRegisters, 4, 18, 1};  // bit 0
inline constexpr MemoryCell kErrorCode{Memory::kRegisters, 4, 40, 4};
inline constexpr MemoryCell kMaxAmbientTemperature{Memory::kRegisters, 4, 44, 4};
inline constexpr MemoryCell kMinAmbientTemperature{Memory::kRegisters, 4, 48, 4};
inline constexpr MemoryCell kMaxMediumTemperature{Memory::kRegisters, 4, 52, 4};
inline constexpr MemoryCell kMinMediumTemperature{Memory::kRegisters, 4, 56, 4};
inline constexpr MemoryCell kOperatingHours{Memory::kRegisters, 4, 60, 4};
inline constexpr MemoryCell kUserSlopeInput{Memory::kRegisters, 4, 64, 4};
inline constexpr MemoryCell kCalibrationGasName{Memory::kRegisters, 4, 80, 10};
inline constexpr MemoryCell kGasTypeName{Memory::kRegisters, 4, 90, 10};
inline constexpr MemoryCell kProcessHumidity{Memory::kRegisters, 6, 68, 4};  // type 5
inline constexpr MemoryCell kDisplayFlags{Memory::kRegisters, 8, 1, 1};
inline constexpr MemoryCell kDisplayValue{Memory::kRegisters, 8, 2, 1};  // 10 to 40
inline constexpr MemoryCell kAmbientPressure{Memory::kRegisters, 8, 6,
                                             4};  // bar, type 5; write retried
inline constexpr MemoryCell kCutOffSecond{Memory::kRegisters, 8, 10, 4};  // type 5
inline constexpr MemoryCell kPressureOffset{Memory::kRegisters, 8, 14,
                                            4};  // bar, type 5; write retried
inline constexpr MemoryCell kOptionModuleId{Memory::kRegisters, 8, 48, 2};  // types 4 and 6
inline constexpr MemoryCell kOutput2Code4mA{Memory::kRegisters, 8, 50, 2};
inline constexpr MemoryCell kOutput2Code20mA{Memory::kRegisters, 8, 52, 2};
inline constexpr MemoryCell kOutput2Gain{Memory::kRegisters, 8, 54, 4};    // device float
inline constexpr MemoryCell kOutput2Offset{Memory::kRegisters, 8, 58, 4};  // device float
// Output 2 measurement; bit 7: analog output 1 passive.
inline constexpr MemoryCell kOutput2Measurement{Memory::kRegisters, 8, 62, 1};
inline constexpr MemoryCell kOutput2ScaleLow{Memory::kRegisters, 8, 63, 4};
inline constexpr MemoryCell kOutput2ScaleHigh{Memory::kRegisters, 8, 67, 4};
inline constexpr MemoryCell kOutput2CurrentI1{Memory::kRegisters, 8, 71, 4};
inline constexpr MemoryCell kOutput2CurrentI2{Memory::kRegisters, 8, 75, 4};
inline constexpr MemoryCell kOutput2ConverterD1{Memory::kRegisters, 8, 79, 4};
inline constexpr MemoryCell kOutput2ConverterD2{Memory::kRegisters, 8, 83, 4};
inline constexpr MemoryCell kAlarmThreshold{Memory::kRegisters, 8, 87, 4};  // i32 or device float
inline constexpr MemoryCell kHysteresis{Memory::kRegisters, 8, 91, 4};      // device float
inline constexpr MemoryCell kAlarmPulseRouting{Memory::kRegisters, 8, 95, 1};
inline constexpr MemoryCell kMBusBlockMain{Memory::kRegisters, 8, 100, 22};  // type 4
inline constexpr MemoryCell kModbusBlock{Memory::kRegisters, 8, 102, 22};    // types 4 and 5
// The second model's own Modbus settings: slave, baud, parity, spacing, time-out, delay, mode.
inline constexpr MemoryCell kShortModbusBlock{Memory::kRegisters, 4, 166, 7};
inline constexpr MemoryCell kMBusBlockSecond{Memory::kRegisters, 8, 102, 22};  // type 5
inline constexpr MemoryCell kHartModuleIdentity{Memory::kRegisters, 8, 120, 12};
inline constexpr MemoryCell kHartPreambles{Memory::kRegisters, 8, 123, 1};
inline constexpr MemoryCell kModbusInfoBlock{Memory::kRegisters, 8, 124, 26};
inline constexpr MemoryCell kHartPollingAddress{Memory::kRegisters, 8, 141, 1};
inline constexpr MemoryCell kInletTemperature{Memory::kRegisters, 8, 168, 4};  // type 5
inline constexpr MemoryCell kInletHumidity{Memory::kRegisters, 8, 172, 4};     // type 5
}  // namespace reg

// Runtime values ('J' 0x05).
namespace runtime {
inline constexpr MemoryCell kFlowDirection{Memory::kRuntime, 0, 2, 1};  // bit 0: standard direction
inline constexpr MemoryCell kHoursSinceReset{Memory::kRuntime, 0, 3, 4};
inline constexpr MemoryCell kFlowSettingsByte{Memory::kRuntime, 0, 11, 1};  // type 5
}  // namespace runtime

// Option module identifiers.
inline constexpr uint16_t kOptionAnalog = 0x8000;
inline constexpr uint16_t kOptionModbus = 0x8001;
inline constexpr uint16_t kOptionMBus = 0x8002;
inline constexpr uint16_t kOptionHart = 0x8003;
inline constexpr uint16_t kOptionProfibus = 0x8004;
inline constexpr uint16_t kOptionEthernet = 0x8005;
inline constexpr uint16_t kOptionAnalogPivot = 0x8006;
inline constexpr uint16_t kOptionModbusAnalogPivot = 0x8007;
inline constexpr uint16_t kOptionMBusAnalogPivot = 0x8008;

}  // namespace device
