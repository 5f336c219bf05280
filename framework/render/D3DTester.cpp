/*
 * Finds out whether the display adapter can do the Direct3D 7 drawing needed, by examining the
 * system and then blending small pictures into an off-screen target and comparing the pixels read
 * back. Run leads the way: CheckSystem identifies the adapter and creates the device, target and
 * textures, RunRenderTests draws with them, and ReleaseObjects ends the run. Reasons to refuse the
 * adapter collect in failureReason and lesser doubts in warning. Failing DirectX calls travel as
 * TestException and become a failure text in the step that catches them. A registry record keeps
 * the outcome together with the adapter and memory limits it belongs to.
 */
#include "framework/render/D3DTester.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/base/StringHelpers.h"
#include "framework/render/DXErrorName.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Library.h"
#include "platform/win32/SystemFiles.h"

namespace Dovra {

using namespace ddraw;

// True for 32-bit texels, false for 16-bit ones with four bits a channel. CheckSystem sets it
// before it creates the textures and DrawTestImage packs texels by it, so it must not change
// between the two.
bool TestUses8888 = true;

namespace {

constexpr int kTargetSize = 100;
constexpr int kTextureSize = 64;
// Largest squared colour distance that still counts as equal. A difference of 16 in each of the
// three channels gives 3 * 256 = 768 and passes; 17 in each gives 867 and does not. This leaves
// room for the rounding of blending and of 16-bit colours.
constexpr int kMismatchLimit = 768;

// __builtin_clz is undefined for 0, hence the test. For the mask 0xF800 it counts 16 leading
// zeros, and the result is bit 15.
int HighBit(uint32_t mask) { return mask ? 31 - __builtin_clz(mask) : 0; }

// The mask's bits moved so that its highest bit lands on the given bit.
uint32_t Place(uint32_t pixel, uint32_t mask, int top) {
    // A channel the format lacks contributes nothing. For a red mask of 0xF800 and top 23 the
    // shift is 23 - 15 = 8, so full red becomes 0xF80000; a mask that reaches above the target bit
    // is shifted right instead.
    if (!mask) return 0;
    const int shift = top - HighBit(mask);
    const uint32_t v = pixel & mask;
    return shift >= 0 ? v << shift : v >> -shift;
}

// Whether a line of the list file occurs in the description; false when the file does not open.
bool ListMatches(const char* file, const std::string& description, bool& matched) {
    matched = false;
    std::FILE* f = std::fopen(file, "r");
    if (!f) return false;
    char line[4000]; // at most 3,999 characters a read; a longer line comes in pieces
    while (std::fgets(line, sizeof line, f)) {
        // Trimming also removes the line's end, which fgets keeps. A blank line is no entry and
        // must not match.
        const std::string entry = TrimSpaces(line);
        if (!entry.empty() && FindNoCase(description, entry) >= 0) {
            matched = true;
            break;
        }
    }
    std::fclose(f);
    return true;
}

// The type and size are checked as well as the call's result, so a value of the same name but
// another kind is refused and the cached record does not count.
bool ReadDword(win32::HKEY key, const char* name, DWORD& out) {
    DWORD type = 0, size = sizeof(DWORD);
    return win32::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win32::BYTE*>(&out),
                                   &size) == 0 &&
           type == win32::REG_DWORD && size == sizeof(DWORD);
}

bool ReadText(win32::HKEY key, const char* name, std::string& out) {
    char buffer[4096];
    DWORD type = 0, size = sizeof buffer;
    if (win32::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win32::BYTE*>(buffer),
                                &size) != 0 ||
        type != win32::REG_SZ)
        return false;
    // Registry text need not end with a zero, so the length is bounded by the bytes actually read.
    // Text longer than the buffer makes the query fail, and the function returns false.
    out.assign(buffer, strnlen(buffer, size));
    return true;
}

} // namespace

// ---- Test pictures ------------------------------------------------------------------------------

