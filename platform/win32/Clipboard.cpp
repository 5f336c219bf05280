/*
 * Keeps memory blocks behind handles and passes text between them and the host's clipboard. One
 * process-wide state, guarded by one mutex, records the live blocks, the thread that has the
 * clipboard open, and the blocks the clipboard owns. A writer allocates, locks and fills a block,
 * opens the clipboard and hands the block over; its text is copied to the host at once. A reader
 * gets a new block built from the host's text, which lasts until the clipboard is emptied or
 * closed. The mutex is released around calls to the host.
 */
#include "platform/win32/Clipboard.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/host/Host.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Threads.h"

namespace win32 {

namespace {

struct GlobalBlock : KernelObject {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

struct ClipboardState {
    std::mutex mu;
    std::set<const void*> live; // every block GlobalAlloc made and nobody freed, by handle
    bool open = false;
    DWORD opener = 0;
    // These stay in `live` too, so they can still be locked and sized, but GlobalFree refuses
    // them.
    std::vector<GlobalBlock*> owned; // blocks handed to or made by the clipboard
};

ClipboardState& State() {
    // Never deleted, so calls made while static objects are being destroyed still find a valid
    // mutex and set.
    static ClipboardState* state = new ClipboardState();
    return *state;
}

// Handles are checked by value before they are taken as blocks: a stray value is never touched.
GlobalBlock* Live(ClipboardState& s, HGLOBAL block) {
    if (block == nullptr || s.live.count(block) == 0) {
        return nullptr;
    }
    // Goes through the base first, so the step down to GlobalBlock can adjust the address if the
    // two differ.
    return static_cast<GlobalBlock*>(static_cast<KernelObject*>(block));
}

const void* HandleOf(GlobalBlock* b) { return MakeHandle(b); }

GlobalBlock* NewBlockLocked(ClipboardState& s, size_t bytes) {
    auto* b = new GlobalBlock();
    // A request for zero bytes gets one, so GlobalLock has a real address to return; GlobalSize
    // then reports 1.
    b->bytes.assign(bytes == 0 ? 1 : bytes, 0);
    s.live.insert(HandleOf(b));
    return b;
}

// The caller holds `mu`. Each handle leaves `live` before its block is deleted, so later calls
// with it fail in Live; pointers from GlobalLock dangle from here on.
void FreeOwnedLocked(ClipboardState& s) {
    for (GlobalBlock* b : s.owned) {
        s.live.erase(HandleOf(b));
        delete b;
    }
    s.owned.clear();
}

// Ownership goes by thread, not by window. The caller holds `mu`.
bool OpenedByCaller(ClipboardState& s) { return s.open && s.opener == GetCurrentThreadId(); }

} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
    (void)flags; // every block is zero-filled and may be locked any number of times
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    return MakeHandle(NewBlockLocked(s, bytes));
}

LPVOID GlobalLock(HGLOBAL block) {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    GlobalBlock* b = Live(s, block);
    if (b == nullptr) {
        return nullptr;
    }
    ++b->locks;
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    GlobalBlock* b = Live(s, block);
    if (b == nullptr || b->locks == 0) {
        return FALSE;
    }
    --b->locks;
    // TRUE means locks remain: after two locks the first unlock gives TRUE and the second FALSE.
    // FALSE also covers an unknown handle or a block that was not locked.
    return b->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL block) {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    GlobalBlock* b = Live(s, block);
    return b != nullptr ? b->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    GlobalBlock* b = Live(s, block);
    if (b == nullptr) {
        return block; // failure: the handle comes back
    }
    for (GlobalBlock* o : s.owned) {
        if (o == b) {
            return block; // the clipboard's own block is not the caller's to free
        }
    }
    s.live.erase(HandleOf(b));
    delete b;
    return nullptr;
}

BOOL OpenClipboard(HWND) {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    // The thread that has it open may open it again, but opens are not counted: one CloseClipboard
    // ends them all.
    if (s.open && s.opener != GetCurrentThreadId()) {
        return FALSE;
    }
    s.open = true;
    s.opener = GetCurrentThreadId();
    return TRUE;
}

BOOL CloseClipboard() {
    ClipboardState& s = State();
    std::lock_guard<std::mutex> g(s.mu);
    if (!OpenedByCaller(s)) {
        return FALSE;
    }
    s.open = false;
    // Frees blocks set by the program as well as those made for reading. The text itself survives,
    // because the host has its own copy.
    FreeOwnedLocked(s);
    return TRUE;
}

BOOL EmptyClipboard() {
    ClipboardState& s = State();
    {
        std::lock_guard<std::mutex> g(s.mu);
        if (!OpenedByCaller(s)) {
            return FALSE;
        }
        FreeOwnedLocked(s);
    }
    host::TheHost().SetClipboardText(std::u16string());
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
    ClipboardState& s = State();
    std::u16string text;
    {
        std::lock_guard<std::mutex> g(s.mu);
        GlobalBlock* b = Live(s, block);
        // On any of these failures the block is not taken over, so freeing it remains the caller's
        // job.
        if (!OpenedByCaller(s) || b == nullptr || (format != CF_TEXT && format != CF_UNICODETEXT)) {
            return nullptr;
        }
        if (format == CF_TEXT) {
            for (uint8_t c : b->bytes) {
                if (c == 0) {
                    break;
                }
                text.push_back(static_cast<char16_t>(c));
            }
        } else {
            // Units are stored low byte first: bytes 0x41 0x00 give U+0041. An odd last byte is
            // ignored.
            for (size_t i = 0; i + 1 < b->bytes.size(); i += 2) {
                const auto c = static_cast<char16_t>(b->bytes[i] | (b->bytes[i + 1] << 8));
                if (c == 0) {
                    break;
                }
                text.push_back(c);
            }
        }
        s.owned.push_back(b);
    }
    host::TheHost().SetClipboardText(text);
    return block;
}

HANDLE GetClipboardData(UINT format) {
    ClipboardState& s = State();
    {
        std::lock_guard<std::mutex> g(s.mu);
        if (!OpenedByCaller(s) || (format != CF_TEXT && format != CF_UNICODETEXT)) {
            return nullptr;
        }
    }
    // Read with the mutex released; it is taken again below to register the new block.
    const std::u16string text = host::TheHost().GetClipboardText();
    if (text.empty()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> g(s.mu);
    GlobalBlock* b = nullptr;
    if (format == CF_TEXT) {
        // The block starts zero-filled, so the extra character is already the terminator. The text
        // "ab" takes 3 bytes here and 6 in the wide form.
        b = NewBlockLocked(s, text.size() + 1);
        for (size_t i = 0; i < text.size(); ++i) {
            // Works on UTF-16 units, so a character stored as a surrogate pair becomes two
            // question marks.
            b->bytes[i] =
                    text[i] <= 0xFF ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>('?');
        }
    } else {
        b = NewBlockLocked(s, (text.size() + 1) * 2);
        for (size_t i = 0; i < text.size(); ++i) {
            b->bytes[i * 2] = static_cast<uint8_t>(text[i] & 0xFF);
            b->bytes[i * 2 + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    }
    s.owned.push_back(b);
    return MakeHandle(b);
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format != CF_TEXT && format != CF_UNICODETEXT) {
        return FALSE;
    }
    // Unlike reading the data, this does not need the clipboard to be open.
    return host::TheHost().GetClipboardText().empty() ? FALSE : TRUE;
}

} // namespace win32
