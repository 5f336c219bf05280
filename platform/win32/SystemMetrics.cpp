/*
 * Answers metric and parameter queries from the host's desktop size, less fixed allowances, and
 * from constants. The desktop is asked for again whenever a size is wanted, so nothing here goes
 * stale when the mode changes.
 */
#include "platform/win32/SystemMetrics.h"

#include "platform/host/Host.h"

namespace win32 {

int GetSystemMetrics(int index) {
    host::DesktopMode desktop = host::TheHost().Desktop();
    switch (index) {
    case SM_CXSCREEN:
        return desktop.width;
    case SM_CYSCREEN:
        return desktop.height;
    case SM_CXFULLSCREEN:
        return desktop.width;
    case SM_CYFULLSCREEN:
        // A desktop 1080 high gives 1080 - 40 - 20 = 1020; the work area below keeps the caption's
        // 20 and ends at 1040.
        return desktop.height - kPanelHeight - kFullScreenCaptionHeight;
    case SM_CYCAPTION:
        return kFullScreenCaptionHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_TABLETPC:
        return 0;
    // An unknown index gives 0 and sets no last error, so a caller cannot tell it from a real 0.
    default:
        return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* pvParam, UINT) {
    switch (action) {
    case SPI_GETWORKAREA: {
        // A null result pointer fails without touching the last error, unlike an unknown action.
        if (pvParam == nullptr) {
            return FALSE;
        }
        host::DesktopMode desktop = host::TheHost().Desktop();
        RECT* rect = static_cast<RECT*>(pvParam);
        rect->left = 0;
        rect->top = 0;
        rect->right = desktop.width;
        rect->bottom = desktop.height - kPanelHeight;
        return TRUE;
    }
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETSCREENSAVERRUNNING:
        if (pvParam == nullptr) {
            return FALSE;
        }
        *static_cast<BOOL*>(pvParam) = FALSE;
        return TRUE;
    case SPI_GETSCREENSAVETIMEOUT:
        if (pvParam == nullptr) {
            return FALSE;
        }
        *static_cast<int*>(pvParam) = 0;
        return TRUE;
    case SPI_SETSCREENSAVERRUNNING:
        // The pointer is optional here, since the request succeeds without anyone reading the
        // previous state.
        if (pvParam != nullptr) {
            *static_cast<BOOL*>(pvParam) = FALSE; // the previous state
        }
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

} // namespace win32
