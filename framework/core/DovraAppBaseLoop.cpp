// The main loop: window messages, fixed updates of updateIntervalMs, optional refresh-paced
// fractional updates, drawing, the delete queue, and the loading and cursor threads.
//
// Rules kept here:
// - The loop owes the updates milliseconds through timeAccumulator, capped at 200 ms, so a stall
//   never costs more than 200 ms of catch-up (20 updates at 10 ms).
// - With refresh-paced updates the step (updates per refresh) is rounded to float on purpose: the
//   fractional updates it gives are part of how the game moves.
// - A widget queued for deletion is deleted only when the loop is back at the depth (nesting of
//   DoLoopIteration) of the request, or further out.
// - Time is read only through timeGetTime/GetTickCount, so the headless host's clock drives it.

#include "framework/core/DovraAppBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "framework/core/DSoundManager.h"
#include "framework/core/MusicInterface.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Messages.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/Threads.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

namespace Dovra {

namespace {

// The performance counter in microseconds (its frequency is a million counts a second).
uint64_t MicrosNow() {
    win32::LARGE_INTEGER count = 0;
    win32::QueryPerformanceCounter(&count);
    return static_cast<uint64_t>(count);
}

} // namespace

std::atomic<bool> ScreenSaverPause{false};

namespace {

// Idle settings as read from the system: the limit in ms and whether a screen saver is active.
uint32_t IdleLimitMs = 60000;
bool SystemScreenSaverActive = true;
uint32_t LastIdleSettingsRead = 0;

} // namespace

void DovraAppBase::LoopUntilShutdown() {
    while (!quitting) {
        loopBreak = false;
        StepUntilUpdated();
    }
}

bool DovraAppBase::StepUntilUpdated() {
    for (;;) {
        bool updated = false;
        if (!DoLoopIteration(&updated)) {
            return false;
        }
        if (updated) {
            return true;
        }
    }
}

bool DovraAppBase::DoLoopIteration(bool* updated) {
    if (updated) {
        *updated = false;
    }
    TakeOverFinishedAppLoad();
    if (loopBreak) {
        return false;
    }

    // A drawn frame ends a round: the next iteration starts with the messages again.
    if (loopState == LOOP_DRAW) {
        loopState = LOOP_MESSAGES;
    }
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    } depthGuard(loopDepth);

