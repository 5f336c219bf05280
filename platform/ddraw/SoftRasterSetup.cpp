// Setting primitives up as they are queued: snapping, the checks that keep bad input from drawing,
// edge functions and attribute planes, the axis-aligned quad of the fast path, and line pixels;
// and what a queue tells of itself (the same draws as another, pixels that replace the target's).
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ddraw/SoftRaster.h"

namespace ddraw::raster {

namespace {

// The snapped coordinates below are integers in units of 1/256 pixel, so areas, edges and line
// positions can be worked out exactly, without float rounding.
constexpr int64_t kOne = int64_t(1) << kSubPixelBits; // one pixel in snapped units

// C++ division truncates toward zero, so negative input is negated, rounded up and negated back:
// FloorDiv(-300, 256) = -((300 + 255) / 256) = -2, where plain division gives -1.
int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// floor(num / den) for any non-zero den.
int64_t FloorRatio(int64_t num, int64_t den) {
    // FloorDiv needs a positive divisor, so the sign moves to the numerator. AddLine passes a
    // negative one for lines that run left or up.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return FloorDiv(num, den);
}

// The range test comes before llrint, whose result is unspecified for NaN, infinity or values too
// large for it. 10.3 becomes 2636.8 and snaps to 2637.
bool SnapCoordinate(float value, int64_t& out) {
    const double v = value;
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
    out = std::llrint(v * double(kOne));
    return true;
}

// Turns a normalised coordinate into texels: 0.5 on a 256-texel side is 128. The product is tested
// rather than the input, so overflow to infinity is refused as well.
bool TexelCoordinate(float value, int size, double& out) {
    out = double(value) * double(size);
    return std::isfinite(out) && std::fabs(out) <= kMaxTexel;
}

// A 16.16 value of a plane, kept where 32-bit stepping cannot overflow.
int32_t ToFixed(double v) {
    // 16384 · 65536 is 2^30, half the positive range of int32_t; steeper gradients are flattened
    // to this limit.
    constexpr double kLimit = 16384.0;
    v = std::clamp(v, -kLimit, kLimit);
    return static_cast<int32_t>(std::llround(v * 65536.0));
}

// x and y are in 1/256 pixel; s and t are in texels and stay 0 when the draw has no texture.
struct Snapped {
    int64_t x = 0, y = 0;
    double s = 0, t = 0;
    uint32_t color = 0;
};

bool SnapVertex(const D3DTLVERTEX& v, const DrawState& state, Snapped& out) {
    if (!SnapCoordinate(v.sx, out.x) || !SnapCoordinate(v.sy, out.y)) return false;
    out.color = v.color;
    // An untextured draw skips tu and tv, so bad values in them cannot reject the vertex.
    if (state.Textured()) {
        if (!TexelCoordinate(v.tu, state.texture.width, out.s) ||
            !TexelCoordinate(v.tv, state.texture.height, out.t))
            return false;
    }
    return true;
}

uint32_t Channel(uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; }

// Solves f = f0 + gx·(x − x0) + gy·(y − y0) through three vertices. det must be non-zero and use
// the same vertex order; its sign then cancels, so winding does not matter. For (0,0), (10,0),
// (0,10) with values 0, 100, 50, det is 100, gx is 10 and gy is 5.
Plane MakePlane(double f0, double f1, double f2, const double* xs, const double* ys, double det) {
    Plane p;
    p.base = f0;
    p.gx = ((f1 - f0) * (ys[2] - ys[0]) - (f2 - f0) * (ys[1] - ys[0])) / det;
    p.gy = ((f2 - f0) * (xs[1] - xs[0]) - (f1 - f0) * (xs[2] - xs[0])) / det;
    // The 16.16 step covers one pixel along a row and is clamped by ToFixed; gx keeps the full
    // value.
    p.step = ToFixed(p.gx);
    return p;
}

// Rectangles are half-open: right and bottom lie one past the last pixel. The arguments are
// narrowed in place, even when the result is false because nothing is left.
bool Clip(const DrawState& st, int& left, int& top, int& right, int& bottom) {
    left = std::max(left, st.clipLeft);
    top = std::max(top, st.clipTop);
    right = std::min(right, st.clipRight);
    bottom = std::min(bottom, st.clipBottom);
    return left < right && top < bottom;
}

int ToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30));
}

} // namespace

