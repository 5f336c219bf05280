// The row loops of BlitKernels.h written once over a vector of kLanes 32-bit lanes (GCC vector
// types), for the files that compile them at one level: BlitKernelsSse2.cpp (4 lanes) and
// BlitKernelsAvx2.cpp (8 lanes, compiled for AVX2). Before including this file the includer
// defines kLanes, Gather(base, index), GatherSquare(base, index, stride, p00, p10, p01, p11) (the
// four neighbours from base[index] on, rows stride apart), GatherNear(base, index, end) (the
// same values as Gather, read with plain loads where the indices lie close together and below
// end) and AnyLane(mask). Every rule is a template that also runs on plain uint32_t, which does
// the pixels after the last whole vector, so a row's ends and its middle follow one text. No
// include guard: each includer takes its own copy.

#define TOVINA_RULE [[gnu::always_inline]] inline

namespace {

using VU = uint32_t __attribute__((vector_size(kLanes * 4)));
using VI = int32_t __attribute__((vector_size(kLanes * 4)));
using VH = uint16_t __attribute__((vector_size(kLanes * 2)));

inline VU Load(const uint32_t* p) {
    VU v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline VI LoadI(const int32_t* p) {
    VI v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(uint32_t* p, VU v) { std::memcpy(p, &v, sizeof v); }
inline void StoreI(int32_t* p, VI v) { std::memcpy(p, &v, sizeof v); }
inline VU Load(const uint16_t* p) {
    VH h;
    std::memcpy(&h, p, sizeof h);
    return __builtin_convertvector(h, VU);
}
inline void Store(uint16_t* p, VU v) {
    const VH h = __builtin_convertvector(v, VH);
    std::memcpy(p, &h, sizeof h);
}
inline uint32_t Load(const uint32_t* p, int) { return *p; }

inline uint32_t Sel(bool m, uint32_t a, uint32_t b) { return m ? a : b; }
inline VU Sel(VI m, VU a, VU b) { return m ? a : b; }
inline int32_t SelI(bool m, int32_t a, int32_t b) { return m ? a : b; }
inline VI SelI(VI m, VI a, VI b) { return m ? a : b; }

// x / 255 for x <= 65535.
template <class U>
TOVINA_RULE U Div255(U x) {
    return (x * 0x8081u) >> 23;
}

// ---- memory rules (32-bit ARGB, destination opaque) --------------------------------------------

// The tinted blit rule onto an opaque destination (weights with outA = 255, g = m, k = 256 - m).
template <class U, class M>
TOVINA_RULE U TintOntoOpaque(U dp, U sp, const TintParams& c) {
    const U m = Div255((sp >> 24) * c.a);
    const U g = m, k = 256u - m;
    const U sR = (sp >> 16) & 255u, sG = (sp >> 8) & 255u, sB = sp & 255u;
    const U dR = (dp >> 16) & 255u, dG = (dp >> 8) & 255u, dB = dp & 255u;
    U r, gg, b;
    if (c.grey) {
        const uint32_t t = c.r;
        const U tR = (sR * t) >> 8, tB = (sB * t) >> 8;
        r = (tR * g + dR * k) >> 8;
        gg = (((sG * g * t) >> 8) + dG * k) >> 8;
        b = ((tB * g) >> 8) + ((dB * k) >> 8);
    } else {
        r = (sR * g * c.r + 256u * dR * k) >> 16;
        gg = (((sG * g * c.g) >> 8) + dG * k) >> 8;
        b = ((sB * g * c.b) >> 16) + ((dB * k) >> 8);
    }
    const U out = 0xFF000000u | ((r & 255u) << 16) | ((gg & 255u) << 8) | (b & 255u);
    return Sel(M(m == 0u), dp, out);
}

// The blit rule onto an opaque destination (g = sA, k = 256 - sA); alpha 0 leaves it.
template <class U, class M>
TOVINA_RULE U BlitOntoOpaque(U dp, U sp) {
    const U a = sp >> 24, k = 256u - a;
    const U r = ((((sp >> 16) & 255u) * a + ((dp >> 16) & 255u) * k) >> 8) & 255u;
    const U g = ((((sp >> 8) & 255u) * a + ((dp >> 8) & 255u) * k) >> 8) & 255u;
    const U b = ((((sp & 255u) * a) >> 8) + (((dp & 255u) * k) >> 8)) & 255u;
    return Sel(M(a == 0u), dp, 0xFF000000u | (r << 16) | (g << 8) | b);
}

bool Opaque(uint32_t d) { return (d >> 24) == 255u; }
bool AllOpaque(VU d) { return !AnyLane(d < 0xFF000000u); }

void TintRow(uint32_t* d, const uint32_t* s, int n, const TintParams& c) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const VU dv = Load(d + i);
        if (AllOpaque(dv)) {
            Store(d + i, TintOntoOpaque<VU, VI>(dv, Load(s + i), c));
            continue;
        }
        for (int k = i; k < i + kLanes; ++k)
            d[k] = blend::TintedBlit(d[k], s[k], c.r, c.g, c.b, c.a, c.grey);
    }
    for (; i < n; ++i)
        d[i] = Opaque(d[i]) ? TintOntoOpaque<uint32_t, bool>(d[i], s[i], c)
                            : blend::TintedBlit(d[i], s[i], c.r, c.g, c.b, c.a, c.grey);
}

// The blit rule over the vector of pixels at d from source values sv.
TOVINA_RULE void BlitRuleLanes(uint32_t* d, VU sv) {
    const VU dv = Load(d);
    if (AllOpaque(dv)) {
        Store(d, BlitOntoOpaque<VU, VI>(dv, sv));
        return;
    }
    for (int l = 0; l < kLanes; ++l) {
        const uint32_t a = sv[l] >> 24;
        if (a != 0) d[l] = blend::BlitRule(d[l], sv[l], a);
    }
}

TOVINA_RULE void BlitRuleOne(uint32_t* d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a != 0) *d = blend::BlitRule(*d, s, a);
}

