// The display's set-up and release. Init builds everything under DisplayLock and stops at the
// first failure with its result code, keeping what was made until the next ReleaseAll; lastError
// then holds the failing step and the DirectX name of its result ("SetDisplayMode FullScreen:
// DDERR_UNSUPPORTEDMODE").
#include "framework/render/DDInterface.h"

#include "framework/base/StringHelpers.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/D3DTester.h"
#include "framework/render/DDImage.h"
#include "framework/render/DXErrorName.h"
#include "platform/ddraw/DirectDrawClipper.h"
#include "platform/host/Host.h"

namespace Dovra {

using namespace ddraw;

// Written by AllocateSurface from the screen's masks and true when blue is lowest and red highest.
// The rotated blit reads it to decide whether its 16-bit spread form applies. Atomic, so it can be
// read without DisplayLock.
std::atomic<bool> ScreenRGBOrder{false};

namespace {

// The line is passed as an argument and not as the format, so percent signs in it are printed as
// they are.
void Log(const std::string& line) { DebugLog(u"%S", (line + "\n").c_str()); }

// a:b is narrower than c:d (integer arithmetic; either test suffices).
bool Narrower(const Fraction& ab, const Fraction& cd) {
    // For positive values the first test is exact despite the truncation, while the second can
    // miss a narrow case: for 5:4 against 4:3 the first gives 15 / 4 = 3 < 4, true, and the second
    // 5 < 16 / 3 = 5, false. A zero denominator counts as not narrower, which also avoids dividing
    // by it.
    int a = ab.numerator, b = ab.denominator, c = cd.numerator, d = cd.denominator;
    if (b == 0 || d == 0) {
        return false;
    }
    return a * d / b < c || a < c * b / d;
}

// A zero mask gives 0, because the builtins are undefined for 0. For 0xF800 the two functions give
// 11 and 15.
int LowBit(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
int HighBit(uint32_t mask) { return mask ? 31 - __builtin_clz(mask) : 0; }

std::vector<int> ClampTable(uint32_t bits) {
    // Long enough for the sum of two full channel values. For 5 bits max is 31 and the table has
    // 63 entries: 0 to 30 map to themselves and 31 to 62 to 31. For 0 bits it is the single entry
    // 0.
    int max = (1 << bits) - 1;
    std::vector<int> table(static_cast<size_t>(2 * max + 1));
    for (int i = 0; i <= 2 * max; ++i) {
        table[static_cast<size_t>(i)] = i < max ? i : max;
    }
    return table;
}

} // namespace

DDInterface::DDInterface(LiveImageRegistry* imageRegistry_)
    : imageRegistry(imageRegistry_), d3d(new D3DInterface()) {
    // Either entry point may be absent; Init chooses between them and reports failure when it
    // finds neither.
    directDrawCreate = reinterpret_cast<DirectDrawCreateFunction>(
            GetDirectDrawProcAddress("DirectDrawCreate"));
    directDrawCreateEx = reinterpret_cast<DirectDrawCreateExFunction>(
            GetDirectDrawProcAddress("DirectDrawCreateEx"));
    // The windowed primary shows, and clips to, the main window's client area: the window sits
    // at the host window's position with the display's size.
    DirectDrawClipper::SetWindowAreaProvider([this](HWND hwnd, RECT& area) {
        // Answers just for the window given to Init; for other windows the clipper gets no area
        // from here. The size is read at each call, so an aspect correction takes effect without
        // registering again.
        if (!hwnd || hwnd != window) {
            return false;
        }
        int x = 0, y = 0;
        host::TheHost().GetWindowPosition(x, y);
        area = RECT{x, y, x + displayWidth, y + displayHeight};
        return true;
    });
}

// The area provider goes first because it captures this object. ReleaseAll still calls
// d3d->Shutdown, so d3d is deleted after it. The tester is deleted here and not in ReleaseAll, so
// its verdict outlasts repeated calls of Init.
DDInterface::~DDInterface() {
    DirectDrawClipper::SetWindowAreaProvider(nullptr);
    ReleaseAll();
    delete d3d;
    d3d = nullptr;
    delete tester;
    tester = nullptr;
    lastError.clear();
    images.clear();
}

std::string DDInterface::ResultName(int code) {
    switch (code) {
    case RESULT_OK:
        return "RESULT_OK";
    case RESULT_FAIL:
        return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL:
        return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL:
        return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL:
        return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL:
        return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH:
        return "RESULT_INVALID_COLORDEPTH";
    default:
        return "RESULT_UNKNOWN";
    }
}

// Returns true on failure, so callers read it as "if this failed, leave". A success leaves
// lastError untouched, and the text of an earlier failure stays in place.
bool DDInterface::CheckResult(HRESULT result, const char* step) {
    if (result >= 0) {
        return false;
    }
    lastError = FormatText("%s: %s", step, DXErrorName(result).c_str());
    return true;
}

// The pointer is good until the next SetVideoOnlyDrawing, Init or ReleaseAll, each of which
// deletes the image behind it.
DDImage* DDInterface::ScreenImage() { return screenImage; }

// Records the image without taking ownership: nothing here deletes what is in the set, so an image
// has to be removed before it goes away.
void DDInterface::AddImage(DDImage* image) {
    CriticalSectionLock lock(DisplayLock);
    images.insert(image);
}

void DDInterface::RemoveImage(DDImage* image) {
    CriticalSectionLock lock(DisplayLock);
    images.erase(image);
}

// Returns whether the image changed. Null is accepted and leaves no cursor image set; the cast
// below then yields null and the pixel step is skipped.
bool DDInterface::SetSoftwareCursorImage(Image* image) {
    CriticalSectionLock lock(DisplayLock);
    if (image == cursorImage) {
        return false;
    }
    // The cursor thread reads the image's pixels: they are brought back here, on the thread that
    // draws, and kept from now on.
    if (auto* memory = dynamic_cast<MemoryImage*>(image)) {
        memory->keepsPixels = true;
        memory->GetPixels();
    }
    cursorImage = image;
    return true;
}

// Creates a surface through whichever interface Init obtained and hands it out as the oldest
// surface interface, which the rest of the class works with. On success the caller owns the
// reference in out; on failure out is null.
HRESULT DDInterface::AllocateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface** out) {
    CriticalSectionLock lock(DisplayLock);
    *out = nullptr;
    ComPtr<IDirectDrawSurface> made;
    HRESULT hr;
    if (directDraw7) {
        ComPtr<IDirectDrawSurface7> surface7;
        hr = directDraw7->CreateSurface(desc, surface7.Receive(), nullptr);
        if (FAILED(hr)) {
            return hr;
        }
        // The query adds a reference of its own, so the surface survives when surface7 releases
        // its one at the end of the block.
        hr = surface7->QueryInterface(IID_IDirectDrawSurface,
                                      reinterpret_cast<void**>(made.Receive()));
    } else if (directDraw) {
        // The older interface takes the older descriptor, so the fields are carried over one by
        // one. Of the capabilities just the first word has a place in it.
        DDSURFACEDESC first;
        first.dwFlags = desc->dwFlags;
        first.dwHeight = desc->dwHeight;
        first.dwWidth = desc->dwWidth;
        first.lPitch = desc->lPitch;
        first.dwBackBufferCount = desc->dwBackBufferCount;
        first.dwMipMapCount = desc->dwMipMapCount;
        first.dwAlphaBitDepth = desc->dwAlphaBitDepth;
        first.dwReserved = desc->dwReserved;
        first.lpSurface = desc->lpSurface;
        first.ddpfPixelFormat = desc->ddpfPixelFormat;
        first.dwCaps = desc->ddsCaps.dwCaps;
        hr = directDraw->CreateSurface(&first, made.Receive(), nullptr);
    } else {
        return DDERR_NOTINITIALIZED;
    }
    if (FAILED(hr) || !made) {
        return hr;
    }
    // The screen's format decides, and not that of the new surface. While the primary itself is
    // being created there is none yet, so its own format is used; Init therefore creates the
    // primary before the other surfaces.
    IDirectDrawSurface* primary = primarySurface ? primarySurface.Get() : made.Get();
    DDPIXELFORMAT format;
    primary->GetPixelFormat(&format);
    ScreenRGBOrder = format.dwBBitMask < format.dwGBitMask && format.dwGBitMask < format.dwRBitMask;
    // Leaving here releases the new surface through its ComPtr. The code returned lets Init tell
    // an unusable colour depth from other failures.
    if (format.dwRGBBitCount != 16 && format.dwRGBBitCount != 32) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    *out = made.Detach();
    return hr;
}

// Fills the surface with zeros. If it cannot be locked, its contents stay as they were.
void DDInterface::ClearSurface(IDirectDrawSurface* surface) {
    DDSURFACEDESC2 desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
        return;
    }
    // Clears the visible bytes of a row, 1280 for 640 pixels of 16 bits, and steps by the pitch,
    // which can be larger than that.
    size_t rowBytes = static_cast<size_t>(desc.dwWidth) * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
    auto* row = static_cast<uint8_t*>(desc.lpSurface);
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
        std::memset(row, 0, rowBytes);
        row += desc.lPitch;
    }
    surface->Unlock(nullptr);
}

