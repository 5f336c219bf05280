// The row loops of BlitKernels.h written once over a vector of kLanes 32-bit lanes (GCC vector
// types), for the files that compile them at one level: BlitKernelsSse2.cpp (4 lanes) and
// BlitKernelsAvx2.cpp (8 lanes, compiled for AVX2). Before including this file the includer
// defines kLanes, Gather(base, index) and AnyLane(mask). Every rule is a template that also runs
// on plain uint32_t, which does the pixels after the last whole vector, so a row's ends and its
// middle follow one text. No include guard: each includer takes its own copy.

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
inline U Div255(U x) {
    return (x * 0x8081u) >> 23;
}

// ---- memory rules (32-bit ARGB, destination opaque) --------------------------------------------

// The tinted blit rule onto an opaque destination (weights with outA = 255, g = m, k = 256 - m).
template <class U, class M>
inline U TintOntoOpaque(U dp, U sp, const TintParams& c) {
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
inline U BlitOntoOpaque(U dp, U sp) {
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

void BlitRuleRow(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    auto one = [&](int k) {
        const uint32_t a = s[k] >> 24;
        if (a != 0) d[k] = blend::BlitRule(d[k], s[k], a);
    };
    for (; i + kLanes <= n; i += kLanes) {
        const VU dv = Load(d + i);
        if (AllOpaque(dv)) {
            Store(d + i, BlitOntoOpaque<VU, VI>(dv, Load(s + i)));
            continue;
        }
        for (int k = i; k < i + kLanes; ++k) one(k);
    }
    for (; i < n; ++i) one(i);
}

// ---- filtered stretch --------------------------------------------------------------------------

void FilterRow(int32_t* planes, int count, const uint32_t* row, const FilterTaps& taps) {
    int j = 0;
    for (; j + kLanes <= count; j += kLanes) {
        VI b = {}, g = {}, r = {}, a = {};
        for (int t = 0; t < taps.taps; ++t) {
            VI col, w;
            for (int l = 0; l < kLanes; ++l) {
                col[l] = taps.column[size_t(j + l) * size_t(taps.taps) + size_t(t)];
                w[l] = taps.weight[size_t(j + l) * size_t(taps.taps) + size_t(t)];
            }
            const VI p = VI(Gather(row, col));
            b += (p & 255) * w;
            g += ((p >> 8) & 255) * w;
            r += ((p >> 16) & 255) * w;
            a += VI(VU(p) >> 24) * w;
        }
        StoreI(planes + j, b);
        StoreI(planes + count + j, g);
        StoreI(planes + 2 * count + j, r);
        StoreI(planes + 3 * count + j, a);
    }
    for (; j < count; ++j) {
        int32_t b = 0, g = 0, r = 0, a = 0;
        for (int t = 0; t < taps.taps; ++t) {
            const uint32_t p = row[taps.column[size_t(j) * size_t(taps.taps) + size_t(t)]];
            const int32_t w = taps.weight[size_t(j) * size_t(taps.taps) + size_t(t)];
            b += int32_t(p & 255) * w;
            g += int32_t((p >> 8) & 255) * w;
            r += int32_t((p >> 16) & 255) * w;
            a += int32_t(p >> 24) * w;
        }
        planes[j] = b;
        planes[count + j] = g;
        planes[2 * count + j] = r;
        planes[3 * count + j] = a;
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
inline U FilterPixel(U dp, I vb, I vg, I vr, I va) {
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

// ---- surface rules -----------------------------------------------------------------------------

// (uint64(value & mask) · w) >> 8 & mask, for a channel value x = (value & mask) >> shift
// multiplied already: (x << shift) >> 8 & mask.
template <class U>
inline U Mix(U x, uint32_t shift, uint32_t mask) {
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
inline U RunOpaque(U n, const SurfaceParams& p, const SurfaceTint& t, bool is16) {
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
inline U RunBlended(U n, U d, const SurfaceParams& p, const SurfaceTint& t, bool is16) {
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

template <class U>
inline U MinU(U a, uint32_t b) {
    return Sel(a > b, (a & 0u) + b, a);
}

// The saturating additive rule of a native value onto d.
template <class U>
inline U AddRule(U n, U d, const SurfaceParams& p, const SurfaceTint& t) {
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
inline U NearestPixel(U S, U D, const SurfaceParams& p, const SurfaceTint& t, bool additive,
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

template <class T>
void RunBlendRow(T* d, const uint32_t* n, int count, const SurfaceParams& p, const SurfaceTint& t,
                 bool asOpaque) {
    constexpr bool is16 = sizeof(T) == 2;
    if (asOpaque && t.white) {
        NativeCopy(d, n, count, false);
        return;
    }
    int i = 0;
    if (asOpaque) {
        for (; i + kLanes <= count; i += kLanes) Store(d + i, RunOpaque(Load(n + i), p, t, is16));
        for (; i < count; ++i) d[i] = T(RunOpaque(n[i], p, t, is16));
        return;
    }
    for (; i + kLanes <= count; i += kLanes)
        Store(d + i, RunBlended(Load(n + i), Load(d + i), p, t, is16));
    for (; i < count; ++i) d[i] = T(RunBlended(n[i], uint32_t(d[i]), p, t, is16));
}

template <class T>
void RunAddRow(T* d, const uint32_t* n, int count, const SurfaceParams& p, const SurfaceTint& t) {
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) Store(d + i, AddRule(Load(n + i), Load(d + i), p, t));
    for (; i < count; ++i) d[i] = T(AddRule(n[i], uint32_t(d[i]), p, t));
}

template <class T>
void NearestRow(T* d, const uint32_t* n, int count, const SurfaceParams& p, const SurfaceTint& t,
                bool additive) {
    constexpr bool is16 = sizeof(T) == 2;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes)
        Store(d + i, NearestPixel<VU, VI>(Load(n + i), Load(d + i), p, t, additive, is16));
    for (; i < count; ++i)
        d[i] = T(NearestPixel<uint32_t, bool>(n[i], uint32_t(d[i]), p, t, additive, is16));
}

const BlitKernels kRows = {
        TintRow,
        BlitRuleRow,
        FilterRow,
        FilterColumn,
        FilterEmit,
        NativeCopy<uint16_t>,
        NativeCopy<uint32_t>,
        RunBlendRow<uint16_t>,
        RunBlendRow<uint32_t>,
        RunAddRow<uint16_t>,
        RunAddRow<uint32_t>,
        NearestRow<uint16_t>,
        NearestRow<uint32_t>,
};

} // namespace
