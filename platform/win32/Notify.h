#pragma once
// Registered window messages and their delivery between processes.
//
// RegisterWindowMessage gives each name (compared without regard to ASCII case) an id in
// 0xC000..0xFFFF. The first live process of this user that registers a name listens for it on a
// local socket named after it in $XDG_RUNTIME_DIR (else the temporary folder); a stale socket left by
// a process that died is replaced. BroadcastRegisteredMessage (what PostMessage to HWND_BROADCAST
// does with a registered message) sends the name and the two parameters to that listener. The
// listener accepts a message only from a process of the same user (checked through the socket's
// peer credentials) and only in the exact form sent here; it queues it for the message loop, which
// takes it with TakeNotifyMessage and hands it to its windows.

#include <functional>
#include <string>

#include "platform/win32/Types.h"

namespace win32 {

// 0 for a null or empty name.
UINT RegisterWindowMessageW(LPCWSTR name);
UINT RegisterWindowMessageA(LPCSTR name);

// The name of a registered id, empty for any other id.
std::u16string RegisteredMessageName(UINT message);

// Sends a registered message to the listening process of its name (this process included, when it
// is the listener). False when the id is not registered here or nobody listens.
BOOL BroadcastRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam);

struct NotifyMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The oldest message that reached this process; false when none is waiting.
bool TakeNotifyMessage(NotifyMessage& out);

// Called on the listener thread after a message was queued (to wake a waiting message loop).
void SetNotifyWaker(std::function<void()> waker);

// Whether this process listens for the name (for tests and diagnostics).
bool IsNotifyListener(const std::u16string& name);

// The socket that stands for the name.
std::string NotifySocketPath(const std::u16string& name);

} // namespace win32