// Tears down in the reverse of the order of creation: the renderer while its surfaces still exist,
// then the images, the surfaces they wrap, and the DirectDraw objects last. It copes with a partly
// finished Init, as deleting null and clearing an empty pointer do nothing.
void DDInterface::ReleaseAll() {
    CriticalSectionLock lock(DisplayLock);
    initialised = false;
    d3d->Shutdown();
    delete oldCursorAreaImage;
    oldCursorAreaImage = nullptr;
    delete newCursorAreaImage;
    newCursorAreaImage = nullptr;
    oldCursorArea = nullptr;
    newCursorArea = nullptr;
    delete screenImage;
    screenImage = nullptr;
    drawSurface = nullptr;
    secondarySurface = nullptr;
    primarySurface = nullptr;
    if (directDraw) {
        // Gives up exclusive mode. Init calls ReleaseAll before it stores the new window, so this
        // still names the window that held the level.
        directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    }
    directDraw = nullptr;
    directDraw7 = nullptr;
}

// Returns true when a test ran in this call. An existing tester means that the verdict is already
// in, and a later Init goes on with the is3D left from it.
bool DDInterface::RunHardwareTest(win32::HWND hwnd) {
    if (tester) {
        return false;
    }
    const bool adopt = settings.adopt3DWhenAdvised;
    if (!settings.run3DTest && !adopt) {
        return false;
    }
    tester = new D3DTester();
    tester->SetVideoMemoryThresholds(settings.minVideoMemory3D, settings.recVideoMemory3D);
    tester->environment.playingDemo = settings.playingDemo;
    tester->environment.demoSyncString = settings.demoSyncString;
    tester->environment.demoSyncBool = settings.demoSyncBool;
    tester->environment.registryKey = settings.registryKey;
    tester->Run(hwnd, directDraw7);
    // A stored choice of the user outranks the advice unless the test has just produced a new
    // result. A clean result then turns 3D on where adopting is allowed, and a failure turns it
    // off in any case. A warning turns it off only when fresh, so an old warning leaves is3D as it
    // was.
    const bool choiceStands = settings.stored3DChoice && !tester->freshResult;
    if (adopt && !choiceStands && tester->failureReason.empty() && tester->warning.empty()) {
        is3D = true;
    }
    if (!tester->failureReason.empty()) {
        is3D = false;
    }
    if (tester->freshResult && (!tester->failureReason.empty() || !tester->warning.empty())) {
        is3D = false;
    }
    return true;
}

