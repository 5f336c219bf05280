#pragma once
// The clipboard, over the host's clipboard text, with the movable memory blocks it trades in.
// CF_TEXT is Latin-1 (characters above U+00FF read back as '?'); CF_UNICODETEXT is UTF-16. Either
// format, once set, is what the other reads, as Windows converts between them.
#include <cstddef>

#include "platform/win32/Types.h"

namespace win32 {

using HGLOBAL = HANDLE;

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_UNICODETEXT = 13;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block); // null on success, as on Windows

// One opener at a time (per process): OpenClipboard fails while another has it open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Takes the block over (the caller must not free it); text stops at its first zero or the block's
// end. Null on failure (clipboard not open by the caller, unknown format).
HANDLE SetClipboardData(UINT format, HANDLE block);
// A block owned by the clipboard, valid until it is emptied or closed; null when that format has
// nothing or the clipboard is not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

} // namespace win32
