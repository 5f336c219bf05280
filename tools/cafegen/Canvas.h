#pragma once
// A picture drawn with Cairo: an ARGB surface of a fixed size and its drawing context, with the
// few shape helpers every painter of the café uses (rounded boxes, soft vertical shading with a
// darker outline, ellipses). Colours are given as 0xRRGGBB with a separate alpha.

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// 0xRRGGBB as a colour.
Rgb Hex(uint32_t rgb);
// The colour moved towards white (amount > 0) or black (amount < 0), amount in -1 .. 1.
Rgb Shade(Rgb colour, double amount);
// A blend of two colours, t = 0 gives a, 1 gives b.
Rgb Mix(Rgb a, Rgb b, double t);

class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Premultiplied 0xAARRGGBB pixels, row after row (stride = width).
    std::vector<uint32_t> Pixels() const;
    // The picture as a PNG file.
    std::vector<uint8_t> Png() const;

    void SetColour(Rgb colour, double alpha = 1.0);
    // Paths only; the caller fills or strokes.
    void RoundRect(double x, double y, double w, double h, double radius);
    void Ellipse(double cx, double cy, double rx, double ry);
    // Fills the current path with a top-to-bottom gradient from a lighter to a darker shade of
    // `base`, then strokes it with a dark outline of `outline` pixels (none when 0).
    void FillShaded(Rgb base, double top, double bottom, double outline = 1.6, double alpha = 1.0);
    // The same with a radial highlight towards the upper left, for round things.
    void FillRound(Rgb base, double cx, double cy, double radius, double outline = 1.6,
                   double alpha = 1.0);
    // A bold text filled with `colour` over an outline of a darker shade, starting at x or
    // centred on it; `italic` slants it.
    void OutlinedText(const std::string& text, double x, double y, double size, Rgb colour,
                      bool centred, const char* family, bool italic);
    // A soft shadow ellipse on the floor.
    void FloorShadow(double cx, double cy, double rx, double ry, double alpha = 0.25);

private:
    // Fills the current path with a gradient from `base` shaded by `light` to `base` shaded by
    // `dark` (the pattern is taken over and destroyed), then strokes the outline.
    void FillWith(cairo_pattern_t* gradient, Rgb base, double light, double dark, double outline,
                  double alpha);

    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Encodes premultiplied ARGB pixels as a PNG file.
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& pixels, int width, int height);

// A PNG file's picture as a cairo image surface (premultiplied ARGB32 or RGB24); the caller
// destroys it. A damaged file gives a surface in an error state (cairo_surface_status).
cairo_surface_t* DecodePng(const std::vector<uint8_t>& png);
