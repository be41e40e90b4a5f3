#pragma once
// Texts of the flow settings and insertion depth message boxes, exactly as the technician knows
// them (spelling and spacing included).
namespace flow {

inline constexpr const char* kMsgReadFlowSettingFailed = "Read Flow setting failed !";
inline constexpr const char* kMsgCutOffValues = "Error: Cut-off value can only be 10, 20 or 30 !";
inline constexpr const char* kMsgGasConstantRange =
    "Gas constant should be within 1.0 and 9999.99 !";
inline constexpr const char* kMsgNoHydrogenOrHelium = "Do not allow to set H2 or He gas type!";
inline constexpr const char* kMsgCounterRange = "Counter should be less than 1,999,999,999!";
inline constexpr const char* kMsgCheckProcessConditions =
    "Some parameters are wrong, Check Process temperature or pressure!";
// The models without process conditions: their maximum flow follows from the reference
// conditions, the gas and the pipe.
inline constexpr const char* kMsgCheckReferenceConditions =
    "Some parameters are wrong, Check reference temperature, reference pressure, gas constant "
    "or pipe diameter!";
inline constexpr const char* kMsgRescalePrompt =
    "New setting is available.\nAnalog output is scaled as: \n4mA:\t0.0  %s\n20mA:\t%.1f %s";
// Our own: the question after the rescaling text, asked before anything is written.
inline constexpr const char* kMsgRescaleQuestion = "Scale the analog output to this range?";
inline constexpr const char* kMsgWriteFailed = "Write for velocity setting failed! ";
// Our own: the end of a write that went through, and the progress window's lines meanwhile.
inline constexpr const char* kMsgFlowSettingsWritten =
    "The flow settings were written to the sensor.";
inline constexpr const char* kProgressWriting = "Writing the flow settings...";
inline constexpr const char* kProgressStoring = "Waiting for the sensor to store them...";
inline constexpr const char* kProgressCounter = "Setting the standard counter...";
inline constexpr const char* kProgressFinishing = "Waiting for the sensor...";
inline constexpr int kWritePhases = 4;
inline constexpr const char* kProgressReadingBefore = "Reading the flow settings before writing...";
// Opening: the reads in kReadSteps steps, each told "(n of m)".
inline constexpr const char* kProgressReadingSettings = "Reading the flow settings";
inline constexpr const char* kProgressReadingCounters = "Reading the counters";
inline constexpr const char* kProgressReadingCalibration =
    "Reading the cut-off and the calibration";
inline constexpr const char* kProgressReadingConditions = "Reading the conditions";
inline constexpr const char* kProgressReadingOutputs = "Reading the analog outputs";
inline constexpr int kReadSteps = 5;
inline constexpr const char* kProgressReadingSteps[kReadSteps] = {
    kProgressReadingSettings, kProgressReadingCounters, kProgressReadingCalibration,
    kProgressReadingConditions, kProgressReadingOutputs};

inline constexpr const char* kMsgDepthNotOk = "Insertion depth is not ok, show default 100 here!";
inline constexpr const char* kMsgCommunicationError = "Communication error!";
inline constexpr const char* kMsgDepthWrong = "Depth is wrong!";
inline constexpr const char* kMsgDepthFailed = "Failed!";
inline constexpr const char* kMsgDepthOk = "OK!";

}  // namespace flow
