#include "ui/qt/report_pdf.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/files.h"
#include "ui/qt/qt_text.h"

namespace ui {
namespace {

// Paints top to bottom on the pages of the writer, starting a new page where the next block
// does not fit.
class Pages {
 public:
  Pages(QPdfWriter& writer, QPainter& painter, const std::string& footer)
      : writer_(writer), painter_(painter), footer_(Q(footer)) {
    const QRect r = painter_.viewport();
    width_ = r.width();
    height_ = r.height();
    body_ = Font(9, false);
    bold_ = Font(9, true);
    heading_ = Font(11, true);
    line_ = QFontMetrics(body_, &writer_).lineSpacing();
    DrawFooter();
  }
  int width() const { return width_; }
  int line() const { return line_; }
  int y = 0;

  QFont Font(int points, bool bold) {
    QFont f("DejaVu Sans");
    f.setPointSize(points);
    f.setBold(bold);
    return f;
  }
  // Room for `h` more units on this page, else a new page.
  void Need(int h) {
    if (y + h <= height_ - 2 * line_) return;
    writer_.newPage();
    ++page_;
    y = 0;
    DrawFooter();
  }
  void Text(int x, int w, const QString& text, const QFont& font, int flags = Qt::AlignLeft) {
    painter_.setFont(font);
    painter_.drawText(QRect(x, y, w, line_), flags | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(font, &writer_).elidedText(text, Qt::ElideRight, w));
  }
  // `text` broken into lines of at most `w` units: at word boundaries, inside a word only where
  // the word alone is wider.
  QStringList Lines(const QString& text, const QFont& font, int w) const {
    QStringList lines;
    QTextLayout layout(text, font, &writer_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
      l.setLineWidth(w);
      lines << text.mid(l.textStart(), l.textLength()).trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
  }
  // The height `text` takes wrapped into `w`.
  int WrappedHeight(const QString& text, const QFont& font, int w) const {
    return line_ * static_cast<int>(Lines(text, font, w).size());
  }
  // `text` wrapped into `w` from y down, y left as it was; returns its height.
  int Wrapped(int x, int w, const QString& text, const QFont& font) {
    painter_.setFont(font);
    const QStringList lines = Lines(text, font, w);
    for (int i = 0; i < lines.size(); ++i) {
      painter_.drawText(QRect(x, y + i * line_, w, line_),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i]);
    }
    return line_ * static_cast<int>(lines.size());
  }
  void Rule(int x, int w) {
    painter_.setPen(QPen(Qt::gray, std::max(1, line_ / 20)));
    painter_.drawLine(x, y, x + w, y);
    painter_.setPen(Qt::black);
  }
  const QFont& body() const { return body_; }
  const QFont& bold() const { return bold_; }
  const QFont& heading() const { return heading_; }

 private:
  void DrawFooter() {
    painter_.setFont(Font(7, false));
    painter_.setPen(Qt::darkGray);
    painter_.drawText(QRect(0, height_ - line_, width_, line_), Qt::AlignLeft | Qt::AlignVCenter,
                      footer_);
    painter_.drawText(QRect(0, height_ - line_, width_, line_), Qt::AlignRight | Qt::AlignVCenter,
                      QString("Page %1").arg(page_));
    painter_.setPen(Qt::black);
  }