// Draws refer to a state by this index, which stays valid when states_ grows but not after Clear.
int DrawQueue::AddState(const DrawState& state) {
    states_.push_back(state);
    return static_cast<int>(states_.size() - 1);
}

// All checks come before the first push_back, so a false result leaves the queue unchanged. Bad
// vertices, zero area and a box wholly clipped away all give false.
bool DrawQueue::AddTriangle(const D3DTLVERTEX& v0, const D3DTLVERTEX& v1, const D3DTLVERTEX& v2,
                            int state) {
    const DrawState& st = states_[size_t(state)];
    Snapped p[3];
    if (!SnapVertex(v0, st, p[0]) || !SnapVertex(v1, st, p[1]) || !SnapVertex(v2, st, p[2]))
        return false;
    // Twice the signed area, exact in integers; positive means clockwise on a screen with y
    // pointing down. Zero must be refused, since the planes are divided by the same determinant in
    // pixels.
    const int64_t area2 =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (area2 == 0) return false;
    // Both windings are accepted; the sign turns the edges so that the inside is positive either
    // way.
    const int64_t sign = area2 > 0 ? 1 : -1;

    TriangleSetup tri;
    static constexpr int kEdge[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int e = 0; e < 3; ++e) {
        const Snapped& a = p[kEdge[e][0]];
        const Snapped& b = p[kEdge[e][1]];
        const int64_t dx = b.x - a.x;
        const int64_t dy = b.y - a.y;
        // E = dx·(256·j − ya) − dy·(256·i − xa), turned so that the inside is positive.
        Edge& edge = tri.edges[e];
        // Expanded as E = a·i + b·j + c for pixel (i, j), which lets a step of one pixel add just
        // a or b.
        edge.a = -sign * kOne * dy;
        edge.b = sign * kOne * dx;
        edge.c = sign * (dy * a.x - dx * a.y);
        // Left and top edges own the pixels lying exactly on them. Two triangles on opposite sides
        // of a shared edge get opposite a and b, so exactly one claims those pixels. For (0,0),
        // (10,0), (0,10), pixel (5,5) gives E = 0 on the slanted edge, which is not inclusive.
        edge.inclusive = edge.a > 0 || (edge.a == 0 && edge.b > 0);
    }
    const int64_t minX = std::min({p[0].x, p[1].x, p[2].x});
    const int64_t maxX = std::max({p[0].x, p[1].x, p[2].x});
    const int64_t minY = std::min({p[0].y, p[1].y, p[2].y});
    const int64_t maxY = std::max({p[0].y, p[1].y, p[2].y});
    // Pixel centres sit at whole coordinates. An x range of 2.5 to 6.0 gives left 3 and right 7;
    // column 6 stays in the box, and the edge functions decide about it.
    tri.left = ToInt(CeilDiv(minX, kOne));
    tri.right = ToInt(FloorDiv(maxX, kOne) + 1);
    tri.top = ToInt(CeilDiv(minY, kOne));
    tri.bottom = ToInt(FloorDiv(maxY, kOne) + 1);
    if (!Clip(st, tri.left, tri.top, tri.right, tri.bottom)) return false;

    double xs[3], ys[3];
    for (int k = 0; k < 3; ++k) {
        // Back to pixels, so that the gradients come out per pixel.
        xs[k] = double(p[k].x) / double(kOne);
        ys[k] = double(p[k].y) / double(kOne);
    }
    const double det = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (xs[2] - xs[0]) * (ys[1] - ys[0]);
    // Vertex 0 is the anchor: each plane's base is its value at this point.
    tri.x0 = xs[0];
    tri.y0 = ys[0];
    if (st.Textured()) {
        tri.s = MakePlane(p[0].s, p[1].s, p[2].s, xs, ys, det);
        tri.t = MakePlane(p[0].t, p[1].t, p[2].t, xs, ys, det);
    }
    tri.flatColor = p[0].color;
    // Colour planes are built just when the vertices differ; otherwise flatColor holds the colour
    // for the whole triangle.
    tri.gouraud = p[1].color != p[0].color || p[2].color != p[0].color;
    if (tri.gouraud) {
        for (int k = 0; k < 4; ++k)
            tri.color[k] = MakePlane(Channel(p[0].color, k), Channel(p[1].color, k),
                                     Channel(p[2].color, k), xs, ys, det);
    }
    tri.state = state;
    // An estimate, half the clipped bounding box; rectangles, clears and lines add their exact
    // counts.
    pixels_ += uint64_t(tri.right - tri.left) * uint64_t(tri.bottom - tri.top) / 2;
    // The index is the size before the push, so this entry must be added before the triangle.
    // order_ keeps the sequence across all kinds of primitive.
    order_.push_back({Kind::Triangle, uint32_t(triangles_.size()), tri.top, tri.bottom});
    triangles_.push_back(tri);
    return true;
}

