#pragma once
// The text of the recording file: RFC 4180 records in UTF-8, ISO 8601 time stamps with the UTC
// offset, numbers with a decimal point whatever the locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

// A field, quoted when it holds a comma, a quote, a line break or leading or trailing blanks.
std::string CsvField(std::string_view text);
// The fields joined by commas and ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);
// The records of a CSV text (RFC 4180; a record may end in CR LF or LF alone). False when a quoted
// field is never closed; `bad_line` then names the line where it opened.
bool ParseCsv(std::string_view text, std::vector<std::vector<std::string>>& records, int& bad_line);
// "2026-12-13T02:30:06+01:00": local time of the host's time zone.
std::string LocalIso8601(int64_t utc_ms);
// The instant of "2026-12-13T02:30:06+01:00" or "2026-12-13T01:30:06Z" (a space may stand for
// the T) in milliseconds since 1970 UTC; nullopt for any other text.
std::optional<int64_t> ParseIso8601(std::string_view text);
// "2026-12-13 02:30:06 +01:00": an instant in local time with its UTC offset, for people.
std::string LocalTimeText(int64_t utc_ms);
// "2026-12-13_02-30-06": local time for file names.
std::string FileTimeStamp(int64_t utc_ms);
// "12.35" with `decimals` (0 to 6) digits after the point; empty for a value that is not finite.
std::string FixedNumber(double value, int decimals);

}  // namespace recording
