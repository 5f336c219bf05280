/*
 * Fits a picture into a window and converts positions and pixels between the two. Fit has to come
 * first: it works out the rectangle and the column table that the other methods read. ToPicture
 * and Scale share the rounding in Nearest, so a pointer position gives the very picture pixel
 * drawn under it. Scale writes inside the rectangle and ClearBars outside it, so a full window
 * image takes both.
 */
#include "platform/host/Letterbox.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace host {

namespace {

uint32_t* Row(uint32_t* base, int pitchBytes, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(base) +
                                       static_cast<ptrdiff_t>(y) * pitchBytes);
}

const uint32_t* Row(const uint32_t* base, int pitchBytes, int y) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(base) +
                                             static_cast<ptrdiff_t>(y) * pitchBytes);
}

// The source index whose pixel covers the middle of destination pixel `i` of `to` (nearest).
int Nearest(int i, int from, int to) {
    // Doubling keeps the half-pixel middle in whole numbers: with `from` 2 and `to` 4, i = 0..3
    // gives 0, 0, 1, 1. For i from 0 to `to` - 1 the result stays below `from`, so it can be used
    // as an index without a clamp.
    return static_cast<int>((2 * static_cast<int64_t>(i) + 1) * from /
                            (2 * static_cast<int64_t>(to)));
}

} // namespace

bool Letterbox::Fit(int windowW, int windowH, int pictureW, int pictureH) {
    if (windowW == windowW_ && windowH == windowH_ && pictureW == pictureW_ &&
        pictureH == pictureH_) {
        return false;
    }
    windowW_ = std::max(windowW, 0);
    windowH_ = std::max(windowH, 0);
    pictureW_ = std::max(pictureW, 0);
    pictureH_ = std::max(pictureH, 0);
    if (windowW_ == 0 || windowH_ == 0 || pictureW_ == 0 || pictureH_ == 0) {
        x_ = y_ = w_ = h_ = 0;
    } else if (static_cast<int64_t>(windowW_) * pictureH_ >=
               static_cast<int64_t>(windowH_) * pictureW_) {
        // Wider than the picture: full height, bars left and right.
        h_ = windowH_;
        // A 640x480 picture on a 1920x1080 window: 1920 * 480 exceeds 1080 * 640, so the height is
        // 1080, the width 1080 * 640 / 480 = 1440, and x_ is 240.
        w_ = static_cast<int>(static_cast<int64_t>(windowH_) * pictureW_ / pictureH_);
        x_ = (windowW_ - w_) / 2;
        y_ = 0;
    } else {
        w_ = windowW_;
        h_ = static_cast<int>(static_cast<int64_t>(windowW_) * pictureH_ / pictureW_);
        x_ = 0;
        y_ = (windowH_ - h_) / 2;
    }
    columns_.resize(static_cast<size_t>(w_));
    for (int i = 0; i < w_; ++i) {
        columns_[static_cast<size_t>(i)] = Nearest(i, pictureW_, w_);
    }
    return true;
}

void Letterbox::ToPicture(int wx, int wy, int& x, int& y) const {
    if (w_ <= 0 || h_ <= 0) {
        x = wx;
        y = wy;
        return;
    }
    // With a 1440-wide rectangle at 240, wx = 100 gives -140, which is held to column 0.
    const int cx = std::clamp(wx - x_, 0, w_ - 1);
    const int cy = std::clamp(wy - y_, 0, h_ - 1);
    // The pixel the scaled copy shows there.
    x = Nearest(cx, pictureW_, w_);
    y = Nearest(cy, pictureH_, h_);
}

void Letterbox::ToWindow(int x, int y, int& wx, int& wy) const {
    if (pictureW_ <= 0 || pictureH_ <= 0) {
        wx = x;
        wy = y;
        return;
    }
    // Column 0 of a 640-wide picture in that rectangle gives 240 + 1 * 1440 / 1280 = 241, which
    // ToPicture takes back to 0.
    wx = x_ + static_cast<int>((2 * static_cast<int64_t>(x) + 1) * w_ / (2 * pictureW_));
    wy = y_ + static_cast<int>((2 * static_cast<int64_t>(y) + 1) * h_ / (2 * pictureH_));
}

void Letterbox::Scale(const uint32_t* from, int fromPitchBytes, uint32_t* into,
                      int intoPitchBytes) const {
    const size_t rowBytes = static_cast<size_t>(w_) * sizeof(uint32_t);
    int lastSource = -1;
    const uint32_t* lastRow = nullptr;
    for (int dy = 0; dy < h_; ++dy) {
        const int sy = Nearest(dy, pictureH_, h_);
        uint32_t* out = Row(into, intoPitchBytes, y_ + dy) + x_;
        // The source row never goes back as dy grows, so remembering the last one finds every
        // repeat.
        if (sy == lastSource) {
            // A repeated source row: its scaled copy is already in the row above.
            std::memcpy(out, lastRow, rowBytes);
            continue;
        }
        const uint32_t* in = Row(from, fromPitchBytes, sy);
        // At equal widths the table maps each column to itself, so the row can be copied whole.
        if (w_ == pictureW_) {
            std::memcpy(out, in, rowBytes);
        } else {
            const int* column = columns_.data();
            for (int i = 0; i < w_; ++i) {
                out[i] = in[column[i]];
            }
        }
        lastSource = sy;
        lastRow = out;
    }
}

void Letterbox::ClearBars(uint32_t* into, int intoPitchBytes) const {
    for (int y = 0; y < windowH_; ++y) {
        uint32_t* row = Row(into, intoPitchBytes, y);
        // An empty rectangle has y_ and h_ at 0, so each row counts as bar and the whole window
        // turns black.
        if (y < y_ || y >= y_ + h_) {
            std::fill(row, row + windowW_, 0u);
        } else {
            std::fill(row, row + x_, 0u);
            std::fill(row + x_ + w_, row + windowW_, 0u);
        }
    }
}

} // namespace host
