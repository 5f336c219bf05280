#pragma once
// An image that keeps its picture in memory as 32-bit ARGB pixels (not premultiplied) and draws
// into them in software. The picture may also live as a 256-colour palette with indices, as
// native-alpha data (premultiplied, packed for the display) or only as Direct3D textures; the
// pixels are rebuilt on demand from the first of those forms that exists. Two run-length tables
// let the blitters skip whole runs of transparent, opaque or black pixels.

#include <cstdint>
#include <memory>

#include "framework/base/DoubleRect.h"
#include "framework/render/Image.h"

namespace Dovra {

class LiveImageRegistry;
class NativeDisplay;
class ImageTextureTiles;

class MemoryImage : public Image {
public:
    // Written after the last pixel whenever the pixel array is allocated or filled.
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;

    std::unique_ptr<uint32_t[]> pixels; // width × height + 1 (guard word)
    int changeCount = 0;
    // This image among every image the process made (a copy is another): with changeCount it
    // names a picture, which an address alone does not (a freed image's address is reused).
    uint64_t serial = NextSerial();
    ImageTextureTiles* textureRecord = nullptr; // owned by the renderer's bookkeeping
    int textureFlags = 8;                       // 0x1 minsubdivide, 0x4 a4r4g4b4, 0x8 a8r8g8b8
    std::unique_ptr<uint32_t[]> palette;        // 256 entries
    std::unique_ptr<uint8_t[]> indices;         // width × height
    bool flagsForced = false;
    bool hasTrans = false; // some pixel has alpha 0
    bool hasAlpha = false; // some pixel has an alpha other than 0 and 255
    bool isVolatile = false;
    bool dropPixelsWanted = false;
    bool paletteWanted = false;
    std::unique_ptr<uint32_t[]> nativeAlpha; // width × height, or 256 for a palettised image
    std::unique_ptr<uint8_t[]> rlAlpha;      // width × height
    std::unique_ptr<uint8_t[]> rlAdditive;   // width × height
    bool flagsStale = false;
    // The pixel array was given up because the textures hold every pixel exactly; GetPixels reads
    // it back from them (and a change of the picture first brings it back).
    bool pixelsInTextures = false;
    // Read outside the main thread (the software cursor): the pixel array is never given up.
    bool keepsPixels = false;
    LiveImageRegistry* registry = nullptr;

    // Joins the current registry (none in a bare test process).
    MemoryImage();
    explicit MemoryImage(LiveImageRegistry* owner);
    // The copy keeps the source's form and registers itself; it starts without textures.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    static uint64_t NextSerial();
    ~MemoryImage() override;

    // Number of pixels (0 for a non-positive size).
    size_t PixelCount() const;

    // --- Forms of the picture and derived data ---------------------------------------------
    virtual uint32_t* BuildNativeAlpha(const NativeDisplay* display);
    virtual uint8_t* BuildRLAlpha();
    virtual uint8_t* BuildRLAdditive(const NativeDisplay* display);
    virtual void DropPixels();
    // Frees the pixel array once the renderer's textures hold the same picture in a format that
    // reads back exactly (32-bit ARGB), so the picture is kept once; nothing otherwise.
    virtual void LeavePixelsToTextures();
    virtual void FreeDerivedData();
    virtual void FreeTexture();
    virtual void FreeExtraData();
    virtual void ReapplyOptions();
    virtual void OnPixelsChanged();
    virtual void UpdateTransparencyFlags();
    virtual void FreeNativeData();
    virtual void ClearPixels();
    virtual void SetPixels(const uint32_t* source, int w, int h, bool rescanFlags);
    virtual void CreateEmpty(int w, int h);
    // Never null for an image of positive size.
    virtual uint32_t* GetPixels();
    virtual void ForceTransparencyFlags(bool transparent, bool alpha);
    virtual void SetVolatile(bool v);
    // False (image unchanged) when it has more than 256 colours.
    virtual bool ConvertToPalette();

    // --- Software drawing ------------------------------------------------------------------
    // Callers (Graphics) clip fills, clears, spans, lines and plain blits; the resampling,
    // transformed and triangle draws clip themselves.
    void FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode) override;
    void ClearRectangle(const IntRect& rect) override;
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

    void PlotLineNormal(double x1, double y1, double x2, double y2, const RgbaColor& color);
    void PlotLineAdditive(double x1, double y1, double x2, double y2, const RgbaColor& color);
    void PlotSmoothLine(double x1, double y1, double x2, double y2, const RgbaColor& color);
    void BlitNormal(Image* source, int x, int y, const IntRect& sourceRect, const RgbaColor& color);
    void BlitAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                      const RgbaColor& color);

    // Write into any 32- or 16-bit buffer: the own pixels or a locked surface.
    void DrawTransformedToBits(Image* source, float x, float y, const Matrix3x3& matrix,
                               const IntRect& clip, const RgbaColor& color, DrawMode mode,
                               const IntRect& sourceRect, void* bits, int pitchBytes,
                               int pixelFormat, bool bilinear);
    void DrawTrianglesToBits(Image* texture, const TriangleVertex (*triangles)[3], int count,
                             const IntRect& clip, const RgbaColor& color, DrawMode mode, void* bits,
                             int pitchBytes, int pixelFormat, float offsetX, float offsetY,
                             bool bilinear);

    // Resampling helpers, also used by the surface blitters.
    static bool ClipScaledRects(const IntRect& source, const IntRect& clip, const IntRect& dest,
                                DoubleRect& sourcePart, IntRect& destPart);
    static bool ClipScaledRectsMirrored(const IntRect& source, const IntRect& clip,
                                        const IntRect& dest, DoubleRect& sourcePart,
                                        IntRect& destPart);
    static bool ClipRotatedBounds(float x, float y, const IntRect& source, const IntRect& clip,
                                  double angle, DoubleRect& bounds, float centerX, float centerY);
    void StretchNearest(Image* source, const IntRect& destPart, const DoubleRect& sourcePart,
                        const RgbaColor& color, DrawMode mode);
    void StretchFiltered(Image* source, const IntRect& destPart, const DoubleRect& sourcePart,
                         const RgbaColor& color, DrawMode mode);

    // Pixel format code handed to the triangle rasterizer for this image as destination.
    int TrianglePixelFormat() const;

    // The saturation table of additive drawing: entry i = min(i, 255), 512 entries.
    static const uint8_t* AddClampTable();

    // The registry's display layout (a 32-bit one without a registry or display).
    const NativeDisplay* AppDisplay() const;

private:
    void RegisterLive();
    void UnregisterLive();
    bool AppUses3D() const;
    bool ReadTexturesBack(uint32_t* into);
    void AllocatePixels();
    void BuildRunLengths(uint8_t* table, int classOf(const MemoryImage&, size_t)) const;
};

} // namespace Dovra