void D3DTestImage::Resize(int w, int h) {
    // The picture is emptied first, so a zero or negative size leaves it with no pixels and both
    // dimensions 0. The dimensions and the pixel count therefore agree.
    pixels.clear();
    width = height = 0;
    if (w > 0 && h > 0) {
        pixels.assign(size_t(w) * size_t(h), 0);
        width = w;
        height = h;
    }
}

void D3DTestImage::FillRectangle(int x, int y, int w, int h, uint32_t value) {
    // The limits cut the rectangle to the picture, so parts outside it are ignored.
    for (int j = std::max(y, 0); j < std::min(y + h, height); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width); ++i)
            pixels[size_t(j) * size_t(width) + size_t(i)] = value;
}

// Even columns are black and odd ones white, so a sideways shift by a single pixel turns every
// column into its opposite.
void D3DTestImage::DrawStripes() {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            pixels[size_t(j) * size_t(width) + size_t(i)] = (i % 2) ? 0xFFFFFFFFu : 0xFF000000u;
}

int D3DTestImage::ColorDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    // Shifts of 0, 8 and 16 cover blue, green and red. Alpha is left out, which is why expected
    // colours may carry an alpha of 0 although ReadBack sets it to 0xFF.
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Answers two separate questions: mismatches counts pixels too far from the expected colour, while
// the return value tells whether all examined pixels equal the first one exactly. An area within
// the tolerance can thus still be uneven. An empty area gives 0 and true.
bool D3DTestImage::CountMismatches(uint32_t expected, int& mismatches, int w, int h) const {
    mismatches = 0;
    bool alike = true;
    w = std::min(w, width);
    h = std::min(h, height);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const uint32_t p = pixels[size_t(j) * size_t(width) + size_t(i)];
            if (ColorDistance(p, expected) > kMismatchLimit) ++mismatches;
            if (p != pixels[0]) alike = false;
        }
    return alike;
}

int D3DTestImage::CountStripeMismatches(int w, int h, int x, int y) const {
    int count = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, height); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, width); ++i) {
            // The stripes are counted from x, so the area's first column is expected to be black
            // wherever the area begins.
            const uint32_t want = ((i - x) % 2) ? 0xFFFFFFFFu : 0xFF000000u;
            if (ColorDistance(pixels[size_t(j) * size_t(width) + size_t(i)], want) > kMismatchLimit)
                ++count;
        }
    return count;
}

// ---- The run ----------------------------------------------------------------------------------

void ThrowOnDXError(HRESULT result, const char* step) {
    // A negative HRESULT is a failure; success codes other than zero pass.
    if (result >= 0) return;
    throw D3DTester::TestException(std::string("DXError - ") + step + ": " + DXErrorName(result));
}

bool ProbeDirect3D8(GUID&, std::string&, std::string&) {
    win32::HMODULE library = win32::LoadLibraryA("d3d8.dll");
    if (!library) return false;
    // No Direct3D 8 interface is offered by this platform; the library never loads.
    win32::FreeLibrary(library);
    return false;
}

D3DTester::~D3DTester() { ReleaseObjects(); }

void D3DTester::SetVideoMemoryThresholds(int minimumMB, int recommendedMB) {
    minVideoMemory = minimumMB;
    recVideoMemory = recommendedMB;
}

// Returns false so that a check can record its reason and leave in one statement. SetWarning
// returns true in the same way, because a warning does not stop the tests; a later warning
// replaces an earlier one.
bool D3DTester::SetFailure(const std::string& text) {
    failureReason = text;
    return false;
}

bool D3DTester::SetWarning(const std::string& text) {
    warning = text;
    return true;
}

// The device goes before the target it draws into, and DirectDraw after the objects made from it.
// The key is nulled once closed, so a repeated call, as from CheckSystem, Run and the destructor,
// does not close it twice.
void D3DTester::ReleaseObjects() {
    testDevice.Reset();
    testDirect3D.Reset();
    testTexture.Reset();
    spareTexture.Reset();
    testTarget.Reset();
    testDirectDraw.Reset();
    if (cacheKey) win32::RegCloseKey(cacheKey);
    cacheKey = nullptr;
}

