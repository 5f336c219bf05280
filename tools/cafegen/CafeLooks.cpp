/*
 * Holds the looks of the three cafés and derives the scenes of cafés 2 and 3 from the text of café
 * 1's scene. For each derived café the text is parsed afresh, its heading comment replaced, the
 * café's own parts renamed and the seated table duplicated, and the result is turned back into
 * text, widened and put into the data archive. Because no parsed document is shared, the changes
 * for one café do not reach the next. Errors travel up as text, with the scene's file name added
 * on the way.
 */
#include "tools/cafegen/CafeLooks.h"

#include <cstdlib>
#include <sstream>

#include <pugixml.hpp>

#include "tools/cafegen/WideXml.h"

namespace {

// Café 1's look is nothing but the default values of CafeLook, so changing a default there
// repaints café 1. A field added to CafeLook also falls back to café 1's value in the other two
// looks until they set it.
CafeLook FirstCafe() { return CafeLook{}; }

// A garden café: plank floor, mint wall with a white lattice, green awnings over windows on a
// garden, birch furniture with teal seats.
CafeLook GardenCafe() {
    CafeLook look;
    look.cafe = 2;
    look.sign = "Tovina Garden";
    look.floorPattern = 1;
    look.floorA = 0xD8B98A;
    look.floorB = 0xC9A472;
    look.wall = 0xDCEFD9;
    look.wallStripe = 0xFFFFFF;
    look.skirting = 0x4F7A4A;
    look.glass = 0xBFE6C8;
    look.awningA = 0x4F9A55;
    look.awningB = 0xF4F7EC;
    look.signBoard = 0x2F5E3A;
    look.signText = 0xF2F7D8;
    look.rug = 0x6BAA4B;
    look.wood = 0xD9B580;
    look.woodDark = 0x9C7A4C;
    look.counterFront = 0x6F9E7A;
    look.counterPanel = 0x8DBA95;
    look.counterTop = 0xF4F1E2;
    look.tableTop = 0xF2EAD2;
    look.cloth = 0xE7F3E0;
    look.seat = 0x3FA7A0;
    return look;
}

// An evening bistro: dark and light marble set diagonally, a plum wall with gold pinstripes,
// windows on the lit city at night, walnut furniture with brass-coloured seats.
CafeLook BistroCafe() {
    CafeLook look;
    look.cafe = 3;
    look.sign = "Tovina Bistro";
    look.floorPattern = 2;
    look.floorA = 0xE6DCCB;
    look.floorB = 0x5A4A5E;
    look.wall = 0x7A3F5E;
    look.wallStripe = 0xC9A25A;
    look.skirting = 0x3A2230;
    look.glass = 0x23305A;
    look.awningA = 0x2B3A6B;
    look.awningB = 0xE9C46A;
    look.signBoard = 0x1E1A2E;
    look.signText = 0xF2C14E;
    look.rug = 0x7D2136;
    look.wood = 0x8A5A3A;
    look.woodDark = 0x4E2E1E;
    look.counterFront = 0x4E2E3A;
    look.counterPanel = 0x6B3F52;
    look.counterTop = 0xE8DCC8;
    look.tableTop = 0xD8C8B0;
    look.cloth = 0xF1E6F0;
    look.seat = 0xC9A25A;
    return look;
}

// Parts whose look is a café's own: cafés 2 and 3 name them with "_<café>" after the name.
const char* const kOwnParts[] = {"cafe_room", "worker_table", "client_counter", "sit_table",
                                 "sit_chair"};

// The objects of the seated table, copied for the second one.
const char* const kSitObjects[] = {"client_sit_place01", "client_sit01",
                                   "status_bubble_client_sit01", "status_hp_client_sit01"};
// How far right of the first table the second one stands.
constexpr int kSecondTableShift = 170;

// Works in whole numbers: "240" moved by 170 gives "410", while "12.5" loses its fraction and
// gives "182".
std::string Shifted(const char* number, int dx) { return std::to_string(std::atoi(number) + dx); }

// Moves an absolute x attribute (positions, z-order points, boss spots) by dx.
void ShiftAttribute(pugi::xml_node node, const char* name, int dx) {
    // An absent attribute stays absent, which lets AddSecondTable try the same list of names on
    // every child without checking which ones it has.
    pugi::xml_attribute attr = node.attribute(name);
    if (attr) {
        attr.set_value(Shifted(attr.value(), dx).c_str());
    }
}

// A region "x1 y1 x2 y2 ..." moved right by dx.
std::string ShiftedRegion(const std::string& region, int dx) {
    std::istringstream in(region);
    std::string out;
    std::string word;
    // Words at even positions are x values and get moved, those at odd positions are y values and
    // are kept: "10 20 50 60" moved by 170 becomes "180 20 220 60".
    for (int i = 0; in >> word; ++i) {
        out += (i == 0 ? "" : " ") + (i % 2 == 0 ? Shifted(word.c_str(), dx) : word);
    }
    return out;
}

// Swaps the last two characters for "02", so "client_sit01" becomes "client_sit02". The name must
// therefore end in its two-digit number.
std::string SecondName(const std::string& name) { return name.substr(0, name.size() - 2) + "02"; }

// Edits the document behind `root` directly and may stop halfway with an error, so the caller must
// drop the document on false. The message names only the missing element; CafeSceneText puts the
// file in front of it.
bool AddSecondTable(pugi::xml_node root, std::string& error) {
    pugi::xml_node objects = root.child("objects");
    pugi::xml_node last;
    for (const char* name : kSitObjects) {
        pugi::xml_node source = objects.find_child_by_attribute("object", "name", name);
        if (!source) {
            error = std::string("object \"") + name + "\" is missing";
            return false;
        }
        // The first copy goes after the last object and each further one after the copy before it,
        // so the copies keep the order of kSitObjects and the existing objects keep their places.
        last = objects.insert_copy_after(source, last ? last : objects.last_child());
        last.attribute("name").set_value(SecondName(name).c_str());
        ShiftAttribute(last, "pos_x", kSecondTableShift);
        if (pugi::xml_attribute rgn = last.attribute("rgn")) {
            rgn.set_value(ShiftedRegion(rgn.value(), kSecondTableShift).c_str());
        }
        for (pugi::xml_node child : last.children()) {
            ShiftAttribute(child, "order0_x", kSecondTableShift);
            ShiftAttribute(child, "order1_x", kSecondTableShift);
            ShiftAttribute(child, "order2_x", kSecondTableShift);
            // Only a "point" child has its offs_x moved; on other children that attribute keeps
            // its value although their object has moved.
            if (std::string(child.name()) == "point") {
                ShiftAttribute(child, "offs_x", kSecondTableShift);
            }
        }
    }
    pugi::xml_node graph = root.child("graphs").find_child_by_attribute("graph", "name", "boss");
    // Pugixml returns a null node when a lookup fails and accepts further lookups on it, so a
    // missing graph, a missing points list and a missing point all end in the one test below.
    pugi::xml_node point =
            graph.child("points").find_child_by_attribute("point", "name", "client_sit_place01");
    if (!point) {
        error = "the boss's walk point \"client_sit_place01\" is missing";
        return false;
    }
    pugi::xml_node second = graph.child("points").insert_copy_after(point, point);
    second.attribute("name").set_value("client_sit_place02");
    ShiftAttribute(second, "x", kSecondTableShift);
    // The copied point brings no edges along, because those are stored apart and refer to points
    // by name. These two connect it to the rest of the boss's graph.
    for (const char* hub : {"start", "hub_right"}) {
        pugi::xml_node edge = graph.child("edges").append_child("edge");
        edge.append_attribute("p1") = hub;
        edge.append_attribute("p2") = "client_sit_place02";
    }
    return true;
}

} // namespace

