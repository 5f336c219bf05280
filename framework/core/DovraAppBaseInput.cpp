// The window procedure and the deferred input queue (plain bodies: a close ends the application,
// the notify message brings the window forward, other input is dropped).

#include "framework/core/DovraAppBase.h"

#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

namespace Dovra {

win32::LRESULT DovraAppBase::WindowProc(win32::HWND window, win32::UINT message,
                                        win32::WPARAM wparam, win32::LPARAM lparam)
{
    auto* app = reinterpret_cast<DovraAppBase*>(win32::GetWindowLongPtrW(window, win32::GWLP_USERDATA));
    if (!app) {
        return win32::DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == app->notifyMessageId && window == app->mainWindow) {
        app->OnInstanceNotify(static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam));
        return 0;
    }
    if (message == win32::WM_CLOSE) {
        app->deferredMessages.push_back(
            DeferredMessage{window, message, static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam)});
        app->OnWindowCloseMessage();
        return 0;
    }
    return win32::DefWindowProcW(window, message, wparam, lparam);
}

bool DovraAppBase::ProcessDeferredMessages(bool justOne)
{
    while (!deferredMessages.empty()) {
        DeferredMessage entry = deferredMessages.front();
        deferredMessages.pop_front();
        if (entry.message == win32::WM_CLOSE &&
            (entry.window == mainWindow || entry.window == invisibleWindow)) {
            windowCloseSeen = true;
            Quit();
        }
        if (justOne) {
            break;
        }
    }
    return !deferredMessages.empty();
}

void DovraAppBase::RefreshFocusState() {}
void DovraAppBase::ClearHeldKeys()
{
    ctrlDown = false;
    altDown = false;
}
bool DovraAppBase::ConsumesSystemChar(uint32_t character)
{
    return character == '\r' || character == 'r' || character == 'R';
}
bool DovraAppBase::PreviewKeyDown(int, bool, bool) { return false; }
void DovraAppBase::OnWindowCloseMessage() {}

} // namespace Dovra
