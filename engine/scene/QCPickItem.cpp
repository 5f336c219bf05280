/*
 * Reads clickable scene items from XML, links them to one another by name and answers whether a
 * point hits them. Load comes first and gathers names, pick points and region vertices;
 * ApplyLevelSettings later turns the names into pointers, so until then HitTest finds no children
 * and SetHovered no pairs. A shared name registry connects the two steps for child picks.
 * Activation fetches the marker parts that ShowClickMarker and HideClickMarker then work on.
 */
#include "engine/scene/QCPickItem.h"

#include <cctype>

#include "engine/scene/ItemRegistry.h"
#include "engine/scene/SceneXml.h"
#include "platform/win32/DebugOutput.h"

namespace {

std::map<std::string, QCPickItem*>& Registry() {
    static std::map<std::string, QCPickItem*> registry;
    return registry;
}

// Text lengths of the pick item's attributes.
constexpr int NAME_SIZE = 128;
constexpr int PICK_SIZE = 260;
constexpr int REGION_SIZE = 2048;

// The next white-space separated token as a decimal integer; false at the end or at a token that
// is not one.
bool NextInteger(const std::string& text, size_t& at, int& value) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t start = at;
    size_t digits = at;
    if (digits < text.size() && (text[digits] == '-' || text[digits] == '+')) ++digits;
    const size_t firstDigit = digits;
    long long number = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        // Keeps within int: further digits of a huge number saturate.
        if (number < 1000000000LL) number = number * 10 + (text[digits] - '0');
        ++digits;
    }
    // A token counts only if white space or the end of the text follows its digits. In "10 20
    // 30,40" the comma spoils the third token, so the region text gives the single point (10, 20).
    const bool ended =
            digits == text.size() || std::isspace(static_cast<unsigned char>(text[digits]));
    if (digits == firstDigit || !ended) {
        at = start;
        return false;
    }
    // Ten digits can exceed int, so 4294967296 becomes 2147483647 before the cast.
    if (number > 2147483647LL) number = 2147483647LL;
    value = static_cast<int>(text[start] == '-' ? -number : number);
    at = digits;
    return true;
}

} // namespace

std::vector<Dovra::IntPoint> ParseRegionText(const std::string& text) {
    std::vector<Dovra::IntPoint> points;
    size_t at = 0;
    int x = 0;
    int y = 0;
    while (NextInteger(text, at, x) && NextInteger(text, at, y)) {
        points.emplace_back(x, y);
    }
    return points;
}

QCPickItem* FindPickItem(const std::string& name) {
    auto it = Registry().find(name);
    return it != Registry().end() ? it->second : nullptr;
}

const std::map<std::string, QCPickItem*>& PickItems() { return Registry(); }

QCPickItem::QCPickItem() = default;

QCPickItem::~QCPickItem() {
    // An item deleted without Unload must not stay reachable by name.
    auto it = Registry().find(name);
    // Load may have left the name with an earlier item; comparing the pointer keeps a duplicate
    // from removing that item's entry.
    if (it != Registry().end() && it->second == this) {
        Registry().erase(it);
    }
}

void QCPickItem::Load(const XmlNode& node) {
    QCItem::Load(node);
    // The key is the inherited name, so it must stay unchanged until Unload for the entry to be
    // found again. A second item of the same name still loads in full, but FindPickItem keeps
    // returning the first.
    Registry().emplace(name, this);
    XmlNodeList blocks = node.selectNodes(u"select_block");
    for (long i = 0; i < blocks.length(); ++i) {
        std::string pair = SceneAttrText(blocks.item(i), u"pair_item", NAME_SIZE);
        if (!pair.empty()) pairNames.push_back(pair);
    }
    XmlNodeList picks = node.selectNodes(u"picks");
    for (long i = 0; i < picks.length(); ++i) {
        std::string pick = SceneAttrText(picks.item(i), u"pick", PICK_SIZE);
        if (!pick.empty()) pickNames.push_back(pick);
    }
    XmlNodeList points = node.selectNodes(u"point");
    for (long i = 0; i < points.length(); ++i) {
        XmlNode pointNode = points.item(i);
        PickPoint point;
        point.owner = SceneAttrText(pointNode, u"owner", NAME_SIZE);
        point.direction = SceneAttrText(pointNode, u"direction", NAME_SIZE);
        point.offsX = SceneAttrInt(pointNode, u"offs_x");
        point.offsY = SceneAttrInt(pointNode, u"offs_y");
        pickPoints.push_back(point);
    }
    std::vector<Dovra::IntPoint> vertices =
            ParseRegionText(SceneAttrText(node, u"rgn", REGION_SIZE));
    regionPoints.insert(regionPoints.end(), vertices.begin(), vertices.end());
    BuildRegion();
}

void QCPickItem::BuildRegion() {
    // Dropping the old region first means that a list cut below two points leaves null rather than
    // the former shape.
    region.reset();
    if (regionPoints.size() >= 2) {
        region = std::make_unique<PolygonRegion>(regionPoints);
    }
}

