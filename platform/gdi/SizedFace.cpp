/*
 * Opens font files with FreeType at one pixel size, derives GDI-style cell metrics and renders
 * glyphs into cached coverage masks. Faces are shared through a process-wide map; its mutex also
 * guards opening and closing them, while each face's own mutex is for callers to hold during glyph
 * look-ups. A look-up tries the glyph cache, then the face's own file, then a fallback face, and
 * finally renders glyph 0 of its own file. Cached glyphs are not evicted.
 */
#include "platform/gdi/SizedFace.h"

#include <cstddef>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>

namespace gdi {

namespace {

constexpr int kMaxPixelSize = 2048;

// The FreeType library and the shared faces. Never destroyed: fonts may be released by other
// objects' destructors at exit. Faces are opened and closed under the library's mutex, since
// FreeType shares the library object between them.
struct Library {
    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<std::tuple<std::string, int, int, bool, bool>, std::shared_ptr<SizedFace>> faces;
    Library() {
        // A null library makes every later Open fail, so fonts end up without a face instead of
        // crashing.
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
};

Library& TheLibrary() {
    static Library* lib = new Library;
    return *lib;
}

// Both helpers return 0 for a divisor that is not positive, and take 64-bit values so that design
// units times pixels cannot overflow. They round correctly for non-negative a.
int CeilDiv(int64_t a, int64_t b) { return b > 0 ? int((a + b - 1) / b) : 0; }
int RoundDiv(int64_t a, int64_t b) { return b > 0 ? int((a + b / 2) / b) : 0; }

} // namespace

struct SizedFace::FaceHandle {
    FT_Face face = nullptr;
    // Takes the library mutex, which is not recursive, so the last owner of a face must not let go
    // of it while holding that mutex.
    ~FaceHandle() {
        if (face) {
            std::lock_guard<std::mutex> lock(TheLibrary().mutex);
            FT_Done_Face(face);
        }
    }
};

std::shared_ptr<SizedFace> SizedFace::Get(const FaceFile& file, const std::string& requestedFace,
                                          int pixelSize, bool bold, bool italic) {
    if (file.path.empty()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    Library& lib = TheLibrary();
    auto key = std::make_tuple(file.path, file.index, pixelSize, bold, italic);
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        auto it = lib.faces.find(key);
        if (it != lib.faces.end()) return it->second;
    }
    // Opened with the mutex released because Open locks it itself. Two threads may therefore build
    // the same face at once.
    std::shared_ptr<SizedFace> face(new SizedFace(file, requestedFace, pixelSize, bold, italic));
    if (!face->Open()) return nullptr;
    std::lock_guard<std::mutex> lock(lib.mutex);
    // If another thread was first, emplace keeps its face and that one is returned. The spare is
    // destroyed after the lock, which was declared later, has been released; the reverse order
    // would deadlock in FaceHandle's destructor.
    auto [it, added] = lib.faces.emplace(key, face);
    return it->second;
}

int SizedFace::PixelSizeForCellHeight(const FaceFile& file, int cellHeight) {
    // The probe's 16 pixels do not affect the result, which uses design units only. With 2048
    // units per em and a cell of 1900 + 500, a cell height of 19 gives 19 × 2048 / 2400, rounded
    // to 16.
    SizedFace probe(file, std::string(), 16, false, false);
    if (!probe.Open()) return cellHeight;
    const int cell = probe.metrics_.winAscent + probe.metrics_.winDescent;
    if (cell <= 0) return cellHeight;
    return std::max(1, RoundDiv(int64_t(cellHeight) * probe.metrics_.unitsPerEm, cell));
}

// Bold and slant are synthesised only when requested and missing from the file's own design. The
// 256 slots of latin_ start null, meaning not rendered yet.
SizedFace::SizedFace(const FaceFile& file, const std::string& requestedFace, int pixelSize,
                     bool bold, bool italic)
    : file_(file), requestedFace_(requestedFace), pixelSize_(pixelSize), requestBold_(bold),
      requestItalic_(italic), emboldened_(bold && !file.bold), slanted_(italic && !file.italic),
      face_(std::make_unique<FaceHandle>()), latin_(256) {}

SizedFace::~SizedFace() = default;

bool SizedFace::Open() {
    Library& lib = TheLibrary();
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.library ||
            FT_New_Face(lib.library, file_.path.c_str(), file_.index, &face_->face) != 0) {
            // Keeps FaceHandle's destructor from closing a face that never opened.
            face_->face = nullptr;
            return false;
        }
    }
    FT_Face face = face_->face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize_)) != 0) return false;
    FaceMetrics& m = metrics_;
    const int px = pixelSize_;
    const TT_OS2* os2 = FT_IS_SCALABLE(face)
                                ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))
                                : nullptr;
    m.unitsPerEm = FT_IS_SCALABLE(face) ? face->units_per_EM : 0;
    // The Windows ascent and descent are preferred; without usable ones the face's general
    // ascender and descender serve, the latter negated because FreeType stores it as a negative
    // number.
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0 && m.unitsPerEm > 0) {
        m.winAscent = os2->usWinAscent;
        m.winDescent = os2->usWinDescent;
    } else if (m.unitsPerEm > 0) {
        m.winAscent = face->ascender;
        m.winDescent = -face->descender;
    }
    if (m.unitsPerEm > 0 && m.winAscent + m.winDescent > 0) {
        // At 16 pixels and 2048 units per em, an ascent of 1900 gives 14.8, rounded up to 15, and
        // a descent of 500 gives 4. The height is then 19 and the internal leading 3.
        m.ascent = CeilDiv(int64_t(m.winAscent) * px, m.unitsPerEm);
        m.descent = CeilDiv(int64_t(m.winDescent) * px, m.unitsPerEm);
        m.maxCharWidth = CeilDiv(int64_t(face->max_advance_width) * px, m.unitsPerEm);
        m.aveCharWidth = os2 ? RoundDiv(int64_t(os2->xAvgCharWidth) * px, m.unitsPerEm) : px / 2;
        // FreeType's position is negative below the baseline, hence the sign change; the minimum
        // of 1 keeps the line off the baseline.
        m.underlinePosition =
                std::max(1, RoundDiv(-int64_t(face->underline_position) * px, m.unitsPerEm));
        m.underlineThickness =
                std::max(1, RoundDiv(int64_t(face->underline_thickness) * px, m.unitsPerEm));
    } else {
        // These sizes are in 1/64 pixel, and adding 63 before the shift rounds up: 833 becomes 14.
        m.ascent = int((face->size->metrics.ascender + 63) >> 6);
        m.descent = int((-face->size->metrics.descender + 63) >> 6);
        m.maxCharWidth = int((face->size->metrics.max_advance + 63) >> 6);
        m.aveCharWidth = px / 2;
        m.underlinePosition = 1;
        m.underlineThickness = 1;
    }
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - px);
    return true;
}