void BlitRuleRow(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) BlitRuleLanes(d + i, Load(s + i));
    for (; i < n; ++i) BlitRuleOne(d + i, s[i]);
}

void NearestBlitRow(uint32_t* d, const uint32_t* row, const int32_t* column, int n, int rowLength) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        BlitRuleLanes(d + i, GatherNear(row, LoadI(column + i), rowLength));
    for (; i < n; ++i) BlitRuleOne(d + i, row[column[i]]);
}

// ---- rotated blit ------------------------------------------------------------------------------

template <class U>
TOVINA_RULE U Clamp255(U x) {
    return Sel(x > 255u, (x & 0u) + 255u, x);
}

// RotatedSample (MemoryImageBlend.h) where no division is needed: `divide` marks the lanes that
// need one (a translucent sample onto a destination that is not opaque), whose result is not used.
TOVINA_RULE VU RotatedLanes(VU dp, VU p00, VU p10, VU p01, VU p11, VU u, VU v,
                            const RotatedParams& c, VI& divide) {
    const VU fx = (u & 0xFFFEu) + 1u, fy = (v & 0xFFFEu) + 1u;
    VU w00 = ((((0x10000u - fx) * (0x10000u - fy)) >> 16) * (p00 >> 24)) >> 16;
    VU w10 = (((fx * (0x10000u - fy)) >> 16) * (p10 >> 24)) >> 16;
    VU w01 = ((((0x10000u - fx) * fy) >> 16) * (p01 >> 24)) >> 16;
    VU w11 = (((fx * fy) >> 16) * (p11 >> 24)) >> 16;
    if (!c.additive && !c.white) {
        w00 = (c.a * w00) >> 8;
        w10 = (c.a * w10) >> 8;
        w01 = (c.a * w01) >> 8;
        w11 = (c.a * w11) >> 8;
    }
    // The four weights add up to at most 255, so a channel's sum stays below 65536: red and blue
    // are summed side by side in the two halves of one product.
    const VU rb = (p00 & 0xFF00FFu) * w00 + (p10 & 0xFF00FFu) * w10 + (p01 & 0xFF00FFu) * w01 +
                  (p11 & 0xFF00FFu) * w11;
    const VU W = w00 + w10 + w01 + w11;
    const VU sR = rb >> 16, sB = rb & 0xFFFFu;
    const VU sG = ((p00 >> 8) & 255u) * w00 + ((p10 >> 8) & 255u) * w10 +
                  ((p01 >> 8) & 255u) * w01 + ((p11 >> 8) & 255u) * w11;
    const VU dR = (dp >> 16) & 255u, dG = (dp >> 8) & 255u, dB = dp & 255u;
    if (!c.additive) {
        VU vr = sR >> 8, vg = sG >> 8, vb = sB >> 8;
        if (!c.white) {
            vr = (vr * c.r) >> 8;
            vg = (vg * c.g) >> 8;
            vb = (vb * c.b) >> 8;
        }
        const VI none = W == 0u, full = W >= 251u;
        const VI opaqueDest = (dp >> 24) == 255u;
        divide = ~none & ~full & ~opaqueDest;
        // Onto an opaque destination the divisor is 256 and the alpha 255.
        const VU iw = 256u - W;
        const VU blendR = (vr * 256u + ((dR * 255u) >> 8) * iw) >> 8;
        const VU blendG = (vg * 256u + ((dG * 255u) >> 8) * iw) >> 8;
        const VU blendB = (vb * 256u + ((dB * 255u) >> 8) * iw) >> 8;
        const VU r = Sel(full, vr, blendR), g = Sel(full, vg, blendG), b = Sel(full, vb, blendB);
        const VU out = 0xFF000000u | ((r & 255u) << 16) | ((g & 255u) << 8) | (b & 255u);
        return Sel(none, dp, out);
    }
    divide = VI{} != VI{};
    VU aR, aG, aB;
    if (c.white) {
        aR = sR >> 8;
        aG = sG >> 8;
        aB = sB >> 8;
    } else {
        aR = ((sR >> 8) * c.tR) >> 8;
        aG = (sG * c.tG) >> 16;
        aB = (sB * c.tB) >> 16;
    }
    return (dp & 0xFF000000u) | (Clamp255(dR + aR) << 16) | (Clamp255(dG + aG) << 8) |
           Clamp255(dB + aB);
}

