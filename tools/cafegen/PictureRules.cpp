/*
 * Measures whether the captions painted on the PNG pictures can be read. Run goes through the
 * archives, takes the caption from a picture's text chunks and has CaptionContrast compare the
 * letter colour with the pixels round the place the caption was given. The worst pixel decides,
 * and a result under the limit is reported.
 */
#include "tools/cafegen/PictureRules.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/cafegen/Caption.h"
#include "tools/cafegen/Contrast.h"
#include "tools/cafegen/PngText.h"
#include "tools/cafegen/RuleText.h"

namespace {

// A pixel of a premultiplied ARGB surface as 0xRRGGBB over black, as the game shows an opaque
// picture.
uint32_t Colour(uint32_t argb) { return argb & 0xFFFFFF; }

} // namespace

PictureRules::PictureRules(const SampleFiles& files, Report report)
    : files_(files), report_(std::move(report)) {}

double PictureRules::CaptionContrast(const Bytes& png, const std::string& caption) {
    cairo_surface_t* surface = DecodePng(png);
    // The surface is destroyed on the failing path too, since DecodePng returns one whose status
    // tells of the error.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return 0;
    }
    // Cairo asks for a flush before its pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const CaptionPlace place = PlaceCaption(width, height, caption);
    // The ring around the letters: past their ink and any outline drawn round it, within a third
    // of a letter, where the eye meets the background the letters must stand out from.
    const double inner = place.size / 8 + 1, outer = place.size * 0.3;
    // For letters of size 40, `inner` is 6 and `outer` 12, so the pixels 6 to 12 outside the
    // caption's box count. The clamps keep the loop inside the picture when the caption is near an
    // edge.
    const int x0 = std::max(0, static_cast<int>(place.x - outer));
    const int x1 = std::min(width, static_cast<int>(place.x + place.w + outer) + 1);
    const int y0 = std::max(0, static_cast<int>(place.y - outer));
    const int y1 = std::min(height, static_cast<int>(place.y + place.h + outer) + 1);
    // 21:1, black on white, is the highest contrast ratio there is, so any pixel can lower it. It
    // stays when no pixel of the ring is in the picture.
    double least = 21;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const bool inside = x > place.x - inner && x < place.x + place.w + inner &&
                                y > place.y - inner && y < place.y + place.h + inner;
            if (inside) {
                continue;
            }
            uint32_t pixel;
            // Cairo keeps a pixel as a 32-bit word in the machine's byte order, so copying the
            // four bytes gives ARGB on any machine.
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            least = std::min(least, ContrastRatio(CAPTION_TEXT_COLOUR, Colour(pixel)));
        }
    }
    cairo_surface_destroy(surface);
    return least;
}

void PictureRules::Run() {
    for (const std::string& archive : SampleFiles::ArchiveNames()) {
        for (const auto& [name, bytes] : files_.Archive(archive)) {
            // The length is tested first, or the subtraction would wrap for names under four
            // characters.
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
                continue;
            }
            const std::map<std::string, std::string> words = ReadPngTexts(bytes);
            auto caption = words.find(PNG_CAPTION_KEY);
            if (caption == words.end()) {
                continue;
            }
            // A picture that cannot be decoded gives 0, so it is reported as well.
            const double contrast = CaptionContrast(bytes, caption->second);
            if (contrast < CAPTION_MIN_CONTRAST) {
                char ratio[32];
                std::snprintf(ratio, sizeof ratio, "%.2f:1", contrast);
                report_(name, "caption " + Quoted(caption->second),
                        std::string("its letters stand out from the picture around them by ") +
                                ratio + " only (at least 4.5:1 reads), so a player can hardly " +
                                "read them");
            }
        }
    }
}
