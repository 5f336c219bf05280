// Main window, screen modes and cursors (plain bodies: one window, the display made on first use).

#include "framework/core/DovraAppBase.h"

#include "framework/core/WidgetManager.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "platform/win32/Window.h"

namespace Dovra {

void DovraAppBase::CreateMainWindow()
{
    if (mainWindow) {
        win32::SetWindowLongPtrW(mainWindow, win32::GWLP_USERDATA, 0);
        win32::DestroyWindow(mainWindow);
        widgetManager->screenImage = nullptr;
    }
    bool windowed = playingDemo || (windowedMode && !desktopModeSwitched);
    mainWindow = win32::CreateWindowExW(0, u"MainWindow", windowTitle.c_str(),
                                        windowed ? 0 : win32::WS_POPUP | win32::WS_VISIBLE, 0, 0,
                                        screenWidth, screenHeight, nullptr, nullptr, nullptr,
                                        nullptr);
    windowedNow = windowed;
    win32::SetWindowLongPtrW(mainWindow, win32::GWLP_USERDATA, reinterpret_cast<win32::LONG_PTR>(this));
    if (!display) {
        display = new DDInterface(this);
    }
    if (InitDisplay() == RESULT_OK) {
        ReapplyImageOptions();
        widgetManager->screenImage = display->ScreenImage();
        widgetManager->InvalidateTree();
    }
}

int DovraAppBase::InitDisplay()
{
    OnBeforeDisplayInit();
    FreeImagesNativeData();
    int r = display->Init(mainWindow, windowedNow);
    refreshRate = display->refreshRate;
    if (r != RESULT_OK) {
        return r;
    }
    presentationRect = IntRect((screenWidth - display->drawWidth) / 2,
                               (screenHeight - display->drawHeight) / 2, display->drawWidth,
                               display->drawHeight);
    widgetManager->SetScreenMapping(presentationRect, display->presentationRect);
    OnAfterDisplayInit();
    return RESULT_OK;
}

void DovraAppBase::ApplyScreenMode(bool windowed, bool, bool force)
{
    if (fullScreenForced) {
        windowed = false;
    }
    if (!invisibleWindow) {
        windowedMode = windowed;
        return;
    }
    if (windowed == windowedMode && !force) {
        return;
    }
    windowedMode = windowed;
    CreateMainWindow();
}

void DovraAppBase::ApplyScreenMode(bool windowed) { ApplyScreenMode(windowed, Uses3DRendering(), false); }
void DovraAppBase::ApplyScreenMode() { ApplyScreenMode(windowedMode, Uses3DRendering(), true); }

void DovraAppBase::SetHardware3D(bool on, bool)
{
    if (!display || display->is3D == on) {
        return;
    }
    hardware3DChanged = true;
    display->is3D = on;
}

bool DovraAppBase::Uses3DRendering() { return display && display->is3D; }
bool DovraAppBase::Hardware3DPassed() { return false; }
bool DovraAppBase::Hardware3DAdvised() { return false; }

void DovraAppBase::SetVideoOnlyDrawing(bool on) { videoOnlyDrawing = on; }

void DovraAppBase::RestoreDesktopMode() { desktopModeSwitched = false; }

void DovraAppBase::ApplyCursor() {}

void DovraAppBase::SelectCursor(int id)
{
    currentCursor = id;
    ApplyCursor();
}

void DovraAppBase::AssignCursorImage(int id, Image* image)
{
    if (id < 0 || id > 12) {
        return;
    }
    cursorImages[id] = image;
    ApplyCursor();
}

void DovraAppBase::UseCustomCursors(bool on)
{
    customCursorsEnabled = on;
    ApplyCursor();
}

} // namespace Dovra
