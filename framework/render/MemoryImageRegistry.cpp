// The memory image's ties to its registry: the live-image set, the display layout, 3D rendering
// (textures belong to the renderer that made them, which also drops them).
// Without a registry (a bare tool or test process) an image stands alone: it registers nowhere
// and packs for a 32-bit display.
#include "framework/render/D3DInterface.h"
#include "framework/render/D3DTextureFormat.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/LiveImageRegistry.h"
#include "framework/render/MemoryImage.h"
#include "framework/render/NativeDisplay.h"

namespace Dovra {

LiveImageRegistry* CurrentImageRegistry = nullptr;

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

const NativeDisplay* MemoryImage::AppDisplay() const {
    // A display that has not read its pixel layout yet has all fields 0.
    const NativeDisplay* display = registry ? registry->LiveImageDisplay() : nullptr;
    if (display && display->bitsPerPixel != 0) return display;
    return &Default32BitLayout();
}

void MemoryImage::RegisterLive() {
    if (registry) registry->AddLiveImage(this);
}

void MemoryImage::UnregisterLive() {
    if (registry) registry->RemoveLiveImage(this);
    // The renderer that made the textures drops them with the record; the picture goes with the
    // image, so nothing is read back.
    if (textureRecord) textureRecord->owner->RemoveImageTexture(this);
}

bool MemoryImage::AppUses3D() const { return registry && registry->Uses3DRendering(); }

bool MemoryImage::ReadTexturesBack(uint32_t* into) {
    return textureRecord && textureRecord->owner->ReadTexturePixels(this, into);
}

void MemoryImage::FreeTexture() {
    if (!textureRecord) return;
    // The textures may be the only copy of the picture.
    if (pixelsInTextures) GetPixels();
    textureRecord->owner->RemoveImageTexture(this);
}

void MemoryImage::LeavePixelsToTextures() {
    // Palettised and volatile images keep their own form; an image read off the main thread
    // keeps its array, which a read-back there would race with the renderer for.
    if (!pixels || indices || palette || isVolatile || keepsPixels || !textureRecord) return;
    const ImageTextureTiles& tiles = *textureRecord;
    if (tiles.format != kTextureA8R8G8B8 || tiles.version != changeCount || tiles.width != width ||
        tiles.height != height)
        return;
    pixels.reset();
    pixelsInTextures = true;
}

} // namespace Dovra
