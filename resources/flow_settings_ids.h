#pragma once
// Control ids of the flow settings dialog (dialog 142).
namespace res::flow_settings {

constexpr int kDialogId = 142;

// Reference conditions.
constexpr int kReferenceTemperature = 1004;
constexpr int kReferencePressure = 1006;
constexpr int kNormCondition = 1015;
constexpr int kStandardCondition = 1050;
constexpr int kCustomerCondition = 1051;

// Sensor and pipe.
constexpr int kFilterGrade = 1003;
constexpr int kProfileFactor = 1008;
constexpr int kHourAverage = 1038;
constexpr int kTwoDirection = 1040;
constexpr int kUserOffset = 1007;
// Our own: the caption and unit of the user offset, hidden with it where the sensor keeps none.
constexpr int kUserOffsetCaption = 1130;
constexpr int kUserOffsetUnit = 1131;
constexpr int kUserSlope = 1011;
constexpr int kCutOff = 1052;
constexpr int kCalTubeDiameter = 1032;
constexpr int kCalGasType = 1033;
constexpr int kTemperatureCoefficient = 1101;
constexpr int kTemperatureCompensation = 1102;
constexpr int kNonCenterInstallation = 1115;
constexpr int kPipeDiameter = 1022;
constexpr int kOverPressure = 1002;

// Flow type (second model).
constexpr int kFlowTypeLabel = 1109;
constexpr int kFlowTypeFlow = 1053;
constexpr int kFlowTypeDryAir = 1054;
constexpr int kFlowTypeFad = 1055;
constexpr int kFlowTypeActual = 1056;

// Gas.
constexpr int kDensity = 1034;
constexpr int kGasList = 1044;
constexpr int kGasConstant = 1026;

// Consumption counters and their units.
constexpr int kCounterStandard = 1035;
constexpr int kCounterStandardUnit = 1020;
constexpr int kCounterReverse = 1036;
constexpr int kCounterReverseUnit = 1027;

// Volume flow units.
constexpr int kUnitM3h = 1023;
constexpr int kUnitM3min = 1017;
constexpr int kUnitLmin = 1018;
constexpr int kUnitLs = 1019;
constexpr int kUnitCfm = 1047;
// Mass flow units.
constexpr int kUnitKgs = 1021;
constexpr int kUnitKgmin = 1024;
constexpr int kUnitKgh = 1025;
constexpr int kUnitTh = 1037;
constexpr int kUnitLbh = 1041;
// Consumption units.
constexpr int kConsM3 = 1030;
constexpr int kConsL = 1045;
constexpr int kConsCf = 1046;
constexpr int kConsKg = 1048;
constexpr int kConsT = 1049;
constexpr int kConsLb = 1057;

// Maximum and minimum flow.
constexpr int kMaximumFlow = 1005;
constexpr int kMaximumFlowUnit = 1016;
constexpr int kMinimumFlow = 1012;
constexpr int kMinimumFlowUnit = 1028;
constexpr int kNormUnits = 1039;
constexpr int kStatusLine = 1113;

// Process and inlet conditions (second model).
constexpr int kProcessPressure = 1107;
constexpr int kProcessTemperature = 1106;
constexpr int kProcessHumidity = 1105;
constexpr int kInletPressure = 1112;
constexpr int kInletTemperature = 1111;
constexpr int kInletHumidity = 1108;

// Never shown.
constexpr int kPulse1 = 1001;
constexpr int kPulse2 = 1029;
constexpr int kPulse3 = 1031;
constexpr int kMeasuresVelocity = 1009;
constexpr int kMeasuresVolumeFlow = 1010;

constexpr int kGasMixCalculator = 3;

}  // namespace res::flow_settings