// False means the four vertices do not fit a plain rectangle; nothing has been queued then, so
// they can still be added as two triangles.
bool DrawQueue::AddQuad(const D3DTLVERTEX* v, bool fan, int state) {
    const DrawState& st = states_[size_t(state)];
    Snapped p[4];
    for (int k = 0; k < 4; ++k) {
        if (!SnapVertex(v[k], st, p[k])) return false;
        // A RectSetup holds a single colour.
        if (p[k].color != p[0].color) return false;
    }
    // The diagonal the two triangles share, and the other two corners.
    const int d0 = fan ? 0 : 1, d1 = 2;
    // A fan splits into 0-1-2 and 0-2-3, sharing 0-2; a strip into 0-1-2 and 1-2-3, sharing 1-2.
    // Vertex 3 is off the diagonal in both.
    const int o0 = fan ? 1 : 0, o1 = 3;
    const Snapped &a = p[d0], &b = p[d1];
    if (a.x == b.x || a.y == b.y) return false;
    // The other two corners may come in either order, which admits both windings. Comparing
    // snapped integers makes the test exact.
    const bool corners = (p[o0].x == a.x && p[o0].y == b.y && p[o1].x == b.x && p[o1].y == a.y) ||
                         (p[o0].x == b.x && p[o0].y == a.y && p[o1].x == a.x && p[o1].y == b.y);
    if (!corners) return false;

    RectSetup rect;
    const int64_t minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const int64_t minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    rect.left = ToInt(CeilDiv(minX, kOne));
    // Rounding up leaves out a right edge that falls on a pixel centre, matching the triangles'
    // edge rule: 2.5 to 6.0 covers columns 3, 4 and 5.
    rect.right = ToInt(CeilDiv(maxX, kOne));
    rect.top = ToInt(CeilDiv(minY, kOne));
    rect.bottom = ToInt(CeilDiv(maxY, kOne));
    rect.color = a.color;

    if (st.Textured()) {
        // Texels must map one to one with exact arithmetic: coordinates on 1/256 steps within
        // ±16384, texel minus pixel position the same at every corner.
        constexpr double kExact = 16384.0;
        double cs = 0, ct = 0;
        for (int k = 0; k < 4; ++k) {
            const double x = double(p[k].x) / double(kOne), y = double(p[k].y) / double(kOne);
            if (std::fabs(x) > kExact || std::fabs(y) > kExact) return false;
            if (std::fabs(p[k].s) > kExact || std::fabs(p[k].t) > kExact) return false;
            if (p[k].s * 256.0 != std::floor(p[k].s * 256.0)) return false;
            if (p[k].t * 256.0 != std::floor(p[k].t * 256.0)) return false;
            // Corner 0 sets the offset and the rest must match it, which rules out scaling and
            // mirroring. With x from 10 to 42, s from 0 to 32 gives -10 throughout, while s from 0
            // to 64 gives -10 and 22 and is refused.
            if (k == 0) {
                cs = p[k].s - x;
                ct = p[k].t - y;
            } else if (p[k].s - x != cs || p[k].t - y != ct) {
                return false;
            }
        }
        // Bilinear sampling subtracts half a texel. If the remaining offset is whole, the
        // fractions are 0 and the sample is one texel unmixed: x from 9.5 with s from 0 gives
        // -9.5, then -10, so pixel 10 takes texel 0.
        if (st.linear) {
            cs -= 0.5;
            ct -= 0.5;
            if (cs != std::floor(cs) || ct != std::floor(ct)) return false;
        }
        // Pixel positions are whole, so floor(x + cs) equals x + floor(cs). With cs = -9.75, pixel
        // 12 lies at 2.25 and takes texel 12 - 10 = 2.
        rect.texX = int(std::floor(cs));
        rect.texY = int(std::floor(ct));
    }
    if (!Clip(st, rect.left, rect.top, rect.right, rect.bottom)) {
        return true; // nothing of it is visible: drawn, as the triangles would be, as nothing
    }
    if (st.Textured()) {
        const TexView& tex = st.texture;
        // Tested after clipping, so just the visible texels count. A quad that would need
        // coordinates clamped at the texture's border is refused.
        if (rect.left + rect.texX < 0 || rect.right + rect.texX > tex.width ||
            rect.top + rect.texY < 0 || rect.bottom + rect.texY > tex.height)
            return false;
    }
    rect.state = state;
    pixels_ += uint64_t(rect.right - rect.left) * uint64_t(rect.bottom - rect.top);
    order_.push_back({Kind::Rect, uint32_t(rects_.size()), rect.top, rect.bottom});
    rects_.push_back(rect);
    return true;
}