// Never returns null: a failure yields an empty glyph, so GlyphFor can cache and dereference the
// result without a check.
std::unique_ptr<Glyph> SizedFace::Render(uint32_t glyphIndex) {
    auto glyph = std::make_unique<Glyph>();
    FT_Face face = face_->face;
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return glyph;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Done before the advance is read, since emboldening also widens it.
        if (emboldened_) FT_GlyphSlot_Embolden(slot);
        if (slanted_) FT_GlyphSlot_Oblique(slot);
    }
    glyph->advance = int((slot->advance.x + 32) >> 6);
    // The advance is already set, so a glyph with no visible pixels, such as a space, still moves
    // the pen.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->width = int(bitmap.width);
    glyph->height = int(bitmap.rows);
    glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->height));
    for (int y = 0; y < glyph->height; ++y) {
        const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        // With a negative pitch the rows are taken from the far end of the buffer: for three rows,
        // row 0 is read at twice the pitch's size.
        if (bitmap.pitch < 0)
            row = bitmap.buffer + std::ptrdiff_t(glyph->height - 1 - y) * -bitmap.pitch;
        std::memcpy(glyph->coverage.data() + size_t(y) * size_t(glyph->width), row,
                    size_t(glyph->width));
    }
    return glyph;
}

SizedFace* SizedFace::FallbackFor(char32_t c) {
    auto known = fallbackFor_.find(c);
    // A null entry is an answer too: it records that no fallback exists and saves searching again.
    if (known != fallbackFor_.end()) return known->second;
    SizedFace* chosen = nullptr;
    FaceFile other = FindFaceForChar(requestedFace_, requestBold_, requestItalic_, c);
    if (!other.path.empty() && !(other.path == file_.path && other.index == file_.index)) {
        auto it = fallbackFaces_.find(other.path);
        if (it == fallbackFaces_.end()) {
            std::unique_ptr<SizedFace> face(
                    new SizedFace(other, requestedFace_, pixelSize_, requestBold_, requestItalic_));
            // The null is stored below, so a file that fails to open is not tried for each further
            // character.
            if (!face->Open()) face.reset();
            it = fallbackFaces_.emplace(other.path, std::move(face)).first;
        }
        chosen = it->second.get();
        // The chosen file is checked for the character itself, as the finder's answer alone does
        // not prove that this face maps it.
        if (chosen && FT_Get_Char_Index(chosen->face_->face, FT_ULong(c)) == 0) chosen = nullptr;
    }
    fallbackFor_[c] = chosen;
    return chosen;
}

const Glyph& SizedFace::GlyphFor(char32_t c) {
    if (c < 0x20) return empty_;
    std::unique_ptr<Glyph>* slot = nullptr;
    if (c < 256) {
        slot = &latin_[c];
    } else {
        // Creates a null entry on first use. The glyphs are held by pointer, so references
        // returned earlier survive when the map grows.
        slot = &others_[c];
    }
    if (*slot) return **slot;
    const FT_UInt index = FT_Get_Char_Index(face_->face, FT_ULong(c));
    if (index == 0) {
        // Calls Render on the fallback face directly, not GlyphFor, so fallbacks never chain, and
        // the glyph is cached in this face.
        if (SizedFace* other = FallbackFor(c)) {
            *slot = other->Render(FT_Get_Char_Index(other->face_->face, FT_ULong(c)));
            return **slot;
        }
    }
    *slot = Render(index);
    return **slot;
}

// Renders nothing but may add to the fallback caches, so it needs Mutex() held as GlyphFor does.
// Without a fallback it names this face's own file, which supplies the missing-glyph shape.
std::string SizedFace::FileFor(char32_t c) {
    if (FT_Get_Char_Index(face_->face, FT_ULong(c)) != 0) return file_.path;
    SizedFace* other = FallbackFor(c);
    return other ? other->file_.path : file_.path;
}

} // namespace gdi