void RotatedRow(uint32_t* d, int count, int32_t u, int32_t v, int32_t du, int32_t dv,
                const RotatedParams& c) {
    const uint32_t* base = c.base;
    const int32_t stride = c.stride;
    auto one = [&](int k) {
        const int32_t uu = u + k * du, vv = v + k * dv;
        const size_t at = size_t(vv >> 16) * size_t(stride) + size_t(uu >> 16);
        d[k] = blend::RotatedSample(d[k], base[at], base[at + 1], base[at + size_t(stride)],
                                    base[at + size_t(stride) + 1], uint32_t(uu), uint32_t(vv), c);
    };
    VI lane;
    for (int l = 0; l < kLanes; ++l) lane[l] = l;
    int k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        const VI uu = u + (lane + k) * du, vv = v + (lane + k) * dv;
        const VI at = (vv >> 16) * stride + (uu >> 16);
        VI divide;
        const VU dp = Load(d + k);
        VU p00, p10, p01, p11;
        GatherSquare(base, at, stride, p00, p10, p01, p11);
        const VU out = RotatedLanes(dp, p00, p10, p01, p11, VU(uu), VU(vv), c, divide);
        Store(d + k, Sel(divide, dp, out));
        if (AnyLane(divide))
            for (int l = 0; l < kLanes; ++l)
                if (divide[l]) one(k + l);
    }
    for (; k < count; ++k) one(k);
}

// ---- filtered stretch --------------------------------------------------------------------------

