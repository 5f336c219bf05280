// Path choice of every drawing call: the Direct3D renderer for the screen image of a 3D display,
// the locked surface where the image may be drawn in its own layout, the memory pixels otherwise.
// The order of the steps differs per call (when the transparency flags are refreshed, which
// condition sends a call to memory); the steps themselves are DDImagePaths.h.
#include "framework/base/DoubleRect.h"
#include "framework/render/DDImagePaths.h"
#include "framework/render/PixelMath.h"

namespace Dovra {

using namespace ddraw;

void DDImage::BeginDraw(Image* source) {
    // Cleared for each draw, so that FreeMemoryCopiesAfterDraw judges this draw and not an earlier
    // lock.
    surfaceTouched = false;
    if (source) source->drawn = true;
}

// Partial alpha cannot live on a surface, so it goes to memory, as does a forced image. On/off
// transparency goes there too unless the image is colour-keyed and the caller passes plainTrans as
// false. With count3D, images of a 3D display are drawn in memory; its screen image has been sent
// to the renderer before this is asked.
bool DDImage::UseMemoryPath(bool plainTrans, bool count3D) const {
    if (forceMemoryDrawing || hasAlpha) return true;
    if (hasTrans && (plainTrans || !useColorKey)) return true;
    return count3D && display && display->is3D;
}

// A source that is not a MemoryImage, null included, counts as readable, and so does one with no
// pixels. The last resort really performs the read: GetPixels leaves the result in the source, so
// the draw that follows need not read again.
bool DDImage::Readable(Image* source) {
    auto* m = dynamic_cast<MemoryImage*>(source);
    if (!m) return true;
    if (m->pixels || (m->palette && m->indices) || m->nativeAlpha || m->PixelCount() == 0)
        return true;
    return m->GetPixels() != nullptr;
}

bool DDImage::MemoryPathReady(Image* source) {
    // An image of zero size needs no pixels and passes. Otherwise GetPixels brings them into
    // memory now, before the base class draws on them.
    if (PixelCount() > 0 && !GetPixels()) return false;
    return source == nullptr || Readable(source);
}

bool DDImage::IsCursorArea() const {
    return display && (this == display->oldCursorAreaImage || this == display->newCursorAreaImage);
}

bool DDImage::BltIntoSurface(RECT dst, DDImage* source, RECT src) {
    // The surface is unlocked for the blit but lockCount stays as it is, so callers further out
    // still own their accesses. The lock taken again below refills lockedDesc, and they must read
    // the address from there anew, as it may have moved.
    if (lockCount > 0 && surface) surface->Unlock(nullptr);
    IDirectDrawSurface* target = EnsureSurface();
    IDirectDrawSurface* from = source->EnsureSurface();
    if (target && from) {
        DDBLTFX fx;
        fx.dwSize = sizeof(DDBLTFX);
        // A source with transparency relies on the colour key that was set when its surface was
        // built.
        const DWORD flags = DDBLT_WAIT | (source->hasTrans ? DDBLT_KEYSRC : 0);
        // Only a successful blit counts as a touch. The function's result does not tell about the
        // blit; it reports the lock.
        if (target->Blt(&dst, from, &src, flags, &fx) == DD_OK) surfaceTouched = true;
    }
    if (lockCount > 0 && surface) {
        if (surface->Lock(nullptr, &lockedDesc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    }
    return true;
}

// The renderer is the only path here. False tells the caller that the polygon was not drawn and
// has to be filled another way.
bool DDImage::FillPolygon(const IntPoint* vertices, int count, const IntRect& clip,
                          const RgbaColor& color, DrawMode mode, int offsetX, int offsetY) {
    return SentToRenderer([&](D3DInterface& d3d) {
        d3d.FillPolygon(vertices, count, clip, color, mode, offsetX, offsetY);
    });
}

void DDImage::FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode) {
    BeginDraw(nullptr);
    if (SentToRenderer([&](D3DInterface& d3d) { d3d.FillRectangle(rect, color, mode); })) return;
    // The refresh must come before UseMemoryPath, which reads hasAlpha and hasTrans. For an image
    // that has a surface it changes nothing.
    UpdateTransparencyFlags();
    if (DrawnInMemory(UseMemoryPath(false, true), nullptr,
                      [&] { MemoryImage::FillRectangle(rect, color, mode); }))
        return;
    DrawOnSurface(
            mode, [&] { FillRectangleNormal(rect, color); },
            [&] { FillRectangleAdditive(rect, color); });
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                       DrawMode mode) {
    BeginDraw(nullptr);
    if (SentToRenderer([&](D3DInterface& d3d) { d3d.DrawLine(x1, y1, x2, y2, color, mode); }))
        return;
    // plainTrans is true, so a transparent image takes lines in memory even when it is
    // colour-keyed, unlike in FillRectangle.
    if (DrawnInMemory(UseMemoryPath(true, true), nullptr,
                      [&] { MemoryImage::DrawLine(x1, y1, x2, y2, color, mode); }))
        return;
    IntRect axis;
    // A line along an axis is a rectangle, and FillRectangle starts the whole path choice again
    // for it, with its own refresh of the flags.
    if (pixel::AxisLineRect(x1, y1, x2, y2, axis)) {
        FillRectangle(axis, color, mode);
        return;
    }
    UpdateTransparencyFlags();
    DrawOnSurface(
            mode, [&] { DrawLineNormal(x1, y1, x2, y2, color); },
            [&] { DrawLineAdditive(x1, y1, x2, y2, color); });
}

void DDImage::DrawSmoothLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                             DrawMode mode) {
    BeginDraw(nullptr);
    // The renderer gets the same DrawLine call as for a plain line; the two kinds differ on the
    // memory and surface paths.
    if (SentToRenderer([&](D3DInterface& d3d) { d3d.DrawLine(x1, y1, x2, y2, color, mode); }))
        return;
    if (DrawnInMemory(UseMemoryPath(true, true), nullptr,
                      [&] { MemoryImage::DrawSmoothLine(x1, y1, x2, y2, color, mode); }))
        return;
    IntRect axis;
    // Axis lines are handed over here too, so the smooth surface bodies see just the lines
    // AxisLineRect turns down.
    if (pixel::AxisLineRect(x1, y1, x2, y2, axis)) {
        FillRectangle(axis, color, mode);
        return;
    }
    UpdateTransparencyFlags();
    DrawOnSurface(
            mode, [&] { DrawSmoothLineNormal(x1, y1, x2, y2, color); },
            [&] { DrawSmoothLineAdditive(x1, y1, x2, y2, color); });
}

void DDImage::DrawImage(Image* source, int x, int y, const IntRect& sourceRect,
                        const RgbaColor& color, DrawMode mode) {
    BeginDraw(source);
    UpdateTransparencyFlags();
    if (DrawsThrough3D()) {
        // An opaque, untinted surface image is copied by the display itself.
        auto* src = dynamic_cast<DDImage*>(source);
        // The display's blit copies rectangle to rectangle and knows nothing of the renderer's
        // transform, so an active transform rules the shortcut out.
        const bool transformed = display->d3d && display->d3d->HasTransform();
        // The source must already have a surface; none is built for the shortcut. On/off
        // transparency passes this test, since BltIntoSurface then asks for a keyed blit. A tint
        // or additive mode needs the renderer.
        if (src && src->surface && !transformed && mode == DrawMode::Normal &&
            color == RgbaColor::White && !src->hasAlpha) {
            // Right and bottom are exclusive, and both rectangles have the same size, so nothing
            // is stretched: x 10 with a width of 32 ends at 42.
            RECT dst{x, y, x + sourceRect.width, y + sourceRect.height};
            RECT from{sourceRect.x, sourceRect.y, sourceRect.x + sourceRect.width,
                      sourceRect.y + sourceRect.height};
            BltIntoSurface(dst, src, from);
            return;
        }
    }
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawImage(source, float(x), float(y), sourceRect, color, mode, false);
        }))
        return;
    // The cursor area images are exempt from the is3D condition, so even on a 3D display they can
    // be drawn on their surfaces.
    if (DrawnInMemory(UseMemoryPath(false, !IsCursorArea()), source,
                      [&] { MemoryImage::DrawImage(source, x, y, sourceRect, color, mode); }))
        return;
    DrawOnSurface(
            mode, [&] { DrawImageNormal(source, x, y, sourceRect, color); },
            [&] { DrawImageAdditive(source, x, y, sourceRect, color); });
}

