#pragma once
// The base of every drawable image: path, size, cel grid, animation, and the drawing operations
// through which Graphics and the fonts draw. The base draws nothing; the pixel-holding classes
// override what they support.

#include <memory>
#include <string>

#include "framework/base/IntPoint.h"
#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/AnimationInfo.h"
#include "framework/render/DrawMode.h"
#include "framework/swtri/TriangleRasterizer.h"

namespace Dovra {

// Pixels x .. x + width - 1 of row y.
struct FillSpan {
    int y = 0;
    int x = 0;
    int width = 0;
};

class Image {
public:
    bool drawn = false; // set by every draw that reads this image as its source
    std::string path;   // the file it was loaded from
    int width = 0;
    int height = 0;
    int rows = 1; // cel grid
    int cols = 1;
    AnimationInfo* animation = nullptr; // owned

    Image() = default;
    // Copies size, cel grid and a deep copy of the animation; path empty, drawn false.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int Width() const { return width; }
    int Height() const { return height; }

    // Rows, cols and a deep copy of the other's animation (or none).
    void CopyAttributesFrom(const Image& other);

    virtual bool FillPolygon(const IntPoint* vertices, int count, const IntRect& clip,
                             const RgbaColor& color, DrawMode mode, int offsetX, int offsetY);
    virtual void FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode);
    // Covers width + 1 by height + 1 pixels with four fills.
    virtual void DrawRectangleOutline(const IntRect& rect, const RgbaColor& color, DrawMode mode);
    virtual void ClearRectangle(const IntRect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                          DrawMode mode);
    virtual void DrawSmoothLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                                DrawMode mode);
    // One FillRectangle per span.
    virtual void FillSpans(const FillSpan* spans, int count, const RgbaColor& color, DrawMode mode);
    virtual void FillCoveredSpans(const FillSpan* spans, int count, const RgbaColor& color,
                                  DrawMode mode, const uint8_t* coverage, int coverageX,
                                  int coverageY, int coveragePitch, int unused);
    virtual void DrawImage(Image* source, int x, int y, const IntRect& sourceRect,
                           const RgbaColor& color, DrawMode mode);
    virtual void DrawImageFloat(Image* source, float x, float y, const IntRect& sourceRect,
                                const IntRect& clip, const RgbaColor& color, DrawMode mode);
    virtual void DrawImageRotated(Image* source, float x, float y, const IntRect& sourceRect,
                                  const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                  double angle, float centerX, float centerY);
    virtual void DrawImageScaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                 const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                 bool nearest);
    virtual void DrawImageTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                                      const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                      const IntRect& sourceRect, bool bilinear);
    virtual void DrawTexturedTriangles(Image* texture, const TriangleVertex (*triangles)[3],
                                       int count, const IntRect& clip, const RgbaColor& color,
                                       DrawMode mode, float offsetX, float offsetY, bool bilinear);
    virtual void DrawImageMirrored(Image* source, int x, int y, const IntRect& sourceRect,
                                   const RgbaColor& color, DrawMode mode);
    virtual void DrawImageScaledMirrored(Image* source, const IntRect& destRect,
                                         const IntRect& sourceRect, const IntRect& clip,
                                         const RgbaColor& color, DrawMode mode, bool nearest);
};

} // namespace Dovra