void FilterRow(int32_t* planes, int count, const uint32_t* row, const FilterTaps& taps) {
    const size_t n = size_t(count);
    int j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        VI b = {}, g = {}, r = {}, a = {};
        for (int t = 0; t < taps.taps; ++t) {
            const VI col = LoadI(taps.column + size_t(t) * n + size_t(j));
            const VI w = LoadI(taps.weight + size_t(t) * n + size_t(j));
            const VI p = VI(GatherNear(row, col, taps.rowLength));
            if (taps.small) {
                // Blue and red times a weight of at most 257 each fit in 16 bits: one unsigned
                // product carries both (red's part reaches the top bit).
                const VU rb = VU(p & 0x00FF00FF) * VU(w);
                b += VI(rb & 0xFFFFu);
                r += VI(rb >> 16);
                const VU gaw = ((VU(p) >> 8) & 0x00FF00FFu) * VU(w);
                g += VI(gaw & 0xFFFFu);
                a += VI(gaw >> 16);
                continue;
            }
            b += (p & 255) * w;
            g += ((p >> 8) & 255) * w;
            r += ((p >> 16) & 255) * w;
            a += VI(VU(p) >> 24) * w;
        }
        StoreI(planes + j, b);
        StoreI(planes + n + j, g);
        StoreI(planes + 2 * n + j, r);
        StoreI(planes + 3 * n + j, a);
    }
    for (; j < count; ++j) {
        int32_t b = 0, g = 0, r = 0, a = 0;
        for (int t = 0; t < taps.taps; ++t) {
            const uint32_t p = row[taps.column[size_t(t) * n + size_t(j)]];
            const int32_t w = taps.weight[size_t(t) * n + size_t(j)];
            b += int32_t(p & 255) * w;
            g += int32_t((p >> 8) & 255) * w;
            r += int32_t((p >> 16) & 255) * w;
            a += int32_t(p >> 24) * w;
        }
        planes[j] = b;
        planes[n + j] = g;
        planes[2 * n + j] = r;
        planes[3 * n + j] = a;
    }
}

void FilterColumn(int32_t* out, int count, const int32_t* const* planes, const int32_t* weights,
                  int rows) {
    const int n = 4 * count;
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        VI sum = {};
        for (int t = 0; t < rows; ++t) sum += LoadI(planes[t] + k) * weights[t];
        StoreI(out + k, sum);
    }
    for (; k < n; ++k) {
        int32_t sum = 0;
        for (int t = 0; t < rows; ++t) sum += planes[t][k] * weights[t];
        out[k] = sum;
    }
}

// One pixel of the filtered stretch's write: vb, vg, vr, va are the accumulated channels.
template <class U, class I, class M>
TOVINA_RULE U FilterPixel(U dp, I vb, I vg, I vr, I va) {
    const I sa = va >> 16;
    const U a = U(SelI(sa < 0, I{} + 0, SelI(sa > 255, I{} + 255, sa)));
    const I b16 = vb >> 16, g16 = vg >> 16, r16 = vr >> 16;
    const U b = U(SelI(b16 < 0, I{} + 0, b16));
    const U g = U(SelI(g16 < 0, I{} + 0, g16));
    const U r = U(SelI(r16 < 0, I{} + 0, r16));
    const U dA = dp >> 24;
    const U outA = dA + Div255((255u - dA) * a);
    const U ia = 256u - a;
    const U R = ((a * r) >> 8) + ((((dp >> 16) & 255u) * ia) >> 8);
    const U G = ((a * g) >> 8) + ((((dp >> 8) & 255u) * ia) >> 8);
    const U B = ((a * b) >> 8) + (((dp & 255u) * ia) >> 8);
    const U out = (outA << 24) | ((R & 255u) << 16) | ((G & 255u) << 8) | (B & 255u);
    return Sel(M(a == 0u), dp, out);
}

void FilterEmit(uint32_t* d, const int32_t* planes, int stride, int count) {
    int j = 0;
    for (; j + kLanes <= count; j += kLanes)
        Store(d + j, FilterPixel<VU, VI, VI>(
                             Load(d + j), LoadI(planes + j), LoadI(planes + stride + j),
                             LoadI(planes + 2 * stride + j), LoadI(planes + 3 * stride + j)));
    for (; j < count; ++j)
        d[j] = FilterPixel<uint32_t, int32_t, bool>(d[j], planes[j], planes[stride + j],
                                                    planes[2 * stride + j], planes[3 * stride + j]);
}

// An 8-bit channel c of a pixel of alpha a as the native channel: the channel scaled by a + 1.
template <class U>
TOVINA_RULE U NativeChannel(U c, U k, uint32_t bits, uint32_t shift, uint32_t mask) {
    return ((((c * k) >> 8) >> (8 - bits)) << shift) & mask;
}

