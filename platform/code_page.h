#pragma once
// Conversion between a code page and UTF-8 as the host converts text: the C library's iconv on a
// POSIX host, the system's code pages on Windows. Built from the file the build chose.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A conversion from the encoding `from` to the encoding `to` (one of them "UTF-8", the other a
// code page name such as "WINDOWS-1252", "CP1250" or "GB2312"), for as long as it is in scope.
class CodePageConverter {
 public:
  CodePageConverter(const std::string& to, const std::string& from);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;
  // False when the host cannot convert between the two.
  bool ok() const;
  // Converts all of `in`; `refused` (may be null) gets the offset of the first input byte the
  // conversion could not take, and the conversion stops there. Without `refused` such a byte
  // becomes U+FFFD and the conversion goes on after it.
  std::string Convert(std::string_view in, size_t* refused);

 private:
  struct Host;
  std::unique_ptr<Host> host_;
};

}  // namespace platform
