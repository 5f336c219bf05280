#pragma once
// An engine object for scene tests and the scene benchmark (never initialised: no window, no
// threads) with a display on the headless desktop, whose shared images are sprite sheets drawn in
// memory from their file names.
//
// Sprite sheets: an image file whose name contains "big" holds ten 40 x 40 frames side by side,
// any other ten 20 x 20 frames; a name containing "missing" cannot be loaded. Frame i has its own
// opaque colour (SheetColor), a white 5 x 5 mark at its top-left corner (so mirroring shows) and
// a half-transparent right-most column of 4 pixels (so blending shows).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/QCEngine.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/host/HeadlessHost.h"

namespace enginetest {

inline uint32_t SheetColor(int frame) {
    return 0xFF000000u | uint32_t(40 + frame * 20) << 16 | uint32_t(200 - frame * 15) << 8 |
           uint32_t(60 + frame * 10);
}

class SceneEngine : public QCEngine {
public:
    SceneEngine() { windowedMode = true; }

    std::unique_ptr<Dovra::DDImage> LoadImageFile(const std::string& path, bool) override {
        ++loads[path];
        if (path.find("missing") != std::string::npos) {
            return nullptr;
        }
        const int size = path.find("big") != std::string::npos ? 40 : 20;
        const int width = size * 10;
        std::vector<uint32_t> pixels(static_cast<size_t>(width * size));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < width; ++x) {
                const int fx = x % size;
                uint32_t pixel = SheetColor(x / size);
                if (fx < 5 && y < 5) {
                    pixel = 0xFFFFFFFFu;
                } else if (fx >= size - 4) {
                    pixel = (pixel & 0x00FFFFFFu) | 0x80000000u;
                }
                pixels[static_cast<size_t>(y * width + x)] = pixel;
            }
        }
        auto image = std::make_unique<Dovra::DDImage>(display);
        image->path = path;
        image->SetPixels(pixels.data(), width, size, true);
        return image;
    }

    // A display without a window on the headless desktop, 32 bits X8R8G8B8: images made for it
    // have every drawing path, the mirrored ones too. The engine deletes it after its images.
    bool StartDisplay() {
        host::HeadlessHost* host = host::Headless();
        host->Reset();
        host::DesktopMode mode;
        mode.width = 800;
        mode.height = 600;
        mode.bitsPerPixel = 32;
        mode.refreshRate = 60;
        host->SetDesktop(mode, false);
        void* directDraw = nullptr;
        if (ddraw::DirectDrawCreateEx(nullptr, &directDraw, ddraw::IID_IDirectDraw7, nullptr) !=
            ddraw::DD_OK) {
            return false;
        }
        display = new Dovra::DDInterface(this);
        display->directDraw7 = ddraw::ComPtr<ddraw::IDirectDraw7>::Adopt(
                static_cast<ddraw::DirectDraw*>(directDraw));
        display->is3D = false;
        display->bitsPerPixel = 32;
        display->redMask = 0xFF0000;
        display->greenMask = 0x00FF00;
        display->blueMask = 0x0000FF;
        display->redShift = 16;
        display->greenShift = 8;
        display->blueShift = 0;
        display->redBits = display->greenBits = display->blueBits = 8;
        std::vector<int> clamp(511);
        for (int i = 0; i < 511; ++i) clamp[size_t(i)] = i < 255 ? i : 255;
        display->redClamp = display->greenClamp = display->blueClamp = clamp;
        return true;
    }

    // A black 32-bit picture for this display.
    std::unique_ptr<Dovra::DDImage> Screen(int width, int height) {
        auto screen = std::make_unique<Dovra::DDImage>(display);
        std::vector<uint32_t> black(static_cast<size_t>(width * height), 0xFF000000u);
        screen->SetPixels(black.data(), width, height, true);
        return screen;
    }

    std::map<std::string, int> loads;
};

} // namespace enginetest