template <class U>
TOVINA_RULE U NativeOf(U s, const NativeChannels& c) {
    const U a = s >> 24, k = a + 1u;
    return (a << 24) | NativeChannel((s >> 16) & 255u, k, c.bits[0], c.shift[0], c.mask[0]) |
           NativeChannel((s >> 8) & 255u, k, c.bits[1], c.shift[1], c.mask[1]) |
           NativeChannel(s & 255u, k, c.bits[2], c.shift[2], c.mask[2]);
}

void FilterNative(uint32_t* out, const int32_t* planes, int stride, int count,
                  const NativeChannels& c) {
    int j = 0;
    const VU clear = {};
    for (; j + kLanes <= count; j += kLanes)
        Store(out + j,
              NativeOf(FilterPixel<VU, VI, VI>(clear, LoadI(planes + j), LoadI(planes + stride + j),
                                               LoadI(planes + 2 * stride + j),
                                               LoadI(planes + 3 * stride + j)),
                       c));
    for (; j < count; ++j)
        out[j] = NativeOf(FilterPixel<uint32_t, int32_t, bool>(0u, planes[j], planes[stride + j],
                                                               planes[2 * stride + j],
                                                               planes[3 * stride + j]),
                          c);
}

// ---- surface rules -----------------------------------------------------------------------------

template <class U>
TOVINA_RULE U MinU(U a, uint32_t b) {
    return Sel(a > b, (a & 0u) + b, a);
}

// (uint64(value & mask) · w) >> 8 & mask, for a channel value x = (value & mask) >> shift
// multiplied already: (x << shift) >> 8 & mask.
template <class U>
TOVINA_RULE U Mix(U x, uint32_t shift, uint32_t mask) {
    return (shift >= 8 ? (x << (shift - 8)) : (x >> (8 - shift))) & mask;
}

inline uint32_t Spread(uint32_t v, uint32_t m) { return ((v << 16) | v) & m; }
inline VU Spread(VU v, uint32_t m) { return ((v << 16) | v) & m; }
template <class U>
inline U Fold(U r) {
    return ((r >> 16) | r) & 0xFFFFu;
}

// A native value onto the surface value d in a run of one alpha class (the blend rule of the
// run-length blit); is16 trims to 16 bits.
template <class U>
TOVINA_RULE U RunOpaque(U n, const SurfaceParams& p, const SurfaceTint& t, bool is16) {
    if (t.white) return is16 ? (n & 0xFFFFu) : n;
    const uint32_t L1 = 0x00FF00FF, L2 = 0x0000FF00;
    if (t.grey && p.spread) {
        const uint32_t f = t.k[0] >> 3;
        return Fold(((f * Spread(n & 0xFFFFu, p.spread)) >> 5) & p.spread);
    }
    if (t.grey && !is16)
        return (((t.k[0] * (n & L1)) >> 8) & L1) | (((t.k[0] * (n & L2)) >> 8) & L2);
    U out = n & 0u;
    for (int c = 0; c < 3; ++c) out |= Mix(((n & p.m[c]) >> p.ms[c]) * t.k[c], p.ms[c], p.m[c]);
    return out;
}

template <class U>
TOVINA_RULE U RunBlended(U n, U d, const SurfaceParams& p, const SurfaceTint& t, bool is16) {
    const uint32_t L1 = 0x00FF00FF, L2 = 0x0000FF00;
    const U a = n >> 24;
    const uint32_t M = p.spread;
    if (t.white) {
        if (M) return (Fold(((Spread(d, M) * ((256u - a) >> 3)) >> 5) & M) + n) & 0xFFFFu;
        if (is16) {
            U sum = n;
            for (int c = 0; c < 3; ++c)
                sum += Mix(((d & p.m[c]) >> p.ms[c]) * (256u - a), p.ms[c], p.m[c]);
            return sum & 0xFFFFu;
        }
        return n + ((((d & L1) * (256u - a)) >> 8) & L1) + ((((d & L2) * (256u - a)) >> 8) & L2);
    }
    const U a2 = Div255(a * t.a);
    if (t.grey && M) {
        const uint32_t f = t.k[0] >> 3;
        return Fold(((Spread(n & 0xFFFFu, M) * f + Spread(d, M) * ((256u - a2) >> 3)) >> 5) & M);
    }
    if (t.grey && !is16)
        return ((((d & L1) * (256u - a2) + (n & L1) * t.k[0]) >> 8) & L1) |
               ((((d & L2) * (256u - a2) + (n & L2) * t.k[0]) >> 8) & L2);
    U out = n & 0u;
    for (int c = 0; c < 3; ++c)
        out |= Mix(((d & p.m[c]) >> p.ms[c]) * (256u - a2) + ((n & p.m[c]) >> p.ms[c]) * t.k[c],
                   p.ms[c], p.m[c]);
    return out;
}

