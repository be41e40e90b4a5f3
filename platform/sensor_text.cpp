#include "platform/sensor_text.h"

#include <algorithm>

#include "platform/code_page.h"

namespace platform {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

using Converter = CodePageConverter;

// The length of the UTF-8 sequence at `p` (n bytes left), or 0 when none begins there.
size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
  const unsigned char c = p[0];
  const size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xE  ? 3
                     : (c >> 3) == 0x1E ? 4
                                        : 0;
  if (len == 0 || len > n) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  if (len == 2 && c < 0xC2) return 0;  // overlong
  if (len == 3) {
    const unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  }
  if (len == 4) {
    const unsigned cp =
        ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
  }
  return len;
}

}  // namespace

bool KnownCodePage(const std::string& code_page) {
  Converter c("UTF-8", code_page);
  Converter back(code_page, "UTF-8");
  return !code_page.empty() && c.ok() && back.ok();
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0, n = bytes.size(); i < n;) {
    const size_t len = Utf8SequenceLength(p + i, n - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string SensorText(std::string_view bytes, const std::string& code_page) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  Converter c("UTF-8", code_page);
  if (!c.ok()) {
    // A code page the C library does not have (checked when the run chose it, so only a
    // library without its conversion modules gets here): every byte that is not UTF-8 is U+FFFD.
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0, n = bytes.size(); i < n;) {
      const size_t len = Utf8SequenceLength(p + i, n - i);
      if (len == 0) {
        out += kReplacement;
        ++i;
      } else {
        out.append(bytes.substr(i, len));
        i += len;
      }
    }
    return out;
  }
  return c.Convert(bytes, nullptr);
}

bool EncodeSensorText(std::string_view text, const std::string& code_page, std::string& bytes,
                      std::string& refused) {
  bytes.clear();
  refused.clear();
  if (!IsValidUtf8(text)) {
    refused = SensorText(text, code_page);
    return false;
  }
  bool ascii = true;
  for (char ch : text) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    bytes = std::string(text);
    return true;
  }
  Converter c(code_page, "UTF-8");
  size_t at = text.size();
  if (c.ok()) bytes = c.Convert(text, &at);
  if (at < text.size() || !c.ok()) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t from = at;
    if (!c.ok()) {
      // No conversion at all: the first character beyond ASCII is the one it cannot hold.
      from = 0;
      while (p[from] < 0x80) ++from;
    }
    size_t i = 0;
    // The character the refused byte belongs to.
    while (i + Utf8SequenceLength(p + i, text.size() - i) <= from &&
           Utf8SequenceLength(p + i, text.size() - i) > 0)
      i += Utf8SequenceLength(p + i, text.size() - i);
    refused = std::string(text.substr(i, Utf8SequenceLength(p + i, text.size() - i)));
    bytes.clear();
    return false;
  }
  return true;
}

std::string_view CutSensorBytes(std::string_view bytes, const std::string& code_page,
                                size_t max_bytes) {
  size_t cut = std::min(bytes.size(), max_bytes);
  if (cut == bytes.size() || !Converter("UTF-8", code_page).ok()) return bytes.substr(0, cut);
  // Read from the start, a code page's bytes split into characters one way only: the longest
  // start that reads to the end without a sequence cut short ends on a character's edge.
  for (; cut > 0; --cut) {
    Converter c("UTF-8", code_page);
    size_t refused = cut;
    c.Convert(bytes.substr(0, cut), &refused);
    if (refused == cut) break;
  }
  return bytes.substr(0, cut);
}

}  // namespace platform