    // Messages: pumped into the deferred queue, which hands out one entry per iteration; the updates
    // come once it is empty.
    if (loopState == LOOP_MESSAGES) {
        win32::MSG msg;
        while (win32::PeekMessageA(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
            if (quitting) {
                continue; // dropped: the application is shutting down
            }
            win32::TranslateMessage(&msg);
            win32::DispatchMessageA(&msg);
        }
        if (playingDemo) {
            diagnostics->DemoReplayInput();
        }
        if (!ProcessDeferredMessages(true)) {
            loopState = LOOP_UPDATE;
        }
        return true;
    }

    // Single stepping (nothing switches it on in this system): one update and frame, then a rest of
    // one interval per round.
    if (singleStepMode != SINGLE_STEP_OFF) {
        if (singleStepMode == SINGLE_STEP_HOLD) {
            win32::Sleep(static_cast<uint32_t>(updateIntervalMs));
            loopState = LOOP_DRAW;
        } else {
            singleStepMode = SINGLE_STEP_HOLD;
            TryUpdate();
            RunFractionalUpdate(1.0f);
            DrawFrame();
        }
        return true;
    }

    // The clock decides whether an update, fractional updates or a frame is due.
    int before = updatesRun;
    AdvanceClock(true);
    if (updated && updatesRun != before) {
        *updated = true;
    }
    return true;
}

bool DovraAppBase::AdvanceClock(bool allowSleep) {
    // A quit asked for by another thread is carried out here, on the main thread.
    if (quitRequested) {
        Quit();
    }
    if (popupSettlePending.exchange(false)) {
        FinishPopup();
    }

    // Updates follow the refresh only where the refresh can be trusted and frames wait for it.
    bool vsyncTiming = !playingDemo && refreshPacedUpdates && !lastDrawSkipped && !vsyncUnusable &&
                       (!windowedNow || (waitForVSync && !sleepForVSync));

    // The time owed per update, and how many updates one refresh carries.
    double interval;
    float step;
    if (refreshPacedUpdates) {
        interval = 1000.0 / refreshRate / updateSpeed;
        step = static_cast<float>(1000.0 / (static_cast<double>(updateIntervalMs) * refreshRate));
    } else {
        interval = updateIntervalMs / updateSpeed;
        step = 1.0f;
    }

    // A round in which no update can run: a frame when something changed, else a rest of one
    // interval; the next iteration starts with the messages again.
    auto restOneRound = [this, allowSleep]() {
        loopState = LOOP_DRAW;
        updateBatchCount = 0;
        if (updatedSinceDraw) {
            DrawFrame();
        } else if (updateIntervalMs > 0) {
            if (!allowSleep) {
                return false;
            }
            ++sleepCount;
            RestUntilInput(static_cast<uint32_t>(updateIntervalMs));
        }
        ProcessDeferredDeletes();
        return true;
    };

    // Demo fast forward (playback only): updates back to back, muted, a frame a second. A pass
    // runs one batch and hands the round back to the messages, so the window messages (the
    // playback keys, a close) and the demo input due at the new update are taken before the next
    // batch; a command that falls due is consumed there and the update gate opens again.
    if (playingDemo && (updatesRun < fastForwardTarget || demoRunToEnd)) {
        if (!fastForwardMuted && !demoSingleStep) {
            fastForwardMuted = true;
            MuteSound(true);
        }
        ResetFrameTimer(false);
        loopState = LOOP_DRAW;
        updateBatchCount = 0;
        if (TryUpdate()) {
            fractionAccumulator += step - 1.0f;
            ProcessDeferredDeletes();
            while (fractionAccumulator >= 1.0) {
                diagnostics->DemoReplayInput();
                if (!TryUpdate()) {
                    break;
                }
                ProcessDeferredDeletes();
                fractionAccumulator -= 1.0;
            }
            RunFractionalUpdate(step);
            ProcessDeferredDeletes();
            uint32_t tick = win32::GetTickCount();
            if (tick - lastFastForwardDraw >= 1000 || demoSingleStep) {
                demoSingleStep = false;
                lastFastForwardDraw = tick;
                DrawFrame();
            }
            return true;
        }
        // No update could run (the stream is held at its end, or the loading thread is awaited):
        // the pass rests like a round with nothing due instead of spinning.
        return restOneRound();
    } else if (fastForwardMuted) {
        fastForwardMuted = false;
        if (soundManager) {
            soundManager->StopAll();
        }
        UnmuteSound(true);
    }

    // Paused (or a speed of 0): no update runs; the round ends with a frame or a rest, and the
    // next iteration pumps the messages again, so the playback keys and a close are still read.
    if (demoPaused || updateSpeed <= 0.0) {
        return restOneRound();
    }

    uint32_t now = win32::timeGetTime();
    uint32_t slept = 0;
    if (!vsyncTiming) {
        UpdateTimeAccumulator();
    }

    bool drawStep = false;
    if (loopState == LOOP_UPDATE) {
        // Update, when its time is owed; otherwise the frame is next.
        ++updateBatchCount;
        if (updateBatchCount >= static_cast<int>(std::ceil(updateSpeed * 10.0)) && loadingHandled) {
            drawStep = true;
        } else {
            bool due;
            if (vsyncTiming) {
                due = !updatedSinceDraw ||
                      timeAccumulator >= static_cast<double>(static_cast<int>(interval * 0.75));
            } else {
                due = timeAccumulator >= interval;
            }
            if (!due) {
                drawStep = true;
            } else {
                // Late-update watch: batches of due updates that come faster than real time
                // mean the refresh timing cannot be trusted.
                if (!playingDemo && updateSpeed == 1.0) {
                    ++lateUpdateCount;
                    if (lateUpdateCount >= (updateIntervalMs + 999) / updateIntervalMs) {
                        if (now - lastLateTime > 800) {
                            lateEventCount = 0;
                        } else if (++lateEventCount >= 3) {
                            vsyncUnusable = true;
                        }
                        lastLateTime = now;
                        lateUpdateCount = 0;
                    }
                }
                if (TryUpdate()) {
                    loopState = LOOP_FRACTIONAL_UPDATES;
                }
                updatedSinceDraw = true;
            }
        }
    } else if (loopState == LOOP_FRACTIONAL_UPDATES) {
        // Fractional updates: the whole updates the refresh step adds up to, then the fraction.
        loopState = LOOP_DRAW;
        fractionAccumulator += step - 1.0f;
        ProcessDeferredDeletes();
        while (fractionAccumulator >= 1.0) {
            if (playingDemo) {
                diagnostics->DemoReplayInput();
            }
            ++updateBatchCount;
            if (!TryUpdate()) {
                break;
            }
            ProcessDeferredDeletes();
            fractionAccumulator -= 1.0;
        }
        RunFractionalUpdate(step);
        ProcessDeferredDeletes();

        timeAccumulator -= interval;
        if (vsyncTiming) {
            timeAccumulator = std::max(timeAccumulator - static_cast<double>(0.2f), 0.0);
        }
        if (catchUpSuppressMs > 0) {
            timeAccumulator = 0.0;
        }
    } else {
        drawStep = true;
    }

    if (drawStep) {
        // Draw, or rest until the next update is due. Input ends the rest early: the round is over
        // and the next iteration takes the messages; the update is still due only when its time
        // is owed, so the timing of play does not change.
        loopState = LOOP_DRAW;
        updateBatchCount = 0;
        if (updatedSinceDraw) {
            DrawFrame();
        } else {
            double owed = interval - timeAccumulator;
            int ms = static_cast<int>(owed);
            // The clock moves in whole milliseconds: a remainder below one is waited for as one
            // millisecond instead of spinning (on the headless host's clock, which moves only
            // when the main thread sleeps, a spin would never end).
            if (ms < 1 && owed > 0.0) {
                ms = 1;
            }
            if (ms >= 1) {
                if (!allowSleep) {
                    return false;
                }
                ++sleepCount;
                slept = RestUntilInput(static_cast<uint32_t>(ms));
            }
        }
    }

    // While loading, the main thread leaves the loading thread room.
    if (loadingInProgress) {
        int t = static_cast<int>((win32::timeGetTime() - slept - now) * 2 - slept);
        if (t > 250) {
            t = 250;
        }
        if (t >= 0) {
            if (!allowSleep) {
                return false;
            }
            win32::Sleep(static_cast<uint32_t>(t));
        }
    }

    ProcessDeferredDeletes();
    return true;
}

uint32_t DovraAppBase::RestUntilInput(uint32_t ms) {
    const uint32_t before = win32::timeGetTime();
    if (win32::MsgWaitForMultipleObjects(0, nullptr, win32::FALSE, ms, win32::QS_ALLINPUT) ==
        win32::WAIT_OBJECT_0) {
        ++restsCutShort;
    }
    return win32::timeGetTime() - before;
}

void DovraAppBase::UpdateTimeAccumulator() {
    uint32_t now = win32::timeGetTime();
    if (lastAccumulateTick == 0) {
        lastAccumulateTick = now;
        return;
    }
    uint32_t elapsed = now - lastAccumulateTick;
    timeAccumulator = std::min(timeAccumulator + static_cast<double>(elapsed), 200.0);
    lastAccumulateTick = now;
    if (catchUpSuppressMs > 0) {
        catchUpSuppressMs = std::max(catchUpSuppressMs - static_cast<int>(elapsed), 0);
    }
}

uint32_t DovraAppBase::ResetFrameTimer(bool relax) {
    timeAccumulator = 0.0;
    lastAccumulateTick = win32::timeGetTime();
    if (relax) {
        catchUpSuppressMs = 1000;
    }
    return lastAccumulateTick;
}

void DovraAppBase::TakeOverFinishedAppLoad() {
    if (playingDemo && demoFileVersion >= 3) {
        return; // the replay of the recorded hand-over takes it over
    }
    if (!loadingDone || !AppLoadAwaitingHandOver()) {
        return;
    }
    HandOverAppLoad();
    if (recordingDemo) {
        diagnostics->DemoWriteCommand(9);
    }
}

void DovraAppBase::HandleLoadingFinished() {
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_NORMAL);
    loadingHandled = true;
    loadingInProgress = false;
    OnLoadingFinished();
}