// The saturating additive rule of a native value onto d.
template <class U>
TOVINA_RULE U AddRule(U n, U d, const SurfaceParams& p, const SurfaceTint& t) {
    U out = n & 0u;
    for (int c = 0; c < 3; ++c) {
        const U index =
                t.white ? ((d & p.m[c]) + (n & p.m[c])) >> p.s[c]
                        : ((d & p.m[c]) >> p.s[c]) + ((t.k[c] * ((n & p.m[c]) >> p.s[c])) >> 8);
        out |= MinU(index, p.top[c]) << p.s[c];
    }
    return out;
}

// The nearest stretch's rule; where it draws nothing, d stays.
template <class U, class M>
TOVINA_RULE U NearestPixel(U S, U D, const SurfaceParams& p, const SurfaceTint& t, bool additive,
                           bool is16) {
    U out = S & 0u;
    M skip;
    if (!additive) {
        if (t.white) {
            const U a = S >> 24;
            skip = M(a == 0u);
            out = S;
            for (int c = 0; c < 3; ++c)
                out += Mix(((D & p.m[c]) >> p.ms[c]) * (256u - a), p.ms[c], p.m[c]);
        } else {
            const U a2 = Div255((S >> 24) * t.a);
            skip = M(a2 == 0u);
            for (int c = 0; c < 3; ++c)
                out += Mix(((S & p.m[c]) >> p.ms[c]) * t.k[c] +
                                   ((D & p.m[c]) >> p.ms[c]) * (256u - a2),
                           p.ms[c], p.m[c]);
        }
    } else {
        skip = M(S == 0u);
        out = AddRule(S, D, p, t);
    }
    if (is16) out &= 0xFFFFu;
    return Sel(skip, D, out);
}

