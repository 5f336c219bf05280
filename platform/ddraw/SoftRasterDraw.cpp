// Drawing queued primitives on a band of rows. Each row's span and values come from the setup
// alone (docs/direct3d-device.md), so bands drawn by different threads meet without seams.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ddraw/SoftRaster.h"

namespace ddraw::raster {

namespace {

constexpr int kChunk = 256;
constexpr int64_t kFixedLimit = int64_t(1) << 30;

int FieldShift(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }
int FieldBits(uint32_t mask) { return mask ? 32 - __builtin_clz(mask) - __builtin_ctz(mask) : 0; }

uint32_t Widen(uint32_t pixel, uint32_t mask) {
    const int bits = FieldBits(mask);
    const uint32_t v = (pixel & mask) >> FieldShift(mask);
    if (bits >= 8) return v >> (bits - 8);
    // The top bits repeated downwards: 5 bits abcde → abcdeabc.
    uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled *= 2) out |= out >> filled;
    return out & 0xFF;
}

uint32_t Narrow(uint32_t c, uint32_t mask) {
    const int bits = FieldBits(mask);
    return ((c >> (8 - bits)) << FieldShift(mask)) & mask;
}

inline uint32_t ReadPixel(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 2:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

inline void WritePixel(uint8_t* p, int bytes, uint32_t v) {
    switch (bytes) {
    case 2:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        break;
    case 3:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

inline uint32_t Unpack565(uint16_t p) {
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 |
           ((b << 3) | (b >> 2));
}
inline uint16_t Pack565(uint32_t c) {
    return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}
inline uint32_t Unpack555(uint16_t p) {
    const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    return 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 |
           ((b << 3) | (b >> 2));
}
inline uint16_t Pack555(uint32_t c) {
    return uint16_t(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
}

// Blends a span into row y from x on: src holds n pixels, or is null and color is used for all.
void BlendSpan(const Target& tg, const DrawState& st, BlendKind kind, const Kernels& k, int y,
               int x, int n, const uint32_t* src, uint32_t color) {
    uint8_t* row = tg.bits + static_cast<intptr_t>(y) * tg.pitch;
    if (kind == BlendKind::Keep) return;
    if (tg.kind == TargetKind::X8R8G8B8 && kind != BlendKind::General) {
        uint32_t* d = reinterpret_cast<uint32_t*>(row) + x;
        if (src)
            k.blend(d, src, n, kind);
        else
            k.blendConst(d, color, n, kind);
        return;
    }
    if ((tg.kind == TargetKind::R5G6B5 || tg.kind == TargetKind::X1R5G5B5) &&
        kind != BlendKind::General) {
        const bool is565 = tg.kind == TargetKind::R5G6B5;
        uint16_t* d = reinterpret_cast<uint16_t*>(row) + x;
        uint32_t tmp[kChunk];
        for (int o = 0; o < n; o += kChunk) {
            const int m = std::min(kChunk, n - o);
            for (int i = 0; i < m; ++i) tmp[i] = is565 ? Unpack565(d[o + i]) : Unpack555(d[o + i]);
            if (src)
                k.blend(tmp, src + o, m, kind);
            else
                k.blendConst(tmp, color, m, kind);
            for (int i = 0; i < m; ++i) d[o + i] = is565 ? Pack565(tmp[i]) : Pack555(tmp[i]);
        }
        return;
    }
    // Any other layout, or a blend the kernels do not offer: a pixel at a time.
    const Factor fs = kind == BlendKind::Copy ? Factor::One : st.srcFactor;
    const Factor fd = kind == BlendKind::Copy ? Factor::Zero : st.dstFactor;
    for (int i = 0; i < n; ++i) {
        uint8_t* p = row + static_cast<intptr_t>(x + i) * tg.bytes;
        const uint32_t s = src ? src[i] : color;
        const uint32_t d = tg.Unpack(ReadPixel(p, tg.bytes));
        WritePixel(p, tg.bytes, tg.Pack(BlendGeneral(s, d, fs, fd)));
    }
}

int64_t RowValue(const Plane& p, double x0, double y0, int i, int j) {
    double v = p.base + p.gx * (double(i) - x0) + p.gy * (double(j) - y0);
    v = std::clamp(v, -16384.0, 16384.0);
    return std::llround(v * 65536.0);
}

inline bool Fits(int64_t first, int64_t step, int m) {
    const int64_t last = first + step * int64_t(m - 1);
    return first >= -kFixedLimit && first <= kFixedLimit && last >= -kFixedLimit &&
           last <= kFixedLimit;
}

inline int32_t Kept(int64_t v) { return int32_t(std::clamp(v, -kFixedLimit, kFixedLimit)); }

// The span [xl, xr) of row j inside the triangle's edges (xl >= xr: empty).
void RowSpan(const TriangleSetup& tri, int j, int& xl, int& xr) {
    xl = tri.left;
    xr = tri.right;
    for (const Edge& e : tri.edges) {
        const int64_t k = e.b * j + e.c;
        if (e.a == 0) {
            if (k > 0 || (k == 0 && e.inclusive)) continue;
            xr = xl;
            return;
        }
        if (e.a > 0) {
            // a·i + k > 0 (>= 0 inclusive)
            const int64_t num = -k;
            int64_t first;
            if (e.inclusive)
                first = num >= 0 ? (num + e.a - 1) / e.a : -((-num) / e.a);
            else
                first = (num >= 0 ? num / e.a : -((-num + e.a - 1) / e.a)) + 1;
            if (first > xl) xl = int(std::min<int64_t>(first, xr));
        } else {
            const int64_t a = -e.a; // k − a·i > 0 → i < k / a
            int64_t last;
            if (e.inclusive)
                last = k >= 0 ? k / a : -((-k + a - 1) / a);
            else
                last = (k >= 0 ? (k + a - 1) / a : -((-k) / a)) - 1;
            if (last + 1 < xr) xr = int(std::max<int64_t>(last + 1, xl));
        }
    }
}

void GouraudColors(const TriangleSetup& tri, const int64_t* start, int offset, int m,
                   bool opaqueAlpha, uint32_t* out) {
    for (int i = 0; i < m; ++i) {
        uint32_t c = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int64_t v = start[ch] + int64_t(tri.color[ch].step) * (offset + i);
            const int64_t r = (v + 0x8000) >> 16;
            c |= uint32_t(std::clamp<int64_t>(r, 0, 255)) << (8 * ch);
        }
        out[i] = opaqueAlpha ? (c | 0xFF000000u) : c;
    }
}

void DrawTriangle(const TriangleSetup& tri, const DrawState& st, const Target& tg, const Kernels& k,
                  int rowBegin, int rowEnd) {
    const int top = std::max(tri.top, rowBegin);
    const int bottom = std::min(tri.bottom, rowEnd);
    const bool textured = st.Textured();
    const bool opaqueAlpha = textured && st.alphaFromTexture;
    uint32_t flat = opaqueAlpha ? (tri.flatColor | 0xFF000000u) : tri.flatColor;
    BlendKind flatKind = st.blend;
    if (!textured && !tri.gouraud && flatKind == BlendKind::Alpha) {
        if ((flat >> 24) == 255) flatKind = BlendKind::Copy;
        if ((flat >> 24) == 0) flatKind = BlendKind::Keep;
    }
    // Bilinear with one diffuse colour onto an X8R8G8B8 target: the fused span kernel.
    const bool fused = textured && st.linear && !tri.gouraud && tg.kind == TargetKind::X8R8G8B8 &&
                       st.blend != BlendKind::General && st.blend != BlendKind::Keep;
    uint32_t buf[kChunk];
    uint32_t colors[kChunk];
    for (int j = top; j < bottom; ++j) {
        int xl, xr;
        RowSpan(tri, j, xl, xr);
        if (xl >= xr) continue;
        const int n = xr - xl;
        if (!textured && !tri.gouraud) {
            BlendSpan(tg, st, flatKind, k, j, xl, n, nullptr, flat);
            continue;
        }
        int64_t s0 = 0, t0 = 0, c0[4] = {};
        if (textured) {
            s0 = RowValue(tri.s, tri.x0, tri.y0, xl, j);
            t0 = RowValue(tri.t, tri.x0, tri.y0, xl, j);
        }
        if (tri.gouraud)
            for (int ch = 0; ch < 4; ++ch) c0[ch] = RowValue(tri.color[ch], tri.x0, tri.y0, xl, j);
        for (int o = 0; o < n; o += kChunk) {
            const int m = std::min(kChunk, n - o);
            if (tri.gouraud) GouraudColors(tri, c0, o, m, opaqueAlpha, colors);
            if (textured) {
                const int64_t s = s0 + int64_t(tri.s.step) * o;
                const int64_t t = t0 + int64_t(tri.t.step) * o;
                const TexView& tex = st.texture;
                const bool fits = Fits(s, tri.s.step, m) && Fits(t, tri.t.step, m);
                if (fits && fused) {
                    // The commonest textured span: sampled, modulated and blended in one pass.
                    uint32_t* d = reinterpret_cast<uint32_t*>(tg.bits +
                                                              static_cast<intptr_t>(j) * tg.pitch) +
                                  xl + o;
                    k.linearBlend(d, m, tex, int32_t(s), int32_t(t), tri.s.step, tri.t.step, flat,
                                  st.blend);
                    continue;
                }
                if (fits) {
                    if (st.linear) {
                        k.sampleLinear(buf, m, tex, int32_t(s), int32_t(t), tri.s.step, tri.t.step);
                    } else {
                        int32_t si = int32_t(s), ti = int32_t(t);
                        for (int i = 0; i < m; ++i) {
                            buf[i] = SamplePointAt(tex, si, ti);
                            si += tri.s.step;
                            ti += tri.t.step;
                        }
                    }
                } else {
                    for (int i = 0; i < m; ++i) {
                        const int32_t si = Kept(s + int64_t(tri.s.step) * i);
                        const int32_t ti = Kept(t + int64_t(tri.t.step) * i);
                        buf[i] = st.linear ? SampleLinearAt(tex, si, ti)
                                           : SamplePointAt(tex, si, ti);
                    }
                }
                if (tri.gouraud)
                    k.modulateVarying(buf, colors, m);
                else if (flat != 0xFFFFFFFFu)
                    k.modulate(buf, m, flat);
                BlendSpan(tg, st, st.blend, k, j, xl + o, m, buf, 0);
            } else {
                BlendSpan(tg, st, st.blend, k, j, xl + o, m, colors, 0);
            }
        }
    }
}

// The colour a rectangle's texels are modulated by (its alpha unused when the texture gives it).
uint32_t RectColor(const RectSetup& rect, const DrawState& st) {
    return st.Textured() && st.alphaFromTexture ? (rect.color | 0xFF000000u) : rect.color;
}

void DrawRect(const RectSetup& rect, const DrawState& st, const Target& tg, const Kernels& k,
              int rowBegin, int rowEnd) {
    const int top = std::max(rect.top, rowBegin);
    const int bottom = std::min(rect.bottom, rowEnd);
    const int n = rect.right - rect.left;
    const bool textured = st.Textured();
    const uint32_t color = RectColor(rect, st);
    const BlendKind kind = RectBlend(rect, st);
    if (!textured) {
        for (int j = top; j < bottom; ++j)
            BlendSpan(tg, st, kind, k, j, rect.left, n, nullptr, color);
        return;
    }
    const TexView& tex = st.texture;
    uint32_t buf[kChunk];
    for (int j = top; j < bottom; ++j) {
        const uint32_t* texels = tex.texels + static_cast<intptr_t>(j + rect.texY) * tex.pitch +
                                 (rect.left + rect.texX);
        if (color == 0xFFFFFFFFu) {
            BlendSpan(tg, st, kind, k, j, rect.left, n, texels, 0);
            continue;
        }
        for (int o = 0; o < n; o += kChunk) {
            const int m = std::min(kChunk, n - o);
            std::memcpy(buf, texels + o, size_t(m) * 4);
            if (color != 0xFFFFFFFFu) k.modulate(buf, m, color);
            BlendSpan(tg, st, kind, k, j, rect.left + o, m, buf, 0);
        }
    }
}

void DrawClear(const ClearSetup& c, const Target& tg, int rowBegin, int rowEnd) {
    const int top = std::max(c.top, rowBegin);
    const int bottom = std::min(c.bottom, rowEnd);
    for (int j = top; j < bottom; ++j) {
        uint8_t* row = tg.bits + static_cast<intptr_t>(j) * tg.pitch;
        if (tg.bytes == 4) {
            std::fill(reinterpret_cast<uint32_t*>(row) + c.left,
                      reinterpret_cast<uint32_t*>(row) + c.right, c.value);
        } else if (tg.bytes == 2) {
            std::fill(reinterpret_cast<uint16_t*>(row) + c.left,
                      reinterpret_cast<uint16_t*>(row) + c.right, uint16_t(c.value));
        } else {
            for (int i = c.left; i < c.right; ++i)
                WritePixel(row + static_cast<intptr_t>(i) * tg.bytes, tg.bytes, c.value);
        }
    }
}

} // namespace

Target Target::Describe(uint8_t* bits, int pitch, int width, int height,
                        const DDPIXELFORMAT& format) {
    Target t;
    if (format.dwFlags & DDPF_PALETTEINDEXED8) return t;
    const DWORD bpp = format.dwRGBBitCount;
    if (bpp != 16 && bpp != 24 && bpp != 32) return t;
    const uint32_t masks[4] = {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask,
                               (format.dwFlags & DDPF_ALPHAPIXELS) ? format.dwRGBAlphaBitMask : 0};
    for (int i = 0; i < 4; ++i) {
        const uint32_t m = masks[i];
        if (i < 3 && m == 0) return t;
        if (m == 0) continue;
        const int bits = FieldBits(m);
        // One run of at most 8 bits, inside the pixel.
        if (bits > 8 || (m >> FieldShift(m)) != (1u << bits) - 1) return t;
        if (bpp < 32 && (m >> bpp) != 0) return t;
        t.masks[i] = m;
    }
    t.valid = true;
    t.bits = bits;
    t.pitch = pitch;
    t.width = width;
    t.height = height;
    t.bytes = int(bpp / 8);
    if (bpp == 32 && t.masks[0] == 0xFF0000 && t.masks[1] == 0xFF00 && t.masks[2] == 0xFF &&
        t.masks[3] == 0)
        t.kind = TargetKind::X8R8G8B8;
    else if (bpp == 16 && t.masks[0] == 0xF800 && t.masks[1] == 0x07E0 && t.masks[2] == 0x1F &&
             t.masks[3] == 0)
        t.kind = TargetKind::R5G6B5;
    else if (bpp == 16 && t.masks[0] == 0x7C00 && t.masks[1] == 0x03E0 && t.masks[2] == 0x1F &&
             t.masks[3] == 0)
        t.kind = TargetKind::X1R5G5B5;
    else
        t.kind = TargetKind::General;
    return t;
}

uint32_t Target::Pack(uint32_t argb) const {
    if (kind == TargetKind::X8R8G8B8) return 0xFF000000u | (argb & 0xFFFFFFu);
    uint32_t v = Narrow((argb >> 16) & 0xFF, masks[0]) | Narrow((argb >> 8) & 0xFF, masks[1]) |
                 Narrow(argb & 0xFF, masks[2]);
    if (masks[3]) v |= Narrow(argb >> 24, masks[3]);
    return v;
}

uint32_t Target::Unpack(uint32_t pixel) const {
    const uint32_t a = masks[3] ? Widen(pixel, masks[3]) : 0xFF;
    return a << 24 | Widen(pixel, masks[0]) << 16 | Widen(pixel, masks[1]) << 8 |
           Widen(pixel, masks[2]);
}

BlendKind RectBlend(const RectSetup& rect, const DrawState& st) {
    const uint32_t color = RectColor(rect, st);
    const bool textured = st.Textured();
    // Exact shortcuts: an opaque source replaces, a clear one keeps.
    const bool sourceOpaque = (color >> 24) == 255 && (!textured || st.opaque);
    if (st.blend == BlendKind::Alpha && sourceOpaque) return BlendKind::Copy;
    if ((st.blend == BlendKind::Alpha || st.blend == BlendKind::AlphaAdd) && !textured &&
        (color >> 24) == 0)
        return BlendKind::Keep;
    return st.blend;
}

bool RectReplaces(const RectSetup& rect, const DrawState& st) {
    const BlendKind kind = RectBlend(rect, st);
    if (kind == BlendKind::Copy) return true;
    // A texture padded with clear texels beyond the picture is not opaque as a whole, while the
    // part a rectangle reads may be.
    if (kind != BlendKind::Alpha || !st.Textured() || (RectColor(rect, st) >> 24) != 255)
        return false;
    const TexView& tex = st.texture;
    const int n = rect.right - rect.left;
    for (int j = rect.top; j < rect.bottom; ++j) {
        const uint32_t* texels = tex.texels + static_cast<intptr_t>(j + rect.texY) * tex.pitch +
                                 (rect.left + rect.texX);
        uint32_t all = 0xFF000000u;
        for (int i = 0; i < n; ++i) all &= texels[i];
        if ((all >> 24) != 255) return false;
    }
    return true;
}

void DrawQueue::Draw(const Target& target, int rowBegin, int rowEnd, const Kernels& k) const {
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, target.height);
    for (const Entry& e : order_) {
        if (e.bottom <= rowBegin || e.top >= rowEnd) continue;
        switch (e.kind) {
        case Kind::Triangle: {
            const TriangleSetup& tri = triangles_[e.index];
            DrawTriangle(tri, states_[size_t(tri.state)], target, k, rowBegin, rowEnd);
            break;
        }
        case Kind::Rect: {
            const RectSetup& rect = rects_[e.index];
            DrawRect(rect, states_[size_t(rect.state)], target, k, rowBegin, rowEnd);
            break;
        }
        case Kind::Line: {
            const LineSetup& line = lines_[e.index];
            const DrawState& st = states_[size_t(line.state)];
            for (size_t i = line.first; i < line.first + line.count; ++i) {
                const LinePixel& p = linePixels_[i];
                if (p.y < rowBegin || p.y >= rowEnd) continue;
                BlendSpan(target, st, st.blend, k, p.y, p.x, 1, nullptr, p.color);
            }
            break;
        }
        case Kind::Clear:
            DrawClear(clears_[e.index], target, rowBegin, rowEnd);
            break;
        }
    }
}

} // namespace ddraw::raster
