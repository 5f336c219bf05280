// The renderer's drawing calls: textured parts of an image's texture grid as quads (plain or
// through a matrix, clipped when they cross the clip rectangle), textured triangles split over
// the grid, and untextured lines, rectangles and polygons.
#include <algorithm>
#include <cmath>

#include "framework/render/D3DInterface.h"
#include "framework/render/ImageTextureTiles.h"
#include "framework/render/MemoryImage.h"

namespace Dovra {

using namespace ddraw;

namespace {

// DrawTexturedTriangles gathers this many triangles in a stack array, 300 vertices in all, and
// sends them with one call.
constexpr int kTrianglesPerBatch = 100;

// Positions are screen pixels already: with rhw = 1 and the transformed-vertex format the device
// applies no matrix, so transforms must be worked out before a vertex is built. Untextured
// primitives leave u and v at 0.
D3DTLVERTEX Vertex(float x, float y, uint32_t color, float u = 0, float v = 0) {
    D3DTLVERTEX p;
    p.sx = x;
    p.sy = y;
    p.sz = 0;
    p.rhw = 1;
    p.color = color;
    p.specular = 0;
    p.tu = u;
    p.tv = v;
    return p;
}

// The part of the source rectangle inside the image.
IntRect InsideImage(const IntRect& source, const MemoryImage& image) {
    const int left = std::max(source.x, 0);
    const int top = std::max(source.y, 0);
    const int right = std::min(source.x + source.width, image.width);
    const int bottom = std::min(source.y + source.height, image.height);
    // An empty overlap becomes the all-zero rectangle, so callers need to test just the width. A
    // source starting at x = -5 and 20 wide, over an image 10 wide, gives left 0 and right min(15,
    // 10) = 10.
    if (right <= left || bottom <= top) return IntRect(0, 0, 0, 0);
    return IntRect(left, top, right - left, bottom - top);
}

// The rectangle is half-open: a corner exactly on its right or bottom edge counts as outside and
// merely sends the quad through the clipper. Written as a negation so that a NaN coordinate, for
// which every comparison is false, also counts as outside.
bool Outside(const D3DTLVERTEX& v, const IntRect& clip) {
    return !(v.sx >= float(clip.x) && v.sx < float(clip.x + clip.width) && v.sy >= float(clip.y) &&
             v.sy < float(clip.y + clip.height));
}

} // namespace

// The dynamic_cast yields null for a null image as well as for one of another kind. Once a record
// comes back, callers may static_cast the same pointer to MemoryImage. The record is borrowed for
// the current draw, since RemoveImageTexture drops it.
ImageTextureTiles* D3DInterface::Textured(Image* image) {
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (!memory || !PrepareTexture(memory)) return nullptr;
    return memory->textureRecord;
}

// count is the number of vertices, not of primitives. A failure is recorded but not returned, so
// callers carry on with their next piece.
void D3DInterface::Draw(D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, int count,
                        const char* step) {
    CheckD3DResult(device->DrawPrimitive(type, D3DFVF_TLVERTEX, vertices, DWORD(count), D3DDP_WAIT),
                   step);
}

// Clipping can leave fewer than three vertices, which enclose nothing. Cutting a convex outline by
// straight edges keeps it convex, so one fan around its first vertex fills it.
void D3DInterface::DrawFan(VertexWorkArray& polygon, const char* step) {
    if (polygon.Size() > 2) Draw(D3DPT_TRIANGLEFAN, polygon.Data(), int(polygon.Size()), step);
}

// Walks the source in bands from top to bottom and in pieces from left to right. The source must
// already lie inside the image, which the callers get from InsideImage.
void D3DInterface::DrawPieces(ImageTextureTiles& tiles, float x, float y, const IntRect& source,
                              uint32_t color) {
    for (int sy = source.y; sy < source.y + source.height;) {
        int bandHeight = 0;
        for (int sx = source.x; sx < source.x + source.width;) {
            int w = source.x + source.width - sx;
            int h = source.y + source.height - sy;
            float u0, v0, u1, v1;
            // w and h go in as what remains of the source and come back as the part this one
            // texture covers. The loops step by them, so they must stay positive or the walk would
            // not end. If 100 columns remain and w comes back as 64, the next piece starts 64
            // further on with 36 left.
            IDirectDrawSurface7* texture = tiles.GetPiece(sx, sy, w, h, u0, v0, u1, v1);
            // The place on screen follows from the distance to the source's own corner. With x =
            // 10, source.x = 20 and sx = 84 the piece starts at 10 + 64 - 0.5 = 73.5.
            const float left = x + float(sx - source.x) - 0.5f;
            const float top = y + float(sy - source.y) - 0.5f;
            // Strip order: both left corners, then both right ones, so the two triangles share the
            // diagonal from bottom left to top right.
            const D3DTLVERTEX quad[4] = {Vertex(left, top, color, u0, v0),
                                         Vertex(left, top + float(h), color, u0, v1),
                                         Vertex(left + float(w), top, color, u1, v0),
                                         Vertex(left + float(w), top + float(h), color, u1, v1)};
            CheckD3DResult(device->SetTexture(0, texture), "SetTexture gTexture");
            Draw(D3DPT_TRIANGLESTRIP, quad, 4, "DrawPrimitive (Tri) 1");
            sx += w;
            // h lives inside the inner loop, so the band's height is carried out of it for the
            // step down. This relies on the pieces of one band having the same height.
            bandHeight = h;
        }
        sy += bandHeight;
    }
}

// The same walk as DrawPieces, but each corner is mapped through the matrix from local coordinates
// and then moved by the shift. Neighbouring pieces map the same local edge, so they meet on screen
// after rotation or scaling too.
void D3DInterface::DrawPiecesTransformed(ImageTextureTiles& tiles, const IntRect* clip,
                                         uint32_t color, const IntRect& source,
                                         const Matrix3x3& matrix, float originX, float originY,
                                         float shiftX, float shiftY) {
    for (int sy = source.y; sy < source.y + source.height;) {
        int bandHeight = 0;
        for (int sx = source.x; sx < source.x + source.width;) {
            int w = source.x + source.width - sx;
            int h = source.y + source.height - sy;
            float u0, v0, u1, v1;
            IDirectDrawSurface7* texture = tiles.GetPiece(sx, sy, w, h, u0, v0, u1, v1);
            const float lx = originX + float(sx - source.x);
            const float ly = originY + float(sy - source.y);
            auto corner = [&](float cx, float cy, float u, float v) {
                const FloatPoint p = matrix.TransformPoint(FloatPoint{cx, cy});
                return Vertex(p.x + shiftX, p.y + shiftY, color, u, v);
            };
            const D3DTLVERTEX tl = corner(lx, ly, u0, v0);
            const D3DTLVERTEX bl = corner(lx, ly + float(h), u0, v1);
            const D3DTLVERTEX tr = corner(lx + float(w), ly, u1, v0);
            const D3DTLVERTEX br = corner(lx + float(w), ly + float(h), u1, v1);
            CheckD3DResult(device->SetTexture(0, texture), "SetTexture gTexture");
            // The clip rectangle is convex, so a quad with all four corners inside lies wholly
            // inside and can skip the clipper.
            if (clip && (Outside(tl, *clip) || Outside(bl, *clip) || Outside(tr, *clip) ||
                         Outside(br, *clip))) {
                work_.Clear();
                // The clipper needs the corners in order around the outline, so bottom right comes
                // before top right here, unlike in the strip below. work_ and spare_ are members
                // shared by the drawing calls, hence the Clear first.
                work_.Push(tl);
                work_.Push(bl);
                work_.Push(br);
                work_.Push(tr);
                ClipToRectangle(work_, spare_, *clip);
                DrawFan(work_, "DrawPrimitive (Tri) 2");
            } else {
                const D3DTLVERTEX quad[4] = {tl, bl, tr, br};
                Draw(D3DPT_TRIANGLESTRIP, quad, 4, "DrawPrimitive (Tri) 3");
            }
            sx += w;
            bandHeight = h;
        }
        sy += bandHeight;
    }
}

void D3DInterface::DrawImage(Image* source, float x, float y, const IntRect& sourceRect,
                             const RgbaColor& color, DrawMode mode, bool linear) {
    // Under a pushed transform the position becomes a matrix and the transformed path combines it
    // with the stack's top. Filtering is then on, whatever the caller asked for.
    if (!transformStack.empty()) {
        DrawImageTransformedClip(
                source, nullptr, color, mode, sourceRect,
                [&] {
                    Matrix3x3 m;
                    m.PreTranslate(x, y);
                    return m;
                }(),
                true, 0, 0, false);
        return;
    }
    if (!EnsureScene()) return;
    ImageTextureTiles* tiles = Textured(source);
    if (!tiles) return;
    SetBlendMode(mode);
    SetTextureFiltering(linear);
    auto* image = static_cast<MemoryImage*>(source);
    const IntRect part = InsideImage(sourceRect, *image);
    if (part.width <= 0) return;
    // When the image's edge cuts the source, the destination moves along: sourceRect.x = -3 gives
    // part.x = 0, and drawing starts at x + 3 instead of sliding the picture left.
    DrawPieces(*tiles, x + float(part.x - sourceRect.x), y + float(part.y - sourceRect.y), part,
               color.ToPackedArgb());
}

// The common end of the clipped, mirrored, scaled, rotated and matrix draws, which differ in the
// matrix they build. The matrix works on coordinates relative to the source's corner or centre,
// and x and y are added after it.
void D3DInterface::DrawImageTransformedClip(Image* source, const IntRect* clip,
                                            const RgbaColor& color, DrawMode mode,
                                            const IntRect& sourceRect, const Matrix3x3& matrix,
                                            bool linear, float x, float y, bool center) {
    if (!EnsureScene()) return;
    ImageTextureTiles* tiles = Textured(source);
    if (!tiles) return;
    SetBlendMode(mode);
    Matrix3x3 m = matrix;
    if (!transformStack.empty()) {
        // The position and the centring go into the matrix, then the stack's top; the half-pixel
        // move of an uncentred draw comes after the whole transform.
        linear = true;
        // The order matters: the centring acts first, then the caller's matrix, then the move by x
        // and y, then the stack. A 40-pixel-wide centred source starts at -20 before the caller's
        // matrix turns or scales it.
        Matrix3x3 local;
        if (center) local.PreTranslate(-float(sourceRect.width) / 2, -float(sourceRect.height) / 2);
        m = m.Multiply(local);
        m.PreTranslate(x, y);
        m = transformStack.back().Multiply(m);
        // Both are in the matrix by now; left as they were, they would be applied a second time
        // below.
        x = y = 0;
        center = false;
    }
    SetTextureFiltering(linear);
    const IntRect part = InsideImage(sourceRect, *static_cast<MemoryImage*>(source));
    if (part.width <= 0) return;
    // Local coordinates start at the source's corner (its centre when centred); a source cut by
    // the image's edges keeps its parts where they were.
    const float originX =
            (center ? -float(sourceRect.width) / 2 : 0.0f) + float(part.x - sourceRect.x);
    // A centred source 40 high that starts at y = -4 is cut to part.y = 0 and gets -20 + 4 = -16,
    // so its centre stays that of the uncut source.
    const float originY =
            (center ? -float(sourceRect.height) / 2 : 0.0f) + float(part.y - sourceRect.y);
    // A centred draw puts the source's centre exactly on x and y; the half-pixel move is for draws
    // placed by their corner.
    const float shiftX = center ? x : x - 0.5f;
    const float shiftY = center ? y : y - 0.5f;
    DrawPiecesTransformed(*tiles, clip, color.ToPackedArgb(), part, m, originX, originY, shiftX,
                          shiftY);
}

void D3DInterface::DrawImageTransformed(Image* source, const IntRect& clip, const RgbaColor& color,
                                        DrawMode mode, const IntRect& sourceRect,
                                        const Matrix3x3& matrix, bool linear, float x, float y,
                                        bool center) {
    DrawImageTransformedClip(source, &clip, color, mode, sourceRect, matrix, linear, x, y, center);
}

void D3DInterface::DrawImageClipped(Image* source, float x, float y, const IntRect& sourceRect,
                                    const IntRect& clip, const RgbaColor& color, DrawMode mode) {
    Matrix3x3 m;
    m.PreTranslate(x, y);
    DrawImageTransformedClip(source, &clip, color, mode, sourceRect, m, true, 0, 0, false);
}

// Moving the source left by its width before the flip brings it back to start at 0. With width 40
// and x = 100, the local left edge 0 goes to -40, 40 and 140, while the right edge 40 goes to 0, 0
// and 100.
void D3DInterface::DrawImageMirrored(Image* source, float x, float y, const IntRect& sourceRect,
                                     const RgbaColor& color, DrawMode mode, bool linear) {
    Matrix3x3 m;
    m.PreTranslate(-float(sourceRect.width), 0);
    m.PreScale(-1, 1);
    m.PreTranslate(x, y);
    DrawImageTransformedClip(source, nullptr, color, mode, sourceRect, m, linear, 0, 0, false);
}

void D3DInterface::DrawImageScaled(Image* source, const IntRect& destRect,
                                   const IntRect& sourceRect, const IntRect& clip,
                                   const RgbaColor& color, DrawMode mode, bool linear,
                                   bool mirror) {
    // The source's size is the divisor of both scales below.
    if (sourceRect.width <= 0 || sourceRect.height <= 0) return;
    float sx = float(destRect.width) / float(sourceRect.width);
    const float sy = float(destRect.height) / float(sourceRect.height);
    Matrix3x3 m;
    // Drawing 10 source columns into 30 at x = 100 gives a scale of 3. Mirrored, the scale is -3
    // and local 0 goes to -10, then 30, then 130, so the destination rectangle stays the same.
    if (mirror) {
        m.PreTranslate(-float(sourceRect.width), 0);
        sx = -sx;
    }
    m.PreScale(sx, sy);
    m.PreTranslate(float(destRect.x), float(destRect.y));
    DrawImageTransformedClip(source, &clip, color, mode, sourceRect, m, linear, 0, 0, false);
}

// The centre is measured from the source's corner. It is moved to the origin, the rotation is
// applied there, and it is moved back together with the position, so it lands on (x + centerX, y +
// centerY) at any angle.
void D3DInterface::DrawImageRotated(Image* source, float x, float y, const IntRect& clip,
                                    const RgbaColor& color, DrawMode mode, double angle,
                                    float centerX, float centerY, const IntRect& sourceRect) {
    Matrix3x3 m;
    m.PreTranslate(-centerX, -centerY);
    m.PreRotate(float(angle));
    m.PreTranslate(centerX + x, centerY + y);
    DrawImageTransformedClip(source, &clip, color, mode, sourceRect, m, true, 0, 0, false);
}

void D3DInterface::DrawTexturedTriangles(const TriangleVertex (*triangles)[3], int count,
                                         const RgbaColor& color, DrawMode mode, Image* texture,
                                         float offsetX, float offsetY, bool linear) {
    if (!triangles || count <= 0) return;
    if (!EnsureScene()) return;
    ImageTextureTiles* tiles = Textured(texture);
    // The single-texture path below reads pieces[0] without a further test.
    if (!tiles || tiles->pieces.empty()) return;
    SetBlendMode(mode);
    SetTextureFiltering(linear);
    const uint32_t packed = color.ToPackedArgb();
    auto vertex = [&](const TriangleVertex& t) {
        // A vertex colour of 0 means that the vertex has none and takes the draw's colour.
        // Multiplying by the ratios turns the image's 0 to 1 coordinates into units of whole
        // pieces: with widthRatio 2.5, u = 0.5 becomes 1.25, a quarter into column 1.
        return Vertex(t.x + offsetX, t.y + offsetY, t.color ? t.color : packed,
                      t.u * tiles->widthRatio, t.v * tiles->heightRatio);
    };
    // The whole image lies in one texture here, so the coordinates fit it as they are. 250
    // triangles go out as batches of 100, 100 and 50.
    if (tiles->widthRatio <= 1 && tiles->heightRatio <= 1) {
        CheckD3DResult(device->SetTexture(0, tiles->pieces[0].texture), "SetTexture gTexture");
        D3DTLVERTEX batch[kTrianglesPerBatch * 3];
        for (int first = 0; first < count; first += kTrianglesPerBatch) {
            const int n = std::min(kTrianglesPerBatch, count - first);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) batch[i * 3 + k] = vertex(triangles[first + i][k]);
            Draw(D3DPT_TRIANGLELIST, batch, n * 3, "DrawPrimitive (TriList)");
        }
        return;
    }
    // A triangle over several pieces is drawn once per piece it reaches, clipped to the piece.
    for (int i = 0; i < count; ++i) {
        D3DTLVERTEX v[3];
        float uMin = tiles->widthRatio, vMin = tiles->heightRatio, uMax = 0, vMax = 0;
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = vertex(triangles[i][k]);
            finite = finite && std::isfinite(v[k].tu) && std::isfinite(v[k].tv);
            uMin = std::min(uMin, v[k].tu);
            vMin = std::min(vMin, v[k].tv);
            uMax = std::max(uMax, v[k].tu);
            vMax = std::max(vMax, v[k].tv);
        }
        // NaN would pass through std::clamp unchanged, and converting it to int is undefined.
        if (!finite) continue;
        // c0 is the first column reached and c1 the one after the last: coordinates from 0.4 to
        // 1.25 give 0 and 2, so columns 0 and 1 are drawn. The clamp keeps the index into pieces
        // within the grid.
        const int c0 = int(std::clamp(std::floor(uMin), 0.0f, float(tiles->columns)));
        const int c1 = int(std::clamp(std::ceil(uMax), 0.0f, float(tiles->columns)));
        const int r0 = int(std::clamp(std::floor(vMin), 0.0f, float(tiles->rows)));
        const int r1 = int(std::clamp(std::ceil(vMax), 0.0f, float(tiles->rows)));
        for (int r = r0; r < r1; ++r) {
            for (int c = c0; c < c1; ++c) {
                const ImageTextureTiles::Piece& piece =
                        tiles->pieces[size_t(r * tiles->columns + c)];
                // The last column's texture may be narrower than a full piece, so its coordinates
                // are stretched to match. With pieces 256 wide and a last texture of 128, su is 2,
                // and 2.25 in column 2 becomes 0.25 * 2 = 0.5.
                const float su = c == tiles->columns - 1
                                         ? float(tiles->pieceWidth) / float(piece.textureWidth)
                                         : 1.0f;
                const float sv = r == tiles->rows - 1
                                         ? float(tiles->pieceHeight) / float(piece.textureHeight)
                                         : 1.0f;
                // The clipper changes work_, so each piece starts again from the untouched
                // vertices in v.
                work_.Clear();
                for (const D3DTLVERTEX& p : v) {
                    D3DTLVERTEX q = p;
                    q.tu = (p.tu - float(c)) * su;
                    q.tv = (p.tv - float(r)) * sv;
                    work_.Push(q);
                }
                ClipToTextureSquare(work_, spare_);
                // DrawFan would refuse these too; leaving here also spares the texture change.
                if (work_.Size() <= 2) continue;
                CheckD3DResult(device->SetTexture(0, piece.texture), "SetTexture gTexture");
                DrawFan(work_, "DrawPrimitive (Tri) 4");
            }
        }
    }
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const RgbaColor& color,
                            DrawMode mode) {
    if (!EnsureScene()) return;
    SetBlendMode(mode);
    CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
    FloatPoint a{float(x1), float(y1)}, b{float(x2), float(y2)};
    if (!transformStack.empty()) {
        a = transformStack.back().TransformPoint(a);
        b = transformStack.back().TransformPoint(b);
    }
    const uint32_t packed = color.ToPackedArgb();
    // The extra half pixel is added after the stack's transform, so its length does not depend on
    // a scale in it.
    const D3DTLVERTEX line[3] = {Vertex(a.x, a.y, packed), Vertex(b.x, b.y, packed),
                                 Vertex(b.x + 0.5f, b.y + 0.5f, packed)};
    Draw(D3DPT_LINESTRIP, line, 3, "DrawPrimitive (Line)");
}

