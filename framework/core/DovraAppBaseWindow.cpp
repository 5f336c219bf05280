// The main window, the screen modes and the cursors.
//
// The window is made again for every screen-mode change, and the display (made on first use) is
// initialised after each window. Its result codes drive the fallbacks: full screen that fails for
// exclusive mode or the mode change falls back to windowed; windowed with an unusable desktop
// colour depth is forced to full screen for the rest of the run (and is fatal when full screen had
// already failed); any failure with Direct3D on is retried once without it; anything else is fatal
// (exit code 1).
#include <cstdint>

#include "framework/core/DSoundManager.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/D3DTester.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Messages.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/Window.h"

namespace Dovra {

namespace {

constexpr win32::UINT_PTR kUpdateTimerId = 100;

win32::LPCSTR SystemCursorFor(int id) {
    switch (id) {
    case CURSOR_TEXT:
        return win32::IDC_IBEAM;
    case CURSOR_NO:
        return win32::IDC_NO;
    case CURSOR_SIZE_ALL:
        return win32::IDC_SIZEALL;
    case CURSOR_SIZE_NESW:
        return win32::IDC_SIZENESW;
    case CURSOR_SIZE_NS:
        return win32::IDC_SIZENS;
    case CURSOR_SIZE_NWSE:
        return win32::IDC_SIZENWSE;
    case CURSOR_SIZE_WE:
        return win32::IDC_SIZEWE;
    case CURSOR_WAIT:
        return win32::IDC_WAIT;
    default:
        return win32::IDC_ARROW;
    }
}

} // namespace

void DovraAppBase::CreateMainWindow() {
    std::lock_guard<std::recursive_mutex> screenHeld(screenChangeLock);
    // A new window replaces the old one, whose screen image goes with it.
    if (mainWindow) {
        win32::SetWindowLongPtrW(mainWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(mainWindow);
        mainWindow = nullptr;
        if (widgetManager) {
            widgetManager->screenImage = nullptr;
        }
    }
    // A demo always plays in a window.
    const bool windowed = playingDemo || (windowedMode && !desktopModeSwitched);
    if (windowed) {
        // Windowed: a captioned window whose client area is the screen size, at the preferred place kept
        // inside the work area, or centred across and at 0.382 of the height down.
        win32::DWORD style = win32::WS_POPUP | win32::WS_CLIPCHILDREN | win32::WS_CAPTION |
                             win32::WS_SYSMENU | win32::WS_MINIMIZEBOX;
        if (allowMaximize) {
            style |= win32::WS_MAXIMIZEBOX;
        }
        win32::RECT frame{0, 0, screenWidth, screenHeight};
        win32::AdjustWindowRect(&frame, style, win32::FALSE);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        win32::RECT work;
        win32::SystemParametersInfoA(win32::SPI_GETWORKAREA, 0, &work, 0);
        int x = 64;
        int y = 64;
        if (preferredX != -1) {
            x = preferredX > work.left + 4 ? preferredX : work.left + 4;
            y = preferredY > work.top + 4 ? preferredY : work.top + 4;
            if (x + width >= work.right - 4) {
                x = work.right - 4 - width;
            }
            if (y + height >= work.bottom - 4) {
                y = work.bottom - 4 - height;
            }
        }
        mainWindow = win32::CreateWindowExW(0, u"MainWindow", windowTitle.c_str(), style, x, y,
                                            width, height, nullptr, nullptr,
                                            win32::GetModuleInstance(), nullptr);
        if (preferredX == -1 && mainWindow) {
            const int workWidth = work.right - work.left;
            const int workHeight = work.bottom - work.top;
            x = work.left + (workWidth - width) / 2;
            y = work.top + static_cast<int>(0.382 * (workHeight - height));
            win32::MoveWindow(mainWindow, x, y, width, height, win32::FALSE);
        }
        windowedNow = true;
    } else {
        // Full screen: a topmost popup of the screen size.
        mainWindow = win32::CreateWindowExW(
                win32::WS_EX_TOPMOST, u"MainWindow", windowTitle.c_str(),
                win32::WS_POPUP | win32::WS_VISIBLE, 0, 0, screenWidth, screenHeight, nullptr,
                nullptr, win32::GetModuleInstance(), nullptr);
        windowedNow = false;
    }
    win32::SetWindowLongPtrW(mainWindow, win32::GWLP_USERDATA,
                             reinterpret_cast<win32::LONG_PTR>(this));
    // The display is made once; a stored 3D choice is taken over and asks for the hardware test.
    if (!display) {
        display = new DDInterface(this);
        bool is3D = false;
        if (RegistryReadBoolean("Is3D", is3D)) {
            if (adopt3DWhenAdvised || is3D) {
                run3DTest = true;
            }
            display->is3D = is3D;
            stored3DChoice = true;
        }
    }
    const int r = InitDisplay();
    // A fresh hardware verdict replaces the stored 3D choice.
    if (display->tester && display->tester->freshResult) {
        RegistryEraseValue(u"Is3D");
        stored3DChoice = false;
    }
    // The fallbacks: a desktop depth the window cannot use goes full screen (and a second time is
    // fatal), a refused full screen goes windowed, a failed Direct3D start retries without it.
    if (windowedMode && r == RESULT_INVALID_COLORDEPTH) {
        if (fellBackToWindowed) {
            ShowErrorBox(GetString("PLEASE_SET_COLOR_DEPTH",
                                   u"Please set your desktop color depth to 16 bit."));
            ExitNow(1);
        }
        fullScreenForced = true;
        ApplyScreenMode(false);
        return;
    }
    if (!windowedMode && (r == RESULT_EXCLUSIVE_FAIL || r == RESULT_DISPCHANGE_FAIL)) {
        fellBackToWindowed = true;
        ApplyScreenMode(true);
    } else if (r == RESULT_3D_INIT_FAIL) {
        SetHardware3D(false, true);
        return;
    } else if (r != RESULT_OK) {
        if (Uses3DRendering()) {
            SetHardware3D(false, true);
            return;
        }
        std::string detail = DDInterface::ResultName(r) + " " + display->lastError;
        ShowErrorBox(GetString("FAILED_INIT_DIRECTDRAW", u"Failed to initialize DirectDraw: ") +
                     std::u16string(detail.begin(), detail.end()));
        ExitNow(1);
    }
    // The display works: focus, mute and the screen image follow the new window.
    const bool wasActive = appActive;
    // Whether the new window has the focus comes from outside the run: a recording notes it as an
    // activation, and a playback takes it from there (its own window's focus is not the run's).
    if (!playingDemo) {
        appActive = win32::GetActiveWindow() == mainWindow;
    }
    if (recordingDemo && !quitting) {
        diagnostics->DemoRecordMessage(mainWindow, win32::WM_ACTIVATEAPP, appActive ? 1 : 0, 0);
    }
    windowIconic = false;
    if (appMinimized) {
        if (muteOnFocusLoss) {
            UnmuteSound(true);
        }
        appMinimized = false;
        RefreshFocusState();
    } else if (appActive != wasActive) {
        RefreshFocusState();
    }
    ReapplyImageOptions();
    if (widgetManager) {
        widgetManager->screenImage = display->ScreenImage();
        widgetManager->InvalidateTree();
    }
    win32::SetTimer(mainWindow, kUpdateTimerId, static_cast<win32::UINT>(updateIntervalMs),
                    nullptr);
}

int DovraAppBase::InitDisplay() {
    OnBeforeDisplayInit();
    FreeImagesNativeData();
    const int r = display->Init(mainWindow, windowedNow, CurrentDisplaySettings());
    if (display->refreshUnusable) {
        vsyncUnusable = true;
    }
    refreshRate = display->refreshRate;
    diagnostics->DemoRecordVideoData();
    if (r != RESULT_OK) {
        return r;
    }
    // The application's screen maps onto the part of the window the display presents to.
    presentationRect = IntRect((screenWidth - display->drawWidth) / 2,
                               (screenHeight - display->drawHeight) / 2, display->drawWidth,
                               display->drawHeight);
    if (widgetManager) {
        widgetManager->SetScreenMapping(presentationRect, display->presentationRect);
    }
    OnAfterDisplayInit();
    return RESULT_OK;
}

DisplaySettings DovraAppBase::CurrentDisplaySettings() {
    DisplaySettings settings;
    settings.width = screenWidth;
    settings.height = screenHeight;
    settings.colorDepth = colorDepth;
    settings.aspectRatio = aspectRatio;
    settings.correctAspect = correctAspect;
    settings.widenToDisplayAspect = widenToDisplayAspect;
    settings.run3DTest = run3DTest;
    settings.adopt3DWhenAdvised = adopt3DWhenAdvised;
    settings.stored3DChoice = stored3DChoice;
    settings.minVideoMemory3D = minVideoMemory3D;
    settings.recVideoMemory3D = recVideoMemory3D;
    settings.present = CurrentPresentOptions();
    settings.onFreshHardwareVerdict = [this] { OnFresh3DTestResult(); };
    settings.windowIconic = [this] { return windowIconic; };
    settings.storeRegistryString = [this](const std::string& name, const std::string& text) {
        StoreRegistryString(name, text);
    };
    settings.playingDemo = [this] { return playingDemo; };
    settings.demoSyncString = [this](std::string& text) { diagnostics->DemoSyncString(text); };
    settings.demoSyncBool = [this](bool& flag) { diagnostics->DemoSyncBool(flag); };
    settings.registryKey = registryKey;
    return settings;
}

PresentOptions DovraAppBase::CurrentPresentOptions() const {
    PresentOptions options;
    options.waitForVSync = waitForVSync;
    options.sleepForVSync = sleepForVSync;
    options.flipInFullScreen = flipInFullScreen;
    options.popupShown = inPopup;
    return options;
}

void DovraAppBase::ApplyScreenMode(bool windowed, bool is3D, bool force) {
    std::lock_guard<std::recursive_mutex> screenHeld(screenChangeLock);
    if (fullScreenForced) {
        windowed = false;
    }
    // Before Initialize has made its windows only the wish is kept.
    if (!invisibleWindow) {
        windowedMode = windowed;
        return;
    }
    // The mode in force keeps its window; only the 3D choice may change.
    if (windowed == windowedMode && !force) {
        SetHardware3D(is3D, true);
        return;
    }
    SetHardware3D(is3D, false);
    windowedMode = windowed;
    CreateMainWindow();
    // While a web page is being opened the window shows without taking the focus.
    if (urlLaunchPending) {
        win32::ShowWindow(mainWindow, win32::SW_SHOWNOACTIVATE);
    } else {
        win32::ShowWindow(mainWindow, win32::SW_SHOWNORMAL);
        win32::SetForegroundWindow(mainWindow);
    }
    if (soundManager) {
        soundManager->SetOwnerWindow(mainWindow, windowedMode);
    }
}

void DovraAppBase::ApplyScreenMode(bool windowed) {
    ApplyScreenMode(windowed, Uses3DRendering(), false);
}

void DovraAppBase::ApplyScreenMode() { ApplyScreenMode(windowedMode, Uses3DRendering(), true); }

void DovraAppBase::SetHardware3D(bool on, bool reinitialise) {
    std::lock_guard<std::recursive_mutex> screenHeld(screenChangeLock);
    if (!display || display->is3D == on) {
        return;
    }
    hardware3DChanged = true;
    display->is3D = on;
    if (!reinitialise) {
        return;
    }
    const int r = InitDisplay();
    if (r != RESULT_OK) {
        if (on) {
            SetHardware3D(false, reinitialise); // a retry without Direct3D
            return;
        }
        std::string detail = DDInterface::ResultName(r) + " " + display->lastError;
        ShowErrorBox(GetString("FAILED_INIT_DIRECTDRAW", u"Failed to initialize DirectDraw: ") +
                     std::u16string(detail.begin(), detail.end()));
        ExitNow(1);
    }
    ReapplyImageOptions();
    if (widgetManager) {
        widgetManager->screenImage = display->ScreenImage();
        widgetManager->InvalidateTree();
    }
}

bool DovraAppBase::Uses3DRendering() { return display && display->is3D; }

bool DovraAppBase::Hardware3DPassed() {
    return display && display->tester && display->tester->failureReason.empty();
}

bool DovraAppBase::Hardware3DAdvised() {
    return display && display->tester && display->tester->failureReason.empty() &&
           display->tester->warning.empty();
}

void DovraAppBase::SetVideoOnlyDrawing(bool on) {
    std::lock_guard<std::recursive_mutex> screenHeld(screenChangeLock);
    if (on == videoOnlyDrawing) {
        return;
    }
    videoOnlyDrawing = on;
    if (!display) {
        return;
    }
    display->SetVideoOnlyDrawing(on);
    if (widgetManager) {
        widgetManager->screenImage = display->ScreenImage();
        widgetManager->InvalidateTree();
    }
}

// The desktop mode is never switched for windowed play here (nothing sets desktopModeSwitched),
// so there is nothing to undo but the flag.
void DovraAppBase::RestoreDesktopMode() {
    if (!desktopModeSwitched) {
        return;
    }
    desktopModeSwitched = false;
}

void DovraAppBase::ApplyCursor() {
    if (!display) {
        return;
    }
    auto noSoftwareCursor = [this] {
        if (display->SetSoftwareCursorImage(nullptr)) {
            forceDraw = true;
        }
    };
    // Outside the window, on the letterbox bars (the desktop's arrow, as outside a window: the
    // software cursor is drawn only on the picture), or after a crash, the system arrow.
    if (crashed || !mouseInside || (pointerOnBars && !playingDemo)) {
        win32::SetCursor(win32::LoadCursorA(nullptr, win32::IDC_ARROW));
        noSoftwareCursor();
        return;
    }
    // A custom image is drawn as the software cursor while custom cursors are on (always for id 12).
    const int id = currentCursor;
    Image* image = id >= 0 && id < CURSOR_COUNT ? cursorImages[id] : nullptr;
    if (image && (playingDemo || customCursorsEnabled || id == CURSOR_CUSTOM)) {
        if (display->SetSoftwareCursorImage(image)) {
            forceDraw = true;
        }
        win32::SetCursor(playingDemo ? win32::LoadCursorA(nullptr, win32::IDC_NO) : nullptr);
        return;
    }
    // Otherwise the system cursor of the id.
    win32::HCURSOR cursor;
    switch (id) {
    case CURSOR_HAND:
        cursor = handCursor;
        break;
    case CURSOR_DRAGGING:
        cursor = dragCursor;
        break;
    case CURSOR_HIDDEN:
    case CURSOR_CUSTOM:
        cursor = nullptr;
        break;
    default:
        cursor = win32::LoadCursorA(nullptr, SystemCursorFor(id));
        break;
    }
    win32::SetCursor(cursor);
    noSoftwareCursor();
}

void DovraAppBase::NotePointerPlace(int clientX, int clientY) {
    bool onBars = false;
    if (display) {
        const IntRect& picture = display->presentationRect;
        const bool onDisplay = clientX >= 0 && clientY >= 0 && clientX < display->displayWidth &&
                               clientY < display->displayHeight;
        const bool onPicture = clientX >= picture.x && clientY >= picture.y &&
                               clientX < picture.x + picture.width &&
                               clientY < picture.y + picture.height;
        onBars = onDisplay && !onPicture && picture.width > 0 && picture.height > 0;
    }
    if (onBars != pointerOnBars) {
        pointerOnBars = onBars;
        ApplyCursor();
    }
}

void DovraAppBase::SelectCursor(int id) {
    currentCursor = id;
    ApplyCursor();
}

void DovraAppBase::AssignCursorImage(int id, Image* image) {
    if (id < 0 || id >= CURSOR_COUNT) {
        return;
    }
    cursorImages[id] = image;
    ApplyCursor();
}

void DovraAppBase::UseCustomCursors(bool on) {
    customCursorsEnabled = on;
    ApplyCursor();
}

} // namespace Dovra
