// The window procedure of both windows and the deferred input queue.
//
// The window procedure answers painting, the cursor, restore requests and system commands at once
// and puts every input and state message into deferredMessages; the main loop takes one entry per
// iteration (ProcessDeferredMessages) and hands it to the widget manager. Widget code thus never
// runs inside the window procedure (which also runs inside system modal loops), and a demo being
// played back can stand in for the user's input.
//
// Queue rules: nothing is queued behind a queued WM_CLOSE; a WM_TIMER is not queued behind another
// WM_TIMER; a colour or display change is not queued while either kind is queued; nothing at all is
// queued while a system message box is up (inPopup).
#include "framework/core/DovraAppBase.h"

#include "framework/core/WidgetManager.h"
#include "framework/render/DDInterface.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Time.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"

#include <cstdio>

namespace Dovra {

namespace {

// The plain and the system form count as the same key event. Windows sends the WM_SYS form while
// Alt is held, so testing only the plain one would miss Alt combinations and leave altDown wrong.
bool IsKeyDown(win32::UINT m) { return m == win32::WM_KEYDOWN || m == win32::WM_SYSKEYDOWN; }
bool IsKeyUp(win32::UINT m) { return m == win32::WM_KEYUP || m == win32::WM_SYSKEYUP; }
// These Win32 message numbers are contiguous, and the range includes the left and right double
// clicks. WM_MOUSEWHEEL lies above it, which is why IsQueued names it separately.
bool IsMouse(win32::UINT m) { return m >= win32::WM_MOUSEMOVE && m <= win32::WM_MBUTTONUP; }

bool IsQueued(win32::UINT m) {
    switch (m) {
    case win32::WM_ACTIVATEAPP:
    case win32::WM_MOVE:
    case win32::WM_SIZE:
    case win32::WM_CLOSE:
    case win32::WM_SYSCOLORCHANGE:
    case win32::WM_DISPLAYCHANGE:
    case win32::WM_KEYDOWN:
    case win32::WM_KEYUP:
    case win32::WM_CHAR:
    case win32::WM_SYSKEYDOWN:
    case win32::WM_SYSKEYUP:
    case win32::WM_TIMER:
    case win32::WM_MOUSEWHEEL:
        return true;
    default:
        return IsMouse(m);
    }
}

// Reads back the pointer kept in the window's user data. It is null until someone stores it, so a
// caller must expect null for messages Windows sends while the window is being created.
DovraAppBase* AppOfWindow(win32::HWND window) {
    return reinterpret_cast<DovraAppBase*>(win32::GetWindowLongPtrW(window, win32::GWLP_USERDATA));
}

} // namespace

// Static entry point for Windows: it finds the application object, lets the screen-saver filter
// look first, then passes the message on. A filter answer of false means the message takes its
// normal path, even if the filter has just posted a close.
win32::LRESULT DovraAppBase::WindowProc(win32::HWND window, win32::UINT message,
                                        win32::WPARAM wparam, win32::LPARAM lparam) {
    DovraAppBase* app = AppOfWindow(window);
    if (app && app->screenSaverMode) {
        win32::LRESULT result = 0;
        if (app->ScreenSaverMessageFilter(lparam, result, window, message, wparam)) return result;
    }
    if (!app) return win32::DefWindowProcW(window, message, wparam, lparam);
    return app->HandleWindowMessage(window, message, wparam, lparam);
}

// Last stop for messages not handled elsewhere. The instance notification is tested here, and only
// for the main window; an id of 0 means none is set, so message 0 can never match by accident.
win32::LRESULT DovraAppBase::DefaultWindowMessage(win32::HWND window, win32::UINT message,
                                                  win32::WPARAM wparam, win32::LPARAM lparam) {
    if (notifyMessageId != 0 && message == notifyMessageId && window == mainWindow) {
        OnInstanceNotify(static_cast<uint32_t>(wparam), static_cast<int32_t>(lparam));
        return 0;
    }
    // The default procedure has to match the kind of window that was created, or text carried by a
    // message would be read in the wrong character width.
    if (unicodeWindows) return win32::DefWindowProcW(window, message, wparam, lparam);
    return win32::DefWindowProcA(window, message, wparam, lparam);
}

win32::LRESULT DovraAppBase::HandleWindowMessage(win32::HWND window, win32::UINT message,
                                                 win32::WPARAM wparam, win32::LPARAM lparam) {
    switch (message) {
    case win32::WM_DESTROY: {
        char text[64];
        std::snprintf(text, sizeof text, "DESTROYED HWND: %d\r\n",
                      static_cast<int>(reinterpret_cast<intptr_t>(window)));
        win32::OutputDebugStringA(text);
        return DefaultWindowMessage(window, message, wparam, lparam);
    }
    // A wparam of 0 means the window is being disabled, hence the inverted test.
    case win32::WM_ENABLE:
        windowDisabled = (wparam == 0);
        return DefaultWindowMessage(window, message, wparam, lparam);
    case win32::WM_PAINT:
        // BeginPaint and EndPaint mark the window as painted even when no frame is presented;
        // without them Windows would keep sending WM_PAINT. PresentFrame itself returns early
        // while widgets are drawing, so a paint arriving then does not show a half-drawn screen.
        if (initialized && !crashed) {
            win32::PAINTSTRUCT paint;
            win32::BeginPaint(window, &paint);
            if (running) PresentFrame(nullptr);
            win32::EndPaint(window, &paint);
            return 0;
        }
        return DefaultWindowMessage(window, message, wparam, lparam);
    case win32::WM_QUERYOPEN:
        // Returning 0 refuses to open the minimized window; the default answer allows it.
        if (MayRestoreWindow()) return DefaultWindowMessage(window, message, wparam, lparam);
        return 0;
    case win32::WM_ENDSESSION:
        Quit();
        return DefaultWindowMessage(window, message, wparam, lparam);
    case win32::WM_SETCURSOR:
        if (!crashed) ApplyCursor();
        // TRUE ends the handling here, so the default procedure does not put the window class's
        // cursor back.
        return win32::TRUE;
    case win32::WM_ERASEBKGND:
        // A nonzero answer says the background is already erased, which keeps Windows from filling
        // it before the next frame and causing flicker.
        return 1;
    case win32::WM_NCLBUTTONDOWN: {
        // Returns only after a title-bar drag ends: the time spent there is not game time.
        win32::LRESULT result = DefaultWindowMessage(window, message, wparam, lparam);
        // Drops the time owed to updates and restarts the measurement from now. The argument false
        // leaves catch-up suppression as it was.
        ResetFrameTimer(false);
        return result;
    }
    case win32::WM_SYSCHAR:
        if (ConsumesSystemChar(static_cast<uint32_t>(wparam))) return 0;
        return DefaultWindowMessage(window, message, wparam, lparam);
    case win32::WM_SYSCOMMAND: {
        // Windows uses the low four bits of the command for itself, so they are masked off before
        // comparing: 0xF012 becomes 0xF010.
        win32::WPARAM command = wparam & 0xFFF0;
        if (command == win32::SC_MONITORPOWER) {
            // Noted even when the request is refused below, because ScreenSaverCloseCheck uses the
            // tick and the flag to ignore the side effects of a monitor power change.
            lastMonitorPowerTick = win32::GetTickCount();
            monitorPowerRequested = true;
            if (allowMonitorPowerOff && loadingHandled)
                return DefaultWindowMessage(window, message, wparam, lparam);
            return 0;
        }
        if (command == win32::SC_SCREENSAVE) {
            // The system's screen saver may start only over a windowed application that has
            // finished loading; otherwise the command is swallowed.
            if (loadingHandled && windowedNow)
                return DefaultWindowMessage(window, message, wparam, lparam);
            return 0;
        }
        return DefaultWindowMessage(window, message, wparam, lparam);
    }
    case win32::WM_ACTIVATEAPP:
        // The flag changes on arrival, but the focus callbacks wait until the queued entry is
        // dispatched and RefreshFocusState reads it. During playback the flag stays as it is, so
        // switching away does not disturb the demo.
        if (!playingDemo && window == mainWindow) appActive = (wparam != 0);
        return QueueWindowMessage(window, message, wparam, lparam);
    default:
        if (IsQueued(message)) return QueueWindowMessage(window, message, wparam, lparam);
        return DefaultWindowMessage(window, message, wparam, lparam);
    }
}

// Runs in a fixed order: modifier tracking, the preview hook, playback keys, the queue, and last
// the answer Windows needs. The answer does not depend on whether the entry was queued, so a
// dropped duplicate still gets its default handling.
win32::LRESULT DovraAppBase::QueueWindowMessage(win32::HWND window, win32::UINT message,
                                                win32::WPARAM wparam, win32::LPARAM lparam) {
    // Nothing typed into a system message box reaches the game.
    if (inPopup) return DefaultWindowMessage(window, message, wparam, lparam);

    const int key = static_cast<int>(wparam);
    if (IsKeyDown(message) || IsKeyUp(message)) {
        bool down = IsKeyDown(message);
        // These two follow the keys as they arrive and so run ahead of the queue, while the widget
        // manager's keyDown table belongs to dispatched input. ClearHeldKeys resets both.
        if (key == win32::VK_CONTROL) ctrlDown = down;
        if (key == win32::VK_MENU) altDown = down;
        // A consumed key is neither queued nor given to the default procedure. The main loop calls
        // TranslateMessage before dispatching, so a WM_CHAR made from the same key still arrives
        // as a message of its own.
        if (down && PreviewKeyDown(key, ctrlDown, altDown)) return 0;
    }

    if (playingDemo) {
        // Still queued below, but the queue does not dispatch input during playback.
        if (message == win32::WM_CHAR)
            HandlePlaybackKey(static_cast<char16_t>(wparam));
        else if (message == win32::WM_KEYDOWN)
            OnDeveloperKey(key);
    }

    bool queue = true;
    // Looking at the last entry is enough, because this same test keeps later messages from being
    // placed behind a close. A second WM_CLOSE is dropped too.
    if (!deferredMessages.empty() && deferredMessages.back().message == win32::WM_CLOSE) {
        queue = false;
    } else if (message == win32::WM_TIMER) {
        // Only direct neighbours are merged: timer, timer leaves one entry, while timer, key,
        // timer keeps both timers and their order around the key.
        queue = deferredMessages.empty() || deferredMessages.back().message != win32::WM_TIMER;
    } else if (message == win32::WM_SYSCOLORCHANGE || message == win32::WM_DISPLAYCHANGE) {
        // The whole queue is searched here, since both kinds lead to the same full refresh and one
        // pending entry covers them wherever it stands.
        for (const DeferredMessage& m : deferredMessages) {
            if (m.message == win32::WM_SYSCOLORCHANGE || m.message == win32::WM_DISPLAYCHANGE) {
                queue = false;
                break;
            }
        }
    }
    if (queue) {
        // Both parameters are cut to 32 bits, which is enough for the kinds queued here but not
        // for a pointer. The signed lparam keeps its bits, so packed negative coordinates survive.
        deferredMessages.push_back(DeferredMessage{window, static_cast<uint32_t>(message),
                                                   static_cast<uint32_t>(wparam),
                                                   static_cast<int32_t>(lparam)});
    }

    switch (message) {
    case win32::WM_SIZE:
        // Set on arrival; appMinimized, which mutes the sound and stops widget ticks, changes only
        // when the entry is dispatched.
        windowIconic = (wparam == win32::SIZE_MINIMIZED);
        return DefaultWindowMessage(window, message, wparam, lparam);
    case win32::WM_SYSKEYDOWN:
        // Alt+F4 still closes; Alt with any other key makes no system-menu action.
        if (key == win32::VK_F4) return DefaultWindowMessage(window, message, wparam, lparam);
        return 0;
    case win32::WM_CLOSE:
        // The window stays: the queued close ends the application.
        OnWindowCloseMessage();
        return 0;
    default:
        return DefaultWindowMessage(window, message, wparam, lparam);
    }
}

// Changes only state that AdvanceClock reads on its next pass, or opens a diagnostics view; no
// update runs from inside the window procedure. A fast-forward target at or below updatesRun has
// no effect, because the loop fast-forwards only while updatesRun is below it.
void DovraAppBase::HandlePlaybackKey(char16_t key) {
    static const int jumpBackMs[6] = {120000, 90000, 60000, 30000, 10000, 5000};
    switch (key) {
    case u'+':
        // The loop divides the update interval by this factor: two presses give 2.25, so a 10 ms
        // interval becomes about 4.4 ms.
        updateSpeed *= 1.5;
        break;
    case u'-':
        updateSpeed /= 1.5;
        break;
    case u'=':
        updateSpeed = 1.0;
        break;
    case u'P':
    case u'p':
        demoPaused = !demoPaused;
        // Forgets the time that passed around the pause. Otherwise resuming would start with a
        // burst of catch-up updates.
        timeAccumulator = 0;
        lastAccumulateTick = win32::timeGetTime();
        break;
    case u'N':
    case u'n':
        // One update past the current one makes the loop's fast-forward branch run a single batch,
        // even while paused, because that branch comes before the pause test. demoSingleStep keeps
        // the sound on and forces a frame, which then clears it.
        fastForwardTarget = updatesRun + 1;
        demoSingleStep = true;
        break;
    case u'M':
    case u'm':
        demoRunToEnd = true;
        break;
    case u'0':
        fastForwardTarget = demoLastUpdate;
        break;
    case u'J':
    case u'j':
        diagnostics->ShowDemoJumpToTime();
        break;
    case u'L':
    case u'l':
        diagnostics->ShowDemoMarkerList();
        break;
    case u'S':
    case u's':
        ToggleDemoSound();
        break;
    default:
        // The digit indexes the table and the milliseconds become updates. With 10 ms updates, '4'
        // aims 120000 / 10 = 12000 updates before demoLastUpdate and '9' aims 500 before it. The
        // interval test prevents a division by zero.
        if (key >= u'4' && key <= u'9' && updateIntervalMs > 0)
            fastForwardTarget = demoLastUpdate - jumpBackMs[key - u'4'] / updateIntervalMs;
        break;
    }
}

// A level of exactly 0.0 is itself the "off" state, so no separate flag exists. Music and effects
// are judged independently: if only one of them is silent, one press turns that one on and the
// other off.
void DovraAppBase::ToggleDemoSound() {
    if (GetMusicLevel() == 0.0) {
        SetMusicLevel(savedMusicLevel);
    } else {
        savedMusicLevel = musicLevel;
        SetMusicLevel(0.0);
    }
    if (GetEffectsLevel() == 0.0) {
        SetEffectsLevel(savedEffectsLevel);
    } else {
        savedEffectsLevel = effectsLevel;
        SetEffectsLevel(0.0);
    }
}

// The result tells whether entries remain, not whether one was handled. With three entries queued
// and justOne set, successive calls return true, true, false, and that false lets the main loop
// move on to updates.
bool DovraAppBase::ProcessDeferredMessages(bool justOne) {
    if (deferredMessages.empty()) return false;
    do {
        // Copied and removed before handling, because a handler can cause window messages that add
        // to the queue or run the loop again; a reference to the front would not survive that.
        DeferredMessage entry = deferredMessages.front();
        deferredMessages.pop_front();
        // A recorded run notes each entry before handling it; playback stands in for the input.
        if (recordingDemo && !quitting)
            diagnostics->DemoRecordMessage(entry.window, entry.message, entry.wparam, entry.lparam);
        // During playback the user's entry is discarded here, but the close test below still
        // applies, so a demo can be ended by closing the window.
        if (!playingDemo) DispatchDeferredMessage(entry);
        if (entry.message == win32::WM_CLOSE &&
            (entry.window == mainWindow || entry.window == invisibleWindow)) {
            demoCloseSeen = true;
            Quit();
        }
    } while (!justOne && !deferredMessages.empty());
    return !deferredMessages.empty();
}

void DovraAppBase::DispatchDeferredMessage(const DeferredMessage& entry) {
    WidgetManager* wm = widgetManager;
    const uint32_t message = entry.message;
    const int key = static_cast<int>(entry.wparam);

    if (message == win32::WM_ACTIVATEAPP) {
        if (entry.window != mainWindow || crashed || quitting) return;
        // Works from the current appActive rather than this entry's wparam, so a quick switch away
        // and back ends in the latest state and may cause no focus change at all.
        RefreshFocusState();
        if (appActive && !windowedMode && wm) wm->InvalidateTree();
        // Losing activation while a URL launch is pending is taken as the browser coming to the
        // front.
        if (urlLaunchPending && !appActive) OnUrlLaunched(pendingUrl);
        return;
    }
    if (message == win32::WM_MOVE) {
        if (entry.window != mainWindow || !windowedMode) return;
        win32::WINDOWPLACEMENT placement;
        if (win32::GetWindowPlacement(entry.window, &placement) &&
            (placement.showCmd == win32::SW_SHOW || placement.showCmd == win32::SW_SHOWNORMAL)) {
            // Stored only for a normally shown window, so minimizing or maximizing does not
            // replace the remembered position.
            preferredX = placement.rcNormalPosition.left;
            preferredY = placement.rcNormalPosition.top;
        }
        return;
    }
    if (message == win32::WM_SIZE) {
        bool minimised = (entry.wparam == win32::SIZE_MINIMIZED);
        // Acting only when the state differs keeps ordinary resizes from muting or unmuting the
        // sound again.
        if (entry.window == mainWindow && !quitting && minimised != appMinimized) {
            appMinimized = minimised;
            if (minimised) {
                if (muteOnFocusLoss) MuteSound(true);
            } else {
                if (muteOnFocusLoss) UnmuteSound(true);
                if (wm) wm->InvalidateTree();
            }
        }
        // Must follow the change of appMinimized above, since the focus state is computed from it.
        RefreshFocusState();
        // The argument says whether to be windowed, so maximizing the window switches to full
        // screen.
        if (entry.wparam == win32::SIZE_MAXIMIZED) ApplyScreenMode(false);
        return;
    }
    if (message == win32::WM_SYSCOLORCHANGE || message == win32::WM_DISPLAYCHANGE) {
        if (wm) {
            wm->BroadcastDisplayChange();
            wm->InvalidateTree();
        }
        return;
    }
    if (IsKeyDown(message)) {
        // Uses the tick of the last timer step instead of reading the clock, so idle time is only
        // as exact as the timer messages are frequent.
        lastInputTime = lastTimerTick;
        if (message == win32::WM_SYSKEYDOWN && key == win32::VK_RETURN) {
            // When full screen is forced, or has already failed, Alt+Enter changes nothing and
            // goes on to the widgets as an ordinary key.
            if (!fullScreenForced && !fellBackToWindowed) {
                ApplyScreenMode(!windowedMode);
                // The key releases may never reach the window during the mode change, so the keys
                // are forgotten here instead of staying held.
                ClearHeldKeys();
                return;
            }
        }
        // Reads the widget manager's table, which is in step with the queue, rather than ctrlDown
        // and altDown, which may already reflect later keys. The toggle does not end handling: the
        // same D press goes on to the developer keys if they are now on, and otherwise to the
        // widgets.
        if (key == 'D' && wm && wm->keyDown[win32::VK_CONTROL] && wm->keyDown[win32::VK_MENU]) {
            developerKeysEnabled = !developerKeysEnabled;
        }
        if (developerKeysEnabled && OnDeveloperKey(key)) return;
        if (wm) wm->HandleKeyDown(key);
        return;
    }
    if (IsKeyUp(message)) {
        lastInputTime = lastTimerTick;
        if (wm) wm->HandleKeyUp(key);
        return;
    }
    if (message == win32::WM_CHAR) {
        lastInputTime = lastTimerTick;
        if (wm) wm->HandleKeyChar(static_cast<char16_t>(entry.wparam));
        return;
    }
    if (message == win32::WM_TIMER) {
        if (!crashed && running) RunTimerStep();
        return;
    }
    if (IsMouse(message)) {
        if (!crashed) DispatchMouseMessage(entry);
        return;
    }
    if (message == win32::WM_MOUSEWHEEL) {
        // A notch is 120; finer wheels give smaller deltas, which truncate toward zero.
        int notches = win32::GET_WHEEL_DELTA_WPARAM(entry.wparam) / win32::WHEEL_DELTA;
        // A delta of 240 arrives as 2 and -120 as -1; a delta of 60 arrives as 0, since the call
        // is made regardless.
        if (wm) wm->HandleMouseWheel(static_cast<int8_t>(notches));
        return;
    }
}

// Turns a queued mouse message into a move followed, where it applies, by a press or release. The
// move comes first for clicks as well, so the widget manager knows the pointer's place before it
// handles the button.
void DovraAppBase::DispatchMouseMessage(const DeferredMessage& entry) {
    WidgetManager* wm = widgetManager;
    if (!wm) return;
    int x = win32::GET_X_LPARAM(entry.lparam);
    int y = win32::GET_Y_LPARAM(entry.lparam);
    // Kept because MapWindowToApp rewrites x and y in place, while NotePointerPlace takes client
    // coordinates.
    const int clientX = x;
    const int clientY = y;
    wm->MapWindowToApp(x, y);
    lastInputTime = lastTimerTick;
    wm->HandleMouseMove(x, y);
    // Any mouse message proves the pointer is inside, so entry is noticed here without waiting for
    // the next timer step. Leaving is noticed only in RunTimerStep.
    if (!mouseInside) {
        mouseInside = true;
        if (recordingDemo) diagnostics->DemoWriteCommand(7);
        ApplyCursor();
    }
    NotePointerPlace(clientX, clientY);
    // Capture is released only when no other button is still held.
    auto releaseUnlessHeld = [&](int bit) {
        // The button going up is still set in actualButtons, because HandleMouseUp runs
        // afterwards, so its bit is masked out. With left and right held (3), releasing left
        // leaves 3 & ~1 = 2 and capture stays; releasing right then gives 0 and capture ends.
        if ((wm->actualButtons & ~bit) == 0) win32::ReleaseCapture();
    };
    switch (entry.message) {
    case win32::WM_LBUTTONDOWN:
        // Capture keeps mouse messages coming while a drag leaves the window, so the matching
        // release is still seen.
        win32::SetCapture(entry.window);
        wm->HandleMouseDown(x, y, ClickCode::Left);
        break;
    case win32::WM_LBUTTONDBLCLK:
        win32::SetCapture(entry.window);
        wm->HandleMouseDown(x, y, ClickCode::LeftDouble);
        break;
    case win32::WM_RBUTTONDOWN:
        win32::SetCapture(entry.window);
        wm->HandleMouseDown(x, y, ClickCode::Right);
        break;
    case win32::WM_RBUTTONDBLCLK:
        win32::SetCapture(entry.window);
        wm->HandleMouseDown(x, y, ClickCode::RightDouble);
        break;
    case win32::WM_MBUTTONDOWN:
        win32::SetCapture(entry.window);
        wm->HandleMouseDown(x, y, ClickCode::Middle);
        break;
    case win32::WM_LBUTTONUP:
        releaseUnlessHeld(1);
        wm->HandleMouseUp(x, y, ClickCode::Left);
        break;
    case win32::WM_RBUTTONUP:
        releaseUnlessHeld(2);
        wm->HandleMouseUp(x, y, ClickCode::Right);
        break;
    case win32::WM_MBUTTONUP:
        releaseUnlessHeld(4);
        wm->HandleMouseUp(x, y, ClickCode::Middle);
        break;
    default:
        break;
    }
}

// Driven by WM_TIMER through the queue: keeps the tick used for input times, settles pending URL
// launches, and polls the pointer to find out when it leaves the window.
void DovraAppBase::RunTimerStep() {
    uint32_t t = win32::GetTickCount();
    // A gap of more than 500 ms, such as a stall, starts a new run of steady timers. Unsigned
    // subtraction keeps the difference right when the tick count wraps to 0.
    if (t - lastTimerTick > 500) timerRunStart = t;
    lastTimerTick = t;

    // Judge a URL launch only once timer messages have flowed steadily for 5 s.
    if (urlLaunchPending && t - timerRunStart > 5000) {
        // After 8 s without activation the launch counts as done; after 12 s still active it
        // counts as failed. Between 8 and 12 s an active application goes on waiting.
        if (t - urlLaunchTime > 8000 && !appActive)
            OnUrlLaunched(pendingUrl);
        else if (t - urlLaunchTime > 12000 && appActive)
            OnUrlLaunchFailed(pendingUrl);
    }

    if (!mainWindow) return;
    win32::POINT cursor;
    win32::GetCursorPos(&cursor);
    win32::POINT origin;
    win32::ClientToScreen(mainWindow, &origin);
    // The client area the display shows: the whole mode in full screen, where the mode may be
    // larger than the window was made.
    int clientWidth = 0;
    int clientHeight = 0;
    if (display) {
        clientWidth = display->displayWidth;
        clientHeight = display->displayHeight;
    } else {
        win32::RECT client;
        win32::GetClientRect(mainWindow, &client);
        clientWidth = client.right - client.left;
        clientHeight = client.bottom - client.top;
    }
    // The window test excludes places where another window covers this one. The right and bottom
    // edges are exclusive: with an origin of 100 and a width of 800, x = 899 is inside and 900 is
    // outside.
    bool inside = win32::WindowFromPoint(cursor) == mainWindow && cursor.x >= origin.x &&
                  cursor.y >= origin.y && cursor.x < origin.x + clientWidth &&
                  cursor.y < origin.y + clientHeight;
    if (inside != mouseInside) {
        if (!inside && widgetManager) {
            int x = cursor.x - origin.x;
            int y = cursor.y - origin.y;
            widgetManager->MapWindowToApp(x, y);
            widgetManager->HandleMouseExit(x, y);
        }
        // Command 7 records entering, as in DispatchMouseMessage, and 8 records leaving. Leaving
        // is not recorded once the application is quitting.
        if (recordingDemo && (inside || !quitting)) diagnostics->DemoWriteCommand(inside ? 7 : 8);
        mouseInside = inside;
        ApplyCursor();
    }
    // A still pointer learns of bars that came or went with a change of the screen mode.
    NotePointerPlace(cursor.x - origin.x, cursor.y - origin.y);
}

// Merges activation and minimizing into one state and acts only when it changes, so callers may
// call it freely. The order matters to them: appActive or appMinimized must be updated before the
// call.
void DovraAppBase::RefreshFocusState() {
    bool active = appActive && !appMinimized;
    if (active == focusActive) return;
    focusActive = active;
    if (active) {
        if (muteOnFocusLoss) UnmuteSound(true);
        if (widgetManager) widgetManager->OnAppFocusGained();
        OnFocusGained();
    } else {
        if (muteOnFocusLoss) MuteSound(true);
        if (widgetManager) widgetManager->OnAppFocusLost();
        OnFocusLost();
        // The release of a button held now may go to another window, so capture is given up and
        // the buttons are let go here; otherwise a widget could stay pressed.
        win32::ReleaseCapture();
        if (widgetManager) widgetManager->ReleaseMouseButtons();
    }
}

void DovraAppBase::ClearHeldKeys() {
    if (widgetManager)
        for (bool& held : widgetManager->keyDown) held = false;
    ctrlDown = false;
    altDown = false;
}

// Returns true when the message is swallowed, with the answer for Windows in result; false lets
// normal handling continue. It runs before the queue and so sees messages the moment they arrive.
bool DovraAppBase::ScreenSaverMessageFilter(win32::LPARAM lparam, win32::LRESULT& result,
                                            win32::HWND window, win32::UINT message,
                                            win32::WPARAM wparam) {
    // Once closing has begun everything passes, so the posted WM_CLOSE reaches the queue and no
    // second one is posted.
    if (screenSaverClosing) return false;
    switch (message) {
    case win32::WM_CREATE:
        if (!screenSaverCreated) {
            screenSaverCreated = true;
            win32::POINT p;
            win32::GetCursorPos(&p);
            screenSaverCursorX = p.x;
            screenSaverCursorY = p.y;
            // No screen-saver password is asked for: the platform has none.
        }
        return false;
    case win32::WM_SYSCOMMAND: {
        win32::WPARAM command = wparam & 0xFFF0;
        // Swallowed so that the system menu can neither close the saver, switch to another window,
        // nor start a second saver.
        if (command == win32::SC_CLOSE || command == win32::SC_NEXTWINDOW ||
            command == win32::SC_PREVWINDOW || command == win32::SC_SCREENSAVE) {
            result = 0;
            return true;
        }
        return false;
    }
    case win32::WM_MOUSEMOVE: {
        int x = win32::GET_X_LPARAM(lparam);
        int y = win32::GET_Y_LPARAM(lparam);
        // Windows can send WM_MOUSEMOVE without any movement, so only a changed position counts.
        // The first three changes are swallowed and the fourth goes to the close check, which
        // keeps a small jolt from ending the saver.
        if (x != screenSaverCursorX || y != screenSaverCursorY) {
            ++screenSaverMoves;
            screenSaverCursorX = x;
            screenSaverCursorY = y;
        }
        if (screenSaverMoves < 4) {
            result = 0;
            return true;
        }
        ScreenSaverCloseCheck(window, message);
        return false;
    }
    case win32::WM_ACTIVATE:
    case win32::WM_ACTIVATEAPP:
    case win32::WM_NCACTIVATE:
        // A low word of 0 means the window is losing activation; gaining it is no reason to close.
        if (win32::LOWORD(wparam) == 0) ScreenSaverCloseCheck(window, message);
        return false;
    case win32::WM_CLOSE:
    case win32::WM_KEYDOWN:
    case win32::WM_SYSKEYDOWN:
    case win32::WM_LBUTTONDOWN:
    case win32::WM_RBUTTONDOWN:
    case win32::WM_MBUTTONDOWN:
        ScreenSaverCloseCheck(window, message);
        return false;
    default:
        return false;
    }
}

void DovraAppBase::ScreenSaverCloseCheck(win32::HWND window, win32::UINT message) {
    if (window != mainWindow) return;
    bool soft = message == win32::WM_CLOSE || message == win32::WM_MOUSEMOVE ||
                message == win32::WM_ACTIVATE || message == win32::WM_ACTIVATEAPP ||
                message == win32::WM_NCACTIVATE;
    // A monitor power change can itself cause activation or pointer messages. With a request at
    // tick 5000, a mouse move at 5600 is ignored and one at 6000 closes; a key or click closes at
    // either time.
    if (soft && monitorPowerRequested && win32::GetTickCount() - lastMonitorPowerTick < 1000)
        return;
    screenSaverClosing = true;
    // Posted rather than sent, so the current message finishes first. The flag above must already
    // be set, or the filter would examine this close as well.
    win32::PostMessageW(window, win32::WM_CLOSE, 0, 0);
}

// ---- Hooks of the input path --------------------------------------------------------------------

// Alt+Enter and Alt+R make no system beep.
bool DovraAppBase::ConsumesSystemChar(uint32_t character) {
    return character == '\r' || character == 'r' || character == 'R';
}

// Default hook: false lets the key continue to the queue. An override runs inside the window
// procedure, during playback too, so it should stay brief.
bool DovraAppBase::PreviewKeyDown(int, bool, bool) { return false; }

// Empty default hook, called when WM_CLOSE arrives and before the queued entry is handled. It is
// also called for a repeated close that the queue drops.
void DovraAppBase::OnWindowCloseMessage() {}

} // namespace Dovra
