#pragma once
// JPEG streams of any size in a few bytes, written marker by marker: one quantisation table of
// ones, a DC and an AC Huffman table of a single code each, a frame header (baseline or
// progressive, one or three components at full resolution), then `scans` scan headers without
// entropy data (each a DC scan over every component) and the end marker. Every block decodes to
// zero, mid-grey; a progressive frame takes each scan, empty or not, as a pass over the image.
// Without `endMarker` the stream ends after its last scan header, as a file cut short.
#include <cstdint>
#include <vector>

namespace jpegtest {

inline std::vector<uint8_t> EmptyScans(uint16_t width, uint16_t height, int components, int scans,
                                       bool progressive = true, bool endMarker = true) {
    std::vector<uint8_t> b;
    auto put8 = [&](unsigned v) { b.push_back(uint8_t(v)); };
    auto put16 = [&](unsigned v) {
        put8(v >> 8);
        put8(v & 0xFF);
    };
    put16(0xFFD8); // SOI
    put16(0xFFDB); // DQT: table 0, 8-bit, all ones
    put16(2 + 65);
    put8(0);
    for (int i = 0; i < 64; ++i) put8(1);
    for (unsigned tableClass : {0u, 1u}) { // DHT: DC table 0 and AC table 0, one 1-bit code each
        put16(0xFFC4);
        put16(2 + 17 + 1);
        put8(tableClass << 4);
        put8(1);
        for (int i = 1; i < 16; ++i) put8(0);
        put8(0); // DC: difference 0; AC: end of block
    }
    put16(progressive ? 0xFFC2 : 0xFFC0); // SOF2 or SOF0
    put16(8 + 3u * unsigned(components));
    put8(8);
    put16(height);
    put16(width);
    put8(unsigned(components));
    for (int c = 1; c <= components; ++c) {
        put8(unsigned(c)); // id
        put8(0x11);        // no sub-sampling
        put8(0);           // quantisation table 0
    }
    for (int s = 0; s < scans; ++s) {
        put16(0xFFDA); // SOS over every component: DC only (progressive) or the whole block
        put16(6 + 2u * unsigned(components));
        put8(unsigned(components));
        for (int c = 1; c <= components; ++c) {
            put8(unsigned(c));
            put8(0x00);
        }
        put8(0);
        put8(progressive ? 0 : 63);
        put8(0);
    }
    if (endMarker) put16(0xFFD9); // EOI
    return b;
}

} // namespace jpegtest
