#pragma once
// The Direct3D renderer of the display: draws into the display's draw surface through the
// adapter's Direct3D 7 device whenever the display's is3D flag is on. Every image drawn through
// it is cut into textures (ImageTextureTiles); blits, stretched, mirrored, rotated and
// matrix-transformed draws become textured quads, triangle lists textured triangles, and lines,
// rectangles and polygons untextured primitives, all alpha-blended in the draw's mode.
//
// Rules kept here:
//  - Every draw first opens the frame's scene (EnsureScene) and draws nothing when it cannot;
//    textured draws then make the image's textures current and draw nothing without them.
//  - Quads are moved by half a pixel (corners at x − 0.5) so that texel centres meet the
//    device's pixel centres; lines end with a segment to end + (0.5, 0.5), which draws the end.
//  - Every failing SetTexture, DrawPrimitive, texture lock, unlock or filter change is recorded
//    (CheckD3DResult): D3DErrorText holds it until the next initialisation, the registry value
//    "Test3D\RuntimeError" keeps it, the drawing goes on, and the frame's presentation then turns
//    Direct3D off. Flush ends the scene and keeps a failure recorded earlier in the frame.
//  - Runs on the main thread; the set of textured images is changed under the display's lock,
//    since images are also deleted on the loading thread.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/base/IntPoint.h"
#include "framework/base/IntRect.h"
#include "framework/base/Matrix3x3.h"
#include "framework/base/RgbaColor.h"
#include "framework/render/D3DVertexClipper.h"
#include "framework/render/DrawMode.h"
#include "framework/swtri/TriangleRasterizer.h"
#include "platform/ddraw/ComPtr.h"
#include "platform/ddraw/Direct3D.h"
#include "platform/ddraw/Direct3DDevice.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/win32/Types.h"

namespace Dovra {

class DDInterface;
class Image;
class ImageTextureTiles;
class MemoryImage;

// Text of the last Direct3D failure ("step: NAME"); empty when none is pending.
extern std::string D3DErrorText;
// Set when the render target could not be set, cleared when it could; read at shut-down.
extern bool D3DTargetLost;
// The filtering last set on texture stage 0 (false: point).
extern bool LinearFiltering;

class D3DInterface {
public:
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // What the renderer asks of the application, given by the display that owns it: whether the
    // window is minimised (draws are skipped then) and where a failure text is kept
    // (StoreRegistryString of "Test3D\RuntimeError").
    std::function<bool()> windowIconic;
    std::function<void(const std::string& valueName, const std::string& text)> storeRegistryString;

    // False (and D3DErrorText set) when the renderer cannot draw on the display.
    virtual bool Init(DDInterface* display);
    bool CreateDevice();
    bool EnsureScene();
    void SetBlendMode(DrawMode mode);
    void SetTextureFiltering(bool linear);
    // Ends the open scene, if any.
    virtual void Flush();
    virtual void Shutdown();
    // True when the result is a failure; records it (see the rules above).
    bool CheckD3DResult(ddraw::HRESULT result, const char* step);

    // Makes the image's textures current; true when they are valid.
    bool PrepareTexture(MemoryImage* image);
    // The textures back into 32-bit pixels (the image's own when into is null); false without a
    // record or when the image changed since its textures were made.
    bool ReadTexturePixels(MemoryImage* image, uint32_t* into = nullptr);
    // Drops the image's textures and its record (the image is being freed or reset).
    void RemoveImageTexture(MemoryImage* image);

    // The drawing calls the screen image hands over when the display draws through Direct3D.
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
    // linear: filtered (the caller's "not nearest").
    virtual void DrawImageScaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                 const IntRect& clip, const RgbaColor& color, DrawMode mode,
                                 bool linear, bool mirror);
    // clip: null draws unclipped.
    void DrawImageTransformedClip(Image* source, const IntRect* clip, const RgbaColor& color,
                                  DrawMode mode, const IntRect& sourceRect, const Matrix3x3& matrix,
                                  bool linear, float x, float y, bool center);
    virtual void DrawImageTransformed(Image* source, const IntRect& clip, const RgbaColor& color,
                                      DrawMode mode, const IntRect& sourceRect,
                                      const Matrix3x3& matrix, bool linear, float x, float y,
                                      bool center);
    virtual void DrawTexturedTriangles(const TriangleVertex (*triangles)[3], int count,
                                       const RgbaColor& color, DrawMode mode, Image* texture,
                                       float offsetX, float offsetY, bool linear);
    virtual void DrawImageMirrored(Image* source, float x, float y, const IntRect& sourceRect,
                                   const RgbaColor& color, DrawMode mode, bool linear);
    // A transform is pushed on the renderer's stack (nothing in this system pushes one).
    virtual bool HasTransform() const;

    win32::HWND window = nullptr;
    int width = 800;
    int height = 600;
    ddraw::IDirectDraw7* directDraw7 = nullptr; // the display's (not owned)
    ddraw::ComPtr<ddraw::IDirectDrawSurface7> drawSurface7;
    ddraw::ComPtr<ddraw::IDirect3D7> direct3D7;
    ddraw::ComPtr<ddraw::IDirect3DDevice7> device;
    ddraw::D3DVIEWPORT7 viewport;
    bool inScene = false;
    std::set<MemoryImage*> texturedImages;
    std::vector<Matrix3x3> transformStack;

private:
    // The image as a memory image with valid textures, or null (nothing is drawn).
    ImageTextureTiles* Textured(Image* image);
    void DrawPieces(ImageTextureTiles& tiles, float x, float y, const IntRect& source,
                    uint32_t color);
    void DrawPiecesTransformed(ImageTextureTiles& tiles, const IntRect* clip, uint32_t color,
                               const IntRect& source, const Matrix3x3& matrix, float originX,
                               float originY, float shiftX, float shiftY);
    void DrawFan(VertexWorkArray& polygon, const char* step);
    void Draw(ddraw::D3DPRIMITIVETYPE type, const ddraw::D3DTLVERTEX* vertices, int count,
              const char* step);

    DDInterface* display_ = nullptr;
    VertexWorkArray work_;
    VertexWorkArray spare_;
};

} // namespace Dovra
