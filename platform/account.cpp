/*
 * Each lookup reads the current user's password entry afresh through getpwuid_r and copies the
 * fields out, so no result points into the temporary buffer; every failure becomes an empty
 * string.
 */
#include "platform/account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// The account's entry, copied out of the buffer getpwuid_r fills; false when there is none.
bool Entry(std::string& home, std::string& login, std::string& comment) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  home = found->pw_dir ? found->pw_dir : "";
  login = found->pw_name ? found->pw_name : "";
  comment = found->pw_gecos ? found->pw_gecos : "";
  return true;
}

}  // namespace

std::string AccountHome() {
  std::string home, login, comment;
  return Entry(home, login, comment) ? home : std::string();
}

std::string AccountPersonName() {
  std::string home, login, comment;
  if (!Entry(home, login, comment)) return {};
  // The full name is the comment up to its first comma; with no comma the whole comment is kept.
  const std::string full = comment.substr(0, comment.find(','));
  return full.empty() ? login : full;
}

std::string HostName() {
  char name[256] = {};
  // Passing one byte less than the buffer keeps its zeroed last byte, so a truncated name stays
  // terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace platform