void D3DTester::Run(win32::HWND window, IDirectDraw7* directDraw7) {
    // During demo playback the adapter is not examined at all, but the sync calls at the end still
    // run, so their number and order are the same in both cases.
    if (!(environment.playingDemo && environment.playingDemo())) {
        saveCache = false;
        if (CheckSystem(window, directDraw7)) {
            // The return value is not needed here, as the outcome is already in failureReason and
            // warning.
            RunRenderTests();
        } else if (useRegistryCache && !saveCache) {
            DWORD type = 0, size = 0;
            freshResult = !cacheKey || win32::RegQueryValueExA(cacheKey, "FailureReason", nullptr,
                                                               &type, nullptr, &size) != 0;
            saveCache = true;
        }
        // This must come before ReleaseObjects, which closes the registry key being written to.
        if (saveCache) WriteCachedResult();
        ReleaseObjects();
    }
    if (environment.demoSyncString) {
        environment.demoSyncString(failureReason);
        environment.demoSyncString(warning);
    }
    if (environment.demoSyncBool) environment.demoSyncBool(freshResult);
}

void D3DTester::ReadDriverYear() {
    std::string path = driverName;
    // A driver name without a folder is looked for in the system directory.
    if (path.find_first_of("/\\") == std::string::npos) {
        char folder[512] = {};
        win32::GetSystemDirectoryA(folder, sizeof folder);
        path = EnsureTrailingSeparator(folder, true) + driverName;
    }
    win32::HANDLE file =
            win32::CreateFileA(path.c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ, nullptr,
                               win32::OPEN_EXISTING, 0, nullptr);
    // A file that cannot be opened leaves driverYear at the 0 set by CheckSystem, so the year
    // cannot speak for the card in IsCardSupported.
    if (file == win32::INVALID_HANDLE_VALUE) return;
    win32::FILETIME written;
    win32::SYSTEMTIME when;
    if (win32::GetFileTime(file, nullptr, nullptr, &written) &&
        win32::FileTimeToSystemTime(&written, &when))
        driverYear = when.wYear;
    win32::CloseHandle(file);
}

bool D3DTester::IsCardSupported(const std::string& adapterDescription) {
    bool matched = false;
    // A match in this list refuses the card before anything else is asked; a missing list refuses
    // nothing.
    if (ListMatches("vhwb.dat", adapterDescription, matched) && matched) return false;
    // When this second list opens, its answer is final, and a card not in it is unsupported. The
    // year and name rules below apply just when it cannot be opened.
    if (ListMatches("vhw.dat", adapterDescription, matched)) return matched;
    if (driverYear >= 2002 || FindNoCase(adapterDescription, "nvidia") >= 0 ||
        FindNoCase(adapterDescription, "radeon") >= 0)
        return true;
    // The trailing space keeps words such as "compatible" from matching.
    return FindNoCase(adapterDescription, "ati ") >= 0;
}