void DDImage::DrawImageFloat(Image* source, float x, float y, const IntRect& sourceRect,
                             const IntRect& clip, const RgbaColor& color, DrawMode mode) {
    if (source) source->drawn = true;
    // The renderer takes a part wholly inside the clip rectangle as it is and clips one that
    // crosses it; one outside draws nothing. Without a renderer the rotated blit draws it.
    if (SentToRenderer([&](D3DInterface& d3d) {
            const DoubleRect dest(x, y, sourceRect.width, sourceRect.height);
            const DoubleRect overlap =
                    dest.OverlapWith(DoubleRect(clip.x, clip.y, clip.width, clip.height));
            // An overlap as large as the destination means the part lies wholly inside. At x 10
            // with width 32, a clip ending at 50 leaves 32 and draws plainly, while one ending at
            // 40 leaves 30 and takes the clipped call.
            if (overlap.width == dest.width && overlap.height == dest.height)
                d3d.DrawImage(source, x, y, sourceRect, color, mode, true);
            else if (overlap.width != 0.0 && overlap.height != 0.0)
                d3d.DrawImageClipped(source, x, y, sourceRect, clip, color, mode);
        }))
        return;
    // Angle 0 makes the rotated blit a plain one at a fractional position, which keeps x and y
    // unrounded and applies the clip.
    DrawImageRotated(source, x, y, sourceRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void DDImage::DrawImageTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                                   const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                   const IntRect& sourceRect, bool bilinear) {
    BeginDraw(source);
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawImageTransformed(source, clip, color, mode, sourceRect, matrix, bilinear, x, y,
                                     false);
        }))
        return;
    // An image with partial alpha never gets a surface; it is drawn in memory rather than not at all.
    if (DrawnInMemory(hasAlpha && !surface, source, [&] {
            MemoryImage::DrawImageTransformed(source, x, y, matrix, clip, color, mode, sourceRect,
                                              bilinear);
        }))
        return;
    // The result needs no test here: BeginSurfaceAccess asks for the surface again and fails when
    // there is none.
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    // The format comes from lockedDesc, so it is asked for after the lock. For 0 the drawing is
    // skipped, but EndSurfaceAccess must still run to balance the access.
    const int format = LockedPixelFormat();
    if (format != 0)
        DrawTransformedToBits(source, x, y, matrix, clip, color, mode, sourceRect,
                              lockedDesc.lpSurface, lockedDesc.lPitch, format, bilinear);
    EndSurfaceAccess();
    // The surface now holds the newer picture, so older memory copies must not be returned by a
    // later GetPixels.
    FreeMemoryCopiesAfterDraw();
}

