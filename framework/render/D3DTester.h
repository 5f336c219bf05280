#pragma once
// The hardware 3D test: decides whether the adapter's Direct3D is trusted. It identifies the
// adapter and its driver, checks video memory, the lists of known-bad ("vhwb.dat") and known-good
// ("vhw.dat") adapters and the texture formats, then renders five small scenes into a 100 × 100
// surface, reads them back and compares them with the expected colours. The verdict is two
// texts: a failure reason (not empty: Direct3D must not be used) and a warning (not empty:
// Direct3D works but is not advised), and whether the verdict is fresh.
//
// Rules kept here:
//  - Every failing DirectX step becomes the failure "DXError - <step>: <NAME>" and ends the run;
//    a later text of the same kind replaces an earlier one; warnings never stop the run.
//  - A render test compares the 10 × 10 pixels at the top left by the sum of squared differences
//    of red, green and blue: more than 768 fails; equal to the expected colour within that but not
//    all alike warns.
//  - The registry cache is only used when useRegistryCache is set, which nothing does.
//  - During demo playback nothing is created: the demo supplies the verdict.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/ddraw/ComPtr.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/Direct3DDevice.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Types.h"

namespace Dovra {

// Pixels of a test picture, 0xAARRGGBB.
class D3DTestImage {
public:
    D3DTestImage() = default;
    D3DTestImage(int w, int h) { Resize(w, h); }
    virtual ~D3DTestImage() = default;

    void Resize(int w, int h);
    void FillRectangle(int x, int y, int w, int h, uint32_t value);
    // Even columns 0xFF000000, odd columns 0xFFFFFFFF.
    void DrawStripes();
    static int ColorDistance(uint32_t a, uint32_t b);
    // Counts the pixels of the top-left w × h area farther than 768 from expected; returns whether
    // they all equal the area's first pixel.
    bool CountMismatches(uint32_t expected, int& mismatches, int w, int h) const;
    // Pixels of the area at (x, y) farther than 768 from black in even and white in odd columns
    // (the parity counted from the area's left edge).
    int CountStripeMismatches(int w, int h, int x, int y) const;

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// The test textures are A8R8G8B8 (true) or A4R4G4B4 (false).
extern bool TestUses8888;

class D3DTester {
public:
    class TestException : public std::exception {
    public:
        explicit TestException(std::string message) : message_(std::move(message)) {}
        const char* what() const noexcept override { return message_.c_str(); }

    private:
        std::string message_;
    };

    // What the test asks of the application, given by the display that runs it.
    struct Environment {
        std::function<bool()> playingDemo;
        std::function<void(std::string&)> demoSyncString;
        std::function<void(bool&)> demoSyncBool;
        std::string registryKey; // the application's key, for the cache
    };

    D3DTester() = default;
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void SetVideoMemoryThresholds(int minimumMB, int recommendedMB);
    virtual void Run(win32::HWND window, ddraw::IDirectDraw7* directDraw7);
    bool CheckSystem(win32::HWND window, ddraw::IDirectDraw7* directDraw7);
    bool RunRenderTests();
    bool SetFailure(const std::string& text);
    bool SetWarning(const std::string& text);
    void ReleaseObjects();
    bool IsCardSupported(const std::string& adapterDescription);
    bool ReadCachedResult();
    void WriteCachedResult();

    Environment environment;
    ddraw::ComPtr<ddraw::IDirectDraw7> testDirectDraw;
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> testTarget;
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> testTexture;
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> spareTexture;
    ddraw::ComPtr<ddraw::IDirect3D7> testDirect3D;
    ddraw::ComPtr<ddraw::IDirect3DDevice7> testDevice;
    win32::HKEY cacheKey = nullptr;
    ddraw::GUID deviceGuid;
    std::string driverName;
    std::string description;
    D3DTestImage result;
    std::string failureReason;
    std::string warning;
    int minVideoMemory = 0;
    int recVideoMemory = 0;
    bool useRegistryCache = false;
    bool saveCache = false;
    bool freshResult = false;
    int driverYear = 0;

private:
    // One render test: the states, the two fills, the read-back and the comparison.
    bool RenderTest(ddraw::DWORD srcBlend, const char* srcText, ddraw::DWORD dstBlend,
                    const char* dstText, bool modulateAlpha, uint32_t firstFill,
                    uint32_t secondFill, uint32_t secondColor, uint32_t expected,
                    const char* failureText, const char* warningText);
    void ClippingTest();
    void BeginTest(ddraw::DWORD srcBlend, const char* srcText, ddraw::DWORD dstBlend,
                   const char* dstText);
    void DrawTestImage(const D3DTestImage& image, int x, int y, uint32_t color);
    void ReadBack();
    void ReadDriverYear();
};

// Throws D3DTester::TestException "DXError - <step>: <NAME>" on a failed result.
void ThrowOnDXError(ddraw::HRESULT result, const char* step);
// The adapter identifier through the Direct3D 8 library; false when it is absent (always here).
bool ProbeDirect3D8(ddraw::GUID& guid, std::string& driver, std::string& description);

} // namespace Dovra
