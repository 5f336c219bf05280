#pragma once
// One font file at one pixel size (the em height, as a GDI font's negative height gives it), with
// bold and italic made synthetically when the file's own design lacks them. Glyphs are rendered
// once, as 8-bit coverage with FreeType's grey-scale anti-aliasing and its default hinting, and
// kept for the life of the process: text drawing is then a walk over cached masks.
//
// Metrics follow the GDI cell: ascent and descent are the file's Windows ascent and descent at
// this size, rounded up so that every glyph of the face fits in the cell; height = ascent +
// descent. Advances are whole pixels (hinted); no kerning is applied.
//
// A character the file lacks is taken from another installed file that has it (FaceFinder); when
// none has it the file's missing-glyph shape is drawn.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/FaceFinder.h"

namespace gdi {

struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen position to the first column of the mask
    int top = 0;   // from the baseline up to the first row of the mask
    int width = 0; // mask size
    int height = 0;
    std::vector<uint8_t> coverage; // width × height, 0..255
};

struct FaceMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int underlinePosition = 0; // rows below the baseline to the top of the underline
    int underlineThickness = 1;
    int unitsPerEm = 0;
    int winAscent = 0; // design units
    int winDescent = 0;
};

class SizedFace {
public:
    // The shared face for the file, size and style request (cached by all four). Null when the
    // file cannot be opened. The size is clamped to 1 .. 2048 pixels.
    static std::shared_ptr<SizedFace> Get(const FaceFile& file, const std::string& requestedFace,
                                          int pixelSize, bool bold, bool italic);
    // The em height in pixels for a GDI cell height (positive font height) of this file.
    static int PixelSizeForCellHeight(const FaceFile& file, int cellHeight);

    ~SizedFace();
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    const FaceMetrics& Metrics() const { return metrics_; }
    const FaceFile& File() const { return file_; }
    int PixelSize() const { return pixelSize_; }

    // Held while glyphs are looked up and their masks read.
    std::mutex& Mutex() { return mutex_; }
    // The glyph of a code point (control characters below U+0020 are empty and have no
    // advance). Call with Mutex() held; the reference stays valid for the life of the face.
    const Glyph& GlyphFor(char32_t c);
    // The file that draws the code point: this face's own file or the one it falls back to.
    std::string FileFor(char32_t c);

private:
    SizedFace(const FaceFile& file, const std::string& requestedFace, int pixelSize, bool bold,
              bool italic);
    bool Open();
    std::unique_ptr<Glyph> Render(uint32_t glyphIndex);
    // The face that draws a character this file lacks; null when no installed file has it.
    // Fallback faces belong to this face alone (never shared), so no second lock is taken.
    SizedFace* FallbackFor(char32_t c);

    struct FaceHandle;
    FaceFile file_;
    std::string requestedFace_;
    int pixelSize_;
    bool requestBold_;
    bool requestItalic_;
    bool emboldened_;
    bool slanted_;
    std::unique_ptr<FaceHandle> face_;
    FaceMetrics metrics_;
    std::mutex mutex_;
    Glyph empty_;
    std::vector<std::unique_ptr<Glyph>> latin_; // code points 0 .. 255
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> others_;
    std::unordered_map<std::string, std::unique_ptr<SizedFace>> fallbackFaces_; // by file
    std::unordered_map<char32_t, SizedFace*> fallbackFor_;
};

} // namespace gdi
