// The memory image's ties to the application: the live-image set, the display layout, 3D
// rendering. Without an application object (a bare tool or test process) an image stands alone:
// it registers nowhere and packs for a 32-bit display.
#include "framework/render/MemoryImage.h"

#include "framework/core/DovraAppBase.h"
#include "framework/render/DDInterface.h"
#include "framework/render/NativeDisplay.h"

namespace Dovra {

namespace {

const NativeDisplay& Default32BitLayout() {
    static const NativeDisplay layout = [] {
        NativeDisplay d;
        d.bitsPerPixel = 32;
        d.redMask = 0xFF0000;
        d.greenMask = 0x00FF00;
        d.blueMask = 0x0000FF;
        d.redBits = d.greenBits = d.blueBits = 8;
        d.redShift = 16;
        d.greenShift = 8;
        d.blueShift = 0;
        return d;
    }();
    return layout;
}

} // namespace

DovraAppBase* MemoryImage::CurrentApp() { return AppInstance; }

const NativeDisplay* MemoryImage::AppDisplay() const {
    // A display that has not read its pixel layout yet has all fields 0.
    if (app && app->display && app->display->bitsPerPixel != 0) return app->display;
    return &Default32BitLayout();
}

void MemoryImage::RegisterLive() {
    if (app) app->AddLiveImage(this);
}

void MemoryImage::UnregisterLive() {
    if (app) app->RemoveLiveImage(this);
    textureRecord = nullptr;
}

bool MemoryImage::AppUses3D() const { return app && app->Uses3DRendering(); }

bool MemoryImage::ReadTexturesBack(uint32_t*) { return false; }

void MemoryImage::FreeTexture() {}

} // namespace Dovra