// Derives shift, width and saturation table of each channel from its mask. For 565 green, 0x07E0,
// the lowest bit is 5 and the highest 10, so the shift is 5 and the width 6. The width counts from
// the lowest to the highest bit and so relies on masks without gaps; an empty mask gives width 0.
void DDInterface::ReadPixelLayout(const DDPIXELFORMAT& format) {
    bitsPerPixel = format.dwRGBBitCount;
    redMask = format.dwRBitMask;
    greenMask = format.dwGBitMask;
    blueMask = format.dwBBitMask;
    redShift = LowBit(redMask);
    greenShift = LowBit(greenMask);
    blueShift = LowBit(blueMask);
    redBits = redMask ? HighBit(redMask) - redShift + 1 : 0;
    greenBits = greenMask ? HighBit(greenMask) - greenShift + 1 : 0;
    blueBits = blueMask ? HighBit(blueMask) - blueShift + 1 : 0;
    redClamp = ClampTable(redBits);
    greenClamp = ClampTable(greenBits);
    blueClamp = ClampTable(blueBits);
}

// Keeps the height and widens the display: 800 x 600 at 16:9 becomes 16 * 600 / 9 = 1066 wide. The
// window moves left by half of the 266 added. The picture is either drawn at the new width or,
// unwidened, shown 800 wide from x = 133 with bars beside it.
void DDInterface::CorrectWindowAspect() {
    aspectCorrected = true;
    displayHeight = drawHeight;
    displayWidth = settings.aspectRatio.numerator * drawHeight / settings.aspectRatio.denominator;
    displayAspect = settings.aspectRatio;
    // The client area grows about its centre; the window keeps on the desktop's top-left.
    int cx = 0, cy = 0;
    host::TheHost().GetWindowPosition(cx, cy);
    int left = cx - (displayWidth - drawWidth) / 2;
    int top = cy - (displayHeight - drawHeight) / 2;
    host::TheHost().SetWindowPosition(left < 0 ? 0 : left, top < 0 ? 0 : top);
    if (settings.widenToDisplayAspect) {
        drawWidth = displayWidth;
        drawHeight = displayHeight;
        drawAspect = displayAspect;
        presentationRect = IntRect(0, 0, displayWidth, displayHeight);
    } else {
        presentationRect = IntRect((displayWidth - drawWidth) / 2, 0, drawWidth, drawHeight);
    }
}

