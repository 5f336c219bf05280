#pragma once
// Pixels a device context draws into: a DIB section's 32-bit pixels or a surface's locked bits.
// Rows may run bottom-up (negative pitch). Channels are given by masks; 32-bit layouts with
// 8-bit channels take the fast path, 16-bit layouts (5-6-5, 5-5-5, 4-4-4-4, any order) go
// through 8-bit values. Bits outside the three colour masks (alpha, padding) are never changed
// by text; fills write them as 0.
//
// Blending: channel = round((colour × coverage + old × (255 − coverage)) / 255); a 16-bit channel
// is widened to 8 bits (rounded), blended and narrowed (rounded), so an uncovered pixel keeps its
// exact value.

#include <cstdint>

#include "platform/gdi/GdiTypes.h"

namespace gdi {

struct PixelTarget {
    uint8_t* bits = nullptr; // row 0
    int pitch = 0;           // bytes from one row to the next (negative: bottom-up)
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;

    // One colour field of the layout.
    struct Channel {
        uint32_t mask = 0;
        int shift = 0;
        uint32_t max = 0; // largest value of the field
        uint32_t Widen(uint32_t pixel) const {
            const uint32_t v = (pixel & mask) >> shift;
            return max ? (v * 255 + max / 2) / max : 0;
        }
        uint32_t Narrow(uint32_t v8) const { return ((v8 * max + 127) / 255) << shift; }
    };
    Channel red, green, blue; // set by Prepare
    bool eightBitChannels = false;

    // Works out the channels from the masks; call once the fields above are set.
    void Prepare();
    bool Drawable() const {
        return bits && width > 0 && height > 0 && (bitsPerPixel == 16 || bitsPerPixel == 32) &&
               redMask && greenMask && blueMask;
    }
    // The colour in this layout (other bits 0).
    uint32_t Pack(COLORREF color) const;
    // Fills the rectangle (already clipped to the target) with the colour.
    void Fill(const RECT& r, COLORREF color) const;
    // Blends a coverage mask: w × h values with the given pitch, whose top-left lands on (x, y);
    // only the part inside clip (already within the target) is drawn.
    void BlendMask(int x, int y, const uint8_t* coverage, int w, int h, int coveragePitch,
                   const RECT& clip, COLORREF color) const;
};

} // namespace gdi
