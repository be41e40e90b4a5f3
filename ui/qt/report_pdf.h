#pragma once
// The service report painted into a PDF file (A4, one or two pages) with Qt's PDF writer. Needs a
// QGuiApplication (the offscreen platform will do).
#include <string>
#include <vector>

#include "ui/service_report.h"

namespace ui {

// False with the reason when the file cannot be written.
bool WriteReportPdf(const ServiceReport& report, const std::string& path, std::string& error);
// Several reports in one file, each from a new page (a batch: its summary, then each sensor's).
bool WriteReportsPdf(const std::vector<ServiceReport>& reports, const std::string& path,
                     std::string& error);

}  // namespace ui
