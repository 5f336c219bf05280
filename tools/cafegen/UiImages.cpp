/*
 * Turns one image entry of the catalogue into a PNG in an archive. BuildImage checks the name and
 * size, paints a canvas with the named painter, encodes it, adds the text labels and stores the
 * bytes. A failed check or an unknown painter returns false with a message before anything is
 * stored.
 */
#include "tools/cafegen/ArtSets.h"

#include <utility>

#include "tools/cafegen/PngText.h"
#include "tools/cafegen/UiPainter.h"

namespace {

// What a picture of a café's room or of a day in a café says about itself: the café whose
// colours it takes and the words painted on it.
void LabelCafePicture(const pugi::xml_node& node, const std::string& painter, Bytes& png) {
    std::string cafe;
    if (painter == "cafe") {
        // The fallback "1" matches the one the "cafe" painter uses for "look", so label and
        // colours agree when the attribute is absent.
        cafe = node.attribute("look").as_string("1");
    } else if (painter == "briefing") {
        cafe = node.attribute("cafe").as_string("");
    } else {
        return;
    }
    if (!cafe.empty()) {
        AddPngText(png, PNG_CAFE_KEY, cafe);
    }
    std::string title = node.attribute("text").as_string("");
    const std::string caption = node.attribute("subtext").as_string("");
    if (!caption.empty()) {
        // The title holds both texts: "Day" with the caption "Rain" gives "Day Rain", and a
        // caption alone gives "Rain" with no leading space.
        title += (title.empty() ? "" : " ") + caption;
        AddPngText(png, PNG_CAPTION_KEY, caption);
    }
    if (!title.empty()) {
        AddPngText(png, PNG_TITLE_KEY, title);
    }
}

} // namespace

bool BuildImage(const pugi::xml_node& node, SampleFiles& out, std::string& error) {
    std::string file = node.attribute("file").value();
    std::string painter = node.attribute("painter").value();
    int width = node.attribute("width").as_int(0);
    int height = node.attribute("height").as_int(0);
    std::string where = "art\\catalogue.xml: image \"" + file + "\"";
    if (file.empty() || width <= 0 || height <= 0 || width > 2048 || height > 2048) {
        error = where + ": needs a file name and a size between 1 and 2048";
        return false;
    }
    UiParams params;
    // Every attribute is handed on as text, and each painter looks up the ones it knows.
    for (pugi::xml_attribute attr : node.attributes()) {
        params[attr.name()] = attr.value();
    }
    Canvas canvas(width, height);
    if (!PaintUi(canvas, painter, params)) {
        error = where + ": unknown painter \"" + painter + "\"";
        return false;
    }
    std::string archive = node.attribute("archive").as_string("data");
    Bytes png = canvas.Png();
    // The labels go into the encoded bytes, so this comes after Png() and before the bytes are
    // moved away.
    LabelCafePicture(node, painter, png);
    out.Put(archive, file, std::move(png));
    return true;
}
