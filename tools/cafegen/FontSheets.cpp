/*
 * Renders installed font faces into a PNG sheet of glyphs and writes the text descriptor that says
 * where each glyph lies. BuildFont reads the settings of one catalogue node and goes through the
 * characters in two passes: the first picks a face, measures and packs on a scratch surface, the
 * second draws on a sheet whose height is known only by then. The Glyph records carry the results
 * from the first pass to the drawing and to the descriptor, which keeps its lists in one order.
 */
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/host/TextCodec.h"
#include "tools/cafegen/ArtSets.h"
#include "tools/cafegen/Canvas.h"
#include "tools/cafegen/FontCharacters.h"
#include "tools/cafegen/WideXml.h"

namespace {

// The rectangle is the glyph's cell on the sheet, padding included. offsetX leads from the pen
// position to the cell's left edge: a bearing of 1 with a padding of 3 gives -2.
struct Glyph {
    std::string utf8;
    int x = 0, y = 0, w = 0, h = 0;
    int advance = 0;
    int offsetX = 0;
    size_t face = 0; // index of the family that draws it
};

// Whether the font selected on `cr` has a glyph of its own for the character (glyph 0 is the
// face's replacement box).
bool HasGlyph(cairo_t* cr, const std::string& utf8) {
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // The order of the tests matters: the glyph array is read only after cairo reports success and
    // exactly one glyph.
    bool has =
            cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.c_str(), -1, &glyphs, &count, nullptr,
                                             nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count == 1 && glyphs[0].index != 0;
    cairo_glyph_free(glyphs);
    return has;
}

// The glyph as a descriptor value: quoted with whichever quote it does not contain, a backslash
// taken literally through a second backslash.
std::string Quoted(const std::string& utf8) {
    if (utf8 == "'") {
        return "\"'\"";
    }
    if (utf8 == "\\") {
        return "'\\\\'";
    }
    return "'" + utf8 + "'";
}

// Goes through a single UTF-16 unit, so it serves characters up to U+FFFF; the highest in
// FontCharacters is U+20AC.
std::string Utf8Of(char32_t c) { return host::TextCodec::ToUtf8(std::u16string(1, char16_t(c))); }

// 16-bit little-endian text without a byte-order mark, as font descriptors are read.
std::string Utf16Plain(const std::string& utf8) {
    std::string wide = WidenXmlText(utf8);
    return wide.substr(2);
}

} // namespace