bool DovraAppBase::TryUpdate() {
    if (ScreenSaverPause) {
        return false;
    }

    // Loading is taken over once it is done; during playback only at the update the demo noted, and
    // no update runs before the demo's next command is due.
    if (playingDemo) {
        if (loadingDone && !loadingHandled && demoLoadingDone) {
            HandleLoadingFinished();
        }
        if (loadingHandled != demoLoadingDone || demoAppLoadDue) {
            return false;
        }
        if (diagnostics->DemoNextCommandDue()) {
            return false;
        }
    } else if (loadingDone && !loadingHandled) {
        HandleLoadingFinished();
        if (recordingDemo) {
            diagnostics->DemoWriteCommand(9);
        }
    }

    RunUpdate();
    return true;
}

void DovraAppBase::RunUpdate() {
    ++updatesRun;
    if (!appMinimized) {
        widgetManager->Tick();
    }
    if (musicInterface) {
        musicInterface->Update();
    }
    FreeUnusedSharedImages();
}

void DovraAppBase::RunFractionalUpdate(float fraction) {
    if (refreshPacedUpdates && !appMinimized) {
        widgetManager->TickFraction(fraction);
    }
}

bool DovraAppBase::DrawFrame() {
    auto noDraw = [this]() {
        updatedSinceDraw = false;
        lastDrawSkipped = true;
        return false;
    };

    // After a failed present only the recovery is tried until it succeeds.
    if (presentFailed) {
        PresentFrame(nullptr);
        return noDraw();
    }

    if (showFpsOverlay) {
        if (fpsOverlayMode == 0) {
            diagnostics->UpdateFpsOverlay();
        } else {
            diagnostics->UpdateMouseOverlay(widgetManager->lastMouseX, widgetManager->lastMouseY);
        }
        if (playingDemo) {
            diagnostics->UpdateDemoTimeOverlay();
        }
    }

    // The idle check, once a second, may pause drawing for the system's screen saver.
    uint32_t start = win32::timeGetTime();
    const uint64_t startMicros = MicrosNow();
    uint32_t now = start;
    if (now - lastIdleCheck > 1000) {
        lastIdleCheck = now;
        CheckIdleForScreenSaver(now);
    }

    if (ScreenSaverPause) {
        return noDraw();
    }

    // The changed widgets draw into the screen image.
    inPaint = true;
    bool dirty = widgetManager->PaintFrame(this);
    inPaint = false;
    // The developer overlays lie over the widgets.
    if (showFpsOverlay) {
        diagnostics->DrawDeveloperOverlays();
    }

    // Draw when something changed, at least once a second, or when forced; never early.
    if (!(dirty || now - lastPresentTime >= 1000 || forceDraw)) {
        return noDraw();
    }
    if (static_cast<int32_t>(now - presentNotBefore) < 0) {
        return noDraw();
    }

    ++drawCount;
    lastDrawSkipped = false;
    // Summed in microseconds: most draws take less than the millisecond clock's step.
    drawTimeMicros += MicrosNow() - startMicros;
    drawTimeTotal = static_cast<int>(drawTimeMicros / 1000);

    // Windowed frame pacing: the loop sleeps until a refresh has passed since the last present.
    if (waitForVSync && windowedNow && sleepForVSync && display) {
        uint32_t since = win32::timeGetTime() - lastPresentTime;
        uint32_t perRefresh = static_cast<uint32_t>(display->msPerRefresh);
        if (since < perRefresh) {
            win32::Sleep(perRefresh - since);
        }
    }

    uint32_t presentStart = win32::timeGetTime();
    const uint64_t presentStartMicros = MicrosNow();
    lastPresentTime = presentStart;
    PresentFrame(nullptr);
    UpdateTimeAccumulator();
    uint32_t end = win32::timeGetTime();
    lastPresentDuration = static_cast<int>(end - presentStart);
    lastPresentMicros = MicrosNow() - presentStartMicros;

    // While loading, frames are spaced so the loading thread gets the machine.
    if (loadingStarted && !loadingDone) {
        uint32_t spent = end - now;
        presentNotBefore += std::max<uint32_t>(spent, 15) + 35;
        if (static_cast<int32_t>(presentNotBefore - end) <= 0) {
            presentNotBefore = end;
        }
    } else {
        presentNotBefore = end;
    }

    updatedSinceDraw = false;
    forceDraw = false;
    return true;
}