// The display takes the desktop's size and the draw height stays. For 800 x 600 on 1920 x 1080,
// widening gives a draw width of 1066 that fills the screen. Otherwise the picture is scaled to
// the full height, 800 * 1080 / 600 = 1440 wide, and centred with bars of 240 on each side.
void DDInterface::CorrectFullScreenAspect() {
    aspectCorrected = true;
    displayWidth = desktopWidth;
    displayHeight = desktopHeight;
    displayAspect = desktopAspect;
    if (settings.widenToDisplayAspect) {
        drawAspect = desktopAspect;
        drawWidth = desktopAspect.numerator * drawHeight / desktopAspect.denominator;
        presentationRect = IntRect(0, 0, desktopWidth, desktopHeight);
    } else {
        int w = drawWidth * desktopHeight / drawHeight;
        presentationRect = IntRect((desktopWidth - w) / 2, 0, w, desktopHeight);
    }
}

// Makes two small system-memory surfaces of the cursor's size, each wrapped in an image that this
// object owns. If the second fails, the first stays until ReleaseAll. The primary must exist
// already, since AllocateSurface judges the format by it.
int DDInterface::CreateCursorAreas() {
    const char* steps[2] = {"CreateSurface OldCursorArea", "CreateSurface NewCursorArea"};
    ComPtr<IDirectDrawSurface>* areas[2] = {&oldCursorArea, &newCursorArea};
    DDImage** areaImages[2] = {&oldCursorAreaImage, &newCursorAreaImage};
    for (int i = 0; i < 2; ++i) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(cursorWidth);
        desc.dwHeight = static_cast<DWORD>(cursorHeight);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        if (CheckResult(AllocateSurface(&desc, areas[i]->Receive()), steps[i])) {
            return RESULT_SURFACE_FAIL;
        }
        DDImage* image = new DDImage(this);
        image->AdoptSurface(*areas[i]);
        image->ForceTransparencyFlags(false, false);
        *areaImages[i] = image;
    }
    return RESULT_OK;
}