// True means that the device, target and textures are ready for RunRenderTests. The order matters:
// the adapter's identity must be known before the cached record is compared with it, and the
// driver's year before the card is judged. Objects created before a failure remain until
// ReleaseObjects.
bool D3DTester::CheckSystem(win32::HWND window, IDirectDraw7* directDraw7) {
    try {
        ReleaseObjects();
        driverYear = 0;
        failureReason.clear();
        warning.clear();
        if (useRegistryCache) {
            const std::string key =
                    "SOFTWARE\\" + StripTrailingSeparator(environment.registryKey) + "\\Test3D";
            char noClass[1] = {0};
            if (win32::RegCreateKeyExA(win32::HKEY_CURRENT_USER, key.c_str(), 0, noClass,
                                       win32::REG_OPTION_NON_VOLATILE, win32::KEY_ALL_ACCESS,
                                       nullptr, &cacheKey, nullptr) != 0)
                cacheKey = nullptr;
        }

        // The caller's DirectDraw object is used when there is one. Otherwise the entry point is
        // looked up at run time, so a system without it gets a failure text instead of a program
        // that does not start.
        if (directDraw7) {
            testDirectDraw = ComPtr<IDirectDraw7>::Share(directDraw7);
        } else {
            auto create = reinterpret_cast<DirectDrawCreateExFunction>(
                    GetDirectDrawProcAddress("DirectDrawCreateEx"));
            if (!create) return SetFailure("No DirectDrawCreateEx");
            ThrowOnDXError(create(nullptr, reinterpret_cast<void**>(testDirectDraw.Receive()),
                                  IID_IDirectDraw7, nullptr),
                           "DirectDrawCreateEx");
        }

        if (!ProbeDirect3D8(deviceGuid, driverName, description)) {
            DDDEVICEIDENTIFIER2 id;
            ThrowOnDXError(testDirectDraw->GetDeviceIdentifier(&id, 0), "GetDeviceIdentifier");
            deviceGuid = id.guidDeviceIdentifier;
            // The driver's fixed-size text fields are read up to a zero or their full size,
            // whichever comes first.
            driverName = std::string(id.szDriver, strnlen(id.szDriver, sizeof id.szDriver));
            description = std::string(id.szDescription,
                                      strnlen(id.szDescription, sizeof id.szDescription));
        }

        // Video memory: the screen's own buffer counts with the adapter's total.
        DDSURFACEDESC2 screen;
        testDirectDraw->GetDisplayMode(&screen);
        DDSCAPS2 caps;
        caps.dwCaps = DDSCAPS_VIDEOMEMORY;
        DWORD total = 0, available = 0;
        const HRESULT memory = testDirectDraw->GetAvailableVidMem(&caps, &total, &available);
        // When the query fails there is no total to judge, so neither memory limit is applied and
        // the check goes on with a warning.
        if (FAILED(memory)) {
            SetWarning(FormatText("GetAvailableVidMem failed: %s", DXErrorName(memory).c_str()));
        } else {
            // Calculated in 64 bits, as the sum could overflow 32. A 1024 x 768 screen at 32 bits
            // adds 4 * 1024 * 768 = 3,145,728 bytes, 3 MB, so an adapter reporting 29 MB counts as
            // 32. The shift below rounds down to whole megabytes.
            const int64_t bytes = int64_t(screen.ddpfPixelFormat.dwRGBBitCount / 8) *
                                          screen.dwWidth * screen.dwHeight +
                                  total;
            const int64_t megabytes = bytes >> 20;
            if (megabytes < minVideoMemory) return SetFailure("Not enough video memory.");
            if (megabytes < recVideoMemory) SetWarning("Low video memory.");
        }

        if (useRegistryCache) {
            // A failure recorded for this same adapter and these limits ends the check here,
            // before any Direct3D object is created, and its text stays in failureReason.
            if (!ReadCachedResult()) return false;
            saveCache = true;
            failureReason.clear();
            warning.clear();
        }

        ReadDriverYear();
        // An unsupported card earns a warning and no more; the drawing tests below still decide.
        if (!IsCardSupported(description))
            SetWarning(FormatText("Unsupported video card: %s", description.c_str()));

        ThrowOnDXError(testDirectDraw->QueryInterface(
                               IID_IDirect3D7, reinterpret_cast<void**>(testDirect3D.Receive())),
                       "QueryInterface IID_IDirect3D7");
        // DirectDraw requires the cooperative level to be set before surfaces are created. The
        // normal level leaves the screen mode alone.
        ThrowOnDXError(testDirectDraw->SetCooperativeLevel(window, DDSCL_NORMAL),
                       "SetCooperativeLevel");

        DDSURFACEDESC2 target;
        target.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        target.dwWidth = kTargetSize;
        target.dwHeight = kTargetSize;
        // An off-screen surface that a 3D device may draw into, so the test pictures do not appear
        // on the screen.
        target.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        ThrowOnDXError(testDirectDraw->CreateSurface(&target, testTarget.Receive(), nullptr),
                       "CreateSurface (Primary)");
        result.Resize(kTargetSize, kTargetSize);
        // Asks for the hardware device; without one the creation fails and so does the check.
        ThrowOnDXError(testDirect3D->CreateDevice(IID_IDirect3DHALDevice, testTarget,
                                                  testDevice.Receive()),
                       "CreateDevice");

        int formats = 0;
        // The callback is a plain function and cannot capture, so it reports through the context
        // pointer: bit 1 for the 32-bit format, bit 2 for the 16-bit one. It returns D3DENUMRET_OK
        // after a match too, so the enumeration goes on and both can be found.
        ThrowOnDXError(testDevice->EnumTextureFormats(
                               [](DDPIXELFORMAT* f, void* context) -> HRESULT {
                                   const DDPIXELFORMAT argb = PixelFormatARGB8888();
                                   const DDPIXELFORMAT a4 = PixelFormatARGB4444();
                                   auto same = [&](const DDPIXELFORMAT& b) {
                                       return f->dwFlags == b.dwFlags &&
                                              f->dwRGBBitCount == b.dwRGBBitCount &&
                                              f->dwRBitMask == b.dwRBitMask &&
                                              f->dwGBitMask == b.dwGBitMask &&
                                              f->dwBBitMask == b.dwBBitMask &&
                                              f->dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
                                   };
                                   int& found = *static_cast<int*>(context);
                                   if (same(argb)) found |= 1;
                                   if (same(a4)) found |= 2;
                                   return D3DENUMRET_OK;
                               },
                               &formats),
                       "EnumTextureFormats");
        // The 32-bit format is preferred. The 16-bit one alone is accepted with a warning, and
        // having neither is a failure.
        if (formats & 1) {
            TestUses8888 = true;
        } else {
            SetWarning("A8R8G8B8 texture format not supported.");
            if (!(formats & 2))
                return SetFailure("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
            TestUses8888 = false;
        }

        const char* steps[2] = {"CreateSurface (TextureSurface1)",
                                "CreateSurface (TextureSurfacd2)"};
        ComPtr<IDirectDrawSurface7>* textures[2] = {&testTexture, &spareTexture};
        // The drawing uses the first texture. The second is of the kind that Direct3D manages
        // itself, and failing to create it fails the check just the same.
        for (int i = 0; i < 2; ++i) {
            DDSURFACEDESC2 desc;
            desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            desc.dwWidth = kTextureSize;
            desc.dwHeight = kTextureSize;
            desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
            desc.ddsCaps.dwCaps2 = i == 1 ? DDSCAPS2_TEXTUREMANAGE : 0;
            desc.ddpfPixelFormat = TestUses8888 ? PixelFormatARGB8888() : PixelFormatARGB4444();
            ThrowOnDXError(testDirectDraw->CreateSurface(&desc, textures[i]->Receive(), nullptr),
                           steps[i]);
        }
        return true;
    } catch (const TestException& e) {
        return SetFailure(e.what());
    }
}

// ---- Render tests --------------------------------------------------------------------------------

void D3DTester::BeginTest(DWORD srcBlend, const char* srcText, DWORD dstBlend,
                          const char* dstText) {
    // The caller must end the scene opened here, also when a later step throws. The target starts
    // opaque black, so the test's first layer blends with a known colour, and culling is off so
    // that the order of the corners cannot hide a quad.
    ThrowOnDXError(testDevice->BeginScene(), "");
    ThrowOnDXError(testDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), "Clear");
    ThrowOnDXError(testDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1),
                   "D3DRENDERSTATE_ALPHABLENDENABLE, TRUE");
    // The temporary text lives until the end of the full statement, so the pointer stays valid
    // while ThrowOnDXError uses it.
    ThrowOnDXError(testDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend),
                   (std::string("D3DRENDERSTATE_SRCBLEND, ") + srcText).c_str());
    ThrowOnDXError(testDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, dstBlend),
                   (std::string("D3DRENDERSTATE_DESTBLEND, ") + dstText).c_str());
    ThrowOnDXError(testDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE),
                   "D3DRENDERSTATE_CULLMODE, D3DCULL_NONE");
}

