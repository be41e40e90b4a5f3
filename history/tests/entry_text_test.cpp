// The history's texts and files: results in words, values side by side, CSV, settings document.
#include "history/entry_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "device/refusal.h"
#include "history/journal_target.h"

namespace history {
namespace {

// Each case sets outcome and step on one entry and checks the words. The step is shown only when
// it is non-zero, so kRefused with 0 reads just "refused". The round trip checks that OutcomeKey
// and OutcomeFromKey agree for each listed outcome.
TEST(EntryText, ResultsInWords) {
  Entry e;
  struct Case {
    Outcome outcome;
    int step;
    const char* text;
  };
  for (const Case& c :
       {Case{Outcome::kPending, 0, "result unknown"}, Case{Outcome::kWritten, 0, "written"},
        Case{Outcome::kRefused, 3, "refused at step 3"}, Case{Outcome::kRefused, 0, "refused"},
        Case{Outcome::kFailed, 1, "failed at step 1"}}) {
    e.outcome = c.outcome;
    e.failed_step = c.step;
    EXPECT_EQ(ResultText(e), c.text);
    EXPECT_EQ(OutcomeFromKey(OutcomeKey(c.outcome)), c.outcome);
  }
  // A key this program does not know reads as kPending, so such an entry shows as result unknown.
  EXPECT_EQ(OutcomeFromKey("something newer"), Outcome::kPending);
}

// Rows follow the before document's keys, then keys found only in after. Nested objects flatten to
// dotted names such as cells.u0, and a side that lacks a key gives an empty string.
TEST(EntryText, FieldRowsPutBeforeAndAfterSideBySide) {
  Entry e;
  e.before_json = R"({"depth":60,"name":"old","cells":{"u0":"00112233"}})";
  e.after_json = R"({"depth":80.5,"name":"new","added":true})";
  auto rows = FieldRows(e);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].field, "depth");
  EXPECT_EQ(rows[0].before, "60");
  EXPECT_EQ(rows[0].after, "80.5");
  EXPECT_EQ(rows[1].before, "old");
  EXPECT_EQ(rows[2].field, "cells.u0");
  EXPECT_EQ(rows[2].after, "");
  EXPECT_EQ(rows[3].field, "added");
  EXPECT_EQ(rows[3].before, "");
  EXPECT_EQ(rows[3].after, "true");
  // Text that is not JSON still appears whole, in the before column of the first row.
  e.before_json = "not json";
  EXPECT_EQ(FieldRows(e).at(0).before, "not json");
}

// Rows end in CRLF. A field holding a comma or quote is wrapped in quotes with inner quotes
// doubled, as in the device name and both JSON columns.
TEST(EntryText, CsvHasAHeaderAndQuotesWhatNeedsIt) {
  Entry e;
  e.id = 4;
  e.time_utc = "2026-12-13T04:30:00Z";
  e.sensor.serial_number = 77;
  e.sensor.device_type = 6;
  e.sensor.device_name = "A, B";
  e.channel = "Modbus";
  e.area = "device_name";
  e.outcome = Outcome::kWritten;
  e.before_json = R"({"device_name":"A, B"})";
  e.after_json = R"({"device_name":"C"})";
  EXPECT_EQ(EntriesCsv({e}),
            "id,time_utc,serial_number,device_type,device_name,channel,area,result,failed_step,"
            "detail,before,after\r\n"
            "4,2026-12-13T04:30:00Z,77,6,\"A, B\",Modbus,device_name,written,0,,"
            "\"{\"\"device_name\"\":\"\"A, B\"\"}\",\"{\"\"device_name\"\":\"\"C\"\"}\"\r\n");
}

// Only the before JSON is used, placed under areas by the entry's area name. The program version
// comes from the caller and the saved time from the entry.
TEST(EntryText, BeforeBecomesASettingsDocumentOfItsArea) {
  Entry e;
  e.id = 9;
  e.time_utc = "2026-12-13T04:30:00Z";
  e.sensor.device_type = 5;
  e.sensor.serial_number = 1234;
  e.channel = "HART";
  e.area = "insertion_depth";
  e.before_json = R"({"insertion_depth_mm":60.0})";
  auto doc = nlohmann::ordered_json::parse(BeforeAsSettingsDocument(e, "1.74"));
  EXPECT_EQ(doc["format"], "velmor-settings");
  EXPECT_EQ(doc["format_version"], 1);
  EXPECT_EQ(doc["program_version"], "1.74");
  EXPECT_EQ(doc["saved_utc"], "2026-12-13T04:30:00Z");
  EXPECT_EQ(doc["sensor"]["serial_number"], 1234);
  EXPECT_EQ(doc["sensor"]["device_type"], 5);
  EXPECT_EQ(doc["channel"], "HART");
  EXPECT_EQ(doc["areas"]["insertion_depth"]["insertion_depth_mm"], 60.0);
  EXPECT_EQ(doc.begin().key(), "format");  // stable key order
}

// Shortest text means 0.1f prints as 0.1 rather than its full float expansion. NaN has no JSON
// number form, so it becomes null.
TEST(JournalTargetValues, FloatsAreWrittenAsTheirShortestText) {
  EXPECT_EQ(FloatValue(0.1f).dump(), "0.1");
  EXPECT_EQ(FloatValue(87.25f).dump(), "87.25");
  EXPECT_TRUE(FloatValue(std::numeric_limits<float>::quiet_NaN()).is_null());
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_EQ(HexBytes(bytes, 3), "00ab7f");
}

// Each refusal code here, from the device or the transport, maps to kRefused, and each no-reply
// code maps to kFailed.
TEST(JournalTargetValues, RefusalsAndFailures) {
  EXPECT_EQ(FailureOutcome(device::IsRefusal(device::kRefused)), Outcome::kRefused);
  EXPECT_EQ(FailureOutcome(device::IsRefusal(device::kForwardRefused)), Outcome::kRefused);
  EXPECT_EQ(FailureOutcome(device::IsRefusal(device::kNoReply)), Outcome::kFailed);
  EXPECT_EQ(FailureOutcome(device::IsRefusal(device::kStructuredRefused)), Outcome::kRefused);
  EXPECT_EQ(FailureOutcome(device::IsRefusal(device::kTransportNoReply)), Outcome::kFailed);
}

}  // namespace
}  // namespace history
