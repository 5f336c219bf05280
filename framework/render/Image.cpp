/*
 * Provides copying for the image base and the default behaviour of its drawing operations.
 * Outlines and spans are built from FillRectangle, so a class that overrides that one call gets
 * both working; the remaining operations have empty bodies or, for polygons, just return false.
 * The animation is held by a raw pointer that each image deletes for itself.
 */
#include "framework/render/Image.h"

namespace Dovra {

// The animation is duplicated because two images sharing one would both delete it.
Image::Image(const Image& other)
    : width(other.width), height(other.height), rows(other.rows), cols(other.cols),
      animation(other.animation ? new AnimationInfo(*other.animation) : nullptr) {}

Image::~Image() { delete animation; }

void Image::CopyAttributesFrom(const Image& other) {
    // Copying onto itself must stop here: the animation is deleted below before the other's is
    // read, and here they would be the same object.
    if (&other == this) return;
    rows = other.rows;
    cols = other.cols;
    delete animation;
    animation = other.animation ? new AnimationInfo(*other.animation) : nullptr;
}

bool Image::FillPolygon(const IntPoint*, int, const IntRect&, const RgbaColor&, DrawMode, int,
                        int) {
    return false;
}

void Image::FillRectangle(const IntRect&, const RgbaColor&, DrawMode) {}

// A 4 by 3 rectangle covers 5 by 4 pixels: two rows of 5 and two sides of 2 between them, so
// corners are filled once.
void Image::DrawRectangleOutline(const IntRect& r, const RgbaColor& color, DrawMode mode) {
    FillRectangle(IntRect(r.x, r.y, r.width + 1, 1), color, mode);
    FillRectangle(IntRect(r.x, r.y + r.height, r.width + 1, 1), color, mode);
    FillRectangle(IntRect(r.x, r.y + 1, 1, r.height - 1), color, mode);
    FillRectangle(IntRect(r.x + r.width, r.y + 1, 1, r.height - 1), color, mode);
}

void Image::ClearRectangle(const IntRect&) {}
void Image::DrawLine(double, double, double, double, const RgbaColor&, DrawMode) {}
void Image::DrawSmoothLine(double, double, double, double, const RgbaColor&, DrawMode) {}

// There is no clip parameter, so spans are passed on as given. A count of 0 draws nothing.
void Image::FillSpans(const FillSpan* spans, int count, const RgbaColor& color, DrawMode mode) {
    for (int i = 0; i < count; ++i)
        FillRectangle(IntRect(spans[i].x, spans[i].y, spans[i].width, 1), color, mode);
}

void Image::FillCoveredSpans(const FillSpan*, int, const RgbaColor&, DrawMode, const uint8_t*, int,
                             int, int, int) {}
void Image::DrawImage(Image*, int, int, const IntRect&, const RgbaColor&, DrawMode) {}
void Image::DrawImageFloat(Image*, float, float, const IntRect&, const IntRect&, const RgbaColor&,
                           DrawMode) {}
void Image::DrawImageRotated(Image*, float, float, const IntRect&, const IntRect&, const RgbaColor&,
                             DrawMode, double, float, float) {}
void Image::DrawImageScaled(Image*, const IntRect&, const IntRect&, const IntRect&,
                            const RgbaColor&, DrawMode, bool) {}
void Image::DrawImageTransformed(Image*, float, float, const Matrix3x3&, const IntRect&,
                                 const RgbaColor&, DrawMode, const IntRect&, bool) {}
void Image::DrawTexturedTriangles(Image*, const TriangleVertex (*)[3], int, const IntRect&,
                                  const RgbaColor&, DrawMode, float, float, bool) {}
void Image::DrawImageMirrored(Image*, int, int, const IntRect&, const RgbaColor&, DrawMode) {}
void Image::DrawImageScaledMirrored(Image*, const IntRect&, const IntRect&, const IntRect&,
                                    const RgbaColor&, DrawMode, bool) {}

} // namespace Dovra