void DovraAppBase::PresentFrame(const IntRect* dirty) {
    if (inPaint || quitting || ScreenSaverPause || !display) {
        return;
    }

    display->SetPresentOptions(CurrentPresentOptions());
    if (display->Present(const_cast<IntRect*>(dirty))) {
        if (presentFailed) {
            presentFailed = false;
            lastRecoveryAttempt = 0;
        }
        return;
    }

    // A failed present: the display is rebuilt, at most once a second while windowed and inactive.
    D3DTargetLost = false;
    presentFailed = true;

    bool windowedWait = windowedNow && win32::GetTickCount() - lastRecoveryAttempt > 1000;
    if (!(appActive || windowedWait)) {
        return;
    }
    win32::WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    bool iconic = mainWindow && win32::GetWindowPlacement(mainWindow, &placement) &&
                  placement.showCmd == win32::SW_SHOWMINIMIZED;
    if (iconic || appMinimized) {
        return;
    }

    lastRecoveryAttempt = win32::GetTickCount();
    widgetManager->screenImage = nullptr;

    // A desktop too small for the window: full screen, unless full screen already failed.
    if ((screenWidth >= win32::GetSystemMetrics(win32::SM_CXFULLSCREEN) ||
         screenHeight >= win32::GetSystemMetrics(win32::SM_CYFULLSCREEN)) &&
        windowedMode) {
        if (fellBackToWindowed) {
            ShowErrorBox(GetString("PLEASE_SET_COLOR_DEPTH",
                                   u"Please set your desktop color depth to 16 bit."));
            Quit();
        } else {
            fullScreenForced = true;
            ApplyScreenMode(false);
        }
        return;
    }

    int r = InitDisplay();
    if (r == RESULT_INVALID_COLORDEPTH && windowedMode) {
        if (appActive) {
            ApplyScreenMode(false);
            fullScreenForced = true;
        }
    } else if (r == RESULT_3D_INIT_FAIL) {
        SetHardware3D(false, true);
    } else if (r == RESULT_OK) {
        presentFailed = false;
        ReapplyImageOptions();
        widgetManager->screenImage = display->ScreenImage();
        widgetManager->InvalidateTree();
    }
}

