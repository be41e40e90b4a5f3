#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"

namespace platform {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The Windows code page of a name as iconv knows it ("WINDOWS-1252", "CP1250", "GB2312",
// "ISO-8859-2", ...); 0 when there is none or the system does not have it.
UINT CodePageNumber(const std::string& name) {
  static const struct {
    const char* name;
    UINT number;
  } kNamed[] = {{"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8},   {"GB2312", 20936}, {"GBK", 936},
                {"SHIFT_JIS", 932}, {"SJIS", 932},       {"BIG5", 950},     {"EUC-KR", 51949},
                {"KOI8-R", 20866},  {"US-ASCII", 20127}, {"ASCII", 20127}};
  const std::string upper = Upper(name);
  UINT number = 0;
  for (const auto& n : kNamed)
    if (upper == n.name) number = n.number;
  std::string digits;
  for (const char* prefix : {"WINDOWS-", "CP", "IBM", ""}) {
    if (upper.rfind(prefix, 0) != 0) continue;
    digits = upper.substr(std::strlen(prefix));
    break;
  }
  if (number == 0 && upper.rfind("ISO-8859-", 0) == 0) {
    const std::string part = upper.substr(9);
    if (!part.empty() && part.size() <= 2 &&
        std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(c); }))
      number = 28590 + static_cast<UINT>(std::atoi(part.c_str()));
  }
  if (number == 0 && !digits.empty() && digits.size() <= 5 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c); }))
    number = static_cast<UINT>(std::atoi(digits.c_str()));
  // GB2312 itself where the system has it, else its superset GBK (which also holds the euro sign).
  if (number == 20936 && !IsValidCodePage(number)) number = 936;
  return number != 0 && IsValidCodePage(number) ? number : 0;
}

// The length of the character at `p` (n bytes left) in code page `cp`: UTF-8 by its lead byte,
// a double-byte code page by its lead bytes, else 1.
size_t CharLength(UINT cp, const unsigned char* p, size_t n) {
  size_t len = 1;
  if (cp == CP_UTF8)
    len = p[0] < 0xC0 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
  else if (IsDBCSLeadByteEx(cp, p[0]))
    len = 2;
  return std::min(len, n);
}

// The system maps the bytes a Windows code page leaves empty (0x81 in Windows-1252) to the C1
// control characters; only the ISO 8859 code pages hold those as characters of their own.
bool EmptyPlace(UINT cp, const std::wstring& wide) {
  const bool iso_8859 = cp >= 28591 && cp <= 28606;
  return !iso_8859 && wide.size() == 1 && wide[0] >= 0x80 && wide[0] <= 0x9F;
}

// GB2312 is ASCII and pairs of bytes from 0xA1 to 0xFE; the system's code page for it may be
// GBK, which holds more (the euro sign as 0x80, pairs from 0x81 on).
bool IsGb2312Name(const std::string& name) {
  return Upper(name) == "GB2312";
}

bool InGb2312(const char* p, size_t len) {
  const auto in_row = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xA1 && b <= 0xFE;
  };
  return len == 1 ? static_cast<unsigned char>(p[0]) < 0x80
                  : len == 2 && in_row(p[0]) && in_row(p[1]);
}

// One character of code page `from` as UTF-16; empty when it is not a character there.
std::wstring Decode(UINT from, const char* p, size_t len) {
  wchar_t wide[4];
  const int n = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, p, static_cast<int>(len), wide, 4);
  std::wstring out(wide, n > 0 ? static_cast<size_t>(n) : 0);
  return EmptyPlace(from, out) ? std::wstring() : out;
}

// UTF-16 in code page `to`; false when it holds no such character (nothing is put in its place).
bool Encode(UINT to, const std::wstring& wide, std::string& out) {
  char bytes[16];
  BOOL used_default = FALSE;
  const bool utf = to == CP_UTF8;
  const int n = WideCharToMultiByte(to, utf ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(),
                                    static_cast<int>(wide.size()), bytes, sizeof bytes, nullptr,
                                    utf ? nullptr : &used_default);
  if (n <= 0 || used_default || EmptyPlace(to, wide)) return false;
  out.append(bytes, static_cast<size_t>(n));
  return true;
}

}  // namespace

struct CodePageConverter::Host {
  UINT from = 0;
  UINT to = 0;
  bool from_gb2312 = false;
  bool to_gb2312 = false;
};

CodePageConverter::CodePageConverter(const std::string& to, const std::string& from)
    : host_(new Host{CodePageNumber(from), CodePageNumber(to), IsGb2312Name(from),
                     IsGb2312Name(to)}) {}

CodePageConverter::~CodePageConverter() = default;

bool CodePageConverter::ok() const {
  return host_->from != 0 && host_->to != 0;
}

std::string CodePageConverter::Convert(std::string_view in, size_t* refused) {
  std::string out;
  if (!ok()) {
    if (refused) *refused = 0;
    return out;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  for (size_t i = 0; i < in.size();) {
    const size_t len = CharLength(host_->from, p + i, in.size() - i);
    const bool taken = !host_->from_gb2312 || InGb2312(in.data() + i, len);
    const std::wstring wide = taken ? Decode(host_->from, in.data() + i, len) : std::wstring();
    const size_t before = out.size();
    if (!wide.empty() && Encode(host_->to, wide, out) &&
        (!host_->to_gb2312 || InGb2312(out.data() + before, out.size() - before))) {
      i += len;
      continue;
    }
    out.resize(before);
    if (refused) {
      *refused = i;
      return out;
    }
    out += kReplacement;
    ++i;
  }
  return out;
}

}  // namespace platform