  QPdfWriter& writer_;
  QPainter& painter_;
  QString footer_;
  int width_ = 0, height_ = 0, line_ = 0, page_ = 1;
  QFont body_, bold_, heading_;
};

// Where a section's values begin; the caption gets the room before it less a gap.
int ValueX(int w) {
  return w * 9 / 20;
}
int CaptionWidth(const Pages& p, int w) {
  return ValueX(w) - p.line() / 2;
}

int RowHeight(const Pages& p, const ReportRow& r, int w) {
  const int caption_w = CaptionWidth(p, w);
  return std::max(p.WrappedHeight(Q(r.caption), p.body(), caption_w),
                  p.WrappedHeight(Q(r.value), p.bold(), w - ValueX(w)));
}

int SectionHeight(const Pages& p, const ReportSection& s, int w) {
  int h = p.line() * 2 + p.line() / 2;
  for (const ReportRow& r : s.rows) h += RowHeight(p, r, w);
  if (!s.note.empty()) h += p.WrappedHeight(Q(s.note), p.body(), w);
  return h;
}

// A section in a column of width `w` at `x`, from the pages' current y; returns the y below it.
// Captions and values wrap within their columns, never cut.
int DrawSection(Pages& p, const ReportSection& s, int x, int w) {
  const int top = p.y;
  p.Text(x, w, Q(s.title), p.heading());
  p.y += p.line() * 5 / 4;
  p.Rule(x, w);
  p.y += p.line() / 4;
  const int caption_w = CaptionWidth(p, w);
  for (const ReportRow& r : s.rows) {
    const int h = RowHeight(p, r, w);
    p.Wrapped(x, caption_w, Q(r.caption), p.body());
    p.Wrapped(x + ValueX(w), w - ValueX(w), Q(r.value), p.bold());
    p.y += h;
  }
  if (!s.note.empty()) p.y += p.Wrapped(x, w, Q(s.note), p.body());
  const int bottom = p.y + p.line() / 2;
  p.y = top;
  return bottom;
}

void DrawTable(Pages& p, const ReportTable& t) {
  p.Need(p.line() * 4);
  p.Text(0, p.width(), Q(t.title), p.heading());
  p.y += p.line() * 5 / 4;
  p.Rule(0, p.width());
  p.y += p.line() / 4;
  if (!t.note.empty()) {
    p.Text(0, p.width(), Q(t.note), p.body());
    p.y += p.line();
  }
  if (t.columns.empty() || t.rows.empty()) return;
  // Shares of the width: the last column (the values) gets what the others leave.
  std::vector<int> share = {21, 20, 15};
  const int n = static_cast<int>(t.columns.size());
  std::vector<int> x(n + 1, 0);
  int used = 0;
  for (int i = 0; i < n; ++i) {
    x[i] = used;
    const int w = i == n - 1
                      ? p.width() - used
                      : p.width() * (i < static_cast<int>(share.size()) ? share[i] : 15) / 100;
    used += w;
  }
  x[n] = p.width();
  auto row = [&](const std::vector<std::string>& cells, const QFont& font) {
    const int m = std::min(n, static_cast<int>(cells.size()));
    int h = p.line();
    for (int i = 0; i < m; ++i)
      h = std::max(h, p.WrappedHeight(Q(cells[i]), font, x[i + 1] - x[i] - p.line() / 2));
    p.Need(h);
    for (int i = 0; i < m; ++i) p.Wrapped(x[i], x[i + 1] - x[i] - p.line() / 2, Q(cells[i]), font);
    p.y += h;
  };
  row(t.columns, p.bold());
  for (const auto& r : t.rows) row(r, p.body());
  p.y += p.line() / 2;
}

// The technician's name and lines for the signature and the date, kept together on one page.
void DrawSignature(Pages& p, const std::string& technician) {
  p.Need(p.line() * 7);
  p.y += p.line();
  p.Text(0, p.width(), "Technician", p.heading());
  p.y += p.line() * 5 / 4;
  p.Rule(0, p.width());
  p.y += p.line() / 2;
  const int caption_w = p.width() / 6;
  p.Text(0, caption_w, "Name:", p.body());
  p.y += p.Wrapped(caption_w, p.width() - caption_w,
                   Q(technician.empty() ? std::string() : technician), p.bold());
  p.y += p.line() * 2;
  const int half = p.width() / 2;
  p.Text(0, caption_w, "Signature:", p.body());
  p.Text(half, caption_w, "Date:", p.body());
  p.y += p.line();
  p.Rule(caption_w, half - caption_w - p.line());
  p.Rule(half + caption_w, half - caption_w);
}

// Paints one report from the top of the writer's current page.
void PaintOne(const ServiceReport& report, QPdfWriter& writer, QPainter& painter) {
  Pages p(writer, painter, report.footer);
  p.Text(0, p.width(), Q(report.title), p.Font(16, true));
  p.y += p.line() * 2;
  p.y += p.Wrapped(0, p.width(), Q(report.subtitle), p.body()) + p.line();

  // The sections two by two, side by side.
  const int gap = p.line() * 2;
  const int col = (p.width() - gap) / 2;
  for (size_t i = 0; i < report.sections.size(); i += 2) {
    const ReportSection& left = report.sections[i];
    const ReportSection* right = i + 1 < report.sections.size() ? &report.sections[i + 1] : nullptr;
    const int h = std::max(SectionHeight(p, left, col), right ? SectionHeight(p, *right, col) : 0);
    p.Need(h);
    int bottom = DrawSection(p, left, 0, col);
    if (right) bottom = std::max(bottom, DrawSection(p, *right, col + gap, col));
    p.y = bottom;
  }
  for (const ReportTable& t : report.tables) DrawTable(p, t);
  DrawSignature(p, report.technician);
}

// Paints the reports as one PDF onto `device`, each from a new page; false when the painter
// fails.
bool PaintReports(const std::vector<ServiceReport>& reports, QIODevice& device) {
  if (reports.empty()) return false;
  QPdfWriter writer(&device);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setTitle(Q(reports.front().title));
  writer.setCreator(Q(reports.front().footer));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  for (size_t i = 0; i < reports.size(); ++i) {
    if (i > 0) writer.newPage();
    PaintOne(reports[i], writer, painter);
  }
  return painter.end();
}

}  // namespace

bool WriteReportPdf(const ServiceReport& report, const std::string& path, std::string& error) {
  return WriteReportsPdf({report}, path, error);
}

bool WriteReportsPdf(const std::vector<ServiceReport>& reports, const std::string& path,
                     std::string& error) {
  // Painted in memory, then written as a whole: QPdfWriter says nothing when its file fails, and
  // a file of its own would follow a link and wait on a FIFO.
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  if (!PaintReports(reports, buffer)) {
    error = "The report cannot be written to " + path + ".";
    return false;
  }
  buffer.close();
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(pdf.constData()),
                                       static_cast<size_t>(pdf.size()));
  const platform::FileStatus status = platform::ReplaceRegularFile(path, bytes);
  if (status != platform::FileStatus::kOk) {
    error = "The report cannot be written to " + path + ": it " +
            platform::WriteFailureReason(status) + ".";
    return false;
  }
  return true;
}

}  // namespace ui
