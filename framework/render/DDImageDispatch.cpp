// Path choice of every drawing call: the Direct3D renderer for the screen image of a 3D display,
// the locked surface where the image may be drawn in its own layout, the memory pixels otherwise.
#include <algorithm>

#include "framework/base/DoubleRect.h"
#include "framework/render/D3DInterface.h"
#include "framework/render/DDImage.h"
#include "framework/render/DDInterface.h"

namespace Dovra {

using namespace ddraw;

bool DDImage::UseMemoryPath(bool plainTrans, bool count3D) const {
    if (forceMemoryDrawing || hasAlpha) return true;
    if (hasTrans && (plainTrans || !useColorKey)) return true;
    return count3D && display && display->is3D;
}

bool DDImage::Readable(Image* source) {
    auto* m = dynamic_cast<MemoryImage*>(source);
    if (!m) return true;
    if (m->pixels || (m->palette && m->indices) || m->nativeAlpha || m->PixelCount() == 0)
        return true;
    return m->GetPixels() != nullptr;
}

bool DDImage::MemoryPathReady(Image* source) {
    if (PixelCount() > 0 && !GetPixels()) return false;
    return source == nullptr || Readable(source);
}

bool DDImage::IsCursorArea() const {
    return display && (this == display->oldCursorAreaImage || this == display->newCursorAreaImage);
}

bool DDImage::BltIntoSurface(RECT dst, DDImage* source, RECT src) {
    if (lockCount > 0 && surface) surface->Unlock(nullptr);
    IDirectDrawSurface* target = EnsureSurface();
    IDirectDrawSurface* from = source->EnsureSurface();
    if (target && from) {
        DDBLTFX fx;
        fx.dwSize = sizeof(DDBLTFX);
        const DWORD flags = DDBLT_WAIT | (source->hasTrans ? DDBLT_KEYSRC : 0);
        if (target->Blt(&dst, from, &src, flags, &fx) == DD_OK) surfaceTouched = true;
    }
    if (lockCount > 0 && surface) {
        if (surface->Lock(nullptr, &lockedDesc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
    }
    return true;
}

bool DDImage::FillPolygon(const IntPoint* vertices, int count, const IntRect& clip,
                          const RgbaColor& color, DrawMode mode, int offsetX, int offsetY) {
    if (DrawsThrough3D()) {
        if (display->d3d)
            display->d3d->FillPolygon(vertices, count, clip, color, mode, offsetX, offsetY);
        return true;
    }
    return false;
}

void DDImage::FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode) {
    surfaceTouched = false;
    if (DrawsThrough3D()) {
        if (display->d3d) display->d3d->FillRectangle(rect, color, mode);
        return;
    }
    UpdateTransparencyFlags();
    if (UseMemoryPath(false, true)) {
        if (!MemoryPathReady(nullptr)) return;
        MemoryImage::FillRectangle(rect, color, mode);
        return;
    }
    if (mode == DrawMode::Normal)
        FillRectangleNormal(rect, color);
    else if (mode == DrawMode::Additive)
        FillRectangleAdditive(rect, color);
    FreeMemoryCopiesAfterDraw();
}

namespace {

// Horizontal and vertical lines are rectangle fills; true when the line was one.
template <class Fill>
bool AxisLine(double x1, double y1, double x2, double y2, Fill fill) {
    if (y1 == y2) {
        const int left = int(std::min(x1, x2));
        fill(IntRect(left, int(y1), int(std::max(x1, x2)) - left + 1, int(y2 - y1 + 1.0)));
        return true;
    }
    if (x1 == x2) {
        const int top = int(std::min(y1, y2));
        fill(IntRect(int(x1), top, int(x2 - x1 + 1.0), int(std::max(y1, y2)) - top + 1));
        return true;
    }
    return false;
}

} // namespace

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                       DrawMode mode) {
    surfaceTouched = false;
    if (DrawsThrough3D()) {
        if (display->d3d) display->d3d->DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    if (UseMemoryPath(true, true)) {
        if (!MemoryPathReady(nullptr)) return;
        MemoryImage::DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    if (AxisLine(x1, y1, x2, y2, [&](const IntRect& r) { FillRectangle(r, color, mode); })) return;
    UpdateTransparencyFlags();
    if (mode == DrawMode::Normal)
        DrawLineNormal(x1, y1, x2, y2, color);
    else if (mode == DrawMode::Additive)
        DrawLineAdditive(x1, y1, x2, y2, color);
    FreeMemoryCopiesAfterDraw();
}

void DDImage::DrawSmoothLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                             DrawMode mode) {
    surfaceTouched = false;
    if (DrawsThrough3D()) {
        if (display->d3d) display->d3d->DrawLine(x1, y1, x2, y2, color, mode);
        return;
    }
    if (UseMemoryPath(true, true)) {
        if (!MemoryPathReady(nullptr)) return;
        MemoryImage::DrawSmoothLine(x1, y1, x2, y2, color, mode);
        return;
    }
    if (AxisLine(x1, y1, x2, y2, [&](const IntRect& r) { FillRectangle(r, color, mode); })) return;
    UpdateTransparencyFlags();
    if (mode == DrawMode::Normal)
        DrawSmoothLineNormal(x1, y1, x2, y2, color);
    else if (mode == DrawMode::Additive)
        DrawSmoothLineAdditive(x1, y1, x2, y2, color);
    FreeMemoryCopiesAfterDraw();
}

void DDImage::DrawImage(Image* source, int x, int y, const IntRect& sourceRect,
                        const RgbaColor& color, DrawMode mode) {
    surfaceTouched = false;
    UpdateTransparencyFlags();
    if (source) source->drawn = true;
    if (DrawsThrough3D()) {
        auto* src = dynamic_cast<DDImage*>(source);
        const bool transformed = display->d3d && display->d3d->HasTransform();
        if (src && src->surface && !transformed && mode == DrawMode::Normal &&
            color == RgbaColor::White && !src->hasAlpha) {
            RECT dst{x, y, x + sourceRect.width, y + sourceRect.height};
            RECT from{sourceRect.x, sourceRect.y, sourceRect.x + sourceRect.width,
                      sourceRect.y + sourceRect.height};
            BltIntoSurface(dst, src, from);
            return;
        }
        if (display->d3d)
            display->d3d->DrawImage(source, float(x), float(y), sourceRect, color, mode, false);
        return;
    }
    if (UseMemoryPath(false, !IsCursorArea())) {
        if (!MemoryPathReady(source)) return;
        MemoryImage::DrawImage(source, x, y, sourceRect, color, mode);
        return;
    }
    if (mode == DrawMode::Normal)
        DrawImageNormal(source, x, y, sourceRect, color);
    else if (mode == DrawMode::Additive)
        DrawImageAdditive(source, x, y, sourceRect, color);
    FreeMemoryCopiesAfterDraw();
}

void DDImage::DrawImageFloat(Image* source, float x, float y, const IntRect& sourceRect,
                             const IntRect& clip, const RgbaColor& color, DrawMode mode) {
    if (source) source->drawn = true;
    if (DrawsThrough3D()) {
        const DoubleRect dest(x, y, sourceRect.width, sourceRect.height);
        const DoubleRect overlap =
                dest.OverlapWith(DoubleRect(clip.x, clip.y, clip.width, clip.height));
        if (!display->d3d) return;
        if (overlap.width == dest.width && overlap.height == dest.height)
            display->d3d->DrawImage(source, x, y, sourceRect, color, mode, true);
        else if (overlap.width != 0.0 && overlap.height != 0.0)
            display->d3d->DrawImageClipped(source, x, y, sourceRect, clip, color, mode);
        return;
    }
    DrawImageRotated(source, x, y, sourceRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void DDImage::DrawImageTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                                   const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                   const IntRect& sourceRect, bool bilinear) {
    surfaceTouched = false;
    if (source) source->drawn = true;
    if (DrawsThrough3D()) {
        if (display->d3d)
            display->d3d->DrawImageTransformed(source, clip, color, mode, sourceRect, matrix,
                                               bilinear, x, y, false);
        return;
    }
    // An image with partial alpha never gets a surface; it is drawn in memory rather than not at all.
    if (hasAlpha && !surface) {
        if (!MemoryPathReady(source)) return;
        MemoryImage::DrawImageTransformed(source, x, y, matrix, clip, color, mode, sourceRect,
                                          bilinear);
        return;
    }
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    const int format = LockedPixelFormat();
    if (format != 0)
        DrawTransformedToBits(source, x, y, matrix, clip, color, mode, sourceRect,
                              lockedDesc.lpSurface, lockedDesc.lPitch, format, bilinear);
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

void DDImage::DrawTexturedTriangles(Image* texture, const TriangleVertex (*triangles)[3], int count,
                                    const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                    float offsetX, float offsetY, bool bilinear) {
    surfaceTouched = false;
    if (texture) texture->drawn = true;
    if (DrawsThrough3D()) {
        if (display->d3d)
            display->d3d->DrawTexturedTriangles(triangles, count, color, mode, texture, offsetX,
                                                offsetY, bilinear);
        return;
    }
    if (hasAlpha && !surface) {
        if (!MemoryPathReady(texture)) return;
        MemoryImage::DrawTexturedTriangles(texture, triangles, count, clip, color, mode, offsetX,
                                           offsetY, bilinear);
        return;
    }
    EnsureSurface();
    if (!BeginSurfaceAccess()) return;
    const int format = LockedPixelFormat();
    if (format != 0)
        DrawTrianglesToBits(texture, triangles, count, clip, color, mode, lockedDesc.lpSurface,
                            lockedDesc.lPitch, format, offsetX, offsetY, bilinear);
    EndSurfaceAccess();
    FreeMemoryCopiesAfterDraw();
}

void DDImage::DrawImageMirrored(Image* source, int x, int y, const IntRect& sourceRect,
                                const RgbaColor& color, DrawMode mode) {
    surfaceTouched = false;
    UpdateTransparencyFlags();
    if (DrawsThrough3D()) {
        if (display->d3d)
            display->d3d->DrawImageMirrored(source, float(x), float(y), sourceRect, color, mode,
                                            false);
        return;
    }
    if (mode == DrawMode::Normal)
        DrawImageMirroredNormal(source, x, y, sourceRect, color);
    else if (mode == DrawMode::Additive)
        DrawImageMirroredAdditive(source, x, y, sourceRect, color);
    FreeMemoryCopiesAfterDraw();
}

} // namespace Dovra
