#pragma once
// The image class of the application's images: a MemoryImage that can also keep a copy of itself
// as a DirectDraw surface in the display's pixel layout. Drawing into it goes, call by call, to the
// Direct3D renderer (the screen image of a 3D display), straight into the locked surface, or into
// the memory pixels. After a draw into the surface the memory copies are dropped; they come back
// from the surface on demand.
//
// Members are spread by area: DDImage.cpp (surface life, read-back, locking, coverage spans),
// DDImageDispatch.cpp (path choice; the skeleton every call shares is DDImagePaths.h),
// DDImageSurfaceFill.cpp (fills and lines), DDImageSurfaceBlit.cpp (unscaled blits),
// DDImageTransformBlit.cpp (rotated, stretched, mirrored).

#include <cstdint>
#include <memory>

#include "framework/render/MemoryImage.h"
#include "platform/ddraw/ComPtr.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace Dovra {

class DDInterface;

class DDImage : public MemoryImage {
public:
    // A source whose picture can be read: pixels, palette or native data exist, or a read-back works.
    static bool Readable(Image* source);

    explicit DDImage(DDInterface* display);
    ~DDImage() override;

    // --- Drawing dispatch ----------------------------------------------------------------------
    bool FillPolygon(const IntPoint* vertices, int count, const IntRect& clip,
                     const RgbaColor& color, DrawMode mode, int offsetX, int offsetY) override;
    void FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                  DrawMode mode) override;
    void DrawSmoothLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                        DrawMode mode) override;
    void FillCoveredSpans(const FillSpan* spans, int count, const RgbaColor& color, DrawMode mode,
                          const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                          int unused) override;
    void DrawImage(Image* source, int x, int y, const IntRect& sourceRect, const RgbaColor& color,
                   DrawMode mode) override;
    void DrawImageFloat(Image* source, float x, float y, const IntRect& sourceRect,
                        const IntRect& clip, const RgbaColor& color, DrawMode mode) override;
    void DrawImageRotated(Image* source, float x, float y, const IntRect& sourceRect,
                          const IntRect& clip, const RgbaColor& color, DrawMode mode, double angle,
                          float centerX, float centerY) override;
    void DrawImageScaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                         const IntRect& clip, const RgbaColor& color, DrawMode mode,
                         bool nearest) override;
    void DrawImageTransformed(Image* source, float x, float y, const Matrix3x3& matrix,
                              const IntRect& clip, const RgbaColor& color, DrawMode mode,
                              const IntRect& sourceRect, bool bilinear) override;
    void DrawTexturedTriangles(Image* texture, const TriangleVertex (*triangles)[3], int count,
                               const IntRect& clip, const RgbaColor& color, DrawMode mode,
                               float offsetX, float offsetY, bool bilinear) override;
    void DrawImageMirrored(Image* source, int x, int y, const IntRect& sourceRect,
                           const RgbaColor& color, DrawMode mode) override;
    void DrawImageScaledMirrored(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                 const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                 bool nearest) override;

    // --- Forms of the picture --------------------------------------------------------------------
    void DropPixels() override;
    void LeavePixelsToTextures() override;
    void FreeExtraData() override;
    void ReapplyOptions() override;
    void OnPixelsChanged() override;
    void UpdateTransparencyFlags() override;
    void FreeNativeData() override;
    void CreateEmpty(int w, int h) override;
    // Reads the surface back when it is the only form; null when it cannot be read.
    uint32_t* GetPixels() override;
    bool ConvertToPalette() override;

    // --- Surface life ------------------------------------------------------------------------------
    virtual void UseVideoMemory(bool video);
    virtual bool MakeSurface();

    // --- Surface bodies (the surface must be drawable; callers clip) -----------------------------
    virtual void FillRectangleNormal(const IntRect& rect, const RgbaColor& color);
    virtual void FillRectangleAdditive(const IntRect& rect, const RgbaColor& color);
    virtual void DrawImageNormal(Image* source, int x, int y, const IntRect& sourceRect,
                                 const RgbaColor& color);
    virtual void DrawImageAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                   const RgbaColor& color);
    virtual void DrawLineNormal(double x1, double y1, double x2, double y2, const RgbaColor& color);
    virtual void DrawLineAdditive(double x1, double y1, double x2, double y2,
                                  const RgbaColor& color);
    virtual void DrawSmoothLineNormal(double x1, double y1, double x2, double y2,
                                      const RgbaColor& color);
    // Additive anti-aliased lines are not drawn on surfaces.
    virtual void DrawSmoothLineAdditive(double x1, double y1, double x2, double y2,
                                        const RgbaColor& color);
    virtual void DrawImageMirroredNormal(Image* source, int x, int y, const IntRect& sourceRect,
                                         const RgbaColor& color);
    virtual void DrawImageMirroredAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                           const RgbaColor& color);

    // Nested lock of the surface into lockedDesc; false (count unchanged) when it cannot be locked.
    virtual bool BeginSurfaceAccess();
    virtual bool EndSurfaceAccess();
    // Uses the display's surface (screen, cursor areas) as this image's picture.
    virtual void AdoptSurface(ddraw::IDirectDrawSurface* surface);

    // --- Helpers ---------------------------------------------------------------------------------
    // This is the screen image of a display that draws through Direct3D.
    bool DrawsThrough3D() const;
    bool BuildSurfaceFromPixels();
    ddraw::IDirectDrawSurface* EnsureSurface();
    void ReleaseSurface();
    void FreeMemoryCopies();
    // The layout code of the locked surface for the software rasterizer: 0x888, 0x565, 0x555 or 0.
    int LockedPixelFormat() const;

    DDInterface* display;
    ddraw::ComPtr<ddraw::IDirectDrawSurface> surface;
    bool surfaceAdopted = false;
    bool noCpuAccess = false;
    bool videoMemory = false;
    bool useColorKey = false;
    bool wantsSurface = false;
    bool forceMemoryDrawing = false;
    int lockCount = 0;
    ddraw::DDSURFACEDESC lockedDesc;

