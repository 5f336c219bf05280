/*
 * Supplies a pixel grid and triangle records so that a span function can run on plain memory and
 * its output can be read back. A caller fills the grid, passes Bits and Pitch with three Vertex
 * records to the function, then compares At with the expected pixels. The grid sits inside one
 * larger vector, so a stray write up to 8 pixels past an edge lands in the frame, which
 * FrameIntact scans afterwards.
 */
#pragma once
// A destination buffer for rasterizer tests: the drawable area is framed by canary pixels on every
// side, so that any write outside it shows.

#include <cstdint>
#include <vector>

#include "framework/swtri/SpanTypes.h"

namespace swtri_test {

template <class Pixel>
class Canvas {
public:
    static constexpr int kFrame = 8;

    // store_ is sized from stride_, so stride_ must stay declared ahead of it: members are built
    // in declaration order.
    Canvas(int width, int height, Pixel background, Pixel canary = Pixel(0x5A5A5A5Au))
        : width_(width), height_(height), stride_(width + 2 * kFrame), canary_(canary),
          store_(size_t(stride_) * (height + 2 * kFrame), canary) {
        Fill(background);
    }

    void Fill(Pixel value) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) At(x, y) = value;
    }

    Pixel& At(int x, int y) { return store_[size_t(y + kFrame) * stride_ + x + kFrame]; }
    Pixel At(int x, int y) const { return store_[size_t(y + kFrame) * stride_ + x + kFrame]; }
    void* Bits() { return &At(0, 0); }
    // In bytes and with the frame included: 4 pixels of 32 bits give (4 + 16) * 4 = 80.
    int Pitch() const { return stride_ * int(sizeof(Pixel)); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // A stray write of the canary value itself goes unnoticed.
    bool FrameIntact() const {
        for (int y = -kFrame; y < height_ + kFrame; ++y)
            for (int x = -kFrame; x < width_ + kFrame; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < width_ && y < height_;
                if (!inside && store_[size_t(y + kFrame) * stride_ + x + kFrame] != canary_)
                    return false;
            }
        return true;
    }

private:
    int width_, height_, stride_;
    Pixel canary_;
    std::vector<Pixel> store_;
};

// A record from pixel coordinates and attributes given in whole units.
inline Dovra::SpanVertex Vertex(double x, double y, uint32_t argb = 0xFFFFFFFF, double u = 0,
                                double v = 0) {
    Dovra::SpanVertex s;
    // 16.16 fixed point, truncated toward zero: 0.5 becomes 32768 and -0.01 becomes -655.
    s.x = int32_t(x * 65536.0);
    s.y = int32_t(y * 65536.0);
    s.a = int32_t((argb >> 24) & 0xFF) << 16;
    s.r = int32_t((argb >> 16) & 0xFF) << 16;
    s.g = int32_t((argb >> 8) & 0xFF) << 16;
    s.b = int32_t(argb & 0xFF) << 16;
    s.u = int32_t(u * 65536.0);
    s.v = int32_t(v * 65536.0);
    return s;
}

} // namespace swtri_test