void DovraAppBase::DeleteWidgetLater(Widget* widget) {
    widgetsToDelete.push_back(DeferredDelete{loopDepth, widget});
}

void DovraAppBase::ProcessDeferredDeletes() {
    for (auto it = widgetsToDelete.begin(); it != widgetsToDelete.end();) {
        if (it->depth < loopDepth) {
            ++it;
            continue;
        }
        Widget* widget = it->widget;
        it = widgetsToDelete.erase(it);
        delete widget;
    }
}

void DovraAppBase::StartLoadingThread() {
    if (loadingStarted) {
        return;
    }
    loadingInProgress = true;
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_ABOVE_NORMAL);
    loadingStarted = true;
    loadingThread = std::thread([this]() { LoadingThreadBody(); });
}

void DovraAppBase::LoadingThreadBody() {
    LoadInBackground();
    char line[64];
    std::snprintf(line, sizeof line, "Resource Loading Time: %d\r\n",
                  static_cast<int>(win32::GetTickCount() - startTick));
    win32::OutputDebugStringA(line);
    loadingDone = true;
}

void DovraAppBase::BlockUntilLoaded() {
    while (loadingStarted && !loadingDone) {
        win32::Sleep(20);
    }
    // The thread has done its work; collect it so that no thread outlives the application.
    if (loadingThread.joinable() && loadingThread.get_id() != std::this_thread::get_id()) {
        loadingThread.join();
    }
}

