/*
 * Judges whether the caret bar and the selected text of each text entry stand out from the
 * pictures behind them, by composing those pixels in memory. Run takes the dialogs one at a time,
 * and Walk goes down each in document order, keeping a list of the widgets met with their absolute
 * positions. At an entry, CheckEntry paints the list so far and then the entry's own picture into
 * a pixel buffer, fetching decoded textures through PictureOf, which caches them. It then lays the
 * highlight and the hover colour over that buffer with Blend and reports the worst contrast found.
 * The result depends on the list's order, since later pictures cover earlier ones.
 */
#include "tools/cafegen/EntryRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include <cairo.h>

#include "tools/cafegen/Canvas.h"
#include "tools/cafegen/Contrast.h"
#include "tools/cafegen/RuleText.h"

namespace {

// The entry's text is drawn 4 pixels in from either side; the caret and the selection lie there.
constexpr int TEXT_INSET = 4;
// Screens are a few levels deep; a document nested deeper is no screen.
constexpr int MAX_DEPTH = 16;
// An entry larger than the screen is no name box of a screen, and is not judged.
constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

std::string HexText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Rounds down, so a ratio that just fails is not printed as the limit it missed: 2.999 gives
// "2.99:1", where ordinary rounding would give "3.00:1".
std::string Ratio(double ratio) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f:1", std::floor(ratio * 100) / 100);
    return text;
}

// A colour attribute "0xAARRGGBB" (or without "0x"), read as the engine reads it.
bool ColourOf(const pugi::xml_node& node, const char* name, uint32_t& colour) {
    const char* text = node.attribute(name).value();
    // A missing attribute also reads as an empty string. The colour is then left untouched, so a
    // caller can set a default first.
    if (*text == '\0') {
        return false;
    }
    // Base 16 accepts the text with or without "0x". Six digits alone leave the top byte 0, which
    // Blend takes as fully transparent.
    colour = static_cast<uint32_t>(std::strtoul(text, nullptr, 16));
    return true;
}

// A missing attribute gives 0. The clamp to about a million either way keeps the sums of nested
// offsets, and the products made from sizes, within their integer types.
int Number(const pugi::xml_node& node, const char* name) {
    return std::clamp(node.attribute(name).as_int(), -(1 << 20), 1 << 20);
}

