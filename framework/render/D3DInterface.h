#pragma once
// The Direct3D renderer of the display. This is its first, minimal form: the display's calls are
// here, but no Direct3D device exists yet, so Init always fails with a recorded text and the
// display falls back to plain DirectDraw drawing.

#include <string>

#include "framework/base/IntPoint.h"
#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/DrawMode.h"
#include "framework/swtri/TriangleRasterizer.h"

namespace Dovra {

class DDInterface;
class Image;

// Text of the last Direct3D failure, empty when none is pending.
extern std::string D3DErrorText;
// Set when the renderer lost its render target during the run; read at shut-down.
extern bool D3DTargetLost;

class D3DInterface {
public:
    D3DInterface() = default;
    virtual ~D3DInterface() = default;

    // False (and D3DErrorText set) when the renderer cannot draw on the display.
    virtual bool Init(DDInterface* display);
    virtual void Shutdown();
    // Ends the open scene, if any.
    virtual void Flush();

    // The drawing calls the screen image hands over when the display draws through Direct3D.
    // Without a device they draw nothing.
    virtual bool FillPolygon(const IntPoint* vertices, int count, const IntRect& clip,
                             const RgbaColor& color, DrawMode mode, int offsetX, int offsetY);
    virtual void FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                          DrawMode mode);
    virtual void DrawImage(Image* source, float x, float y, const IntRect& sourceRect,
                           const RgbaColor& color, DrawMode mode, bool linear);
    virtual void DrawImageClipped(Image* source, float x, float y, const IntRect& sourceRect,
                                  const IntRect& clip, const RgbaColor& color, DrawMode mode);
    virtual void DrawImageRotated(Image* source, float x, float y, const IntRect& clip,
                                  const RgbaColor& color, DrawMode mode, double angle,
                                  float centerX, float centerY, const IntRect& sourceRect);
    virtual void DrawImageScaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                 const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                 bool linear, bool mirror);
    virtual void DrawImageTransformed(Image* source, const IntRect& clip, const RgbaColor& color,
                                      DrawMode mode, const IntRect& sourceRect,
                                      const Matrix3x3& matrix, bool linear, float x, float y,
                                      bool center);
    virtual void DrawTexturedTriangles(const TriangleVertex (*triangles)[3], int count,
                                       const RgbaColor& color, DrawMode mode, Image* texture,
                                       float offsetX, float offsetY, bool linear);
    virtual void DrawImageMirrored(Image* source, float x, float y, const IntRect& sourceRect,
                                   const RgbaColor& color, DrawMode mode, bool linear);
    // A transform is pushed on the renderer's stack.
    virtual bool HasTransform() const;
};

} // namespace Dovra
