/*
 * Holds the single closing handler in a function-local static and passes each non-negative
 * descriptor to it when one is set.
 */
#include "platform/descriptor_watch.h"

#include <utility>

namespace platform {
namespace {

std::function<void(int)>& Handler() {
  static std::function<void(int)> handler;
  return handler;
}

}  // namespace

void SetDescriptorClosingHandler(std::function<void(int fd)> handler) {
  Handler() = std::move(handler);
}

void NoteDescriptorClosing(int fd) {
  if (fd >= 0 && Handler()) Handler()(fd);
}

}  // namespace platform