// Whether the entry shows, on the screen, what `drawn` draws: its dialogs always; any other
// widget only when neither it nor a dialog of it below what the two share is declared hidden.
bool DrawnUnder(const pugi::xml_node& drawn, const pugi::xml_node& entry) {
    // Climbs from the drawn widget until it meets an ancestor of the entry. A hidden panel beside
    // the entry hides its own children from the field, but a hidden dialog holding both is reached
    // as a shared ancestor and does not count, so entries of dialogs that start hidden are still
    // judged.
    for (pugi::xml_node n = drawn; n; n = n.parent()) {
        bool holdsEntry = false;
        for (pugi::xml_node up = entry.parent(); up; up = up.parent()) {
            holdsEntry = holdsEntry || up == n;
        }
        // This test must come before the visibility test, or a shared dialog declared hidden would
        // drop its picture from the field.
        if (holdsEntry) {
            return true;
        }
        if (!n.attribute("visible").as_bool(true)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The files are held by reference and the root is a handle into its document, so both must outlive
// this object.
EntryRules::EntryRules(const SampleFiles& files, const pugi::xml_node& uiRoot, Report report)
    : files_(files), ui_(uiRoot), report_(std::move(report)) {
    for (pugi::xml_node texture : ui_.children("texture")) {
        textureFiles_[texture.attribute("id").value()] = texture.attribute("file").value();
    }
}

// Each channel is mixed on its own and rounded to the nearest value: white at alpha 0x80 over
// black gives (255 * 128 + 127) / 255 = 128, so 0x808080. The result's top byte is 0, so it can
// serve as `under` again but would be transparent as `over`.
uint32_t EntryRules::Blend(uint32_t over, uint32_t under) {
    const uint32_t alpha = over >> 24;
    uint32_t seen = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t top = (over >> shift) & 0xFF;
        const uint32_t bottom = (under >> shift) & 0xFF;
        seen |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
    }
    return seen;
}

void EntryRules::Run() {
    for (pugi::xml_node dialog : ui_.children("element")) {
        // A fresh list for each dialog, so one dialog's pictures never count as the field of
        // another's entry.
        std::vector<std::pair<pugi::xml_node, std::pair<int, int>>> drawn;
        Walk(dialog, dialog.attribute("name").value(), 0, 0, drawn);
    }
}

void EntryRules::Walk(const pugi::xml_node& node, const std::string& path, int x, int y,
                      std::vector<std::pair<pugi::xml_node, std::pair<int, int>>>& drawn) {
    const int left = x + Number(node, "x");
    const int top = y + Number(node, "y");
    // The entry is checked before it joins the list, so the list holds only what is drawn before
    // it; CheckEntry paints the entry's own picture last.
    if (std::string(node.attribute("type").value()) == "qcedit") {
        CheckEntry(node, path, left, top, drawn);
    }
    drawn.push_back({node, {left, top}});
    // Bounds the work and the recursion on odd documents. Depth is counted by the slashes in the
    // path, and the widget itself has already been checked and listed when the descent stops.
    if (drawn.size() > 4096 || std::count(path.begin(), path.end(), '/') >= MAX_DEPTH) {
        return;
    }
    for (pugi::xml_node child : node.children("element")) {
        Walk(child, path + "/" + child.attribute("name").value(), left, top, drawn);
    }
}

const EntryRules::Picture& EntryRules::PictureOf(const std::string& textureId) {
    // Creates an empty entry on first use. References into a std::map stay valid as more pictures
    // are added.
    Picture& picture = pictures_[textureId];
    if (picture.loaded) {
        return picture;
    }
    // Set before anything can fail, so a texture with no file or a bad PNG is tried once and stays
    // an empty picture, which CheckEntry skips.
    picture.loaded = true;
    auto file = textureFiles_.find(textureId);
    const Bytes* bytes = file != textureFiles_.end() ? files_.Find(file->second) : nullptr;
    if (bytes == nullptr) {
        return picture;
    }
    cairo_surface_t* surface = DecodePng(*bytes);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
        picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
        for (int row = 0; row < picture.height; ++row) {
            const auto* line = reinterpret_cast<const uint32_t*>(data + row * stride);
            for (int col = 0; col < picture.width; ++col) {
                // Cairo keeps colours premultiplied by their alpha.
                const uint32_t p = line[col];
                // Without an alpha channel the top byte of a cairo pixel is undefined, so such a
                // pixel counts as opaque.
                const uint32_t a = alpha ? p >> 24 : 255;
                uint32_t colour = a << 24;
                // Undoes the premultiplying, with rounding: a stored 64 at alpha 128 becomes (64 *
                // 255 + 64) / 128 = 128. Alpha 0 would divide by zero and gives black instead.
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t c = (p >> shift) & 0xFF;
                    colour |= (a == 0 ? 0 : std::min<uint32_t>(255, (c * 255 + a / 2) / a))
                              << shift;
                }
                picture.pixels[static_cast<size_t>(row) * picture.width + col] = colour;
            }
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

void EntryRules::CheckEntry(
        const pugi::xml_node& entry, const std::string& path, int x, int y,
        const std::vector<std::pair<pugi::xml_node, std::pair<int, int>>>& under) {
    const int width = Number(entry, "width");
    const int height = Number(entry, "height");
    // The text area is what remains between the two insets, so a width of 8 or less leaves no
    // column to judge.
    if (width <= 2 * TEXT_INSET || height <= 0 || width > SCREEN_WIDTH || height > SCREEN_HEIGHT) {
        return;
    }
    // The field as the screen draws it under the entry's box, and which of its pixels it covers.
    std::vector<uint32_t> field(static_cast<size_t>(width) * height, 0);
    // Kept apart from the colours because a blended pixel has no alpha, and a black one equals the
    // initial 0.
    std::vector<bool> covered(field.size(), false);
    std::string fieldName;
    auto paint = [&](const pugi::xml_node& node, int left, int top) {
        for (pugi::xml_node texture : node.children("texture")) {
            if (std::string(texture.attribute("id").value()) != "normal") {
                continue;
            }
            const std::string id = texture.attribute("texture").value();
            const Picture& picture = PictureOf(id);
            if (picture.pixels.empty()) {
                continue;
            }
            const int u = Number(texture, "u");
            const int v = Number(texture, "v");
            // The picture is cut, not stretched: the smallest of its declared width, what is left
            // of it right of u, and the widget's width. A negative result leaves the loops below
            // empty.
            const int shownWidth = std::min(
                    {texture.attribute("width") ? Number(texture, "width") : picture.width - u,
                     picture.width - u, Number(node, "width")});
            const int shownHeight = std::min(
                    {texture.attribute("height") ? Number(texture, "height") : picture.height - v,
                     picture.height - v, Number(node, "height")});
            // A negative offset would enlarge what seems left of the picture and index before its
            // first pixel.
            if (u < 0 || v < 0) {
                continue;
            }
            // Only the rows and columns where the picture and the entry's box meet.
            const int rowFrom = std::max(0, top - y);
            const int rowTo = std::min(height, top + shownHeight - y);
            const int colFrom = std::max(0, left - x);
            const int colTo = std::min(width, left + shownWidth - x);
            bool lies = false;
            for (int row = rowFrom; row < rowTo; ++row) {
                for (int col = colFrom; col < colTo; ++col) {
                    const int px = x + col - left;
                    const int py = y + row - top;
                    const uint32_t p =
                            picture.pixels[static_cast<size_t>(py + v) * picture.width + px + u];
                    if ((p >> 24) == 0) {
                        continue;
                    }
                    const size_t at = static_cast<size_t>(row) * width + col;
                    // The first picture on a pixel is blended over black, later ones over what is
                    // already there.
                    field[at] = Blend(p, covered[at] ? field[at] : 0);
                    covered[at] = true;
                    lies = true;
                }
            }
            if (lies) {
                // Ends as the last painted picture with a visible pixel in the box, which is the
                // name the report gives.
                fieldName = id;
            }
        }
    };
    for (const auto& [node, place] : under) {
        if (DrawnUnder(node, entry)) {
            paint(node, place.first, place.second);
        }
    }
    paint(entry, x, y);
    if (fieldName.empty()) {
        return;
    }
    // Opaque black stands when the entry declares no highlight colour.
    uint32_t highlight = 0xFF000000u;
    ColourOf(entry, "hilite_color", highlight);
    uint32_t hover = 0;
    bool hasHover = false;
    for (pugi::xml_node attr : entry.children("textattr")) {
        if (std::string(attr.attribute("id").value()) == "normal") {
            // The plain colour is read only when the layer has no hover colour.
            hasHover = ColourOf(attr, "hcolor", hover) || ColourOf(attr, "color", hover);
        }
    }
    // 21 is the highest contrast ratio there is, black against white, so with no covered pixel or
    // no hover colour the check passes.
    double caretWorst = 21;
    double textWorst = 21;
    for (int row = 0; row < height; ++row) {
        for (int col = TEXT_INSET; col < width - TEXT_INSET; ++col) {
            const size_t at = static_cast<size_t>(row) * width + col;
            if (!covered[at]) {
                continue;
            }
            // The order follows the drawing: highlight over field, then text over highlight. The
            // single worst pixel decides, so one poor patch of a patterned field is enough to
            // fail.
            const uint32_t caret = Blend(highlight, field[at]);
            caretWorst = std::min(caretWorst, ContrastRatio(caret, field[at]));
            if (hasHover) {
                textWorst = std::min(textWorst, ContrastRatio(Blend(hover, caret), caret));
            }
        }
    }
    const std::string element = "element " + Quoted(path);
    if (caretWorst < CARET_CONTRAST) {
        report_(element, "its highlight colour " + HexText(highlight) +
                                 " stands out from its field " + Quoted(fieldName) + " by " +
                                 Ratio(caretWorst) +
                                 " (at least 3:1 needed), so the caret and the selection hardly "
                                 "show");
    }
    if (textWorst < TEXT_CONTRAST) {
        report_(element, "its selected text (hover colour " + HexText(hover) +
                                 ") stands out from the highlight by " + Ratio(textWorst) +
                                 " (at least 4.5:1 needed), so a selected name cannot be read");
    }
}
