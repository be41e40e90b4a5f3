// What a write report says about its steps: each step named once in the list its result puts it
// in, whatever the other steps are called.
#include "device/write_report.h"

#include <gtest/gtest.h>

namespace device {
namespace {

struct Sent {
  const char* name;
  Result code;  // kStopped: not sent because the program ends; kNotTried: never reached
};
constexpr Result kNotTried = static_cast<Result>(-1000);

struct SummaryCase {
  const char* what;
  std::vector<Sent> steps;
  const char* summary;
};

TEST(WriteReport, TheSummaryNamesEveryStepOnceInItsList) {
  const SummaryCase cases[] = {
      {"a step sent in two requests",
       {{"analog output 1", kOk},
        {"analog output 1", kOk},
        {"inlet pressure", kStepFailed},
        {"type of gas", kNotTried}},
       "written: analog output 1; failed: inlet pressure; not tried: type of gas"},
      {"a name inside an earlier name",
       {{"leaving update mode", kOk}, {"update mode", kOk}},
       "written: leaving update mode, update mode"},
      {"a name that begins an earlier name",
       {{"output 12", kStepFailed},
        {"output 1", kStepFailed},
        {"pulse output", kStopped},
        {"output", kNotTried}},
       "failed: output 12, output 1; not tried: pulse output, output"},
  };
  for (const SummaryCase& c : cases) {
    WriteReport report;
    for (const Sent& s : c.steps) {
      if (s.code == kNotTried)
        report.NotTried(s.name);
      else
        report.Tried(s.name, s.code);
    }
    EXPECT_EQ(report.Summary(), c.summary) << c.what;
  }
}

}  // namespace
}  // namespace device
