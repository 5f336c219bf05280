#include "tools/cafegen/ArtSets.h"
#include "tools/cafegen/UiPainter.h"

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
    for (pugi::xml_attribute attr : node.attributes()) {
        params[attr.name()] = attr.value();
    }
    Canvas canvas(width, height);
    if (!PaintUi(canvas, painter, params)) {
        error = where + ": unknown painter \"" + painter + "\"";
        return false;
    }
    std::string archive = node.attribute("archive").as_string("data");
    out.Put(archive, file, canvas.Png());
    return true;
}
