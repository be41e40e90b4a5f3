#pragma once
// A window's event loop keeps its watch on the descriptor the transport last waited on between
// waits: adding and removing a watch at every wait costs the loop an extra wake-up each time.
// Whatever closes a descriptor that may be watched says so first, because the host hands a
// closed number to the next file opened and a watch left on it would wake for that file.
#include <functional>

namespace platform {

// One watcher at a time (the window's pump); an empty function removes it.
void SetDescriptorClosingHandler(std::function<void(int fd)> handler);
// Called by the port and socket code just before it closes `fd`.
void NoteDescriptorClosing(int fd);

}  // namespace platform
