/*
 * Streams a Result as the number Code() gives, not its enumerator value.
 */
#include "device/result_codes.h"

#include <ostream>

namespace device {

std::ostream& operator<<(std::ostream& os, Result r) {
  return os << "device result " << Code(r);
}

}  // namespace device