// Rebuilds the screen image over the surface that is to be drawn on, so pointers from ScreenImage
// go stale even when the setting does not change.
void DDInterface::SetVideoOnlyDrawing(bool on) {
    CriticalSectionLock lock(DisplayLock);
    videoOnly = on;
    // In full screen the secondary surface is the back buffer and exists already. A window has
    // none, so one of the draw size is made in video memory; if that fails, drawing goes on with
    // the normal draw surface.
    if (videoOnly && !secondarySurface) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(drawWidth);
        desc.dwHeight = static_cast<DWORD>(drawHeight);
        desc.ddsCaps.dwCaps = DDSCAPS_VIDEOMEMORY;
        if (FAILED(AllocateSurface(&desc, secondarySurface.Receive()))) {
            secondarySurface = nullptr;
            videoOnly = false;
        }
    }
    delete screenImage;
    screenImage = new DDImage(this);
    screenImage->AdoptSurface(videoOnly ? secondarySurface : drawSurface);
    screenImage->videoMemory = videoOnly;
    // Makes drawing that needs the pixels, such as DrawImageRotated, return without touching the
    // surface.
    screenImage->noCpuAccess = videoOnly;
    screenImage->ForceTransparencyFlags(false, false);
}

// Lasts until the next Init, which replaces all settings, these options included.
void DDInterface::SetPresentOptions(const PresentOptions& options) {
    CriticalSectionLock lock(DisplayLock);
    settings.present = options;
}

