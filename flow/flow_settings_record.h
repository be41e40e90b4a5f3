#pragma once
// The sensor's flow settings as the flow settings dialog holds them while it is open.
#include <cstdint>

namespace flow {

struct FlowSettingsRecord {
  float gasCorrection = 1.0f;    // flow correction to reference conditions and gas
  float flowPerVelocity = 0.0f;  // m3/h per m/s
  uint8_t unitFlagsA = 0;
  float pressureGain = 1.0f;    // main model's pressure compensation
  float pressureOffset = 0.0f;  // main model's pressure compensation
  uint8_t filterGrade = 0;      // bits 0-6 grade; bit 7 set: the sensor measures volume flow
  float massFactor = 0.0f;      // kg per unit of time for 1 m3/h at reference conditions
  uint8_t unitFlagsB = 0;
  float referenceTemperature = 273.15f;  // K
  float gasConstant = 287.0f;            // J/(kg K)
  float referencePressure = 1013.25f;    // hPa
  float pipeArea = 0.0f;                 // mm2
  float calTemperature = 0.0f;           // K
  float calGasConstant = 0.0f;
  float calGasConstant2 = 0.0f;  // structured model only
  float calPressure = 0.0f;
  float profileFactor = 0.0f;
  float overPressure = 0.0f;  // hPa
  float temperatureCoefficient = 0.0f;
  float userOffset = 0.0f;
  float userSlope = 0.0f;
  float gasFactor = 1.0f;  // not stored in the sensor
  float maximumFlow = 0.0f;
  float minimumFlow = 0.0f;
  uint8_t velocityUnitCode = 0;
  uint8_t flowUnitCode = 0;
  uint8_t consumptionUnitCode = 0;
  uint8_t gasIndex = 0;
  uint8_t calGasIndex = 0;
  uint8_t calGasIndex2 = 0;
  float pipeDiameter = 0.0f;  // mm, derived from pipeArea
};

}  // namespace flow
