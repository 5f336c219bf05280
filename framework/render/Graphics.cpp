/*
 * Maps drawing calls from local coordinates to operations on the destination image. Fills and
 * unscaled image draws are cut to the clip rectangle here, while scaled, mirrored and transformed
 * draws pass the clip on for the destination to apply. The state's scale affects DrawImageAt,
 * DrawImagePart and the nine-part box built on it; the other draws ignore it. SaveState and
 * RestoreState bracket temporary changes, and the nine-part box gets the same effect from
 * short-lived copies.
 */
#include "framework/render/Graphics.h"

#include <algorithm>
#include <cmath>

#include "framework/render/NullDrawImage.h"

namespace Dovra {

bool ImageDrawsWith3D(Image*) {
    // Only the Direct3D screen image draws through 3D; a memory destination never does.
    return false;
}

Graphics::Graphics(Image* dest) {
    // The other methods use destination without a null check, so a null argument is replaced here.
    destination = dest ? dest : NullDrawImage();
    clipRect = IntRect(0, 0, destination->width, destination->height);
    destIs3D = ImageDrawsWith3D(destination);
}

Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// The caller owns the new object and must delete it.
Graphics* Graphics::Clone() const { return new Graphics(*this); }

// Only the GraphicsState part is pushed, so an entry does not carry the stack itself. Font and
// destination are saved as pointers and must outlive the entry.
void Graphics::SaveState() { stack.push_back(*this); }

void Graphics::RestoreState() {
    if (stack.empty()) return;
    // back() refers into the stack, so the state is copied out before the entry is popped.
    AssignState(stack.back());
    stack.pop_back();
}

// The clip rectangle is kept in destination pixels and does not move with the origin.
void Graphics::OffsetOrigin(int dx, int dy) {
    translateX += float(dx);
    translateY += float(dy);
}

// Replaces the old clip, but stays inside the image. With translateX 10 on an image 100 wide, x 0
// and w 200 give a clip from 10 with width 90.
void Graphics::SetClipRectangle(int x, int y, int w, int h) {
    clipRect = IntRect(0, 0, destination->width, destination->height)
                       .OverlapWith(IntRect(DestX(float(x)), DestY(float(y)), w, h));
}

// Can only shrink the clip, so a caller that wants the old one back saves the state first or works
// on a copy.
void Graphics::IntersectClip(int x, int y, int w, int h) {
    clipRect = clipRect.OverlapWith(IntRect(DestX(float(x)), DestY(float(y)), w, h));
}

void Graphics::FillRectangle(int x, int y, int w, int h) {
    if (color.alpha == 0) return;
    // The destination's fill takes no clip, so the rectangle is cut beforehand.
    const IntRect r = IntRect(DestX(float(x)), DestY(float(y)), w, h).OverlapWith(clipRect);
    if (r.width <= 0 || r.height <= 0) return;
    destination->FillRectangle(r, color, drawMode);
}

void Graphics::DrawRectangleOutline(int x, int y, int w, int h) {
    if (color.alpha == 0) return;
    const IntRect outline(DestX(float(x)), DestY(float(y)), w + 1, h + 1);
    // The destination's outline takes no clip either, so it is used only when the clip cuts
    // nothing off.
    if (outline.OverlapWith(clipRect) == outline) {
        destination->DrawRectangleOutline(IntRect(outline.x, outline.y, w, h), color, drawMode);
        return;
    }
    FillRectangle(x, y, w + 1, 1);
    FillRectangle(x, y + h, w + 1, 1);
    // The sides leave out the top and bottom rows, so that no corner is filled twice, which would
    // show with a translucent colour. With h 3 the rows are 0 and 3 and the sides fill 1 and 2.
    FillRectangle(x, y + 1, 1, h - 1);
    FillRectangle(x + w, y + 1, 1, h - 1);
}

void Graphics::DrawImageAt(Image* image, int x, int y) {
    if (!image) return;
    if (scaleX != 1.0f || scaleY != 1.0f) {
        DrawImagePart(image, x, y, IntRect(0, 0, image->width, image->height));
        return;
    }
    const int X = DestX(float(x)), Y = DestY(float(y));
    const IntRect d = IntRect(X, Y, image->width, image->height).OverlapWith(clipRect);
    if (d.width < 1 || d.height < 1) return;
    // What the clip cuts off at the left or top is skipped in the source too: with X at -3 and a
    // clip from 0, drawing starts at source column 3.
    destination->DrawImage(image, d.x, d.y, IntRect(d.x - X, d.y - Y, d.width, d.height),
                           ImageColor(), drawMode);
}

void Graphics::DrawImagePart(Image* image, int x, int y, const IntRect& s) {
    if (!image) return;
    // A source part reaching outside the image draws nothing (the left and top edges too: the
    // image operations would otherwise read outside the source).
    if (s.x + s.width > image->width || s.y + s.height > image->height || s.x < 0 || s.y < 0)
        return;
    const int X = DestX(float(x)), Y = DestY(float(y));
    if (scaleX == 1.0f && scaleY == 1.0f) {
        const IntRect d = IntRect(X, Y, s.width, s.height).OverlapWith(clipRect);
        if (d.width <= 0 || d.height <= 0) return;
        const IntRect src(s.x + d.x - X, s.y + d.y - Y, d.width, d.height);
        destination->DrawImage(image, d.x, d.y, src, ImageColor(), drawMode);
        return;
    }
    const float ox = scaleOriginX, oy = scaleOriginY;
    // Places are rounded down and sizes up, so that neighbouring parts meet without a gap. With
    // origin 0 and scale 1.5, a part 5 wide at 0 covers pixels 0 to 7, and the next one at 5
    // starts at 7.
    const int dx = int(std::floor((float(X) - ox) * scaleX) + ox);
    const int dy = int(std::floor((float(Y) - oy) * scaleY) + oy);
    const int dw = int(std::ceil(float(s.width) * scaleX));
    const int dh = int(std::ceil(float(s.height) * scaleY));
    destination->DrawImageScaled(image, IntRect(dx, dy, dw, dh), s, clipRect, ImageColor(),
                                 drawMode, nearestStretch);
}

// w and h are final destination pixels; only the position is translated.
void Graphics::DrawImageStretched(Image* image, int x, int y, int w, int h) {
    if (!image) return;
    destination->DrawImageScaled(image, IntRect(DestX(float(x)), DestY(float(y)), w, h),
                                 IntRect(0, 0, image->width, image->height), clipRect, ImageColor(),
                                 drawMode, nearestStretch);
}

void Graphics::DrawImageScaledPart(Image* image, const IntRect& dest, const IntRect& source) {
    if (!image) return;
    destination->DrawImageScaled(
            image, IntRect(DestX(float(dest.x)), DestY(float(dest.y)), dest.width, dest.height),
            source, clipRect, ImageColor(), drawMode, nearestStretch);
}

void Graphics::DrawImageMirrorable(Image* image, const IntRect& dest, const IntRect& source,
                                   bool mirror) {
    if (!image) return;
    if (!mirror) {
        DrawImageScaledPart(image, dest, source);
        return;
    }
    destination->DrawImageScaledMirrored(
            image, IntRect(DestX(float(dest.x)), DestY(float(dest.y)), dest.width, dest.height),
            source, clipRect, ImageColor(), drawMode, nearestStretch);
}

void Graphics::DrawImageTransformed(Image* image, const Matrix3x3& matrix, const IntRect& source,
                                    float x, float y) {
    if (!image) return;
    // The translation is not applied: the matrix and (x, y) carry the whole placement.
    destination->DrawImageTransformed(image, x, y, matrix, clipRect, ImageColor(), drawMode, source,
                                      bilinear);
}

void Graphics::DrawNinePartImage(const IntRect& dest, Image* image) {
    if (!image) return;
    DrawNinePartImage(IntRect(0, 0, image->width, image->height), dest, image);
}

void Graphics::DrawNinePartImage(const IntRect& s, const IntRect& d, Image* image) {
    if (!image || s.width <= 0 || s.height <= 0) return;
    // The middle part takes the remainder of the division: a width of 10 splits into 3, 4 and 3.
    // It is at least 1 for any positive size, so the tile counts below never divide by zero.
    const int cw = s.width / 3, ch = s.height / 3;
    const int mw = s.width - 2 * cw, mh = s.height - 2 * ch;

    DrawImagePart(image, d.x, d.y, IntRect(s.x, s.y, cw, ch));
    DrawImagePart(image, d.x + d.width - cw, d.y, IntRect(s.x + cw + mw, s.y, cw, ch));
    DrawImagePart(image, d.x, d.y + d.height - ch, IntRect(s.x, s.y + ch + mh, cw, ch));
    DrawImagePart(image, d.x + d.width - cw, d.y + d.height - ch,
                  IntRect(s.x + cw + mw, s.y + ch + mh, cw, ch));

    // Tile counts are rounded up to fill the whole gap. A box 20 wide with corners of 3 leaves 14,
    // which takes 4 tiles of 4; the clip cuts the surplus off the last one.
    const int n = (d.width - 2 * cw + mw - 1) / mw;
    const int m = (d.height - 2 * ch + mh - 1) / mh;
    {
        // The copy holds the narrower clip, so this object's own clip stays as it was for the next
        // two blocks.
        Graphics g(*this);
        g.IntersectClip(d.x + cw, d.y, d.width - 2 * cw, d.height);
        // The start includes the translation because it is compared with the clip, which is in
        // destination pixels.
        const TileRange cols = g.VisibleTiles(translateX + float(d.x + cw), mw, n, g.clipRect.x,
                                              g.clipRect.width, scaleX, scaleOriginX);
        for (int k = cols.first; k < cols.end; ++k) {
            g.DrawImagePart(image, d.x + cw + k * mw, d.y, IntRect(s.x + cw, s.y, mw, ch));
            g.DrawImagePart(image, d.x + cw + k * mw, d.y + d.height - ch,
                            IntRect(s.x + cw, s.y + ch + mh, mw, ch));
        }
    }
    {
        // The left and right edges, tiled downwards in the same way.
        Graphics g(*this);
        g.IntersectClip(d.x, d.y + ch, d.width, d.height - 2 * ch);
        const TileRange rows = g.VisibleTiles(translateY + float(d.y + ch), mh, m, g.clipRect.y,
                                              g.clipRect.height, scaleY, scaleOriginY);
        for (int k = rows.first; k < rows.end; ++k) {
            g.DrawImagePart(image, d.x, d.y + ch + k * mh, IntRect(s.x, s.y + ch, cw, mh));
            g.DrawImagePart(image, d.x + d.width - cw, d.y + ch + k * mh,
                            IntRect(s.x + cw + mw, s.y + ch, cw, mh));
        }
    }
    {
        // The centre, tiled in both directions and clipped to the space inside the four edges.
        Graphics g(*this);
        g.IntersectClip(d.x + cw, d.y + ch, d.width - 2 * cw, d.height - 2 * ch);
        const TileRange cols = g.VisibleTiles(translateX + float(d.x + cw), mw, n, g.clipRect.x,
                                              g.clipRect.width, scaleX, scaleOriginX);
        const TileRange rows = g.VisibleTiles(translateY + float(d.y + ch), mh, m, g.clipRect.y,
                                              g.clipRect.height, scaleY, scaleOriginY);
        for (int i = cols.first; i < cols.end; ++i)
            for (int j = rows.first; j < rows.end; ++j)
                g.DrawImagePart(image, d.x + cw + i * mw, d.y + ch + j * mh,
                                IntRect(s.x + cw, s.y + ch, mw, mh));
    }
}

Graphics::TileRange Graphics::VisibleTiles(float start, int size, int count, int clipStart,
                                           int clipSize, float scale, float origin) const {
    // Tiles wholly outside the clip draw nothing; skipping them keeps a huge box cheap. A tile is
    // drawn at its place scaled about the origin, so the clip is first taken back to unscaled
    // places. One tile and two scaled pixels of margin on each side absorb the rounding of the
    // places. A scale that is not positive skips nothing.
    TileRange r{0, std::max(count, 0)};
    // Written as a negated comparison so that a NaN scale also returns the full range.
    if (size <= 0 || r.end == 0 || !(scale > 0.0f) || !std::isfinite(scale)) return r;
    const double margin = size + 2.0 / scale;
    // Undoes the scaling of DrawImagePart. With start 0, size 10, scale 1, origin 0 and a clip
    // from 200 to 250, the margin is 12, the span 188 to 262 and the tiles 18 to 26.
    const double from = (double(clipStart) - origin) / scale + origin - margin;
    const double to = (double(clipStart) + clipSize - origin) / scale + origin + margin;
    const double first = std::floor((from - double(start)) / size);
    const double end = std::ceil((to - double(start)) / size);
    // Clamped while still double, since converting a value outside the int range is undefined. The
    // end is held at or above first, so the range can be empty but not reversed.
    r.first = int(std::clamp(first, 0.0, double(r.end)));
    r.end = int(std::clamp(end, double(r.first), double(r.end)));
    return r;
}

} // namespace Dovra
