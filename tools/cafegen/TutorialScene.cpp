/*
 * Makes the tutorial's scene by deleting a fixed list of objects from café 1's scene, along with
 * their points and edges in the "boss" graph. The edits are made on the parsed document, which is
 * then turned back into text for the archive. Nothing is put into the archive until every listed
 * object has been found and removed.
 */
#include "tools/cafegen/TutorialScene.h"

#include <pugixml.hpp>

#include "tools/cafegen/WideXml.h"

namespace {

// Café 1's objects that a click reaches but the tutorial's script never blocks, and the people
// and displays that belong to them.
const char* const kLeftOut[] = {"coffeemachine", "client_sit_place01", "client_sit01",
                                "status_bubble_client_sit01", "status_hp_client_sit01"};

bool LeftOut(const std::string& name) {
    for (const char* out : kLeftOut) {
        if (name == out) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string TutorialSceneMember() { return "cfg\\scene_tutorial.xml"; }

bool BuildTutorialScene(const std::string& sceneText, SampleFiles& out, std::string& error) {
    const std::string where = "data\\" + TutorialSceneMember() + ": ";
    pugi::xml_document document;
    // By default pugixml drops comments and the declaration; the flags keep both, so the leading
    // comment can be rewritten below.
    if (!document.load_string(sceneText.c_str(), pugi::parse_default | pugi::parse_comments |
                                                         pugi::parse_declaration)) {
        error = where + "café 1's scene is not well-formed XML";
        return false;
    }
    // Only the first comment outside the root element is replaced; a scene without one gets none.
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_comment) {
            node.set_value(" The tutorial's day: café 1's room without the coffee machine and the "
                           "seated table, so that every object a click reaches is one the "
                           "tutorial's script lets through or holds back; made by cafegen. ");
            break;
        }
    }
    pugi::xml_node root = document.child("root");
    pugi::xml_node objects = root.child("objects");
    pugi::xml_node points =
            root.child("graphs").find_child_by_attribute("graph", "name", "boss").child("points");
    pugi::xml_node edges = points.parent().child("edges");
    for (const char* name : kLeftOut) {
        // Removing a null node fails, so a name absent from the scene ends here with an error.
        if (!objects.remove_child(objects.find_child_by_attribute("object", "name", name))) {
            error = where + "café 1's scene has no object \"" + name + "\"";
            return false;
        }
        // The result is ignored on purpose: a left-out object need not have a walk point of its
        // own.
        points.remove_child(points.find_child_by_attribute("point", "name", name));
    }
    // The next edge is fetched first, because removing an edge destroys the node the loop stands
    // on.
    for (pugi::xml_node edge = edges.first_child(); edge;) {
        pugi::xml_node next = edge.next_sibling();
        // One left-out end is enough to drop an edge, since it would lead to a point that is gone.
        if (LeftOut(edge.attribute("p1").value()) || LeftOut(edge.attribute("p2").value())) {
            edges.remove_child(edge);
        }
        edge = next;
    }
    out.Put("data", TutorialSceneMember(), WidenXmlText(XmlDocumentText(document)));
    return true;
}
