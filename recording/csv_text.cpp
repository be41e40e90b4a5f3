/*
 * Turns values into and out of the recording file's text. CsvField and CsvRecord quote and join
 * fields, and ParseCsv splits a text back into records. The time writers share LocalTm, so one
 * instant gives the same local second in LocalIso8601, LocalTimeText and FileTimeStamp.
 * ParseIso8601 reads back what LocalIso8601 writes, as UTC milliseconds. FixedNumber uses
 * to_chars, which ignores the locale.
 */
#include "recording/csv_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace recording {

std::string CsvField(std::string_view text) {
  // Leading or trailing blanks force quoting too, so a reader that trims fields still gets them
  // back.
  bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
               (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // Each quote is doubled: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += CsvField(fields[i]);
  }
  out += "\r\n";
  return out;
}

namespace {

std::tm LocalTm(int64_t utc_ms) {
  // Integer division truncates toward zero, so a negative time is rounded down by hand: -1 ms
  // gives (-1 - 999) / 1000 = -1 s, the second the instant lies in, not 0.
  std::time_t t = static_cast<std::time_t>(utc_ms >= 0 ? utc_ms / 1000 : (utc_ms - 999) / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::string LocalIso8601(int64_t utc_ms) {
  std::tm tm = LocalTm(utc_ms);
  // tm_gmtoff is in seconds east of UTC: -16200 gives -270 minutes, written as "-04:30" (270 / 60
  // = 4, 270 % 60 = 30).
  long offset = tm.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  offset = std::labs(offset);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, offset / 60,
                offset % 60);
  return text;
}

bool ParseCsv(std::string_view text, std::vector<std::vector<std::string>>& records,
              int& bad_line) {
  records.clear();
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, any = false;
  int line = 1, quote_line = 0;
  auto end_record = [&] {
    record.push_back(std::move(field));
    field.clear();
    records.push_back(std::move(record));
    record.clear();
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Every LF counts, inside quoted fields too, so bad_line is the file's line where an unclosed
    // quote opened.
    if (c == '\n') ++line;
    if (quoted) {
      // Inside quotes a doubled quote stands for one quote and a single one ends quoting; commas
      // and line breaks are kept as text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    // Setting `any` makes a record holding only "" still count as a record.
    if (c == '"') {
      quoted = true;
      quote_line = line;
      any = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') {
        ++i;
        ++line;
      }
      end_record();
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) {
    bad_line = quote_line;
    return false;
  }
  // A text ending in a line break adds no empty record after it; "a,b" without one still gives [a,
  // b], and an empty text gives no records.
  if (any || !field.empty() || !record.empty()) end_record();
  return true;
}

std::optional<int64_t> ParseIso8601(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS then Z or +HH:MM / -HH:MM.
  auto digits = [&](size_t at, size_t n) -> std::optional<int> {
    if (at + n > text.size()) return std::nullopt;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  // The separators must sit at fixed places; 20 characters is the shortest form, the one ending in
  // Z.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2), hour = digits(11, 2),
             minute = digits(14, 2), second = digits(17, 2);
  if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 ||
      *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;
  int offset_min = 0;
  if (text.size() == 20 && text[19] == 'Z') {
  } else if (text.size() == 25 && (text[19] == '+' || text[19] == '-') && text[22] == ':') {
    const auto oh = digits(20, 2), om = digits(23, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    offset_min = (*oh * 60 + *om) * (text[19] == '-' ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // Days since 1970-01-01 of the civil date (proleptic Gregorian).
  const int y = *year - (*month <= 2 ? 1 : 0);
  // Counts in 400-year eras of 146097 days, each year starting on March 1 so a leap day falls at a
  // year's end; the era rounds down for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Months count from March: March 0, January 10, February 11; (153 * mp + 2) / 5 is the days
  // before that month, e.g. 31 for April (mp 1).
  const int mp = (*month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + *day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 gives doe 135080 in era 4 (584388 days), so subtracting 719468 makes it day 0.
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  // The offset is subtracted: 02:30:06+01:00 becomes 01:30:06 UTC.
  const int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - offset_min * 60;
  return seconds * 1000;
}

std::string LocalTimeText(int64_t utc_ms) {
  std::string text = LocalIso8601(utc_ms);
  // "2026-12-13T02:30:06+01:00" -> "2026-12-13 02:30:06 +01:00"
  if (text.size() == 25) {
    // Only the expected 25-character form is reshaped; any other text is returned as it is.
    text[10] = ' ';
    text.insert(19, " ");
  }
  return text;
}

std::string FileTimeStamp(int64_t utc_ms) {
  std::tm tm = LocalTm(utc_ms);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string FixedNumber(double value, int decimals) {
  // An empty field is what ParseRecording reads as a missing value.
  if (!std::isfinite(value)) return "";
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  char text[64];
  auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "";
  std::string out(text, end);
  // "-0.00" reads as a negative value that is not there.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

}  // namespace recording
