#pragma once
// The software Direct3D device's rasterizer: primitives are set up when they are queued (snapped,
// checked, turned into edge functions and attribute planes, or recognised as an axis-aligned quad)
// and drawn later, band by band, into the target's memory. The rules are those of
// docs/direct3d-device.md; every row is computed from the setup alone, so a band of rows gives
// the same pixels whichever thread draws it and however the target is split.

#include <cstdint>
#include <vector>

#include "platform/ddraw/D3DTypes.h"
#include "platform/ddraw/SpanKernels.h"

namespace ddraw::raster {

// Vertex positions: ±2^20 pixels at most, 8 fraction bits. Texel coordinates: ±16384 texels.
inline constexpr double kMaxCoordinate = 1048576.0;
inline constexpr double kMaxTexel = 16384.0;
inline constexpr int kSubPixelBits = 8;

enum class TargetKind : uint8_t { X8R8G8B8, R5G6B5, X1R5G5B5, General };

// A render target's memory and layout.
struct Target {
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int bytes = 4;
    TargetKind kind = TargetKind::X8R8G8B8;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    bool valid = false;     // a layout the rasterizer draws on

    // valid is false for formats that cannot be drawn on (palettes, fields over 8 bits).
    static Target Describe(uint8_t* bits, int pitch, int width, int height,
                           const DDPIXELFORMAT& format);
    bool HasAlpha() const { return masks[3] != 0; }
    // 0xAARRGGBB → the target's pixel (channels narrowed by truncation; alpha 0xFF where the
    // layout keeps none in a 32-bit X8R8G8B8 target).
    uint32_t Pack(uint32_t argb) const;
    // The target's pixel → 0xAARRGGBB (channels widened by repetition; alpha 0xFF without one).
    uint32_t Unpack(uint32_t pixel) const;
};

// What a primitive is drawn with.
struct DrawState {
    TexView texture;               // texels null: untextured
    bool opaque = false;           // every texel has alpha 255
    bool linear = false;           // bilinear sampling
    bool alphaFromTexture = false; // ALPHAOP select-argument-1: texel alpha, diffuse alpha unused
    BlendKind blend = BlendKind::Copy;
    Factor srcFactor = Factor::One;
    Factor dstFactor = Factor::Zero;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0; // viewport ∩ target

    bool Textured() const { return texture.texels != nullptr; }

    bool operator==(const DrawState&) const = default;
};

struct Plane {
    double base = 0; // value at the reference vertex
    double gx = 0;
    double gy = 0;
    int32_t step = 0; // gx in 16.16

    bool operator==(const Plane&) const = default;
};

struct Edge {
    int64_t a = 0, b = 0, c = 0; // E(i, j) = a·i + b·j + c at pixel centre (i, j); inside > 0
    bool inclusive = false;      // a top or left edge: E == 0 counts as inside

    bool operator==(const Edge&) const = default;
};

struct TriangleSetup {
    Edge edges[3];
    int top = 0, bottom = 0, left = 0, right = 0; // pixel bounds, clipped; bottom, right exclusive
    double x0 = 0, y0 = 0;                        // reference vertex (snapped)
    Plane s, t;                                   // texel coordinates
    Plane color[4];                               // b, g, r, a channels
    bool gouraud = false;
    uint32_t flatColor = 0;
    int state = 0;

    bool operator==(const TriangleSetup&) const = default;
};

// An axis-aligned quad whose texels map one to one onto pixels (or an untextured one).
struct RectSetup {
    int left = 0, top = 0, right = 0, bottom = 0; // clipped pixel rectangle, exclusive right/bottom
    int texX = 0, texY = 0;                       // texel of pixel (i, j) is (i + texX, j + texY)
    uint32_t color = 0;
    int state = 0;

    bool operator==(const RectSetup&) const = default;
};

struct LinePixel {
    int x = 0, y = 0;
    uint32_t color = 0;

    bool operator==(const LinePixel&) const = default;
};

struct LineSetup {
    size_t first = 0, count = 0; // in the queue's line pixels, row-sorted is not required
    int top = 0, bottom = 0;
    int state = 0;

    bool operator==(const LineSetup&) const = default;
};

struct ClearSetup {
    int left = 0, top = 0, right = 0, bottom = 0;
    uint32_t value = 0; // in the target's layout

    bool operator==(const ClearSetup&) const = default;
};

// The blend a rectangle is drawn with: the state's, where an opaque source replaces and a
// clear untextured one keeps the destination exactly.
BlendKind RectBlend(const RectSetup& rect, const DrawState& state);
// True when a rectangle's pixels do not depend on the destination's: it is drawn without blending,
// or blended from texels that are all opaque where it reads them, under an opaque colour.
bool RectReplaces(const RectSetup& rect, const DrawState& state);

// The queued work of one target, in call order.
class DrawQueue {
public:
    // Each returns false when nothing needs drawing (skipped, empty or clipped away).
    int AddState(const DrawState& state);
    bool AddTriangle(const D3DTLVERTEX& v0, const D3DTLVERTEX& v1, const D3DTLVERTEX& v2,
                     int state);
    // A four-vertex strip (diagonal v1–v2) or fan (diagonal v0–v2) that is an axis-aligned quad
    // the fast path draws exactly as the two triangles would; false: draw it as triangles.
    bool AddQuad(const D3DTLVERTEX* v, bool fan, int state);
    bool AddLine(const D3DTLVERTEX& from, const D3DTLVERTEX& to, int state);
    void AddClear(const ClearSetup& clear);

    // Draws every queued primitive on the rows [rowBegin, rowEnd) of the target.
    void Draw(const Target& target, int rowBegin, int rowEnd, const Kernels& kernels) const;

    bool Empty() const { return order_.empty(); }
    // A rough count of the pixels the queue touches, to decide whether threads pay off.
    uint64_t PixelEstimate() const { return pixels_; }
    size_t Size() const { return order_.size(); }
    void Clear();

    // The same primitives with the same states, in the same order.
    bool SameDraws(const DrawQueue& other) const;
    // True when the queue's first primitives replace every pixel of a width × height target
    // before any primitive reads one: its pixels then do not depend on what the target held.
    bool ReplacesTarget(int width, int height) const;

    const std::vector<DrawState>& States() const { return states_; }

private:
    enum class Kind : uint8_t { Triangle, Rect, Line, Clear };
    struct Entry {
        Kind kind;
        uint32_t index;
        int top, bottom;

        bool operator==(const Entry&) const = default;
    };

    std::vector<DrawState> states_;
    std::vector<TriangleSetup> triangles_;
    std::vector<RectSetup> rects_;
    std::vector<LineSetup> lines_;
    std::vector<LinePixel> linePixels_;
    std::vector<ClearSetup> clears_;
    std::vector<Entry> order_;
    uint64_t pixels_ = 0;
};

} // namespace ddraw::raster
