// The row loops of BlitKernels.h written once over a vector of kLanes 32-bit lanes (GCC vector
// types), for the files that compile them at one level: BlitKernelsSse2.cpp (4 lanes) and
// BlitKernelsAvx2.cpp (8 lanes, compiled for AVX2). Before including this file the includer
// defines kLanes, Gather(base, index), GatherSquare(base, index, stride, p00, p10, p01, p11,
// ahead) (the four neighbours from base[index] on, rows stride apart, and a prefetch of the
// source at base[index + ahead]), GatherNear(base, index, end) (the same values as Gather, read
// with plain loads where the indices lie close together and below end), AnyLane(mask) (a lane of
// a comparison's mask is set), AnyBit(v) (any bit of v is set), AddSaturate8(a, b) (the bytes of
// a and b added, each saturating at 255), Widen16(p) (kLanes 16-bit values from p) and
// Narrow16(p, v) (the low halves of v's lanes to p). Every rule is a template that also runs on
// plain uint32_t, which does the pixels after the last whole vector (or the rule runs once more
// on a copy of them, VectorTail), so a row's ends and its middle follow one text.
// No include guard: each includer takes its own copy.

#define TOVINA_RULE [[gnu::always_inline]] inline
// A lambda a row loop calls for each vector: inlined like the rules.
#define TOVINA_LAMBDA __attribute__((always_inline))

