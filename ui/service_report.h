#pragma once
// The service report as plain data: what the printed report shows, made by the main window and
// painted by the toolkit (a PDF on Qt, a record of the call without a screen).
#include <string>
#include <vector>

namespace ui {

// A caption and its value, as "Serial no.:" and "1234567".
struct ReportRow {
  std::string caption;
  std::string value;
};

struct ReportSection {
  std::string title;
  std::vector<ReportRow> rows;
  std::string note;  // shown under the title when the section has no rows, or beside them
};

// One line of a table with columns, as the history entries.
struct ReportTable {
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::string note;
};

struct ServiceReport {
  std::string title;                    // "Service report"
  std::string subtitle;                 // the sensor, the channel, the time
  std::vector<ReportSection> sections;  // identity, system information, online values, settings
  std::vector<ReportTable> tables;      // the last history entries
  std::string footer;                   // the program and its version
  std::string technician;               // who printed it; a signature line follows
};

// What to ask the user for when a file is to be chosen.
struct FileChoice {
  bool save = true;            // a file to write (asks before replacing one) or to read
  std::string title;           // the dialog's caption
  std::string suggested_name;  // file name proposed, may include a folder
  std::string filter;          // "CSV files (*.csv)"
  bool folder = false;         // a folder instead of a file (`save` and `filter` do not apply)
};

}  // namespace ui