// One rotated sample onto surface value D (the rule of DDImage::DrawImageRotated).
template <class U>
TOVINA_RULE U SurfaceRotatedPixel(U D, U p0, U p1, U p2, U p3, U u, U v, const SurfaceParams& p,
                                  const SurfaceRotatedParams& r) {
    const U fx = (u & 0xFFFEu) + 1u, fy = (v & 0xFFFEu) + 1u;
    U w0 = ((((0x10000u - fx) * (0x10000u - fy)) >> 16) * (p0 >> 24)) >> 16;
    U w1 = (((fx * (0x10000u - fy)) >> 16) * (p1 >> 24)) >> 16;
    U w2 = ((((0x10000u - fx) * fy) >> 16) * (p2 >> 24)) >> 16;
    U w3 = (((fx * fy) >> 16) * (p3 >> 24)) >> 16;
    if (!r.additive && !r.white) {
        w0 = (w0 * r.a) >> 8;
        w1 = (w1 * r.a) >> 8;
        w2 = (w2 * r.a) >> 8;
        w3 = (w3 * r.a) >> 8;
    }
    // Red and blue side by side in one product (the weights add up to at most 255).
    const U rb = (p0 & 0xFF00FFu) * w0 + (p1 & 0xFF00FFu) * w1 + (p2 & 0xFF00FFu) * w2 +
                 (p3 & 0xFF00FFu) * w3;
    const U sum0 = rb >> 16, sum2 = rb & 0xFFFFu;
    const U sum1 = ((p0 >> 8) & 255u) * w0 + ((p1 >> 8) & 255u) * w1 + ((p2 >> 8) & 255u) * w2 +
                   ((p3 >> 8) & 255u) * w3;
    const U dw = 256u - (w0 + w1 + w2 + w3);
    if (r.additive) {
        U out = ((((sum0 >> (16 - r.n[0])) * r.k[0]) >> 8) + ((D & p.m[0]) >> p.s[0]));
        out = MinU(out, p.top[0]) << p.s[0];
        out |= MinU(((sum1 * r.k[1]) >> (24 - r.n[1])) + ((D & p.m[1]) >> p.s[1]), p.top[1])
               << p.s[1];
        out |= MinU(((sum2 * r.k[2]) >> (24 - r.n[2])) + ((D & p.m[2]) >> p.s[2]), p.top[2])
               << p.s[2];
        return out;
    }
    if (r.white && r.spread) {
        const U R8 = sum0 >> 8, G8 = sum1 >> 8, B8 = sum2 >> 8;
        const U E = (D | (D << 16)) & r.spread;
        const U E1 = ((E * (dw >> 3)) >> 5) & r.spread;
        const U E2 = r.spread565 ? E1 + ((G8 >> 2) << 21) + ((R8 >> 3) << 11) + (B8 >> 3)
                                 : E1 + ((G8 >> 3) << 21) + ((R8 >> 3) << 10) + (B8 >> 3);
        return ((E2 >> 16) | E2) & 0xFFFFu;
    }
    U part[3];
    if (r.white) {
        part[0] = (sum0 >> (16 - r.n[0])) << p.s[0];
        part[1] = (sum1 >> (16 - r.n[1])) << p.s[1];
        part[2] = (sum2 >> (16 - r.n[2])) << p.s[2];
    } else {
        part[0] = ((sum0 * (r.ch[0] + 1)) >> (24 - r.n[0])) << p.s[0];
        part[1] = ((sum1 * (r.ch[1] + 1)) >> (24 - r.n[1])) << p.s[1];
        part[2] = (((sum2 >> 8) * (r.ch[2] + 1)) >> (16 - r.n[2])) << p.s[2];
    }
    U out = D & 0u;
    for (int c = 0; c < 3; ++c)
        out |= part[c] + Mix(((D & p.m[c]) >> p.ms[c]) * dw, p.ms[c], p.m[c]);
    return out;
}

template <class T>
void SurfaceRotatedRow(T* d, int count, uint32_t u, uint32_t v, int32_t du, int32_t dv,
                       const SurfaceParams& p, const SurfaceRotatedParams& r) {
    const uint32_t* base = r.base;
    const int32_t stride = r.stride;
    auto one = [&](int k) {
        const uint32_t uu = u + uint32_t(k) * uint32_t(du), vv = v + uint32_t(k) * uint32_t(dv);
        const int i = int32_t(uu) >> 16, j = int32_t(vv) >> 16;
        if (i < 0 || j < 0 || i + 1 >= r.width || j + 1 >= r.height) return;
        const size_t at = size_t(j) * size_t(stride) + size_t(i);
        d[k] = T(SurfaceRotatedPixel(uint32_t(d[k]), base[at], base[at + 1],
                                     base[at + size_t(stride)], base[at + size_t(stride) + 1], uu,
                                     vv, p, r));
    };
    VU lane;
    for (int l = 0; l < kLanes; ++l) lane[l] = uint32_t(l);
    int k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        const VU uu = u + (lane + uint32_t(k)) * uint32_t(du);
        const VU vv = v + (lane + uint32_t(k)) * uint32_t(dv);
        const VI i = VI(uu) >> 16, j = VI(vv) >> 16;
        const VI inside = (i >= 0) & (j >= 0) & (i + 1 < r.width) & (j + 1 < r.height);
        if (!AnyLane(inside)) continue;
        const VI at = SelI(inside, j * stride + i, VI{});
        const VU D = Load(d + k);
        VU p0, p1, p2, p3;
        GatherSquare(base, at, stride, p0, p1, p2, p3);
        const VU out = SurfaceRotatedPixel(D, p0, p1, p2, p3, uu, vv, p, r);
        Store(d + k, Sel(inside, out, D));
    }
    for (; k < count; ++k) one(k);
}