private:
    // The dispatch skeleton of the drawing calls (DDImagePaths.h). BeginDraw starts a call: nothing
    // touched the surface yet, and the source is marked drawn.
    void BeginDraw(Image* source);
    template <class Call>
    bool SentToRenderer(Call call);
    template <class Call>
    bool DrawnInMemory(bool inMemory, Image* source, Call call);
    template <class Normal, class Additive>
    void DrawOnSurface(DrawMode mode, Normal normal, Additive additive);

    // The memory condition of the dispatch; plainTrans ignores the colour-key exception, count3D
    // adds the display's is3D.
    bool UseMemoryPath(bool plainTrans, bool count3D) const;
    bool IsCursorArea() const;
    // The memory path needs this image's pixels and the source's picture; a surface that cannot be
    // read back (lost, or not CPU-accessible) makes the draw do nothing instead of reading null.
    bool MemoryPathReady(Image* source);
    // Frees the memory copies only when the surface holds the picture (a surface that was never
    // written must not replace the only copy of the pixels).
    void FreeMemoryCopiesAfterDraw();
    // Unlocks around a DirectDraw blit into this surface and locks again afterwards; false when
    // the re-lock failed.
    bool BltIntoSurface(ddraw::RECT dst, DDImage* source, ddraw::RECT src);
    // Unlocks the surface when it is locked and lets it go.
    void DropSurface();
    bool surfaceWritten = false;
    // A lock or blit of the surface succeeded since the current draw began.
    bool surfaceTouched = false;

    // A large filtered stretch drawn again from the same picture, part, size and colour (a
    // scaled background, every frame) draws the stretched picture it kept the time before
    // instead of filtering the source again: the picture of the plain path (the source
    // stretched into an image of the destination's size, then drawn by alpha class), which the
    // filtered rows on a surface equal bit for bit. A request seen once is only remembered; the
    // picture is made the second time in a row.
    struct KeptStretch {
        uint64_t serial = 0; // the source's
        int changeCount = 0;
        DoubleRect part;
        int width = 0, height = 0;
        RgbaColor color;
        std::unique_ptr<MemoryImage> picture; // null until the request comes a second time
    };
    std::unique_ptr<KeptStretch> keptStretch;
    bool DrawnFromKeptStretch(MemoryImage& source, const IntRect& D, const DoubleRect& Q,
                              const RgbaColor& color, DrawMode mode);
};

} // namespace Dovra