int DDInterface::Init(win32::HWND hwnd, bool windowedMode, const DisplaySettings& wanted) {
    // ReleaseAll, AllocateSurface and SetVideoOnlyDrawing take the same lock again while Init
    // holds it, so the lock has to be one that its owner can enter repeatedly.
    CriticalSectionLock lock(DisplayLock);
    settings = wanted;
    refreshUnusable = false;
    // Everything of an earlier Init goes first.
    initialised = false;
    aspectCorrected = false;
    ReleaseAll();

    // The DirectDraw object: the newer interface where its entry point exists. A failure of the older
    // entry point is reported only after the geometry is known.
    HRESULT createResult = DD_OK;
    if (directDrawCreateEx) {
        if (CheckResult(directDrawCreateEx(nullptr, reinterpret_cast<void**>(directDraw7.Receive()),
                                           IID_IDirectDraw7, nullptr),
                        "DirectDrawCreateEx")) {
            return RESULT_DD_CREATE_FAIL;
        }
        if (CheckResult(directDraw7->QueryInterface(IID_IDirectDraw,
                                                    reinterpret_cast<void**>(directDraw.Receive())),
                        "QueryrInterface IID_IDirectDraw")) {
            return RESULT_DD_CREATE_FAIL;
        }
    } else if (directDrawCreate) {
        createResult = directDrawCreate(nullptr, directDraw.Receive(), nullptr);
    } else {
        createResult = DDERR_NODIRECTDRAWSUPPORT;
    }

    // The hardware test, once per display.
    if (RunHardwareTest(hwnd) && tester->freshResult && settings.onFreshHardwareVerdict) {
        // Called with DisplayLock held and before any surface exists.
        settings.onFreshHardwareVerdict();
    }

    // The geometry the program asks for and the desktop it meets.
    window = hwnd;
    // Starting values with no correction: draw size, display size and presentation rectangle
    // agree. The aspect corrections below change them, so this block has to run before those.
    drawWidth = settings.width;
    drawHeight = settings.height;
    drawAspect.SetReduced(drawWidth, drawHeight);
    host::DesktopMode desktop = host::TheHost().Desktop();
    desktopWidth = desktop.width;
    desktopHeight = desktop.height;
    desktopAspect.SetReduced(desktopWidth, desktopHeight);
    displayWidth = drawWidth;
    displayHeight = drawHeight;
    displayAspect = drawAspect;
    presentationRect = IntRect(0, 0, drawWidth, drawHeight);
    colorDepth = settings.colorDepth;
    windowed = windowedMode;
    cursorAreaSaved = false;
    Log(FormatText("Application requests %4lu x %4lu [%2d:%2d]",
                   static_cast<unsigned long>(drawWidth), static_cast<unsigned long>(drawHeight),
                   drawAspect.numerator, drawAspect.denominator));

    if (!directDraw7 && CheckResult(createResult, "DirectDrawCreate")) {
        return RESULT_DD_CREATE_FAIL;
    }

    // Read after the hardware test, which may have changed is3D. A 3D draw surface lies in video
    // memory where the device can render to it; otherwise it lies in system memory, where the
    // processor reads and writes it.
    const DWORD device3D = is3D ? DDSCAPS_3DDEVICE : 0;
    const DWORD drawCaps = is3D ? (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY)
                                : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    // Takes drawWidth and drawHeight when it is called, so it must come after the aspect
    // correction, which can widen them.
    auto makeDrawSurface = [&](const char* step) {
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(drawWidth);
        desc.dwHeight = static_cast<DWORD>(drawHeight);
        desc.ddsCaps.dwCaps = drawCaps;
        return !CheckResult(AllocateSurface(&desc, drawSurface.Receive()), step);
    };
    auto attachClipper = [&](const char* step) {
        ComPtr<IDirectDrawClipper> clipper;
        if (CheckResult(directDraw->CreateClipper(0, clipper.Receive(), nullptr), step)) {
            return false;
        }
        // If the window cannot be set, the primary goes without a clipper and Init still carries
        // on; just a failed creation stops it. The primary holds its own reference, so the local
        // pointer can go.
        if (SUCCEEDED(clipper->SetHWnd(0, hwnd))) {
            primarySurface->SetClipper(clipper);
        }
        return true;
    };

    if (windowed) {
        // Windowed: the window may grow to the wanted aspect; a primary surface in the desktop's format,
        // the draw surface, and a clipper on the window.
        const Fraction& hack = settings.aspectRatio;
        Log(FormatText("Hack aspect is                   [%2d:%2d]", hack.numerator,
                       hack.denominator));
        if (settings.correctAspect && Narrower(drawAspect, settings.aspectRatio)) {
            CorrectWindowAspect();
        }
        Log(FormatText("Window is            %4lu x %4lu [%2d:%2d]",
                       static_cast<unsigned long>(displayWidth),
                       static_cast<unsigned long>(displayHeight), displayAspect.numerator,
                       displayAspect.denominator));
        directDraw->SetCooperativeLevel(hwnd, DDSCL_NORMAL);
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | device3D;
        HRESULT hr = AllocateSurface(&desc, primarySurface.Receive());
        // AllocateSurface returns this code for a desktop that is neither 16 nor 32 bits deep. It
        // gets a result of its own, and CheckResult is called here for the text it leaves in
        // lastError.
        if (hr == DDERR_INVALIDPIXELFORMAT) {
            CheckResult(hr, "CreateSurface Windowed Primary");
            return RESULT_INVALID_COLORDEPTH;
        }
        if (CheckResult(hr, "CreateSurface Windowed Primary")) {
            return RESULT_SURFACE_FAIL;
        }
        if (!makeDrawSurface("CreateSurface Windowed DrawSurface")) {
            return RESULT_SURFACE_FAIL;
        }
        if (!attachClipper("CreateClipper Windowed")) {
            return RESULT_FAIL;
        }
    } else {
        // Full screen: a 3D display narrower than the desktop takes the desktop's shape; exclusive mode,
        // the display mode, a flip chain, the draw surface and a clipper.
        Log(FormatText("Desktop is           %4lu x %4lu [%2d:%2d]",
                       static_cast<unsigned long>(desktopWidth),
                       static_cast<unsigned long>(desktopHeight), desktopAspect.numerator,
                       desktopAspect.denominator));
        if (is3D && Narrower(drawAspect, desktopAspect)) {
            CorrectFullScreenAspect();
        }
        Log(FormatText("Display is           %4lu x %4lu [%2d:%2d]",
                       static_cast<unsigned long>(displayWidth),
                       static_cast<unsigned long>(displayHeight), displayAspect.numerator,
                       displayAspect.denominator));
        // DirectDraw demands exclusive mode before the display mode can be changed, so this comes
        // first.
        if (CheckResult(directDraw->SetCooperativeLevel(hwnd, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
                        "SetCooperativeLevel FullScreen")) {
            return RESULT_EXCLUSIVE_FAIL;
        }
        if (CheckResult(directDraw->SetDisplayMode(static_cast<DWORD>(displayWidth),
                                                   static_cast<DWORD>(displayHeight),
                                                   static_cast<DWORD>(colorDepth)),
                        "SetDisplayMode FullScreen")) {
            return RESULT_DISPCHANGE_FAIL;
        }
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | device3D;
        if (CheckResult(AllocateSurface(&desc, primarySurface.Receive()),
                        "CreateSurface FullScreen Primary")) {
            return RESULT_SURFACE_FAIL;
        }
        // The back buffer was created together with the primary as one flip chain, so it is
        // fetched from it and not allocated.
        DDSCAPS2 backCaps;
        backCaps.dwCaps = DDSCAPS_BACKBUFFER;
        if (CheckResult(primarySurface->GetAttachedSurface(&backCaps, secondarySurface.Receive()),
                        "GetAttachedSurface")) {
            return RESULT_SURFACE_FAIL;
        }
        // After a correction the picture may not cover the screen. Both buffers are cleared so
        // that the bars beside it do not show old contents, whichever buffer is visible.
        if (aspectCorrected) {
            ClearSurface(primarySurface);
            ClearSurface(secondarySurface);
        }
        if (!makeDrawSurface("CreateSurface FullScreen DrawSurface")) {
            return RESULT_SURFACE_FAIL;
        }
        if (!attachClipper("CreateClipper FullScreen")) {
            return RESULT_FAIL;
        }
        // Without flipping, the primary surface is the one shown.
        if (!settings.present.flipInFullScreen) {
            directDraw->FlipToGDISurface();
        }
    }

    Log(FormatText("Draw buffer is       %4lu x %4lu [%2d:%2d]",
                   static_cast<unsigned long>(drawWidth), static_cast<unsigned long>(drawHeight),
                   drawAspect.numerator, drawAspect.denominator));

    // The refresh rate, kept within 60..100 Hz; outside that it cannot pace frames.
    DWORD hz = 0;
    // A rate in range is used as it is: 75 Hz gives 1000 / 75 = 13 ms per refresh. A failed query
    // or a rate below 60 falls back to 60 (16 ms), and 144 becomes 100 (10 ms); both set
    // refreshUnusable.
    HRESULT hr = directDraw->GetMonitorFrequency(&hz);
    bool unusable = true;
    if (FAILED(hr) || hz < 60) {
        refreshRate = 60;
    } else if (hz > 100) {
        refreshRate = 100;
    } else {
        refreshRate = static_cast<int>(hz);
        unusable = false;
    }
    refreshUnusable = unusable;
    msPerRefresh = 1000 / refreshRate;

    int cursorResult = CreateCursorAreas();
    if (cursorResult != RESULT_OK) {
        return cursorResult;
    }

    // Only 16- and 32-bit screens are drawn on; their layout is what images pack for.
    DDSURFACEDESC2 primaryDesc;
    primarySurface->GetSurfaceDesc(&primaryDesc);
    if (primaryDesc.ddpfPixelFormat.dwRGBBitCount != 16 &&
        primaryDesc.ddpfPixelFormat.dwRGBBitCount != 32) {
        return RESULT_INVALID_COLORDEPTH;
    }
    // Has to precede the screen image and the renderer, as drawing reads shifts, widths and tables
    // from this object.
    ReadPixelLayout(primaryDesc.ddpfPixelFormat);

    // Passes the present value back in, not to change it but to have the screen image built over
    // the new surfaces.
    SetVideoOnlyDrawing(videoOnly);

    // The renderer skips draws while the window is minimised and keeps its failures where the
    // owner says.
    d3d->windowIconic = settings.windowIconic;
    d3d->storeRegistryString = settings.storeRegistryString;
    // The renderer comes last because it is given this object with its surfaces and layout
    // complete. If it fails, initialised stays false and the surfaces remain until the next
    // ReleaseAll.
    if (is3D && !d3d->Init(this)) {
        lastError = "3D init error: " + D3DErrorText;
        return RESULT_3D_INIT_FAIL;
    }

    initialised = true;
    return RESULT_OK;
}

} // namespace Dovra
