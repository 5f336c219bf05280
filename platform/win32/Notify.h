#pragma once
// Registered window messages and their delivery between processes.
//
// A registered message (RegisterWindowMessage: ids 0xC000..0xFFFF per name, the name compared
// without regard to ASCII case) reaches other processes of the same user on the same display this
// way: the first live process that registers a name listens for it on a local socket named after
// it and the display in the user's first lock folder (RuntimeFolder, platform/win32/Sync.h: the
// same for every start of the user's, whatever its environment); a stale socket left by a process
// that died is replaced, and ClaimNotify takes the name over from a live one. A broadcast of the
// message (PostMessage to HWND_BROADCAST) from another process sends the name and the two
// parameters to that listener. The listener accepts a message only from a
// process of the same user (checked through the socket's peer credentials) and only in the exact form
// sent here; it hands it to the receiver (the message layer, which posts it to its top-level windows)
// or, without one, queues it for TakeNotifyMessage.
//
// The message layer calls ListenForNotify from its RegisterWindowMessage and installs
// BroadcastNotify as its broadcast handler. The RegisterWindowMessage defined here is a weak default
// that does the same; the message layer's own definition replaces it.

#include <functional>
#include <string>

#include "platform/win32/Types.h"

namespace win32 {

// 0 for a null or empty name. Weak defaults: see above.
UINT RegisterWindowMessageW(LPCWSTR name);
UINT RegisterWindowMessageA(LPCSTR name);

// Listens for the name unless another live process does; messages for it arrive with this id.
// Safe to call again (it retries becoming the listener when the earlier one has gone).
void ListenForNotify(const std::u16string& name, UINT id);

// Makes this process the listener for a name it registered even when another live process
// listens (its socket is replaced, and left in place by that process when it ends). For the one
// process with the right to the messages, such as the holder of a single-instance lock: a start
// that lost the lock to it, but registered first, cannot keep them from it.
void ClaimNotify(const std::u16string& name);

// The name given to ListenForNotify for an id, empty for any other id.
std::u16string RegisteredMessageName(UINT message);

// For the broadcast handler: sends the message to the listening process of its name, unless that
// is this process (whose own windows already got it).
void BroadcastNotify(UINT message, WPARAM wParam, LPARAM lParam);

// Sends to whichever process listens for the name, this one included. False when none does.
BOOL SendNotify(const std::u16string& name, WPARAM wParam, LPARAM lParam);

struct NotifyMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The oldest message that reached this process; false when none is waiting.
bool TakeNotifyMessage(NotifyMessage& out);

// Called on the listener thread for each message that arrives; null (the default) queues them.
using NotifyReceiver = std::function<void(UINT message, WPARAM wParam, LPARAM lParam)>;
void SetNotifyReceiver(NotifyReceiver receiver);

// Whether this process listens for the name (for tests and diagnostics).
bool IsNotifyListener(const std::u16string& name);

// The socket this process listens on for the name (or would); empty when the user has no lock
// folder (RuntimeFolder). Senders try the same name in each lock folder, in their order.
std::string NotifySocketPath(const std::u16string& name);

} // namespace win32