// Draws the picture in squares of 64 pixels, refilling the one test texture for each. The colour
// is multiplied with the texels, so 0xFFFFFFFF leaves them as they are.
void D3DTester::DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t color) {
    for (int ty = 0; ty < image.height; ty += kTextureSize) {
        for (int tx = 0; tx < image.width; tx += kTextureSize) {
            DDSURFACEDESC2 desc;
            ThrowOnDXError(
                    testTexture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr),
                    "Lock Texture");
            const int w = std::min(kTextureSize, image.width - tx);
            const int h = std::min(kTextureSize, image.height - ty);
            const int bytes = TestUses8888 ? 4 : 2;
            auto* bits = static_cast<uint8_t*>(desc.lpSurface);
            // The quad shows the whole texture even when the picture's last square is smaller, so
            // texels left from an earlier fill must go. Zero texels have no alpha and no colour
            // and change nothing under the blend modes tested.
            if (w < kTextureSize || h < kTextureSize)
                for (int j = 0; j < kTextureSize; ++j)
                    std::memset(bits + j * desc.lPitch, 0, size_t(kTextureSize * bytes));
            for (int j = 0; j < h; ++j) {
                // Rows are lPitch bytes apart, which may be more than the texels of a row take up.
                uint8_t* row = bits + j * desc.lPitch;
                for (int i = 0; i < w; ++i) {
                    const uint32_t p =
                            image.pixels[size_t(ty + j) * size_t(image.width) + size_t(tx + i)];
                    if (TestUses8888) {
                        std::memcpy(row + i * 4, &p, 4);
                    } else {
                        // Keeps the upper four bits of each channel: 0x80FF0000 becomes 0x8F00,
                        // with alpha 8 and red 15.
                        const uint16_t t = uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) |
                                                    ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
                        std::memcpy(row + i * 2, &t, 2);
                    }
                }
            }
            ThrowOnDXError(testTexture->Unlock(nullptr), "Texture Unlock");
            // The half-pixel move puts texel centres on pixel centres. Without it filtering could
            // mix neighbouring columns and spoil the stripes of ClippingTest.
            const float left = float(x + tx) - 0.5f, top = float(y + ty) - 0.5f;
            const float size = float(kTextureSize);
            auto vertex = [&](float vx, float vy, float u, float v) {
                D3DTLVERTEX p;
                p.sx = vx;
                p.sy = vy;
                p.color = color;
                p.tu = u;
                p.tv = v;
                return p;
            };
            const D3DTLVERTEX quad[4] = {vertex(left, top, 0, 0), vertex(left + size, top, 1, 0),
                                         vertex(left, top + size, 0, 1),
                                         vertex(left + size, top + size, 1, 1)};
            ThrowOnDXError(testDevice->SetTexture(0, testTexture), "SetTexture theTexture");
            ThrowOnDXError(testDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4,
                                                     D3DDP_WAIT),
                           "DrawPrimitive");
            ThrowOnDXError(testDevice->SetTexture(0, nullptr), "SetTexture NULL");
        }
    }
}

