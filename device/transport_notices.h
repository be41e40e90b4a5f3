#pragma once
// The transport's notices as the user sees them: each one's text, shown in a message box of the
// transport's (quiet once the user has given up on what is under way).
#include <string>

#include "transport/notices.h"
#include "transport/transport.h"

namespace device {

// The text of `notice`, exactly as the users have always seen it.
std::string NoticeText(const transport::Notice& notice);

// From now on, `t` shows its notices in its message boxes, each as it arises.
void ShowTransportNotices(transport::Transport& t);

}  // namespace device
