/*
 * Implements CodePageConverter on iconv. The constructor opens a descriptor, ok() tests it, and
 * the destructor closes it only if it opened. Convert calls iconv repeatedly through a scratch
 * buffer, appends what each call wrote, and handles each byte iconv rejects.
 */
#include <errno.h>
#include <iconv.h>

#include <vector>

#include "platform/code_page.h"

namespace platform {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

// An iconv descriptor.
struct CodePageConverter::Host {
  iconv_t cd;
};

CodePageConverter::CodePageConverter(const std::string& to, const std::string& from)
    : host_(new Host{iconv_open(to.c_str(), from.c_str())}) {}

CodePageConverter::~CodePageConverter() {
  if (ok()) iconv_close(host_->cd);
}

bool CodePageConverter::ok() const {
  return host_->cd != reinterpret_cast<iconv_t>(-1);
}

std::string CodePageConverter::Convert(std::string_view in, size_t* refused) {
  std::string out;
  // Four output bytes per input byte plus slack. When that is still too small, E2BIG makes the
  // loop append the full buffer and call again.
  std::vector<char> buffer(4 * in.size() + 16);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (true) {
    char* dst = buffer.data();
    size_t room = buffer.size();
    // A null source asks iconv to write only what ends the current shift state.
    const size_t rc = iconv(host_->cd, left > 0 ? &src : nullptr, &left, &dst, &room);
    out.append(buffer.data(), dst);
    if (rc != static_cast<size_t>(-1)) {
      if (left == 0) break;
      continue;
    }
    // The buffer filled before the input ran out; its contents are already appended, so the loop
    // goes on from where iconv stopped.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut short): this byte cannot be taken.
    if (refused) {
      *refused = in.size() - left;
      return out;
    }
    // Without `refused`, one byte is replaced and skipped at a time, so a bad two-byte sequence
    // gives two replacement characters.
    out += kReplacement;
    ++src;
    --left;
    iconv(host_->cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
    if (left == 0) break;
  }
  return out;
}

}  // namespace platform
