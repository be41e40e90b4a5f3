/*
 * Stream output: a Result prints its Code() number, and a Received prints its byte count or its
 * failure.
 */
#include "transport/codes.h"

#include <ostream>

namespace transport {

std::ostream& operator<<(std::ostream& os, Result r) {
  return os << "transport result " << Code(r);
}

std::ostream& operator<<(std::ostream& os, const Received& r) {
  if (r.ok()) return os << r.count() << " bytes received";
  return os << r.result();
}

}  // namespace transport
