#pragma once
// Screen metrics and system parameters, from the host's desktop mode. There is no taskbar to measure
// here, so the work area leaves a 40-pixel panel at the bottom of the desktop, and the full-screen
// client area (SM_C?FULLSCREEN) also leaves room for a 20-pixel title bar, as a Windows desktop does.
// Screen savers are never reported active.

#include "platform/win32/Types.h"

namespace win32 {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_TABLETPC = 86;

constexpr int kPanelHeight = 40;
constexpr int kFullScreenCaptionHeight = 20;

int GetSystemMetrics(int index);

constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
constexpr UINT SPI_GETSCREENSAVEACTIVE = 0x0010;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_SETSCREENSAVERRUNNING = 0x0061;
constexpr UINT SPI_GETSCREENSAVERRUNNING = 0x0072;

// SPI_GETWORKAREA fills a RECT; the screen-saver queries fill a BOOL (active, running) or an int
// (timeout, 0 = none); SPI_SETSCREENSAVERRUNNING is accepted and changes nothing.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);

} // namespace win32