void DDImage::DrawTexturedTriangles(Image* texture, const TriangleVertex (*triangles)[3], int count,
                                    const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                    float offsetX, float offsetY, bool bilinear) {
    BeginDraw(texture);
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawTexturedTriangles(triangles, count, color, mode, texture, offsetX, offsetY,
                                      bilinear);
        }))
        return;
    // As in DrawImageTransformed, memory is chosen just for partial alpha without a surface.
    // UseMemoryPath is not asked, so neither on/off transparency nor a 3D display sends the call
    // there.
    if (DrawnInMemory(hasAlpha && !surface, texture, [&] {
            MemoryImage::DrawTexturedTriangles(texture, triangles, count, clip, color, mode,
                                               offsetX, offsetY, bilinear);
        }))
        return;
    EnsureSurface();
    // On failure nothing was locked, so returning without EndSurfaceAccess keeps the count right.
    if (!BeginSurfaceAccess()) return;
    const int format = LockedPixelFormat();
    if (format != 0)
        DrawTrianglesToBits(texture, triangles, count, clip, color, mode, lockedDesc.lpSurface,
                            lockedDesc.lPitch, format, offsetX, offsetY, bilinear);
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

// There is no memory step in this call: what the renderer does not take goes to DrawOnSurface,
// with the mode choosing between the normal and additive bodies.
void DDImage::DrawImageMirrored(Image* source, int x, int y, const IntRect& sourceRect,
                                const RgbaColor& color, DrawMode mode) {
    BeginDraw(nullptr);
    UpdateTransparencyFlags();
    if (SentToRenderer([&](D3DInterface& d3d) {
            d3d.DrawImageMirrored(source, float(x), float(y), sourceRect, color, mode, false);
        }))
        return;
    DrawOnSurface(
            mode, [&] { DrawImageMirroredNormal(source, x, y, sourceRect, color); },
            [&] { DrawImageMirroredAdditive(source, x, y, sourceRect, color); });
}

} // namespace Dovra
