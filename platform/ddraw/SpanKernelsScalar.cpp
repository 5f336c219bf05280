// The reference set of span kernels: one pixel at a time, exactly as docs/direct3d-device.md says.
#include "platform/ddraw/SpanKernels.h"

namespace ddraw::raster {

namespace {

inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Blends the three colour bytes and forces the result opaque, so the destination's own alpha is
// never used. With Alpha, s=200, a=128 and d=100 give 200·128 + 100·127 = 38300, which Div255
// rounds to 150.
uint32_t BlendOne(uint32_t s, uint32_t d, BlendKind kind) {
    uint32_t out = 0;
    const uint32_t a = s >> 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = Ch(s, shift);
        const uint32_t dc = Ch(d, shift);
        uint32_t v;
        switch (kind) {
        case BlendKind::Copy:
            v = sc;
            break;
        case BlendKind::Alpha:
            v = Div255(sc * a + dc * (255 - a));
            break;
        case BlendKind::AlphaAdd:
            v = Div255(sc * a) + dc;
            break;
        case BlendKind::Add:
            v = sc + dc;
            break;
        // Kinds not named above keep the destination colour, though its alpha still becomes 255.
        default:
            v = dc;
            break;
        }
        // Only the two adding kinds can pass 255. Without the clamp the extra bit would carry into
        // the next channel.
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out | 0xFF000000u;
}

void Blend(uint32_t* dst, const uint32_t* src, int n, BlendKind kind) {
    for (int i = 0; i < n; ++i) dst[i] = BlendOne(src[i], dst[i], kind);
}

void BlendConst(uint32_t* dst, uint32_t src, int n, BlendKind kind) {
    for (int i = 0; i < n; ++i) dst[i] = BlendOne(src, dst[i], kind);
}

// Scales all four channels, alpha included. A factor of 255 leaves a channel as it is, and no
// product can exceed 255·255, so no clamp is needed.
uint32_t ModulateOne(uint32_t p, uint32_t c) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Div255(Ch(p, shift) * Ch(c, shift)) << shift;
    return out;
}

void Modulate(uint32_t* px, int n, uint32_t color) {
    for (int i = 0; i < n; ++i) px[i] = ModulateOne(px[i], color);
}

void ModulateVarying(uint32_t* px, const uint32_t* colors, int n) {
    for (int i = 0; i < n; ++i) px[i] = ModulateOne(px[i], colors[i]);
}

void SampleLinear(uint32_t* out, int n, const TexView& tex, int32_t s, int32_t t, int32_t ds,
                  int32_t dt) {
    for (int i = 0; i < n; ++i) {
        out[i] = SampleLinearAt(tex, s, t);
        // The coordinates are stepped as unsigned so that a long span wraps around; signed
        // overflow would be undefined.
        s = static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(ds));
        t = static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(dt));
    }
}

// Repeats the edge texel outside the texture; size must be at least 1.
inline int ClampIndex(int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

// The weights 256 − f and f add up to 256, and 128 rounds to nearest. With a=0, b=255 and f=128 a
// channel gives (32640 + 128) >> 8 = 128.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Ch(a, shift) * (256 - f) + Ch(b, shift) * f + 128) >> 8) << shift;
    return out;
}

void LinearBlend(uint32_t* dst, int n, const TexView& tex, int32_t s, int32_t t, int32_t ds,
                 int32_t dt, uint32_t color, BlendKind kind) {
    LinearBlendInSteps(ScalarKernels(), dst, n, tex, s, t, ds, dt, color, kind);
}

} // namespace

// Runs sampling, tinting and blending as separate kernels of k over a stack buffer, so a span of
// any length needs no allocation. An n of zero or less draws nothing.
void LinearBlendInSteps(const Kernels& k, uint32_t* dst, int n, const TexView& tex, int32_t s,
                        int32_t t, int32_t ds, int32_t dt, uint32_t color, BlendKind kind) {
    constexpr int kPiece = 256;
    uint32_t buf[kPiece];
    for (int o = 0; o < n; o += kPiece) {
        const int m = n - o < kPiece ? n - o : kPiece;
        k.sampleLinear(buf, m, tex, s, t, ds, dt);
        // Modulating by all ones changes nothing, so an untinted span skips the pass.
        if (color != 0xFFFFFFFFu) k.modulate(buf, m, color);
        k.blend(dst + o, buf, m, kind);
        s = static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(ds) * kPiece);
        t = static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(dt) * kPiece);
    }
}

// Both weights come from the source alpha. Unlike BlendOne, the alpha channel is blended too and
// not forced to 255.
uint32_t BlendGeneral(uint32_t src, uint32_t dst, Factor fs, Factor fd) {
    const uint32_t a = src >> 24;
    const uint32_t ws = FactorValue(fs, a);
    const uint32_t wd = FactorValue(fd, a);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= BlendChannel(Ch(src, shift), Ch(dst, shift), ws, wd) << shift;
    return out;
}

uint32_t SampleLinearAt(const TexView& tex, int32_t s, int32_t t) {
    // Texel centres lie at half positions in 16.16 fixed point. For s = 0x18000 (1.5) this leaves
    // 0x10000, which is texel 1 with fraction 0.
    const int32_t sh = static_cast<int32_t>(static_cast<uint32_t>(s) - 0x8000u);
    const int32_t th = static_cast<int32_t>(static_cast<uint32_t>(t) - 0x8000u);
    // The shift must round down for negative values: s = 0 gives x = -1 and fx = 128, and both
    // neighbours then clamp to texel 0.
    const int x = sh >> 16;
    const int y = th >> 16;
    const uint32_t fx = (static_cast<uint32_t>(sh) >> 8) & 0xFF;
    const uint32_t fy = (static_cast<uint32_t>(th) >> 8) & 0xFF;
    const int x0 = ClampIndex(x, tex.width), x1 = ClampIndex(x + 1, tex.width);
    const int y0 = ClampIndex(y, tex.height), y1 = ClampIndex(y + 1, tex.height);
    const uint32_t* r0 = tex.texels + static_cast<intptr_t>(y0) * tex.pitch;
    const uint32_t* r1 = tex.texels + static_cast<intptr_t>(y1) * tex.pitch;
    return Mix(Mix(r0[x0], r0[x1], fx), Mix(r1[x0], r1[x1], fx), fy);
}

const Kernels& ScalarKernels() {
    // The entries are matched by position, so their order must follow the fields of Kernels.
    static const Kernels k{"scalar",        Blend,        BlendConst, Modulate,
                           ModulateVarying, SampleLinear, LinearBlend};
    return k;
}

// Picks the set once, on the first call, and keeps it: AVX2 if that set is offered, otherwise
// SSE2. The scalar set is never chosen here.
const Kernels& ActiveKernels() {
    static const Kernels& active = []() -> const Kernels& {
        if (const Kernels* wide = Avx2Kernels()) return *wide;
        return Sse2Kernels();
    }();
    return active;
}

} // namespace ddraw::raster