// Copies the target into result as 32-bit pixels with full alpha, whatever the surface's own
// format. It is called after EndScene, when the scene's drawing has been handed over.
void D3DTester::ReadBack() {
    DDSURFACEDESC2 desc;
    ThrowOnDXError(testTarget->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), "CopyPrimary Lock");
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    const DWORD bits = f.dwRGBBitCount;
    if (bits != 32 && bits != 16) {
        // Unlocked before the throw, since no handler further up would do it.
        testTarget->Unlock(nullptr);
        throw TestException(bits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    const int bytes = int(bits / 8);
    const int w = std::min(int(desc.dwWidth), result.width);
    const int h = std::min(int(desc.dwHeight), result.height);
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = static_cast<const uint8_t*>(desc.lpSurface) + j * desc.lPitch;
        for (int i = 0; i < w; ++i) {
            uint32_t p = 0;
            // A 16-bit pixel fills just the low half of p, so p must start at 0.
            std::memcpy(&p, row + i * bytes, size_t(bytes));
            // A white 5-6-5 pixel, 0xFFFF, becomes 0xFFF8FCF8, well within the tolerance. The
            // outer masks cut the surplus low bits of a channel wider than eight.
            result.pixels[size_t(j) * size_t(result.width) + size_t(i)] =
                    0xFF000000u | (Place(p, f.dwRBitMask, 23) & 0xFF0000) |
                    (Place(p, f.dwGBitMask, 15) & 0xFF00) | (Place(p, f.dwBBitMask, 7) & 0xFF);
        }
    }
    testTarget->Unlock(nullptr);
}

