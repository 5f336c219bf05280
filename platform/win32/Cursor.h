#pragma once
// The mouse pointer: system and program-made cursors, show count, position and capture.
// Positions are screen coordinates (the host window's client area placed as Window.h says).
#include "platform/win32/Types.h"

namespace win32 {

// System cursor ids, as MAKEINTRESOURCE values.
inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32512));
inline const LPCSTR IDC_IBEAM = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32513));
inline const LPCSTR IDC_WAIT = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32514));
inline const LPCSTR IDC_CROSS = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32515));
inline const LPCSTR IDC_UPARROW = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32516));
inline const LPCSTR IDC_SIZENWSE = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32642));
inline const LPCSTR IDC_SIZENESW = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32643));
inline const LPCSTR IDC_SIZEWE = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32644));
inline const LPCSTR IDC_SIZENS = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32645));
inline const LPCSTR IDC_SIZEALL = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32646));
inline const LPCSTR IDC_NO = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32648));
inline const LPCSTR IDC_HAND = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32649));
inline const LPCSTR IDC_APPSTARTING = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(32650));

// A system cursor (instance null) by id; null for an id that is not one. The same id always gives
// the same handle, which must not be destroyed.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCSTR name);

// A monochrome cursor from AND and XOR planes, rows padded to 16 bits, most significant bit first:
// AND 1 / XOR 0 transparent, 0/0 black, 0/1 white, 1/1 the screen inverted (drawn black here).
HCURSOR CreateCursor(HINSTANCE instance, int hotX, int hotY, int width, int height,
                     const void* andPlane, const void* xorPlane);
BOOL DestroyCursor(HCURSOR cursor);

// Sets the pointer over the program's windows; null hides it. Returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display count: the pointer shows while it is 0 or more. Returns the new count.
int ShowCursor(BOOL show);

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);
// Keeps the mouse's messages coming to the window while a button is held outside it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

} // namespace win32