// Works the line out into single pixels at queue time, one per step along its longer axis. A line
// of no length or with no visible pixel gives false.
bool DrawQueue::AddLine(const D3DTLVERTEX& from, const D3DTLVERTEX& to, int state) {
    const DrawState& st = states_[size_t(state)];
    DrawState plain = st;
    plain.texture = TexView(); // lines take the diffuse colour only
    Snapped a, b;
    if (!SnapVertex(from, plain, a) || !SnapVertex(to, plain, b)) return false;
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return false;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Work in (major, minor) coordinates.
    const int64_t m0 = xMajor ? a.x : a.y, m1 = xMajor ? b.x : b.y;
    const int64_t n0 = xMajor ? a.y : a.x;
    const int64_t dm = m1 - m0, dn = xMajor ? dy : dx;
    int64_t first, last; // pixel centres visited, in major units, inclusive
    // The start is included and the end left out, so joined lines do not draw the joint twice.
    // From 2.0 to 6.0 visits 2 to 5; from 6.0 to 2.0 visits 3 to 6.
    if (dm > 0) {
        first = CeilDiv(m0, kOne);
        last = CeilDiv(m1, kOne) - 1;
    } else {
        first = FloorDiv(m1, kOne) + 1;
        last = FloorDiv(m0, kOne);
    }
    const int majorLow = xMajor ? st.clipLeft : st.clipTop;
    const int majorHigh = xMajor ? st.clipRight : st.clipBottom;
    const int minorLow = xMajor ? st.clipTop : st.clipLeft;
    const int minorHigh = xMajor ? st.clipBottom : st.clipRight;
    // Clipping the major axis up front bounds the loop by the clip rectangle, however long the
    // line is.
    first = std::max<int64_t>(first, majorLow);
    last = std::min<int64_t>(last, majorHigh - 1);
    if (first > last) return false;

    LineSetup line;
    // The pixels of all lines share linePixels_; a line owns the run of count entries starting at
    // first.
    line.first = linePixels_.size();
    line.top = INT32_MAX;
    line.bottom = INT32_MIN;
    const bool gouraud = a.color != b.color;
    for (int64_t m = first; m <= last; ++m) {
        // minor = floor(n(m) + 1/2), exactly: (n0·dm + (m·256 − m0)·dn + 128·dm) / (256·dm).
        const int64_t num = n0 * dm + (m * kOne - m0) * dn + (kOne / 2) * dm;
        const int64_t n = FloorRatio(num, kOne * dm);
        // Skips rather than stops, because a slanted line may enter the clip range later.
        if (n < minorLow || n >= minorHigh) continue;
        LinePixel px;
        px.x = int(xMajor ? m : n);
        px.y = int(xMajor ? n : m);
        px.color = a.color;
        if (gouraud) {
            // Measured from the start vertex in either direction, since numerator and dm share
            // their sign; it runs from 0 up to, but not including, 1.
            const double f = double(m * kOne - m0) / double(dm);
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) {
                const double c0 = Channel(a.color, k), c1 = Channel(b.color, k);
                const long v = std::lround(c0 + (c1 - c0) * f);
                c |= uint32_t(std::clamp<long>(v, 0, 255)) << (8 * k);
            }
            px.color = c;
        }
        line.top = std::min(line.top, px.y);
        line.bottom = std::max(line.bottom, px.y + 1);
        linePixels_.push_back(px);
    }
    line.count = linePixels_.size() - line.first;
    // No pixel was pushed in this case, so there is nothing to undo.
    if (line.count == 0) return false;
    line.state = state;
    pixels_ += line.count;
    order_.push_back({Kind::Line, uint32_t(lines_.size()), line.top, line.bottom});
    lines_.push_back(line);
    return true;
}