namespace {

using VU = uint32_t __attribute__((vector_size(kLanes * 4)));
using VI = int32_t __attribute__((vector_size(kLanes * 4)));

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
inline VU Load(const uint16_t* p) { return Widen16(p); }
inline void Store(uint16_t* p, VU v) { Narrow16(p, v); }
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

// The last `rest` (< kLanes) pixels of a row through a vector rule lanes(d): the destination
// pixels are copied into a vector's room (the lanes past them zero), drawn there, and copied
// back. Each pixel's rule reads its own pixels only, so the drawing is the same as pixel by
// pixel, without the branches of a scalar loop.
template <class T, class Lanes>
TOVINA_RULE void DestinationTail(T* d, int rest, Lanes lanes) {
    T dt[kLanes] = {};
    std::memcpy(dt, d, size_t(rest) * sizeof(T));
    lanes(dt);
    std::memcpy(d, dt, size_t(rest) * sizeof(T));
}

// The same for a rule lanes(d, s) that also reads `rest` source values at s.
template <class T, class S, class Lanes>
TOVINA_RULE void VectorTail(T* d, const S* s, int rest, Lanes lanes) {
    S st[kLanes] = {};
    std::memcpy(st, s, size_t(rest) * sizeof(S));
    DestinationTail(d, rest, [&](T* dd) TOVINA_LAMBDA { lanes(dd, st); });
}

// The first n (< kLanes) values from `from` to `to`, inline: a copy of a size known only when
// running is a call of the library's memcpy, which costs more than these few values where rows
// are short (a scene's sprites, a row each call of a draw).
template <class T>
TOVINA_RULE void CopyFew(T* to, const T* from, int n) {
#pragma GCC unroll 16
    for (int k = 0; k < kLanes - 1; ++k)
        if (k < n) to[k] = from[k];
}

// DestinationTail with its copies inline, for the rows of short draws. (The long rows keep the
// library's copy: their loops measured slower with these copies beside them.)
template <class T, class Lanes>
TOVINA_RULE void ShortRowTail(T* d, int rest, Lanes lanes) {
    T dt[kLanes] = {};
    CopyFew(dt, d, rest);
    lanes(dt);
    CopyFew(d, dt, rest);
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

// The blit rule onto an opaque destination (g = sA, k = 256 - sA) for a vector, in 16-bit lanes:
// s·a + d·(256 - a) never passes 255·256, and blue keeps its own rounding. A source alpha of 0 gives back the (opaque) destination as it is.
using VW = uint16_t __attribute__((vector_size(kLanes * 4)));
TOVINA_RULE VU BlitOntoOpaqueLanes(VU dp, VU sp) {
    const VU a = sp >> 24;
    const VW a2 = VW(a | (a << 16)), k2 = 256 - a2;
    // Blue and red in the even bytes, green (and alpha) in the odd ones.
    const VW pE = VW(sp & 0x00FF00FFu) * a2, qE = VW(dp & 0x00FF00FFu) * k2;
    const VW pO = VW((sp >> 8) & 0x00FF00FFu) * a2, qO = VW((dp >> 8) & 0x00FF00FFu) * k2;
    const VU r = VU(pE + qE) >> 8, g = VU(pO + qO), b = VU((pE >> 8) + (qE >> 8));
    return 0xFF000000u | (r & 0xFF0000u) | (g & 0xFF00u) | (b & 255u);
}

bool Opaque(uint32_t d) { return (d >> 24) == 255u; }
// Every alpha byte is 255: no lane has a clear bit in its alpha byte.
bool AllOpaque(VU d) { return !AnyBit(VI(~d & 0xFF000000u)); }

// The tinted blit rule of a colour that is not grey onto a vector of opaque destinations, in
// 16-bit lanes (blue and red in the even bytes, green and alpha in the odd ones): with
// t = s·g (below 65536) and u = d·k, the plain rule's red (t·c + 256·u) >> 16 and green
// ((t·c >> 8) + u) >> 8 are both h + ((l >> 8) + u) >> 8, where h and l are the upper and lower
// halves of t·c (the sum stays below 65536), and its blue (t·c >> 16) + (u >> 8) is h + (u >> 8).
// alphaScale is the colour's alpha times 0x8081 (m = sA·a / 255 in one product); cEven holds the
// colour's blue and red, cOdd its green, in the halves of each lane.
TOVINA_RULE VU TintColourOntoOpaqueLanes(VU dp, VU sp, uint32_t alphaScale, VW cEven, VW cOdd) {
    const VU m = ((sp >> 24) * alphaScale) >> 23;
    const VW g2 = VW(m | (m << 16)), k2 = 256 - g2;
    const VW tE = VW(sp & 0x00FF00FFu) * g2, tO = VW((sp >> 8) & 0x00FF00FFu) * g2;
    const VW uE = VW(dp & 0x00FF00FFu) * k2, uO = VW((dp >> 8) & 0x00FF00FFu) * k2;
    const VW lE = tE * cEven, lO = tO * cOdd;
    const VW redOnly = VW(VU{} + 0xFFFF0000u);
    const VW e = MulHi16(tE, cEven) + ((((lE & redOnly) >> 8) + uE) >> 8);
    const VW o = MulHi16(tO, cOdd) + (((lO >> 8) + uO) >> 8);
    // No channel passes 255 (g + k = 256), so the plain rule's masks keep every bit; the odd
    // lanes' upper halves (the destination's alpha times k) land in the alpha byte, which is
    // 255 anyway. Where m is 0 the rule gives the destination back as it is.
    return 0xFF000000u | VU(e) | (VU(o) << 8);
}

void TintRow(uint32_t* d, const uint32_t* s, int n, const TintParams& tint) {
    const TintParams c = tint;
    int i = 0;
    // Whole vectors: onOpaque(dp, sp) where every destination pixel is opaque, else the plain
    // rule pixel by pixel.
    auto vectors = [&](auto onOpaque) TOVINA_LAMBDA {
        for (; i + kLanes <= n; i += kLanes) {
            const VU dv = Load(d + i);
            if (AllOpaque(dv)) {
                Store(d + i, onOpaque(dv, Load(s + i)));
                continue;
            }
            for (int k = i; k < i + kLanes; ++k)
                d[k] = blend::TintedBlit(d[k], s[k], c.r, c.g, c.b, c.a, c.grey);
        }
    };
    if (c.grey) {
        vectors([&](VU dp, VU sp) TOVINA_LAMBDA { return TintOntoOpaque<VU, VI>(dp, sp, c); });
    } else {
        const uint32_t alphaScale = c.a * 0x8081u;
        const VW cEven = VW(VU{} + (c.b | (c.r << 16))), cOdd = VW(VU{} + c.g);
        vectors([&](VU dp, VU sp) TOVINA_LAMBDA {
            return TintColourOntoOpaqueLanes(dp, sp, alphaScale, cEven, cOdd);
        });
    }
    for (; i < n; ++i)
        d[i] = Opaque(d[i]) ? TintOntoOpaque<uint32_t, bool>(d[i], s[i], c)
                            : blend::TintedBlit(d[i], s[i], c.r, c.g, c.b, c.a, c.grey);
}

// The additive rule: what each channel gains is worked out in 16-bit lanes (blue and red in the
// even bytes' halves, green in the odd ones, each below 256) and added to the destination's bytes
// with saturation at 255, as the plain rule's clamp table does; the alpha byte gains nothing, so
// the destination keeps its own.
// Starts on a cache line: its loop measured up to a tenth slower where code added elsewhere in
// the file had moved it.
[[gnu::aligned(64)]] void AddRow(uint32_t* d, const uint32_t* s, int n, const AddParams& add) {
    const AddParams a = add;
    const VW tE = VW(VU{} + (a.tB | (a.tR << 16))), tO = VW(VU{} + a.tG);
    const VW lowHalves = VW(VU{} + 0xFFFFu);
    // amounts(sp, aE, aO): what is added to blue and red, and to green.
    auto run = [&](auto amounts) TOVINA_LAMBDA {
        auto lanes = [&](uint32_t* dd, const uint32_t* ss) TOVINA_LAMBDA {
            const VU sp = Load(ss), dp = Load(dd);
            VW aE, aO;
            amounts(sp, aE, aO);
            Store(dd, AddSaturate8(dp, VU(aE) | (VU(aO) << 8)));
        };
        int i = 0;
        for (; i + kLanes <= n; i += kLanes) lanes(d + i, s + i);
        if (i < n) VectorTail(d + i, s + i, n - i, lanes);
    };
    auto even = [&](VU sp) TOVINA_LAMBDA { return VW(sp & 0x00FF00FFu); };
    auto odd = [&](VU sp) TOVINA_LAMBDA { return VW((sp >> 8) & 255u); };
    auto alpha = [&](VU sp) TOVINA_LAMBDA { return VW((sp >> 24) | ((sp >> 8) & 0x00FF0000u)); };
    if (a.white && a.srcAlpha) {
        // (c · sA) >> 8 is the upper half of (c << 8) · sA: one product, no shift after it.
        run([&](VU sp, VW& aE, VW& aO) TOVINA_LAMBDA {
            const VW sA = alpha(sp);
            aE = MulHi16(VW((sp << 8) & 0xFF00FF00u), sA);
            aO = MulHi16(VW(sp & 0x0000FF00u), sA);
        });
    } else if (a.white) {
        run([&](VU sp, VW& aE, VW& aO) TOVINA_LAMBDA {
            aE = even(sp);
            aO = odd(sp);
        });
    } else if (a.srcAlpha) {
        // Red and green (c · t · sA) >> 16; blue ((c · t) >> 8) · sA >> 8.
        run([&](VU sp, VW& aE, VW& aO) TOVINA_LAMBDA {
            const VW sA = alpha(sp), st = even(sp) * tE;
            aE = (MulHi16(st, sA) & ~lowHalves) | ((((st >> 8) * sA) >> 8) & lowHalves);
            aO = MulHi16(odd(sp) * tO, sA);
        });
    } else {
        run([&](VU sp, VW& aE, VW& aO) TOVINA_LAMBDA {
            aE = (even(sp) * tE) >> 8;
            aO = (odd(sp) * tO) >> 8;
        });
    }
}

// The blit rule over the vector of pixels at d from source values sv.
TOVINA_RULE void BlitRuleLanes(uint32_t* d, VU sv) {
    const VU dv = Load(d);
    if (AllOpaque(dv)) {
        Store(d, BlitOntoOpaqueLanes(dv, sv));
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

// A plan entry per whole vector of columns (PlanNear); the columns after the last whole vector are
// read one by one.
constexpr int kPlanEntry = kLanes + 2;

void PlanColumns(std::vector<int32_t>& plan, const int32_t* column, int count, int rowLength) {
    plan.assign(size_t(count / kLanes) * kPlanEntry, 0);
    for (int v = 0; v < count / kLanes; ++v)
        PlanNear(LoadI(column + v * kLanes), rowLength, plan.data() + size_t(v) * kPlanEntry);
}

void NearestBlitRow(uint32_t* d, const uint32_t* row, const int32_t* column, const int32_t* plan,
                    int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes, plan += kPlanEntry)
        BlitRuleLanes(d + i, GatherPlanned(row, plan));
    for (; i < n; ++i) BlitRuleOne(d + i, row[column[i]]);
}

// ---- rotated blit ------------------------------------------------------------------------------

template <class U>
TOVINA_RULE U Clamp255(U x) {
    return Sel(x > 255u, (x & 0u) + 255u, x);
}

// The four bilinear weights of two vectors of samples (w[g][n]: vector g, neighbour n in the order
// p00, p10, p01, p11): the area of each neighbour, (((0x10000 - fx) · (0x10000 - fy)) >> 16 and so
// on with fx = (u & 0xFFFE) + 1, times the neighbour's alpha >> 16, and with tintA (0 for none)
// times the colour's alpha >> 8. Every factor fits 16 bits and every step is a product's upper
// half, so the two vectors are worked out together in 16-bit lanes (the low half of each 32-bit
// lane holds the first vector's sample, the high half the second's).
TOVINA_RULE void BilinearWeights(const VU (&u)[2], const VU (&v)[2], const VU (&p)[2][4],
                                 uint32_t tintA, VU (&w)[2][4]) {
    const VW fu = VW((u[0] & 0xFFFFu) | (u[1] << 16)) | 1,
             fv = VW((v[0] & 0xFFFFu) | (v[1] << 16)) | 1;
    const VW gu = fu ^ 0xFFFE, gv = fv ^ 0xFFFE; // 0x10000 - f
    const VW area[4] = {MulHi16(gu, gv), MulHi16(fu, gv), MulHi16(gu, fv), MulHi16(fu, fv)};
    const VW tint = VW{} + uint16_t(tintA << 8);
#pragma GCC unroll 4
    for (int n = 0; n < 4; ++n) {
        VW wn = MulHi16(area[n], VW((p[0][n] >> 24) | ((p[1][n] >> 8) & 0xFFFF0000u)));
        if (tintA) wn = MulHi16(wn, tint);
        w[0][n] = VU(wn) & 0xFFFFu;
        w[1][n] = VU(wn) >> 16;
    }
}

// The channel sums of a vector of samples from its weights: red and blue side by side in rb (the
// four weights add up to at most 255, so no sum passes 65535), green in g, the weights' sum in W.
template <class U>
struct SumsT {
    U rb, g, W;
};
using BilinearSums = SumsT<VU>;
template <class U>
TOVINA_RULE SumsT<U> SumsOf(const U (&p)[4], const U (&w)[4]) {
    SumsT<U> s;
    s.rb = (p[0] & 0xFF00FFu) * w[0] + (p[1] & 0xFF00FFu) * w[1] + (p[2] & 0xFF00FFu) * w[2] +
           (p[3] & 0xFF00FFu) * w[3];
    s.g = ((p[0] & 0xFF00u) * w[0] + (p[1] & 0xFF00u) * w[1] + (p[2] & 0xFF00u) * w[2] +
           (p[3] & 0xFF00u) * w[3]) >>
          8;
    s.W = w[0] + w[1] + w[2] + w[3];
    return s;
}

// RotatedSample (MemoryImageBlend.h) from the sums where no division is needed: `divide` marks the
// lanes that need one (a translucent sample onto a destination that is not opaque), whose result
// is not used.
TOVINA_RULE VU RotatedLanes(VU dp, const BilinearSums& s, const RotatedParams& c, VI& divide) {
    const VU sR = s.rb >> 16, sB = s.rb & 0xFFFFu, sG = s.g, W = s.W;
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

// The same for a white normal blit onto a vector of opaque destinations, in 16-bit lanes: a
// channel is v + ((d - (d > 0)) · (256 - W)) >> 8 (the plain rule's (d · 255) >> 8 is d - 1 for
// d > 0), which stays below 256; v alone where W >= 251; the destination where W = 0.
TOVINA_RULE VU RotatedWhiteOntoOpaque(VU dp, const BilinearSums& s) {
    using VB = uint8_t __attribute__((vector_size(kLanes * 4)));
    const VB db = VB(dp);
    const VU x = VU(db - (db != 0 ? VB{} + 1 : VB{}));
    const VI full = s.W >= 251u;
    const VU iw = VU(~full) & (256u - s.W);
    const VW iw2 = VW(iw | (iw << 16));
    const VU even = ((s.rb >> 8) & 0x00FF00FFu) + VU((VW(x & 0x00FF00FFu) * iw2) >> 8);
    const VU odd = (s.g >> 8) + VU((VW((x >> 8) & 0x00FF00FFu) * iw2) >> 8);
    return Sel(s.W == 0u, dp, 0xFF000000u | (even & 0x00FF00FFu) | ((odd & 255u) << 8));
}

// How far (in pixels) the source lies from a sample to the same sample kRotatedAhead destination
// rows further down: a rotation steps the source by (du, dv) along a destination row and by
// (-dv, du) down a column. The rotated rows prefetch from there, since their diagonal walk
// through the source defeats the processor's own prefetching; a prefetch never faults, so any
// distance is safe.
inline constexpr int64_t kRotatedAhead = 8;
inline ptrdiff_t RotatedAhead(int32_t du, int32_t dv, int32_t stride) {
    return ptrdiff_t((kRotatedAhead * du) >> 16) * stride - ptrdiff_t((kRotatedAhead * dv) >> 16);
}

// The rotated row with the white normal rule known when compiling (WhiteNormal), so that the
// common case's loop holds only its own rule.
template <bool WhiteNormal>
TOVINA_RULE void RotatedRowIn(uint32_t* d, int count, int32_t u, int32_t v, int32_t du, int32_t dv,
                              const RotatedParams& c) {
    const uint32_t* base = c.base;
    const int32_t stride = c.stride;
    // Sample k onto px by the plain rule.
    auto one = [&](int k, uint32_t& px) {
        const int32_t uu = u + k * du, vv = v + k * dv;
        const size_t at = size_t(vv >> 16) * size_t(stride) + size_t(uu >> 16);
        px = blend::RotatedSample(px, base[at], base[at + 1], base[at + size_t(stride)],
                                  base[at + size_t(stride) + 1], uint32_t(uu), uint32_t(vv), c);
    };
    const uint32_t tintA = !c.additive && !c.white ? c.a : 0;
    const ptrdiff_t ahead = RotatedAhead(du, dv, stride);
    VI lane;
    for (int l = 0; l < kLanes; ++l) lane[l] = l;
    // The positions of the two vectors of samples from k on, stepped by adding.
    VI ui[2], vi[2];
    for (int g = 0; g < 2; ++g) {
        ui[g] = u + (lane + g * kLanes) * du;
        vi[g] = v + (lane + g * kLanes) * dv;
    }
    const int32_t stepU = 2 * kLanes * du, stepV = 2 * kLanes * dv;
    // Two vectors of samples from k on, drawn onto dd (d + k, or a copy of the row's last pixels
    // where fewer than 2 · kLanes remain: lanes from `valid` on read the part's first pixels and
    // are not copied back). Samples that need the plain rule's division are drawn by it after.
    auto pair = [&](int k, uint32_t* dd, int valid) TOVINA_LAMBDA {
        VU uu[2], vv[2], p[2][4], w[2][4];
#pragma GCC unroll 2
        for (int g = 0; g < 2; ++g) {
            uu[g] = VU(ui[g]);
            vv[g] = VU(vi[g]);
            const VI index =
                    SelI(lane + g * kLanes < valid, (vi[g] >> 16) * stride + (ui[g] >> 16), VI{});
            GatherSquare(base, index, stride, p[g][0], p[g][1], p[g][2], p[g][3], ahead);
            ui[g] += stepU;
            vi[g] += stepV;
        }
        BilinearWeights(uu, vv, p, WhiteNormal ? 0 : tintA, w);
#pragma GCC unroll 2
        for (int g = 0; g < 2; ++g) {
            const VU dp = Load(dd + g * kLanes);
            const BilinearSums sums = SumsOf(p[g], w[g]);
            if (WhiteNormal && AllOpaque(dp)) {
                Store(dd + g * kLanes, RotatedWhiteOntoOpaque(dp, sums));
                continue;
            }
            VI divide;
            const VU out = RotatedLanes(dp, sums, c, divide);
            Store(dd + g * kLanes, Sel(divide, dp, out));
            if (AnyLane(divide))
                for (int l = 0; l < kLanes; ++l)
                    if (divide[l] && g * kLanes + l < valid)
                        one(k + g * kLanes + l, dd[g * kLanes + l]);
        }
    };
    int k = 0;
    for (; k + 2 * kLanes <= count; k += 2 * kLanes) pair(k, d + k, 2 * kLanes);
    if (k < count) {
        uint32_t tail[2 * kLanes] = {};
        const int rest = count - k;
        std::memcpy(tail, d + k, size_t(rest) * 4);
        pair(k, tail, rest);
        std::memcpy(d + k, tail, size_t(rest) * 4);
    }
}

void RotatedRow(uint32_t* d, int count, int32_t u, int32_t v, int32_t du, int32_t dv,
                const RotatedParams& c) {
    if (c.white && !c.additive)
        RotatedRowIn<true>(d, count, u, v, du, dv, c);
    else
        RotatedRowIn<false>(d, count, u, v, du, dv, c);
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
            const VI p = VI(taps.plan ? GatherPlanned(row, taps.plan + (size_t(t) * n + size_t(j)) /
                                                                               kLanes * kPlanEntry)
                                      : GatherNear(row, col, taps.rowLength));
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
#pragma GCC unroll 3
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
#pragma GCC unroll 3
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
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
        out |= Mix(((d & p.m[c]) >> p.ms[c]) * (256u - a2) + ((n & p.m[c]) >> p.ms[c]) * t.k[c],
                   p.ms[c], p.m[c]);
    return out;
}

// The saturating additive rule of a native value onto d.
template <class U>
TOVINA_RULE U AddRule(U n, U d, const SurfaceParams& p, const SurfaceTint& t) {
    U out = n & 0u;
#pragma GCC unroll 3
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
#pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                out += Mix(((D & p.m[c]) >> p.ms[c]) * (256u - a), p.ms[c], p.m[c]);
        } else {
            const U a2 = Div255((S >> 24) * t.a);
            skip = M(a2 == 0u);
#pragma GCC unroll 3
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

// The rules of the surface rotated blit, each a loop of its own: additive, white onto a 16-bit
// RGB-ordered screen (its channels spread over 32 bits), white, tinted.
enum class SurfaceRotatedRule { Additive, WhiteSpread, White, Tinted };

inline SurfaceRotatedRule RuleOf(const SurfaceRotatedParams& r) {
    if (r.additive) return SurfaceRotatedRule::Additive;
    if (r.white) return r.spread ? SurfaceRotatedRule::WhiteSpread : SurfaceRotatedRule::White;
    return SurfaceRotatedRule::Tinted;
}

// One rotated sample onto surface value D (the rule of DDImage::DrawImageRotated) from its sums.
template <SurfaceRotatedRule Rule, class U>
TOVINA_RULE U SurfaceRotatedPixel(U D, const SumsT<U>& s, const SurfaceParams& p,
                                  const SurfaceRotatedParams& r, const uint32_t (&n)[3]) {
    const U sum0 = s.rb >> 16, sum2 = s.rb & 0xFFFFu, sum1 = s.g;
    const U dw = 256u - s.W;
    if constexpr (Rule == SurfaceRotatedRule::Additive) {
        U out = ((((sum0 >> (16 - n[0])) * r.k[0]) >> 8) + ((D & p.m[0]) >> p.s[0]));
        out = MinU(out, p.top[0]) << p.s[0];
        out |= MinU(((sum1 * r.k[1]) >> (24 - n[1])) + ((D & p.m[1]) >> p.s[1]), p.top[1])
               << p.s[1];
        out |= MinU(((sum2 * r.k[2]) >> (24 - n[2])) + ((D & p.m[2]) >> p.s[2]), p.top[2])
               << p.s[2];
        return out;
    } else if constexpr (Rule == SurfaceRotatedRule::WhiteSpread) {
        const U R8 = sum0 >> 8, G8 = sum1 >> 8, B8 = sum2 >> 8;
        const U E = (D | (D << 16)) & r.spread;
        const U E1 = ((E * (dw >> 3)) >> 5) & r.spread;
        const U E2 = r.spread565 ? E1 + ((G8 >> 2) << 21) + ((R8 >> 3) << 11) + (B8 >> 3)
                                 : E1 + ((G8 >> 3) << 21) + ((R8 >> 3) << 10) + (B8 >> 3);
        return ((E2 >> 16) | E2) & 0xFFFFu;
    }
    U part[3];
    if constexpr (Rule == SurfaceRotatedRule::White) {
        part[0] = (sum0 >> (16 - n[0])) << p.s[0];
        part[1] = (sum1 >> (16 - n[1])) << p.s[1];
        part[2] = (sum2 >> (16 - n[2])) << p.s[2];
    } else {
        part[0] = ((sum0 * (r.ch[0] + 1)) >> (24 - n[0])) << p.s[0];
        part[1] = ((sum1 * (r.ch[1] + 1)) >> (24 - n[1])) << p.s[1];
        part[2] = (((sum2 >> 8) * (r.ch[2] + 1)) >> (16 - n[2])) << p.s[2];
    }
    U out = D & 0u;
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
        out |= part[c] + Mix(((D & p.m[c]) >> p.ms[c]) * dw, p.ms[c], p.m[c]);
    return out;
}

// The common screen layouts, X8R8G8B8 and 5-6-5, with their numbers known when compiling: a row
// loop runs its body with these when the surface has one of them, so that the rules' masks and
// shifts fold into the instructions; any other layout runs the same body with its own numbers.
inline constexpr SurfaceParams kLayoutX888 = {
        {0xFF0000u, 0xFF00u, 0xFFu}, {16, 8, 0}, {16, 8, 0}, {255, 255, 255}, 0};
inline constexpr SurfaceParams kLayout565 = {
        {0xF800u, 0x07E0u, 0x1Fu}, {11, 5, 0}, {11, 5, 0}, {31, 63, 31}, 0x07E0F81Fu};
inline constexpr NativeChannels kChannelsX888 = {
        {8, 8, 8}, {16, 8, 0}, {0xFF0000u, 0xFF00u, 0xFFu}};
inline constexpr NativeChannels kChannels565 = {{5, 6, 5}, {11, 5, 0}, {0xF800u, 0x07E0u, 0x1Fu}};

inline bool SameLayout(const SurfaceParams& a, const SurfaceParams& b) {
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
        if (a.m[c] != b.m[c] || a.ms[c] != b.ms[c] || a.s[c] != b.s[c] || a.top[c] != b.top[c])
            return false;
    return a.spread == b.spread;
}
inline bool SameChannels(const NativeChannels& a, const NativeChannels& b) {
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
        if (a.bits[c] != b.bits[c] || a.shift[c] != b.shift[c] || a.mask[c] != b.mask[c])
            return false;
    return true;
}

// body(layout) with the known layout of T's size when p is it, else with a copy of p.
template <class T, class Body>
TOVINA_RULE void WithLayout(const SurfaceParams& p, Body body) {
    constexpr const SurfaceParams& known = sizeof(T) == 2 ? kLayout565 : kLayoutX888;
    if (SameLayout(p, known)) {
        body(known);
        return;
    }
    const SurfaceParams local = p;
    body(local);
}

// The same with the native channels of the filtered stretch's turn.
template <class T, class Body>
TOVINA_RULE void WithLayout(const SurfaceParams& p, const NativeChannels& c, Body body) {
    constexpr const SurfaceParams& known = sizeof(T) == 2 ? kLayout565 : kLayoutX888;
    constexpr const NativeChannels& knownChannels = sizeof(T) == 2 ? kChannels565 : kChannelsX888;
    if (SameLayout(p, known) && SameChannels(c, knownChannels)) {
        body(known, knownChannels);
        return;
    }
    const SurfaceParams local = p;
    const NativeChannels localChannels = c;
    body(local, localChannels);
}

template <class T, SurfaceRotatedRule Rule>
TOVINA_RULE void SurfaceRotatedRowIn(T* d, int count, uint32_t u, uint32_t v, int32_t du,
                                     int32_t dv, const SurfaceParams& p,
                                     const SurfaceRotatedParams& r, const uint32_t (&n)[3]) {
    const uint32_t* base = r.base;
    const int32_t stride = r.stride;
    const uint32_t tintA = Rule == SurfaceRotatedRule::Tinted ? r.a : 0;
    const ptrdiff_t ahead = RotatedAhead(du, dv, stride);
    const uint32_t lastU = uint32_t(r.width - 1), lastV = uint32_t(r.height - 1);
    VU lane;
    for (int l = 0; l < kLanes; ++l) lane[l] = uint32_t(l);
    // The positions of the two vectors of samples from k on, stepped by adding.
    VU ui[2], vi[2];
    for (int g = 0; g < 2; ++g) {
        ui[g] = u + (lane + uint32_t(g * kLanes)) * uint32_t(du);
        vi[g] = v + (lane + uint32_t(g * kLanes)) * uint32_t(dv);
    }
    const uint32_t stepU = uint32_t(2 * kLanes) * uint32_t(du),
                   stepV = uint32_t(2 * kLanes) * uint32_t(dv);
    // Two vectors of samples from k on, drawn onto dd (d + k, or a copy of the row's last pixels
    // where fewer than 2 · kLanes remain, the lanes from `valid` on left as they are).
    auto pair = [&](T* dd, int valid) TOVINA_LAMBDA {
        VU uu[2], vv[2], px[2][4], w[2][4];
        VI inside[2], index[2];
#pragma GCC unroll 2
        for (int g = 0; g < 2; ++g) {
            uu[g] = ui[g];
            vv[g] = vi[g];
            ui[g] += stepU;
            vi[g] += stepV;
            const VI i = VI(uu[g]) >> 16, j = VI(vv[g]) >> 16;
            // 0 <= i and i + 1 < width as one unsigned comparison (the part is not empty).
            inside[g] = (VU(i) < lastU) & (VU(j) < lastV) & (VI(lane) + g * kLanes < valid);
            index[g] = SelI(inside[g], j * stride + i, VI{});
        }
        // With any sample inside, the part is at least 2 x 2 and the others read its corner.
        if (!AnyLane(inside[0] | inside[1])) return;
#pragma GCC unroll 2
        for (int g = 0; g < 2; ++g)
            GatherSquare(base, index[g], stride, px[g][0], px[g][1], px[g][2], px[g][3], ahead);
        BilinearWeights(uu, vv, px, tintA, w);
#pragma GCC unroll 2
        for (int g = 0; g < 2; ++g) {
            const VU D = Load(dd + g * kLanes);
            const VU out = SurfaceRotatedPixel<Rule>(D, SumsOf(px[g], w[g]), p, r, n);
            Store(dd + g * kLanes, Sel(inside[g], out, D));
        }
    };
    int k = 0;
    for (; k + 2 * kLanes <= count; k += 2 * kLanes) pair(d + k, 2 * kLanes);
    if (k < count) {
        T tail[2 * kLanes] = {};
        const int rest = count - k;
        std::memcpy(tail, d + k, size_t(rest) * sizeof(T));
        pair(tail, rest);
        std::memcpy(d + k, tail, size_t(rest) * sizeof(T));
    }
}

// The channel widths of the known layouts (WithLayout).
inline constexpr uint32_t kWidthsX888[3] = {8, 8, 8};
inline constexpr uint32_t kWidths565[3] = {5, 6, 5};

template <class T>
void SurfaceRotatedRow(T* d, int count, uint32_t u, uint32_t v, int32_t du, int32_t dv,
                       const SurfaceParams& params, const SurfaceRotatedParams& r) {
    WithLayout<T>(params, [&](const SurfaceParams& p) TOVINA_LAMBDA {
        // The display's channel widths, known when compiling with the layout where they match.
        auto draw = [&](const uint32_t(&n)[3]) TOVINA_LAMBDA {
            switch (RuleOf(r)) {
            case SurfaceRotatedRule::Additive:
                SurfaceRotatedRowIn<T, SurfaceRotatedRule::Additive>(d, count, u, v, du, dv, p, r,
                                                                     n);
                break;
            case SurfaceRotatedRule::WhiteSpread:
                SurfaceRotatedRowIn<T, SurfaceRotatedRule::WhiteSpread>(d, count, u, v, du, dv, p,
                                                                        r, n);
                break;
            case SurfaceRotatedRule::White:
                SurfaceRotatedRowIn<T, SurfaceRotatedRule::White>(d, count, u, v, du, dv, p, r, n);
                break;
            case SurfaceRotatedRule::Tinted:
                SurfaceRotatedRowIn<T, SurfaceRotatedRule::Tinted>(d, count, u, v, du, dv, p, r, n);
                break;
            }
        };
        constexpr const uint32_t(&known)[3] = sizeof(T) == 2 ? kWidths565 : kWidthsX888;
        if (SameLayout(params, sizeof(T) == 2 ? kLayout565 : kLayoutX888) && r.n[0] == known[0] &&
            r.n[1] == known[1] && r.n[2] == known[2])
            draw(known);
        else
            draw(r.n);
    });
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

// A vector of native values n onto d with each pixel's own alpha class (the run-length blend):
// 0 leaves the destination, 255 is opaque where the tint allows, the rest blends. The runs of
// the plain loop hold pixels of one class, so this is the same drawing. Every vector takes both
// rules and picks per pixel: the classes change too often along a row for a branch on them to
// pay.
template <class T>
TOVINA_RULE VU ClassBlendLanes(VU n, VU d, const SurfaceParams& p, const SurfaceTint& t,
                               bool opaqueAllowed) {
    constexpr bool is16 = sizeof(T) == 2;
    const VU a = n >> 24;
    VU out = RunBlended(n, d, p, t, is16);
    if (opaqueAllowed) out = Sel(a == 255u, RunOpaque(n, p, t, is16), out);
    return Sel(a == 0u, d, out);
}

// The additive runs' rule: values of colour 0 leave the destination.
TOVINA_RULE VU ClassAddLanes(VU n, VU d, const SurfaceParams& p, const SurfaceTint& t) {
    return Sel((n & 0xFFFFFFu) == 0u, d, AddRule(n, d, p, t));
}

// ---- 5-6-5 rows in 16-bit lanes ------------------------------------------------------------------
// A 5-6-5 surface row holds 16-bit values: its rules run on 2 · kLanes pixels a step in 16-bit
// lanes, each channel apart (no channel's products pass 65535). Where the plain rule works on the
// channels spread over 32 bits (d | d << 16 masked), the one carry between them is kept: the red
// sum's bit 10 reaches green's lowest bit.

// The low halves (the 5-6-5 value) and the alphas of two vectors of native values, in order.
template <class W>
TOVINA_RULE void SplitNative(VU n0, VU n1, W& value, W& alpha) {
    const W a = W(n0), b = W(n1);
    W high;
    if constexpr (sizeof(W) == 32) {
        value = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28,
                                        30);
        high = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29,
                                       31);
    } else {
        value = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
        high = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    alpha = high >> 8;
}

// The channels of 5-6-5 values.
struct Channels565 {
    VW r, g, b;
    explicit Channels565(VW v) : r(v >> 11), g((v >> 5) & 63), b(v & 31) {}
};

// a · c / 255 for a, c <= 255 (the colour's alpha applied to a pixel's).
TOVINA_RULE VW Div255Lanes(VW a, uint16_t c) { return MulHi16(a * c, VW{} + 0x8081) >> 7; }

// The sums s of the spread rule for each channel (nc · f + dc · g) turned into the 5-6-5 value
// ((spread sum) >> 5) & mask, folded: red's bit 10 carries into green.
TOVINA_RULE VW FoldSpreadSums(VW r, VW g, VW b) {
    return ((b >> 5) & 31) | (((r >> 5) & 31) << 11) | ((((g + (r >> 10)) >> 5) & 63) << 5);
}

// Each channel's sum x (below 65536) of the plain mix rule ((x << shift) >> 8) & mask.
TOVINA_RULE VW MixSums565(VW r, VW g, VW b) {
    return ((r << 3) & 0xF800) | ((g >> 3) & 0x07E0) | ((b >> 8) & 0x1F);
}

// The run-length blend's rule of a 5-6-5 surface for the tint (as ClassBlendLanes draws it):
// body(rule), where rule(n0, n1, destination) gives the 2 · kLanes pixels of the native values
// n0, n1 drawn onto the destination's, each by its own alpha class.
template <class Body>
TOVINA_RULE void With565Blend(const SurfaceTint& tint, Body body) {
    const SurfaceTint t = tint;
    const bool opaqueAllowed = t.white || t.a == 255;
    // pixel(value, alpha, destination, blended, opaque) gives the blended and opaque classes'
    // pixels; the classes pick between them and the destination.
    auto classes = [&](auto pixel) TOVINA_LAMBDA {
        body([&](VU n0, VU n1, VW dv) TOVINA_LAMBDA {
            VW value, alpha;
            SplitNative(n0, n1, value, alpha);
            VW blended, opaque;
            pixel(value, alpha, dv, blended, opaque);
            if (opaqueAllowed) blended = alpha == 255 ? opaque : blended;
            return alpha == 0 ? dv : blended;
        });
    };
    if (t.white) {
        // The destination's spread channels times (256 - a) >> 3, plus the value.
        classes([&](VW v, VW a, VW dv, VW& blended, VW& opaque) TOVINA_LAMBDA {
            const VW f = (256 - a) >> 3;
            const Channels565 dc(dv);
            blended = FoldSpreadSums(dc.r * f, dc.g * f, dc.b * f) + v;
            opaque = v;
        });
    } else if (t.grey) {
        const uint16_t f = uint16_t(t.k[0] >> 3), ta = uint16_t(t.a);
        classes([&](VW v, VW a, VW dv, VW& blended, VW& opaque) TOVINA_LAMBDA {
            const VW g = (256 - Div255Lanes(a, ta)) >> 3;
            const Channels565 nc(v), dc(dv);
            const VW r = nc.r * f, gg = nc.g * f, b = nc.b * f;
            blended = FoldSpreadSums(r + dc.r * g, gg + dc.g * g, b + dc.b * g);
            opaque = FoldSpreadSums(r, gg, b);
        });
    } else {
        const uint16_t kR = uint16_t(t.k[0]), kG = uint16_t(t.k[1]), kB = uint16_t(t.k[2]),
                       ta = uint16_t(t.a);
        classes([&](VW v, VW a, VW dv, VW& blended, VW& opaque) TOVINA_LAMBDA {
            const VW k = 256 - Div255Lanes(a, ta);
            const Channels565 nc(v), dc(dv);
            const VW r = nc.r * kR, g = nc.g * kG, b = nc.b * kB;
            blended = MixSums565(r + dc.r * k, g + dc.g * k, b + dc.b * k);
            opaque = MixSums565(r, g, b);
        });
    }
}

// A 5-6-5 row of count pixels drawn 2 · kLanes a step by rule (With565Blend) from native(j), the
// native values of the kLanes pixels from j on; the last step draws on a copy of the row's last
// pixels from the values tail(j, rest, n0, n1) gives, whose lanes from rest on have alpha 0.
template <class Rule, class Native, class Tail>
TOVINA_RULE void Draw565Row(uint16_t* d, int count, Rule rule, Native native, Tail tail) {
    int j = 0;
    for (; j + 2 * kLanes <= count; j += 2 * kLanes) {
        VW dv;
        std::memcpy(&dv, d + j, sizeof dv);
        const VW out = rule(native(j), native(j + kLanes), dv);
        std::memcpy(d + j, &out, sizeof out);
    }
    if (j < count) {
        const int rest = count - j;
        uint16_t dt[2 * kLanes] = {};
        std::memcpy(dt, d + j, size_t(rest) * sizeof(uint16_t));
        VU n0, n1;
        tail(j, rest, n0, n1);
        VW dv;
        std::memcpy(&dv, dt, sizeof dv);
        const VW out = rule(n0, n1, dv);
        std::memcpy(d + j, &out, size_t(rest) * sizeof(uint16_t));
    }
}

// The run-length blend of a 5-6-5 row, each pixel by its own class.
void ClassBlendRow565(uint16_t* d, const uint32_t* n, int count, const SurfaceTint& tint) {
    With565Blend(tint, [&](auto rule) TOVINA_LAMBDA {
        Draw565Row(
                d, count, rule, [&](int j) TOVINA_LAMBDA { return Load(n + j); },
                [&](int j, int rest, VU& n0, VU& n1) TOVINA_LAMBDA {
                    uint32_t nt[2 * kLanes] = {};
                    std::memcpy(nt, n + j, size_t(rest) * sizeof(uint32_t));
                    n0 = Load(nt);
                    n1 = Load(nt + kLanes);
                });
    });
}

// A whole row of the run-length blend, each pixel by its own class.
template <class T>
void ClassBlendRow(T* d, const uint32_t* n, int count, const SurfaceParams& params,
                   const SurfaceTint& tint) {
    if constexpr (sizeof(T) == 2) {
        if (SameLayout(params, kLayout565)) {
            ClassBlendRow565(d, n, count, tint);
            return;
        }
    }
    const SurfaceTint t = tint;
    const bool opaqueAllowed = t.white || t.a == 255;
    WithLayout<T>(params, [&](const SurfaceParams& p) TOVINA_LAMBDA {
        auto lanes = [&](T* dd, const uint32_t* nn) TOVINA_LAMBDA {
            Store(dd, ClassBlendLanes<T>(Load(nn), Load(dd), p, t, opaqueAllowed));
        };
        int i = 0;
        for (; i + kLanes <= count; i += kLanes) lanes(d + i, n + i);
        if (i < count) VectorTail(d + i, n + i, count - i, lanes);
    });
}

// A whole row of the additive runs.
template <class T>
void ClassAddRow(T* d, const uint32_t* n, int count, const SurfaceParams& params,
                 const SurfaceTint& tint) {
    const SurfaceTint t = tint;
    WithLayout<T>(params, [&](const SurfaceParams& p) TOVINA_LAMBDA {
        auto lanes = [&](T* dd, const uint32_t* nn)
                             TOVINA_LAMBDA { Store(dd, ClassAddLanes(Load(nn), Load(dd), p, t)); };
        int i = 0;
        for (; i + kLanes <= count; i += kLanes) lanes(d + i, n + i);
        if (i < count) VectorTail(d + i, n + i, count - i, lanes);
    });
}

// A row of the filtered stretch on a surface: the accumulated pixels written onto transparent
// black (what the plain path's temporary image holds), turned into native values with their
// alpha in the top byte, and drawn by class like the run-length blit of that image, in one pass.
// R source rows (R > 0), or rows.rows of them (R = 0), added up with their weights at int
// offset `at` of their plane sets.
template <int R>
struct RowSum {
    const int32_t* plane[R > 0 ? R : 1];
    int32_t weight[R > 0 ? R : 1];
    const FilterRowSet* set;
    explicit RowSum(const FilterRowSet& rows) : set(&rows) {
        for (int r = 0; r < R; ++r) {
            plane[r] = rows.planes[r];
            weight[r] = rows.weights[r];
        }
    }
    TOVINA_RULE VI At(int at) const {
        VI sum = {};
        if constexpr (R > 0) {
            for (int r = 0; r < R; ++r) sum += LoadI(plane[r] + at) * weight[r];
        } else {
            for (int r = 0; r < set->rows; ++r) sum += LoadI(set->planes[r] + at) * set->weights[r];
        }
        return sum;
    }
};

// A row of count pixels drawn by alpha class (as classBlend, or classAdd when additive) from
// native(j), the native values of the kLanes pixels from j on; native is read at whole vectors
// from 0, the last one past count where count is not a whole number of vectors (its lanes past
// count must have alpha 0).
template <class T, class Native>
TOVINA_RULE void NativeClassRow(T* d, int count, const SurfaceParams& p, const SurfaceTint& tint,
                                bool additive, Native native) {
    const SurfaceTint t = tint;
    const bool opaqueAllowed = t.white || t.a == 255;
    const VU clear = {};
    auto run = [&](auto rule) TOVINA_LAMBDA {
        int j = 0;
        for (; j + kLanes <= count; j += kLanes) Store(d + j, rule(native(j), Load(d + j)));
        if (j < count)
            ShortRowTail(d + j, count - j,
                         [&](T* dd) TOVINA_LAMBDA { Store(dd, rule(native(j), Load(dd))); });
    };
    if constexpr (sizeof(T) == 2) {
        // A 5-6-5 surface blends in 16-bit lanes.
        if (!additive && SameLayout(p, kLayout565)) {
            With565Blend(t, [&](auto rule) TOVINA_LAMBDA {
                Draw565Row(d, count, rule, native,
                           [&](int j, int rest, VU& n0, VU& n1) TOVINA_LAMBDA {
                               n0 = native(j);
                               n1 = rest > kLanes ? native(j + kLanes) : clear;
                           });
            });
            return;
        }
    }
    if (additive)
        run([&](VU n, VU dv) TOVINA_LAMBDA { return ClassAddLanes(n, dv, p, t); });
    else
        run([&](VU n, VU dv)
                    TOVINA_LAMBDA { return ClassBlendLanes<T>(n, dv, p, t, opaqueAllowed); });
}

template <class T, int R>
TOVINA_RULE void FilterClassRowIn(T* d, const FilterRowSet& rows, int count,
                                  const NativeChannels& c, const SurfaceParams& p,
                                  const SurfaceTint& tint, bool additive) {
    const VU clear = {};
    const RowSum<R> sum(rows);
    const int stride = rows.stride;
    // The planes are a whole number of vectors wide, and their columns past the part's width
    // have alpha 0.
    NativeClassRow(d, count, p, tint, additive, [&](int j) TOVINA_LAMBDA {
        return NativeOf(FilterPixel<VU, VI, VI>(clear, sum.At(j), sum.At(stride + j),
                                                sum.At(2 * stride + j), sum.At(3 * stride + j)),
                        c);
    });
}

// At scale 1 on whole pixels the filtered stretch adds up, for each destination pixel, one source
// pixel s with weight 257 across and 256 down (its other taps weigh 0): each sum is a channel of
// s times 257 · 256, whose value >> 16 is the channel itself.

// The source row of a stretch at scale 1 read a vector at j (a whole number of vectors from the
// row's start): the last part vector from a copy with clear pixels past the row's end, so that
// nothing past it is read.
struct UnitSource {
    const uint32_t* s;
    int whole;
    uint32_t last[kLanes] = {};
    UnitSource(const uint32_t* row, int count) : s(row), whole(count & ~(kLanes - 1)) {
        CopyFew(last, row + whole, count - whole);
    }
    TOVINA_RULE VU At(int j) const { return Load(j < whole ? s + j : last); }
};

// FilterPixel's pixel onto transparent black from the sums of s at scale 1: the alpha a and each channel
// times a >> 8 (FilterPixel's outA is Div255(255 · a) = a). Red and blue share one product,
// each below 65536 in its half.
template <class U>
TOVINA_RULE U UnitPixel(U s) {
    const U a = s >> 24;
    return (a << 24) | ((((s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) |
           ((((s & 0xFF00u) * a) >> 8) & 0xFF00u);
}

// FilterPixel's pixel onto dp from the sums of s at scale 1: outA = dA + Div255((255 - dA) · a) and each
// channel (c · a >> 8) + (d · (256 - a) >> 8), which stays below 256, so red and blue share
// their products.
template <class U, class M>
TOVINA_RULE U UnitOnto(U dp, U s) {
    const U a = s >> 24, ia = 256u - a, dA = dp >> 24;
    const U outA = dA + Div255((255u - dA) * a);
    const U rb = ((((s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) +
                 ((((dp & 0xFF00FFu) * ia) >> 8) & 0xFF00FFu);
    const U g = ((((s & 0xFF00u) * a) >> 8) & 0xFF00u) + ((((dp & 0xFF00u) * ia) >> 8) & 0xFF00u);
    return Sel(M(a == 0u), dp, (outA << 24) | rb | g);
}

// Rows of count pixels `pitch` bytes apart, from source rows `sourceStride` pixels apart.
template <class T>
void UnitClassRows(T* d, ptrdiff_t pitch, const uint32_t* s, ptrdiff_t sourceStride, int count,
                   int rows, const NativeChannels& c, const SurfaceParams& params,
                   const SurfaceTint& tint, bool additive) {
    WithLayout<T>(params, c,
                  [&](const SurfaceParams& p, const NativeChannels& channels) TOVINA_LAMBDA {
                      for (int i = 0; i < rows; ++i) {
                          T* row = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(d) + i * pitch);
                          const UnitSource source(s + i * sourceStride, count);
                          NativeClassRow(row, count, p, tint, additive, [&](int j) TOVINA_LAMBDA {
                              return NativeOf(UnitPixel(source.At(j)), channels);
                          });
                      }
                  });
}

// The memory path's write of a filtered row (FilterEmit) from the rows' sums added up on the
// spot (FilterColumn's sums, in its order), in one pass.
template <int R>
TOVINA_RULE void FilterBlendRowIn(uint32_t* d, const FilterRowSet& rows, int count) {
    const RowSum<R> sum(rows);
    const int stride = rows.stride;
    auto pixels = [&](int j, VU dp) TOVINA_LAMBDA {
        return FilterPixel<VU, VI, VI>(dp, sum.At(j), sum.At(stride + j), sum.At(2 * stride + j),
                                       sum.At(3 * stride + j));
    };
    int j = 0;
    for (; j + kLanes <= count; j += kLanes) Store(d + j, pixels(j, Load(d + j)));
    if (j < count)
        DestinationTail(d + j, count - j,
                        [&](uint32_t* dd) TOVINA_LAMBDA { Store(dd, pixels(j, Load(dd))); });
}

// FilterBlendRow's pixels at scale 1 on whole pixels from the source rows: rows of count pixels,
// `stride` pixels apart, from source rows `sourceStride` pixels apart.
void UnitBlendRows(uint32_t* d, ptrdiff_t stride, const uint32_t* s, ptrdiff_t sourceStride,
                   int count, int rows) {
    auto pixels = [&](uint32_t* dd, const uint32_t* ss)
                          TOVINA_LAMBDA { Store(dd, UnitOnto<VU, VI>(Load(dd), Load(ss))); };
    for (int i = 0; i < rows; ++i, d += stride, s += sourceStride) {
        int j = 0;
        for (; j + kLanes <= count; j += kLanes) pixels(d + j, s + j);
        if (j < count) {
            uint32_t st[kLanes] = {};
            CopyFew(st, s + j, count - j);
            ShortRowTail(d + j, count - j, [&](uint32_t* dd) TOVINA_LAMBDA { pixels(dd, st); });
        }
    }
}

void FilterBlendRow(uint32_t* d, const FilterRowSet& rows, int count) {
    if (rows.rows == 2)
        FilterBlendRowIn<2>(d, rows, count);
    else
        FilterBlendRowIn<0>(d, rows, count);
}

// Two source rows per destination row is the common case (every enlargement): their sums are
// unrolled with the pointers held in registers.
template <class T>
void FilterClassRow(T* d, const FilterRowSet& rows, int count, const NativeChannels& c,
                    const SurfaceParams& params, const SurfaceTint& tint, bool additive) {
    WithLayout<T>(params, c,
                  [&](const SurfaceParams& p, const NativeChannels& channels) TOVINA_LAMBDA {
                      if (rows.rows == 2)
                          FilterClassRowIn<T, 2>(d, rows, count, channels, p, tint, additive);
                      else
                          FilterClassRowIn<T, 0>(d, rows, count, channels, p, tint, additive);
                  });
}

template <class T>
void NearestRow(T* d, const uint32_t* row, const int32_t* column, const int32_t* plan, int count,
                const SurfaceParams& params, const SurfaceTint& tint, bool additive) {
    constexpr bool is16 = sizeof(T) == 2;
    const SurfaceTint t = tint;
    WithLayout<T>(params, [&](const SurfaceParams& p) TOVINA_LAMBDA {
        int i = 0;
        for (; i + kLanes <= count; i += kLanes)
            Store(d + i, NearestPixel<VU, VI>(GatherPlanned(row, plan + (i / kLanes) * kPlanEntry),
                                              Load(d + i), p, t, additive, is16));
        for (; i < count; ++i)
            d[i] = T(NearestPixel<uint32_t, bool>(row[column[i]], uint32_t(d[i]), p, t, additive,
                                                  is16));
    });
}

const BlitKernels kRows = {
        .tintRow = TintRow,
        .blitRuleRow = BlitRuleRow,
        .addRow = AddRow,
        .planColumns = PlanColumns,
        .nearestBlitRow = NearestBlitRow,
        .rotatedRow = RotatedRow,
        .filterRow = FilterRow,
        .filterColumn = FilterColumn,
        .filterEmit = FilterEmit,
        .filterBlend = FilterBlendRow,
        .unitBlend = UnitBlendRows,
        .nativeCopy16 = NativeCopy<uint16_t>,
        .nativeCopy32 = NativeCopy<uint32_t>,
        .rotated16 = SurfaceRotatedRow<uint16_t>,
        .rotated32 = SurfaceRotatedRow<uint32_t>,
        .classBlend16 = ClassBlendRow<uint16_t>,
        .classBlend32 = ClassBlendRow<uint32_t>,
        .classAdd16 = ClassAddRow<uint16_t>,
        .classAdd32 = ClassAddRow<uint32_t>,
        .filterClass16 = FilterClassRow<uint16_t>,
        .filterClass32 = FilterClassRow<uint32_t>,
        .unitClass16 = UnitClassRows<uint16_t>,
        .unitClass32 = UnitClassRows<uint32_t>,
        .nearest16 = NearestRow<uint16_t>,
        .nearest32 = NearestRow<uint32_t>,
};

} // namespace

#undef TOVINA_RULE
#undef TOVINA_LAMBDA
