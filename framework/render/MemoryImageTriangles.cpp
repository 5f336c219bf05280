// RasterizeTriangleStrip: the MemoryImage side of the strip driver.
#include "framework/render/MemoryImageTriangles.h"

#include "framework/base/IntRect.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/MemoryImage.h"
#include "framework/swtri/TriangleStripDriver.h"

namespace Dovra {

void RasterizeTriangleStrip(const TriangleVertex* vertices, int count, MemoryImage* texture,
                            const RgbaColor& color,
                            int /*drawMode: software triangles have no additive store*/,
                            const IntRect& clip, void* destBits, int destPitchBytes,
                            int pixelFormat, bool bilinear, bool vertexColors) {
    // Too few vertices return before the texture is touched, so its flags and pixels are left as
    // they were.
    if (count < 3) {
        return;
    }
    StripTexture strip;
    if (texture) {
        // Has to run before hasAlpha and hasTrans are copied, because the strip keeps its own
        // copies and would carry stale flags.
        texture->UpdateTransparencyFlags();
        strip.width = texture->Width();
        strip.height = texture->Height();
        strip.hasAlpha = texture->hasAlpha;
        strip.hasTrans = texture->hasTrans;
        // A texture without area is still passed on, but with a null pixel pointer.
        strip.pixels = (strip.width > 0 && strip.height > 0) ? texture->GetPixels() : nullptr;
    }
    const SpanColor spanColor{color.alpha, color.red, color.green, color.blue};
    const StripClip stripClip{clip.x, clip.y, clip.width, clip.height};
    // No texture is passed as a null strip, which is distinct from a strip with null pixels. The
    // clip goes through unchanged, so the caller must keep it inside the destination.
    RasterizeTriangleStripBits(vertices, count, texture ? &strip : nullptr, spanColor, stripClip,
                               destBits, destPitchBytes, pixelFormat, bilinear, vertexColors);
}

} // namespace Dovra