template <class T>
void NativeCopy(T* d, const uint32_t* n, int count, bool skipClear) {
    constexpr bool is16 = sizeof(T) == 2;
    int i = 0;
    if (!skipClear && !is16) {
        std::memcpy(d, n, size_t(count) * 4);
        return;
    }
    for (; i + kLanes <= count; i += kLanes) {
        const VU v = Load(n + i);
        Store(d + i, skipClear ? Sel(v < 0x01000000u, Load(d + i), v) : v);
    }
    for (; i < count; ++i)
        if (!skipClear || n[i] >= 0x01000000u) d[i] = T(n[i]);
}

// A whole row of the run-length blend with each pixel's own alpha class: 0 leaves the
// destination, 255 is opaque where the tint allows, the rest blends. The runs of the plain loop
// hold pixels of one class, so this is the same drawing.
template <class T>
void ClassBlendRow(T* d, const uint32_t* n, int count, const SurfaceParams& params,
                   const SurfaceTint& tint) {
    constexpr bool is16 = sizeof(T) == 2;
    const SurfaceParams p = params;
    const SurfaceTint t = tint;
    const bool opaqueAllowed = t.white || t.a == 255;
    int i = 0;
    // Every vector takes both rules and picks per pixel: the classes change too often along a row
    // for a branch on them to pay.
    for (; i + kLanes <= count; i += kLanes) {
        const VU nv = Load(n + i);
        const VU dv = Load(d + i);
        const VU a = nv >> 24;
        VU out = RunBlended(nv, dv, p, t, is16);
        if (opaqueAllowed) out = Sel(a == 255u, RunOpaque(nv, p, t, is16), out);
        Store(d + i, Sel(a == 0u, dv, out));
    }
    for (; i < count; ++i) {
        const uint32_t a = n[i] >> 24;
        if (a == 0) continue;
        d[i] = T(a == 255 && opaqueAllowed ? RunOpaque(n[i], p, t, is16)
                                           : RunBlended(n[i], uint32_t(d[i]), p, t, is16));
    }
}

// A whole row of the additive runs: values of colour 0 leave the destination.
template <class T>
void ClassAddRow(T* d, const uint32_t* n, int count, const SurfaceParams& params,
                 const SurfaceTint& tint) {
    const SurfaceParams p = params;
    const SurfaceTint t = tint;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        const VU nv = Load(n + i);
        const VU dv = Load(d + i);
        Store(d + i, Sel((nv & 0xFFFFFFu) == 0u, dv, AddRule(nv, dv, p, t)));
    }
    for (; i < count; ++i)
        if ((n[i] & 0xFFFFFF) != 0) d[i] = T(AddRule(n[i], uint32_t(d[i]), p, t));
}

template <class T>
void NearestRow(T* d, const uint32_t* row, const int32_t* column, int count, int rowLength,
                const SurfaceParams& params, const SurfaceTint& tint, bool additive) {
    constexpr bool is16 = sizeof(T) == 2;
    const SurfaceParams p = params;
    const SurfaceTint t = tint;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        Store(d + i, NearestPixel<VU, VI>(GatherNear(row, LoadI(column + i), rowLength),
                                          Load(d + i), p, t, additive, is16));
    for (; i < count; ++i)
        d[i] = T(
                NearestPixel<uint32_t, bool>(row[column[i]], uint32_t(d[i]), p, t, additive, is16));
}

const BlitKernels kRows = {
        .tintRow = TintRow,
        .blitRuleRow = BlitRuleRow,
        .nearestBlitRow = NearestBlitRow,
        .rotatedRow = RotatedRow,
        .filterRow = FilterRow,
        .filterColumn = FilterColumn,
        .filterEmit = FilterEmit,
        .filterNative = FilterNative,
        .nativeCopy16 = NativeCopy<uint16_t>,
        .nativeCopy32 = NativeCopy<uint32_t>,
        .rotated16 = SurfaceRotatedRow<uint16_t>,
        .rotated32 = SurfaceRotatedRow<uint32_t>,
        .classBlend16 = ClassBlendRow<uint16_t>,
        .classBlend32 = ClassBlendRow<uint32_t>,
        .classAdd16 = ClassAddRow<uint16_t>,
        .classAdd32 = ClassAddRow<uint32_t>,
        .nearest16 = NearestRow<uint16_t>,
        .nearest32 = NearestRow<uint32_t>,
};

} // namespace

#undef TOVINA_RULE
