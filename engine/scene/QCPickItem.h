#pragma once
// A scene item the player can click: a polygon hit region in screen pixels ("rgn"), pick points
// where walkers stand to use it ("point"), pair items that light up with it ("select_block"),
// child pick items whose regions take clicks away from it ("picks"), a click counter and up to
// two click markers (its parts named "checkmark").
//
// Rules kept here:
// - "rgn" is a list of decimal integers taken in pairs (x, y); reading stops at the end or at the
//   first token that is not an integer, and an incomplete last pair is dropped. Fewer than 2
//   vertices give no region: the item is never hit. The region has the winding fill rule
//   (engine/scene/PolygonRegion.h).
// - A hit needs the point inside the region and inside no active, visible child pick item's own
//   hit: the child takes the click. Children that link back round a loop are not asked again
//   while they answer (an item never takes a click from itself).
// - Every pick item registers by name in the pick registry during its load (the first of a name
//   keeps it) and leaves it in Unload; the registry owns nothing.
// - Links by name (pairs, children) are resolved with the level settings, when every item of
//   the level exists, and dropped at level unload.
// - A third pending click finds no free marker; the debugger log says so.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/PolygonRegion.h"
#include "engine/scene/QCItem.h"

struct PickPoint {
    std::string owner;     // the walker's name
    std::string direction; // the orientation the walker takes there
    int offsX = 0;
    int offsY = 0;
};

class QCPickItem : public QCItem {
public:
    static constexpr int MARKER_COUNT = 2;

    QCPickItem();
    ~QCPickItem() override;

    void Activate(bool on) override;
    void SetHovered(const Dovra::IntPoint& mouse, bool on) override;
    void ApplyLevelSettings(const XmlNode& node) override;
    void OnLevelUnload() override;
    void Load(const XmlNode& node) override;
    void Unload() override;

    virtual void AddClick() { ++clickCount; }
    virtual void ResetClicks() { clickCount = 0; }
    // Active, visible and under the cursor.
    virtual bool IsPickable(bool underCursor) const { return active && visible && underCursor; }

    bool HitTest(const Dovra::IntPoint& point) const;
    bool GetPickPoint(const std::string& walker, Dovra::IntPoint& offset,
                      std::string& direction) const;
    void ShowClickMarker();
    void HideClickMarker();
    void FindClickMarkers();
    void BuildRegion();
    int GetPairCount() const { return static_cast<int>(pairItems.size()); }
    QCItem* GetPair(int index) const;

    const PolygonRegion* Region() const { return region.get(); }

    QCItemPart* clickMarkers[MARKER_COUNT] = {nullptr, nullptr};
    bool markerShown[MARKER_COUNT] = {false, false};
    std::vector<std::string> pairNames;
    std::vector<QCItem*> pairItems;
    std::vector<std::string> pickNames;
    std::vector<QCPickItem*> childPicks;
    int clickCount = 0;
    std::vector<PickPoint> pickPoints;
    std::vector<Dovra::IntPoint> regionPoints;
    std::unique_ptr<PolygonRegion> region;

private:
    // Set while this item's HitTest asks its children.
    mutable bool hitTesting = false;
};

// The vertices of an "rgn" text.
std::vector<Dovra::IntPoint> ParseRegionText(const std::string& text);

// The pick items of the level by name; null when none has that name.
QCPickItem* FindPickItem(const std::string& name);
// Every registered pick item in name order (the play board's hover scan).
const std::map<std::string, QCPickItem*>& PickItems();