// Draws two full squares over each other with the given blend factors and compares the result with
// the expected mix. The first keeps its texels' colour, while the second is also multiplied by
// secondColor. A wrong colour is a failure, an uneven one a mere warning that still returns true.
bool D3DTester::RenderTest(DWORD srcBlend, const char* srcText, DWORD dstBlend, const char* dstText,
                           bool modulateAlpha, uint32_t firstFill, uint32_t secondFill,
                           uint32_t secondColor, uint32_t expected, const char* failureText,
                           const char* warningText) {
    try {
        BeginTest(srcBlend, srcText, dstBlend, dstText);
        // This setting is not undone. The test that uses it runs last of the four, and
        // ClippingTest draws with full vertex alpha, which multiplying leaves unchanged.
        if (modulateAlpha)
            ThrowOnDXError(testDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
                           "D3DTSS_ALPHAOP, D3DTOP_MODULATE");
        D3DTestImage image(kTextureSize, kTextureSize);
        image.FillRectangle(0, 0, kTextureSize, kTextureSize, firstFill);
        DrawTestImage(image, 0, 0, 0xFFFFFFFFu);
        image.FillRectangle(0, 0, kTextureSize, kTextureSize, secondFill);
        DrawTestImage(image, 0, 0, secondColor);
        testDevice->EndScene();
        ReadBack();
        int mismatches = 0;
        // The squares cover 64 x 64 pixels, so the 10 x 10 corner examined lies well within both.
        const bool alike = result.CountMismatches(expected, mismatches, 10, 10);
        if (mismatches > 0) return SetFailure(failureText);
        if (!alike) return SetWarning(warningText);
        return true;
    } catch (const TestException& e) {
        // The exception may have left the scene open, and an open scene would make the next
        // BeginScene fail. The result is ignored because the scene may equally have ended already,
        // as when ReadBack throws.
        testDevice->EndScene();
        return SetFailure(e.what());
    }
}

void D3DTester::ClippingTest() {
    try {
        BeginTest(D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA,
                  "D3DBLEND_INVSRCALPHA");
        D3DTestImage image(kTextureSize, kTextureSize);
        image.DrawStripes();
        // The picture hangs over the target's upper left corner by two pixels. Two is even, so
        // target column 0 shows picture column 2, again black, and the visible 62 x 62 pixels keep
        // the plain stripe pattern.
        DrawTestImage(image, -2, -2, 0xFFFFFFFFu);
        testDevice->EndScene();
        ReadBack();
        // Wrong stripes give no more than a warning; a failing DirectX call below is a failure.
        if (result.CountStripeMismatches(62, 62, 0, 0) > 0) SetWarning("Clip problem detected.");
    } catch (const TestException& e) {
        testDevice->EndScene();
        SetFailure(e.what());
    }
}