double DovraAppBase::GetLoadingFraction() {
    if (loadingHandled) {
        return 1.0;
    }
    if (!loadingStarted || loadingTaskCount == 0) {
        return 0.0;
    }
    return std::min(static_cast<double>(loadingTasksDone) / loadingTaskCount, 1.0);
}

void DovraAppBase::StartCursorThread() {
    if (cursorThreadRunning) {
        return;
    }
    cursorThreadRunning = true;
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_ABOVE_NORMAL);
    std::thread([this]() { CursorThreadBody(); }).detach();
}

void DovraAppBase::CursorThreadBody() {
    win32::SetThreadPriority(win32::GetCurrentThread(), win32::THREAD_PRIORITY_ABOVE_NORMAL);
    while (!quitting) {
        std::unique_lock<std::recursive_mutex> screenHeld(screenChangeLock);
        DDInterface* shown = display;
        if (shown && mainWindow) {
            // The pointer's position: the demo's during playback, else the system's, in client pixels.
            int x = 0;
            int y = 0;
            if (playingDemo) {
                x = demoCursorX;
                y = demoCursorY;
            } else {
                win32::POINT p{};
                win32::GetCursorPos(&p);
                win32::ScreenToClient(mainWindow, &p);
                x = p.x;
                y = p.y;
            }
            int knownX = drawCount > 0 ? shown->cursorDrawnX.load() : 0;
            int knownY = drawCount > 0 ? shown->cursorDrawnY.load() : 0;
            // A move is drawn at once unless a frame is about to be presented, which draws it anyway.
            if (x != knownX || y != knownY) {
                uint32_t since = win32::timeGetTime() - presentNotBefore;
                if (since > static_cast<uint32_t>(shown->msPerRefresh + 5)) {
                    shown->SetCursorPosition(x, y);
                } else {
                    shown->cursorX = x;
                    shown->cursorY = y;
                }
            }
        }
        screenHeld.unlock();
        win32::Sleep(10);
    }
    cursorThreadRunning = false;
}

void DovraAppBase::CheckIdleForScreenSaver(uint32_t now) {
    if (!windowedNow || screenSaverMode) {
        return;
    }
    // The system's idle settings, read every ten seconds. This platform reports no system screen
    // saver, so the pause never starts here; the bookkeeping stays so a platform that has one can
    // answer through the same calls.
    if (now - LastIdleSettingsRead > 10000) {
        LastIdleSettingsRead = now;
        win32::UINT timeoutSeconds = 0;
        win32::BOOL active = win32::FALSE;
        win32::SystemParametersInfoA(win32::SPI_GETSCREENSAVETIMEOUT, 0, &timeoutSeconds, 0);
        win32::SystemParametersInfoA(win32::SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        IdleLimitMs =
                static_cast<uint32_t>(std::max(static_cast<int>(timeoutSeconds) - 2, 1)) * 1000;
        SystemScreenSaverActive = active != win32::FALSE;
        if (!active) {
            ScreenSaverPause = false;
        }
    }
    if (SystemScreenSaverActive) {
        uint32_t idle = now - lastInputTime;
        if (ScreenSaverPause) {
            win32::BOOL saverRunning = win32::FALSE;
            win32::SystemParametersInfoA(win32::SPI_GETSCREENSAVERRUNNING, 0, &saverRunning, 0);
            if (!(saverRunning != win32::FALSE || idle >= IdleLimitMs)) {
                ScreenSaverPause = false;
                widgetManager->InvalidateTree();
            }
        } else if (idle > IdleLimitMs) {
            ScreenSaverPause = true;
        }
    }
}

} // namespace Dovra