void D3DInterface::FillRectangle(const IntRect& rect, const RgbaColor& color, DrawMode mode) {
    if (!EnsureScene()) return;
    SetBlendMode(mode);
    CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t packed = color.ToPackedArgb();
    // With x = 10 and width 5 the edges are 9.5 and 14.5, which enclose the pixel centres 10 to
    // 14.
    const float l = float(rect.x) - 0.5f, t = float(rect.y) - 0.5f;
    FloatPoint corners[4] = {{l, t},
                             {l, t + float(rect.height)},
                             {l + float(rect.width), t},
                             {l + float(rect.width), t + float(rect.height)}};
    if (!transformStack.empty()) {
        // Half a pixel before the mapping and again after it.
        for (FloatPoint& p : corners) {
            p = transformStack.back().TransformPoint(p);
            p.x -= 0.5f;
            p.y -= 0.5f;
        }
    }
    D3DTLVERTEX quad[4];
    for (int k = 0; k < 4; ++k) quad[k] = Vertex(corners[k].x, corners[k].y, packed);
    Draw(D3DPT_TRIANGLESTRIP, quad, 4, "DrawPrimitive (Rect)");
}

// False means that there was no usable outline or no scene. True does not promise visible pixels:
// the polygon may be clipped away entirely, and a device failure is recorded rather than returned.
bool D3DInterface::FillPolygon(const IntPoint* vertices, int count, const IntRect& clip,
                               const RgbaColor& color, DrawMode mode, int offsetX, int offsetY) {
    if (!vertices || count < 3) return false;
    if (!EnsureScene()) return false;
    SetBlendMode(mode);
    CheckD3DResult(device->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t packed = color.ToPackedArgb();
    work_.Clear();
    for (int i = 0; i < count; ++i) {
        FloatPoint p{float(vertices[i].x + offsetX), float(vertices[i].y + offsetY)};
        if (!transformStack.empty()) p = transformStack.back().TransformPoint(p);
        work_.Push(Vertex(p.x, p.y, packed));
    }
    ClipToRectangle(work_, spare_, clip);
    DrawFan(work_, "DrawPrimitive (Tri) 2");
    return true;
}

} // namespace Dovra