void DrawQueue::AddClear(const ClearSetup& clear) {
    // An empty or inverted rectangle is dropped here, as its unsigned size would spoil the pixel
    // count. No clip is applied to a clear.
    if (clear.left >= clear.right || clear.top >= clear.bottom) return;
    pixels_ += uint64_t(clear.right - clear.left) * uint64_t(clear.bottom - clear.top);
    order_.push_back({Kind::Clear, uint32_t(clears_.size()), clear.top, clear.bottom});
    clears_.push_back(clear);
}

// Equality is by sequence and stored values, so the same picture queued in another order counts as
// different. pixels_ is left out because it follows from the rest. TexView equality covers the
// texel pointer and sizes, not the texels.
bool DrawQueue::SameDraws(const DrawQueue& other) const {
    return order_ == other.order_ && states_ == other.states_ && rects_ == other.rects_ &&
           triangles_ == other.triangles_ && clears_ == other.clears_ && lines_ == other.lines_ &&
           linePixels_ == other.linePixels_;
}

// A cautious answer: true means the listed rectangles prove full cover, while false may just mean
// it was not proved.
bool DrawQueue::ReplacesTarget(int width, int height) const {
    // The rectangles written without reading the target, up to the first primitive that reads
    // it (a blend) or whose pixels are not known at once (a triangle, a line).
    constexpr size_t kMostRects = 256;
    std::vector<ClearSetup> cover;
    for (const Entry& e : order_) {
        if (e.kind == Kind::Clear) {
            cover.push_back(clears_[e.index]);
        } else if (e.kind == Kind::Rect) {
            const RectSetup& r = rects_[e.index];
            const DrawState& st = states_[size_t(r.state)];
            // A blend that keeps the target neither reads it into a result nor covers it, so the
            // search goes on.
            if (RectBlend(r, st) == BlendKind::Keep) continue;
            // Later rectangles cannot count once the old pixels have been used, but those
            // collected so far may already cover the target.
            if (!RectReplaces(r, st)) break;
            cover.push_back({r.left, r.top, r.right, r.bottom, 0});
        } else {
            break;
        }
        // Limits the work below, where each band scans the whole list.
        if (cover.size() > kMostRects) return false;
    }
    // Every band of rows between two rectangle edges must be covered from the left edge to the
    // right one by the rectangles spanning it.
    std::vector<int> rows{0, height};
    // Cutting at each top and bottom inside the target means a rectangle spans a band fully or not
    // at all. Rows 0 to 300 and 200 to 480 give bands 0-200, 200-300 and 300-480.
    for (const ClearSetup& c : cover) {
        if (c.top > 0 && c.top < height) rows.push_back(c.top);
        if (c.bottom > 0 && c.bottom < height) rows.push_back(c.bottom);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, int>> spans;
    for (size_t b = 0; b + 1 < rows.size(); ++b) {
        spans.clear();
        for (const ClearSetup& c : cover)
            if (c.top <= rows[b] && c.bottom >= rows[b + 1] && c.left < c.right)
                spans.emplace_back(c.left, c.right);
        std::sort(spans.begin(), spans.end());
        int reached = 0;
        // With spans sorted by left edge, reached is the first column not yet covered, and a span
        // starting beyond it proves a gap. For width 640, (0,400) and (300,640) reach 640, but
        // (401,640) in place of the second stops at 400.
        for (const auto& [left, right] : spans) {
            if (left > reached) break;
            reached = std::max(reached, right);
        }
        if (reached < width) return false;
    }
    return true;
}

// The lists must be emptied together, since order_ and the setups hold indices into them. Vectors
// keep their capacity, so refilling the queue can reuse the memory.
void DrawQueue::Clear() {
    states_.clear();
    triangles_.clear();
    rects_.clear();
    lines_.clear();
    linePixels_.clear();
    clears_.clear();
    order_.clear();
    pixels_ = 0;
}

} // namespace ddraw::raster