bool D3DTester::RunRenderTests() {
    if (!testDevice) return false;
    // The chain stops at the first failure, whose text is kept. Half-transparent red over blue
    // gives red 128 and blue 127, one step from the expected 0x7F007F. Adding 0x40 to 0x40 gives
    // 0x80, and so does 0x80 at half alpha over 0x40. The fourth test repeats the first with the
    // half alpha coming from the vertex colour. With 16-bit texels alpha 0x80 becomes 136 of 255,
    // giving 136 and 119, a distance of 81 + 64 = 145, which still passes.
    const bool passed =
            RenderTest(D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA,
                       "D3DBLEND_INVSRCALPHA", false, 0xFF0000FF, 0x80FF0000, 0xFFFFFFFF,
                       0x007F007F, "Alpha blend Not Supported", "Alpha blend test not uniform.") &&
            RenderTest(D3DBLEND_ONE, "D3DBLEND_ONE", D3DBLEND_ONE, "D3DBLEND_ONE", false,
                       0xFF404040, 0xFF404040, 0xFFFFFFFF, 0x00808080,
                       "Additive blend not supported.", "Additive blend test not uniform.") &&
            RenderTest(D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_ONE, "D3DBLEND_ONE", false,
                       0xFF404040, 0x80808080, 0xFFFFFFFF, 0x00808080,
                       "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform.") &&
            RenderTest(D3DBLEND_SRCALPHA, "D3DBLEND_SRCALPHA", D3DBLEND_INVSRCALPHA,
                       "D3DBLEND_INVSRCALPHA", true, 0xFF0000FF, 0xFFFF0000, 0x80FFFFFF, 0x007F007F,
                       "AlphaModulated blend not supported.",
                       "AlphaModulated blend test not uniform.");
    if (!passed) return false;
    ClippingTest();
    // ClippingTest returns nothing, so a DirectX failure in it shows up here.
    return failureReason.empty();
}

// ---- Registry cache ------------------------------------------------------------------------------

bool D3DTester::ReadCachedResult() {
    // Assumed fresh until the whole record has proved to match, so each early return below leaves
    // it true.
    freshResult = true;
    if (!cacheKey) return false;
    DWORD version = 0, minimum = 0, recommended = 0;
    // Must stay the same number that WriteCachedResult stores; a record with another version is
    // not used.
    if (!ReadDword(cacheKey, "Version", version) || version != 2) return false;
    // A record made under other memory limits does not count, as its verdict could differ under
    // the present ones.
    if (!ReadDword(cacheKey, "MinVidMemory", minimum) || int(minimum) != minVideoMemory)
        return false;
    if (!ReadDword(cacheKey, "RecVidMemory", recommended) || int(recommended) != recVideoMemory)
        return false;
    GUID stored;
    DWORD type = 0, size = sizeof stored;
    // Ties the record to the adapter identified in this run, so a changed display device makes it
    // invalid.
    if (win32::RegQueryValueExA(cacheKey, "DisplayGUID", nullptr, &type,
                                reinterpret_cast<win32::BYTE*>(&stored), &size) != 0 ||
        type != win32::REG_BINARY || size != sizeof stored || !(stored == deviceGuid))
        return false;
    if (!ReadText(cacheKey, "FailureReason", failureReason) ||
        !ReadText(cacheKey, "Warning", warning))
        return false;
    freshResult = false;
    // True needs both a matching record and an empty failure reason. With a recorded failure the
    // result is false, while freshResult is false too and failureReason holds the old text.
    return failureReason.empty();
}

// Does nothing when the key could not be opened. The value names, types and sizes must match what
// ReadCachedResult demands, or the record is refused at the next run.
void D3DTester::WriteCachedResult() {
    if (!cacheKey) return;
    const DWORD version = 2, minimum = DWORD(minVideoMemory), recommended = DWORD(recVideoMemory);
    auto dword = [&](const char* name, const DWORD& value) {
        win32::RegSetValueExA(cacheKey, name, 0, win32::REG_DWORD,
                              reinterpret_cast<const win32::BYTE*>(&value), sizeof value);
    };
    dword("Version", version);
    dword("MinVidMemory", minimum);
    dword("RecVidMemory", recommended);
    win32::RegSetValueExA(cacheKey, "DisplayGUID", 0, win32::REG_BINARY,
                          reinterpret_cast<const win32::BYTE*>(&deviceGuid), sizeof deviceGuid);
    // The length includes the closing zero, as REG_SZ requires, so an empty reason is stored as
    // one byte and can be told from a missing value.
    win32::RegSetValueExA(cacheKey, "FailureReason", 0, win32::REG_SZ,
                          reinterpret_cast<const win32::BYTE*>(failureReason.c_str()),
                          DWORD(failureReason.size() + 1));
    win32::RegSetValueExA(cacheKey, "Warning", 0, win32::REG_SZ,
                          reinterpret_cast<const win32::BYTE*>(warning.c_str()),
                          DWORD(warning.size() + 1));
}

} // namespace Dovra
