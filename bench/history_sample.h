#pragma once
// The history entry the history benchmarks write: a flow settings change of one sensor, with
// "before" and "after" of a usual size.
#include <cstdint>
#include <string>

#include "history/journal.h"

namespace bench {

inline history::Entry SampleEntry(int32_t serial) {
  history::Entry e;
  e.sensor.device_type = 5;
  e.sensor.serial_number = serial;
  e.sensor.device_name = "Compressor 2";
  e.channel = "Service kit";
  e.area = "flow";
  e.before_json = std::string(R"({"pipe_diameter_mm":53.1,"filter_grade":5,"gas":"Air",)") +
                  R"("reference_pressure_hpa":1013.25,"cells":{"a":"00112233445566778899"}})";
  e.after_json = R"({"pipe_diameter_mm":80.0,"filter_grade":5,"gas":"Air"})";
  return e;
}

}  // namespace bench
