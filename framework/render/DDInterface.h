#pragma once
// The display: the DirectDraw objects, the primary, back and draw surfaces, the screen image every
// frame is drawn into, the software cursor, the set of surface-backed images made for it and the
// lock that guards what other threads share with it (DisplayLock).
//
// Threads: the main thread initialises, presents and draws; the cursor thread calls
// SetCursorPosition about every 10 ms; the loading thread makes and deletes images (AddImage,
// RemoveImage, AllocateSurface). The fields the cursor thread reads or writes without the lock
// (cursor positions, presenting, msPerRefresh) are atomic.

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "framework/base/CriticalSection.h"
#include "framework/base/Fraction.h"
#include "framework/base/IntRect.h"
#include "framework/render/DisplaySettings.h"
#include "framework/render/NativeDisplay.h"
#include "framework/render/SaturationTable.h"
#include "platform/ddraw/ComPtr.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/win32/Types.h"

namespace Dovra {

class LiveImageRegistry;
class D3DInterface;
class D3DTester;
class DDImage;
class Image;

// Result codes of DDInterface::Init.
enum DisplayResult : int {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_INIT_FAIL = 7,
};

// True when the primary surface's channels run blue < green < red (set by AllocateSurface).
extern std::atomic<bool> ScreenRGBOrder;

class DDInterface : public NativeDisplay {
public:
    // Images made for the display join `imageRegistry` (none: they register nowhere).
    explicit DDInterface(LiveImageRegistry* imageRegistry = nullptr);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Releases everything and builds the display anew with a copy of `settings`; a DisplayResult.
    int Init(win32::HWND window, bool windowed, const DisplaySettings& settings);
    // How the next frames are presented (the owner's wishes may change between frames).
    void SetPresentOptions(const PresentOptions& options);
    // Copies the draw buffer (or the area of it) to the screen, with the software cursor.
    bool Present(IntRect* area);
    DDImage* ScreenImage();
    // False when the image is the current one already; nothing is redrawn.
    bool SetSoftwareCursorImage(Image* image);
    // The cursor thread's call: records the position and moves the cursor on the visible surface.
    void SetCursorPosition(int x, int y);
    void SetVideoOnlyDrawing(bool on);
    // Once per display: runs the hardware test and takes its verdict into is3D.
    bool RunHardwareTest(win32::HWND window);
    ddraw::HRESULT AllocateSurface(ddraw::DDSURFACEDESC2* desc, ddraw::IDirectDrawSurface** out);
    void ClearSurface(ddraw::IDirectDrawSurface* surface);
    void AddImage(DDImage* image);
    void RemoveImage(DDImage* image);
    void ReleaseAll();
    // True (and lastError = "step: NAME") when the result is a failure.
    bool CheckResult(ddraw::HRESULT result, const char* step);
    static std::string ResultName(int code);

    // The software-cursor steps; called with DisplayLock held.
    void DrawCursor(ddraw::IDirectDrawSurface* surface, bool toScreen);
    void RestoreCursorArea(ddraw::IDirectDrawSurface* surface, bool toScreen);
    void MoveCursor(ddraw::IDirectDrawSurface* surface, bool toScreen, int x, int y);

    LiveImageRegistry* imageRegistry;
    DisplaySettings settings;
    D3DInterface* d3d;
    D3DTester* tester = nullptr;
    bool is3D = true;
    CriticalSection DisplayLock;
    std::atomic<bool> presenting{false};
    ddraw::ComPtr<ddraw::IDirectDraw> directDraw;
    ddraw::ComPtr<ddraw::IDirectDraw7> directDraw7;
    ddraw::ComPtr<ddraw::IDirectDrawSurface> primarySurface;
    ddraw::ComPtr<ddraw::IDirectDrawSurface> secondarySurface;
    ddraw::ComPtr<ddraw::IDirectDrawSurface> drawSurface;
    int drawWidth = 0;
    int drawHeight = 0;
    Fraction drawAspect;
    int desktopWidth = 0;
    int desktopHeight = 0;
    Fraction desktopAspect;
    bool aspectCorrected = false;
    int displayWidth = 0;
    int displayHeight = 0;
    Fraction displayAspect;
    IntRect presentationRect;
    int colorDepth = 0;
    int refreshRate = 60;
    // Set by Init when the monitor's rate could not be read or lies outside 60..100 Hz, so frame
    // timing cannot follow the refresh.
    bool refreshUnusable = false;
    std::atomic<int> msPerRefresh{16};
    int scanLineFailures = 0;
    SaturationTable redClamp;
    SaturationTable greenClamp;
    SaturationTable blueClamp;
    bool initialised = false;
    win32::HWND window = nullptr;
    bool windowed = false;
    DDImage* screenImage = nullptr;
    std::set<DDImage*> images;
    bool videoOnly = false;
    int cursorWidth = 64;
    int cursorHeight = 64;
    std::atomic<int> cursorX{0};
    std::atomic<int> cursorY{0};
    std::atomic<int> cursorDrawnX{0};
    std::atomic<int> cursorDrawnY{0};
    Image* cursorImage = nullptr;
    bool cursorAreaSaved = false;
    ddraw::ComPtr<ddraw::IDirectDrawSurface> oldCursorArea;
    ddraw::ComPtr<ddraw::IDirectDrawSurface> newCursorArea;
    DDImage* oldCursorAreaImage = nullptr;
    DDImage* newCursorAreaImage = nullptr;
    std::string lastError;

    // The entry points found in the DirectDraw library (either may be missing).
    ddraw::DirectDrawCreateFunction directDrawCreate = nullptr;
    ddraw::DirectDrawCreateExFunction directDrawCreateEx = nullptr;

private:
    void ApplyAspectRules();
    void CorrectWindowAspect();
    void CorrectFullScreenAspect();
    void ReadPixelLayout(const ddraw::DDPIXELFORMAT& format);
    int CreateCursorAreas();
    void ClientOrigin(int& x, int& y);
    bool SplitCopy(const win32::RECT& dst, const win32::RECT& src, ddraw::HRESULT& result);
    bool SaveCursorArea(ddraw::IDirectDrawSurface* surface, ddraw::IDirectDrawSurface* area,
                        IntRect rect, int areaX, int areaY, int offsetX, int offsetY);
    void DrawCursorImageOnto(ddraw::IDirectDrawSurface* surface, int x, int y);
};

} // namespace Dovra