const CafeLook& CafeLookOf(int cafe) {
    // Built once on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const CafeLook looks[] = {FirstCafe(), GardenCafe(), BistroCafe()};
    return cafe >= 1 && cafe <= 3 ? looks[cafe - 1] : looks[0];
}

std::string CafeSceneMember(int cafe) {
    return cafe <= 1 ? "cfg\\scene.xml" : "cfg\\scene" + std::to_string(cafe) + ".xml";
}

bool CafeSceneText(int cafe, const std::string& sceneText, std::string& out, std::string& error) {
    if (cafe <= 1) {
        out = sceneText;
        return true;
    }
    const std::string where = "data\\" + CafeSceneMember(cafe) + ": ";
    pugi::xml_document document;
    // Pugixml's default parsing drops comments and the XML declaration. Both are asked for here
    // because the heading comment is rewritten below and the rest should survive into the derived
    // text.
    if (!document.load_string(sceneText.c_str(), pugi::parse_default | pugi::parse_comments |
                                                         pugi::parse_declaration)) {
        error = where + "café 1's scene is not well-formed XML";
        return false;
    }
    pugi::xml_node root = document.child("root");
    // Only the first comment at the top level is replaced, as it describes café 1's file; a source
    // without one gets none.
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_comment) {
            node.set_value((std::string(" ") + CafeLookOf(cafe).sign +
                            ": café 1's room with this café's own room and furniture parts and a "
                            "second seated table; made by cafegen. ")
                                   .c_str());
            break;
        }
    }
    const std::string suffix = "_" + std::to_string(cafe);
    // Names must match in full: for café 2 "sit_table" becomes "sit_table_2", and any part not
    // listed in kOwnParts stays shared with café 1. Renaming before the table is copied means the
    // copies already carry the new names.
    for (pugi::xpath_node found : root.select_nodes("objects/object/part")) {
        pugi::xml_attribute name = found.node().attribute("name");
        for (const char* own : kOwnParts) {
            if (std::string(name.value()) == own) {
                name.set_value((std::string(own) + suffix).c_str());
            }
        }
    }
    if (!AddSecondTable(root, error)) {
        error = where + error;
        return false;
    }
    out = XmlDocumentText(document);
    return true;
}

bool BuildCafeScenes(const std::string& sceneText, SampleFiles& out, std::string& error) {
    // Stops at the first failure, so when café 3 fails `out` already holds café 2's scene.
    for (int cafe = 2; cafe <= 3; ++cafe) {
        std::string text;
        if (!CafeSceneText(cafe, sceneText, text, error)) {
            return false;
        }
        out.Put("data", CafeSceneMember(cafe), WidenXmlText(text));
    }
    return true;
}