void QCPickItem::ApplyLevelSettings(const XmlNode& node) {
    QCItem::ApplyLevelSettings(node);
    pairItems.clear();
    for (const std::string& pair : pairNames) {
        // Unresolved names are skipped, so indexes into pairItems can differ from those in
        // pairNames: with a, b, c and b missing, GetPair(1) is c.
        if (QCItem* item = FindItem(pair)) pairItems.push_back(item);
    }
    childPicks.clear();
    for (const std::string& pick : pickNames) {
        if (QCPickItem* child = FindPickItem(pick)) childPicks.push_back(child);
    }
}

// The item's own active and visible flags are not tested here; IsPickable covers them. Only direct
// children count: if A lists B, B lists C and all three regions hold the point, C makes B answer
// false, so A still answers true unless it lists C itself.
bool QCPickItem::HitTest(const Dovra::IntPoint& point) const {
    if (!region || !region->Contains(point.x, point.y)) {
        return false;
    }
    // Children that link back (to this item or round a loop) are asked once: an item already
    // answering takes no click from itself.
    if (hitTesting) {
        return false;
    }
    hitTesting = true;
    bool taken = false;
    for (const QCPickItem* child : childPicks) {
        if (child->active && child->visible && child->HitTest(point)) {
            taken = true;
            // Leaves by break, not return, so that hitTesting is cleared below; left set, it would
            // make later tests inside the region fail.
            break;
        }
    }
    hitTesting = false;
    return !taken;
}

void QCPickItem::SetHovered(const Dovra::IntPoint& mouse, bool on) {
    QCItem::SetHovered(mouse, on);
    QCItem* person = PlaceOwnerOf(this);
    if (person != nullptr && person != this) {
        person->SetHovered(mouse, on);
    }
    for (QCItem* pair : pairItems) {
        // The owner was already told above, so a pair that is also the owner is not told twice.
        if (pair != this && pair != person) pair->SetHovered(mouse, on);
    }
}

void QCPickItem::Activate(bool on) {
    QCItem::Activate(on);
    if (on) {
        // Each activation looks the markers up afresh and hides them, which also forgets pending
        // clicks.
        FindClickMarkers();
    }
}

void QCPickItem::FindClickMarkers() {
    for (int i = 0; i < MARKER_COUNT; ++i) {
        clickMarkers[i] = FindPart("checkmark", i);
        if (clickMarkers[i] != nullptr) {
            // Sets the flag directly, since Show(false) would go through the part's effect first.
            clickMarkers[i]->SetVisible(false);
            clickMarkers[i]->PlayAnim("idle", false);
        }
        markerShown[i] = false;
    }
}

void QCPickItem::ShowClickMarker() {
    for (int i = 0; i < MARKER_COUNT; ++i) {
        if (clickMarkers[i] != nullptr && !clickMarkers[i]->IsShown()) {
            clickMarkers[i]->Show(true);
            markerShown[i] = true;
            return;
        }
    }
    win32::OutputDebugStringA(
            ("Warning: object <" + name + "> is over clicked... oh... slowly, please!\n").c_str());
}

void QCPickItem::HideClickMarker() {
    for (int i = MARKER_COUNT - 1; i >= 0; --i) {
        // Goes by markerShown, not IsShown, because an "onhide" effect can leave a marker visible
        // after its click was taken back. Searching from the end undoes the highest marker first:
        // after markers 0 and 1 were shown, 1 goes before 0.
        if (clickMarkers[i] != nullptr && markerShown[i]) {
            clickMarkers[i]->Show(false);
            markerShown[i] = false;
            return;
        }
    }
}

// The first point listed for the walker wins; without a match both outputs keep their values.
bool QCPickItem::GetPickPoint(const std::string& walker, Dovra::IntPoint& offset,
                              std::string& direction) const {
    for (const PickPoint& point : pickPoints) {
        if (point.owner == walker) {
            offset = Dovra::IntPoint(point.offsX, point.offsY);
            direction = point.direction;
            return true;
        }
    }
    return false;
}

QCItem* QCPickItem::GetPair(int index) const {
    if (index < 0 || index >= GetPairCount()) {
        return nullptr;
    }
    return pairItems[static_cast<size_t>(index)];
}

void QCPickItem::OnLevelUnload() {
    QCItem::OnLevelUnload();
    // The names go too, so a later ApplyLevelSettings links nothing until Load has filled them
    // again.
    pickNames.clear();
    childPicks.clear();
    pairNames.clear();
    pairItems.clear();
}

void QCPickItem::Unload() {
    // The entry is removed before the base unloads, so the lookup does not depend on what that
    // does to the name.
    auto it = Registry().find(name);
    if (it != Registry().end() && it->second == this) {
        Registry().erase(it);
    }
    QCItem::Unload();
}