bool BuildFont(const pugi::xml_node& node, SampleFiles& out, std::string& error) {
    std::string name = node.attribute("name").value();
    std::string family = node.attribute("family").as_string("DejaVu Sans");
    int size = node.attribute("size").as_int(0);
    std::string where = "art\\catalogue.xml: font \"" + name + "\"";
    if (name.empty() || size < 6 || size > 96) {
        error = where + ": needs a name and a size between 6 and 96";
        return false;
    }
    bool bold = node.attribute("bold").as_bool(false);
    bool italic = node.attribute("italic").as_bool(false);
    Rgb fill = Hex(std::stoul(node.attribute("colour").as_string("FFFFFF"), nullptr, 16));
    // Without a second colour the first is used twice, and the gradient is flat.
    Rgb fill2 = Hex(std::stoul(
            node.attribute("colour2").as_string(node.attribute("colour").as_string("FFFFFF")),
            nullptr, 16));
    double outline = node.attribute("outline_width").as_double(0);
    Rgb outlineColour = Hex(std::stoul(node.attribute("outline").as_string("000000"), nullptr, 16));
    std::string archive = node.attribute("archive").as_string("loc");

    // The faces a glyph may come from: the font's own family first, then the families that stand
    // in for a letter it lacks, all in the font's style.
    std::vector<std::string> families{family};
    std::string fallback = node.attribute("fallback").as_string("DejaVu Sans");
    for (size_t at = 0; at <= fallback.size();) {
        size_t end = fallback.find(',', at);
        end = end == std::string::npos ? fallback.size() : end;
        std::string name = fallback.substr(at, end - at);
        // Trims spaces, so "A, B" yields "A" and "B". A blank piece ends up empty, since npos
        // erases the whole of it and npos + 1 is 0, and is then dropped.
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty() && std::find(families.begin(), families.end(), name) == families.end()) {
            families.push_back(name);
        }
        at = end + 1;
    }

    // Measure with a scratch surface.
    Canvas scratch(8, 8);
    cairo_t* cr = scratch.cr();
    // Measuring and drawing both select their font here. If the style, size or options differed
    // between the two, glyphs would no longer fit the cells measured for them.
    auto setFont = [&](cairo_t* c, size_t face = 0) {
        cairo_select_font_face(c, families[face].c_str(),
                               italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(c, size);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(c, options);
        cairo_font_options_destroy(options);
    };
    setFont(cr);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cr, &fontExtents);
    // The outline reaches its full width beyond the letter, and one more pixel leaves room for
    // soft edges. With outline 2, ascent 14.2 and descent 3.6 the padding is 3, the baseline lies
    // 15 + 3 = 18 below the cell's top, and the cell is 18 + 4 + 3 = 25 high. The heights come
    // from the first family even where a fallback draws the letter.
    int pad = static_cast<int>(std::ceil(outline)) + 1;
    int ascent = static_cast<int>(std::ceil(fontExtents.ascent)) + pad;
    int cellHeight = ascent + static_cast<int>(std::ceil(fontExtents.descent)) + pad;

    std::vector<Glyph> glyphs;
    const int sheetWidth = 512;
    int x = 0, y = 0;
    for (char32_t code : FontCharacters()) {
        Glyph g;
        g.utf8 = Utf8Of(code);
        // The first face that has the letter draws it. A letter none has is left out (a
        // replacement box would pass for it): the name entry then refuses it and the validator
        // names the font.
        g.face = families.size();
        for (size_t face = 0; face < families.size(); ++face) {
            setFont(cr, face);
            if (HasGlyph(cr, g.utf8)) {
                g.face = face;
                break;
            }
        }
        if (g.face == families.size()) {
            continue;
        }
        setFont(cr, g.face);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, g.utf8.c_str(), &ext);
        g.advance = static_cast<int>(std::lround(ext.x_advance));
        g.offsetX = static_cast<int>(std::floor(ext.x_bearing)) - pad;
        // The extra pixel makes up for rounding the bearing down: ink from 0.9 to 8.9 is 8 wide
        // but reaches into a ninth pixel.
        g.w = std::max(1, static_cast<int>(std::ceil(ext.width)) + 2 * pad + 1);
        g.h = cellHeight;
        // Cells fill a row from the left and move to the next when the width runs out, with one
        // free pixel between neighbours.
        if (x + g.w > sheetWidth) {
            x = 0;
            y += cellHeight + 1;
        }
        g.x = x;
        g.y = y;
        x += g.w + 1;
        glyphs.push_back(g);
    }
    int sheetHeight = y + cellHeight;

    Canvas sheet(sheetWidth, sheetHeight);
    cairo_t* sc = sheet.cr();
    setFont(sc);
    for (const Glyph& g : glyphs) {
        if (g.utf8 == " ") {
            continue;
        }
        cairo_save(sc);
        setFont(sc, g.face);
        // Keeps a glyph inside its own cell, so a fallback face with taller letters cannot paint
        // into the cells around it.
        cairo_rectangle(sc, g.x, g.y, g.w, g.h);
        cairo_clip(sc);
        cairo_move_to(sc, g.x - g.offsetX, g.y + ascent);
        cairo_text_path(sc, g.utf8.c_str());
        if (outline > 0) {
            sheet.SetColour(outlineColour);
            // A stroke is centred on the letter's edge, so half of the doubled width falls inside,
            // where the fill covers it. The stroke must therefore come first and preserve the path
            // for the fill.
            cairo_set_line_width(sc, outline * 2);
            cairo_stroke_preserve(sc);
        }
        // The gradient spans the cell without its padding, so it starts and ends at the same
        // heights in each glyph.
        cairo_pattern_t* gradient =
                cairo_pattern_create_linear(0, g.y + pad, 0, g.y + cellHeight - pad);
        cairo_pattern_add_color_stop_rgb(gradient, 0, fill.r, fill.g, fill.b);
        cairo_pattern_add_color_stop_rgb(gradient, 1, fill2.r, fill2.g, fill2.b);
        cairo_set_source(sc, gradient);
        cairo_fill(sc);
        cairo_pattern_destroy(gradient);
        cairo_restore(sc);
    }
    std::string folder = "fonts\\";
    out.Put(archive, folder + name + ".png", sheet.Png());

    // The nth entry of each list belongs to the nth character of CHARS, so nothing may be skipped
    // in one list alone. The space stays in them although nothing is drawn for it.
    std::string chars, rects, widths, offsets;
    for (const Glyph& g : glyphs) {
        chars += Quoted(g.utf8) + " ";
        rects += '(';
        for (int value : {g.x, g.y, g.w}) {
            rects += std::to_string(value);
            rects += ' ';
        }
        rects += std::to_string(g.h);
        rects += ") ";
        widths += std::to_string(g.advance) + " ";
        offsets += '(';
        offsets += std::to_string(g.offsetX);
        offsets += " 0) ";
    }
    std::string text = "# Made by cafegen from the installed " + family + " at " +
                       std::to_string(size) + " pixels.\n";
    text += "SetDefaultPointSize " + std::to_string(size) + ";\n";
    text += "Define CHARS (" + chars + ");\n";
    text += "CreateLayer MAIN;\n";
    text += "LayerSetImage MAIN '" + name + ".png';\n";
    text += "LayerSetImageMap MAIN CHARS (" + rects + ");\n";
    text += "LayerSetCharWidths MAIN CHARS (" + widths + ");\n";
    text += "LayerSetCharOffsets MAIN CHARS (" + offsets + ");\n";
    text += "LayerSetPointSize MAIN " + std::to_string(size) + ";\n";
    text += "LayerSetAscent MAIN " + std::to_string(ascent) + ";\n";
    text += "LayerSetLineSpacingOffset MAIN " + std::to_string(-2 * pad) + ";\n";
    out.Put(archive, folder + name + ".txt", Utf16Plain(text));
    return true;
}
