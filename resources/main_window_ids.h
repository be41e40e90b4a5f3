#pragma once
// Control ids of the main window (dialog 102).
namespace res::main_window {

constexpr int kDialogId = 102;

// Buttons
constexpr int kExit = 1;
constexpr int kOnOff = 1006;
constexpr int kConnect = 1007;
constexpr int kZeroFlowCal = 1008;
constexpr int kAnalogOutput = 1011;
constexpr int kDisplay = 1012;
constexpr int kClear = 1013;
constexpr int kProperties = 1027;
constexpr int kFlowSettings = 1036;
constexpr int kSetName = 1060;
constexpr int kZeroPressureCal = 1070;
constexpr int kCommSetting = 1074;
constexpr int kHelp = 57670;
// Recording and trend, our own
constexpr int kStartRecording = 1080;
constexpr int kRecordSettings = 1081;
constexpr int kTrend = 1082;
constexpr int kCopy = 1083;
constexpr int kRecordStatus = 1084;
// Settings files, our own
constexpr int kSaveSettings = 1095;
constexpr int kCompareSettings = 1096;
constexpr int kRestoreSettings = 1097;
// Service history and the printed service report, our own
constexpr int kHistory = 1085;
constexpr int kPrint = 1086;
// The traffic window, our own
constexpr int kTraffic = 1087;
// The About box from a button (as from the window menu's About entry), our own
constexpr int kAbout = 1088;

// Online values and their unit fields
constexpr int kFlow = 1002;
constexpr int kConsumption = 1003;
constexpr int kVelocity = 1004;
constexpr int kReverseConsumption = 1014;
constexpr int kMediumTemp = 1056;
constexpr int kAmbientTemp = 1058;
constexpr int kAnalogOut1 = 1064;
constexpr int kAnalogOut2 = 1066;
constexpr int kSensorOutput = 1069;
constexpr int kConsumptionUnit = 1028;
constexpr int kFlowUnit = 1038;
constexpr int kVelocityUnit = 1039;
constexpr int kReverseConsumptionUnit = 1055;
constexpr int kMediumTempUnit = 1057;
constexpr int kAmbientTempUnit = 1059;
constexpr int kAnalogOut1Unit = 1065;
constexpr int kAnalogOut2Unit = 1067;
constexpr int kSensorOutputUnit = 1073;
constexpr int kVelocityCaption = 1114;
constexpr int kSensorOutputCaption = 1104;

// System information
constexpr int kMainSwVersion = 1018;
constexpr int kProductionDate = 1019;
constexpr int kSerialNo = 1020;
constexpr int kItemNo = 1021;
constexpr int kLastCalDate = 1040;
constexpr int kOptionSwVersion = 1041;
constexpr int kMainHwVersion = 1042;
constexpr int kOptionHwVersion = 1043;
constexpr int kMainId = 1044;
constexpr int kOptionId = 1045;
constexpr int kErrorCode = 1046;
constexpr int kOperatingHours = 1047;
constexpr int kSinceLastReset = 1049;
constexpr int kMaxAmbientTemp = 1050;
constexpr int kMinAmbientTemp = 1051;
constexpr int kMaxMediumTemp = 1052;
constexpr int kMinMediumTemp = 1053;
constexpr int kDeviceName = 1054;
constexpr int kOptionBoardType = 1068;
constexpr int kBanner = 1072;
// Our own: the units written beside the hour counters and the temperature extremes (the fields
// hold the numbers alone), and after them where the program copies or prints the values.
inline constexpr char kHoursUnit[] = "h";
inline constexpr char kExtremesUnit[] = "°C";

// Check boxes and radio buttons
constexpr int kStandardDirection = 1001;
constexpr int kReverseDirection = 1015;
constexpr int kExApproved = 1048;
constexpr int kCalibration2D = 1071;

// Window-menu command of the About entry, and the About box.
constexpr int kSysCommandAbout = 16;
constexpr int kAboutDialogId = 100;

// Window timer of the online-value poll.
constexpr int kPollTimer = 8001;
// Window timer of the poll at the end of a recording interval.
constexpr int kRowTimer = 8005;

}  // namespace res::main_window
