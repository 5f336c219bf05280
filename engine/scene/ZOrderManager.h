#pragma once
// The draw order of a level's item parts. The scene is isometric: lower on the screen is nearer.
//
// Rules kept here:
// - Static parts carry an order line (p0-p1-p2). Lines whose three points lie in the 800 x 600
//   scene are rasterized into a cover grid that records, for every pixel, the nearest line above
//   it (distance 1 on the line itself, +1 per row below); on equal distance the part registered
//   first keeps the cell, and a vertical segment marks nothing.
// - Rebuild (once per level) finds which part lies directly below which by scanning down from
//   each line (segments stored left to right only), takes the parts with nothing above as roots
//   in registration order and walks depth first, placing a part once every part above it is
//   placed. A part that names a parent ("parent_z") has no line of its own: it follows its
//   top-level parent together with that parent's other descendants.
// - The draw list is the static order with each moving part inserted after the static part whose
//   line is nearest above its own order line (after that part's parented followers), with what is
//   attached behind and in front of it around it; moving parts are placed from the lowest p0 to
//   the highest, each before the ones placed earlier for the same part. A moving part whose line
//   crosses a column without a line above goes to the end. Overlay parts come last.
//   Attachments are emptied by every build.
// - Parts in a cycle of below relations, parts whose parent cannot be placed and static parts
//   with an order point outside the scene are not drawn; each is reported in the debugger log.
// - The parts are not owned. Main thread, or the level-loading thread while the board is not
//   playing.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/ZOrderedPart.h"

class ZOrderManager {
public:
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    struct CoverCell {
        int32_t distance = 0; // 0: no line above; else 1 + rows between the line and the pixel
        ZOrderedPart* part = nullptr;
    };

    ZOrderManager();

    // Zeroes the grid and empties every list.
    void Clear();
    void AddOverlayPart(ZOrderedPart* part);
    void AddPart(ZOrderedPart* part, bool moving);
    // The pair is stored once until the next draw-list build.
    void AttachInFront(ZOrderedPart* base, ZOrderedPart* attached);
    void AttachBehind(ZOrderedPart* base, ZOrderedPart* attached);
    // Computes the static order from the registered parts.
    void Rebuild();
    // Builds the draw list when asked or when it is empty.
    const std::vector<ZOrderedPart*>& GetDrawList(bool rebuild);
    void BuildDrawList();
    // Writes the draw list (built now) to "debug_z.log".
    void DumpToLog();

    const std::vector<ZOrderedPart*>& StaticOrder() const { return staticOrder; }
    const CoverCell& Cell(int x, int y) const { return grid[Index(x, y)]; }

private:
    static size_t Index(int x, int y) { return static_cast<size_t>(x) * HEIGHT + y; }
    static bool InsideScene(const Dovra::IntPoint& p) {
        return p.x >= 0 && p.x < WIDTH && p.y >= 0 && p.y < HEIGHT;
    }
    void RasterizeOrderLine(ZOrderedPart* part, const Dovra::IntPoint* points);
    void ResolveParents();
    void FindBelowRelations();
    void WalkStaticOrder();
    void AppendWithChildren(ZOrderedPart* part);
    size_t InsertionPoint(const ZOrderedPart* moving) const;

    // The columns [dirtyFrom, dirtyTo) of the grid that hold something since the last Clear.
    int dirtyFrom = WIDTH;
    int dirtyTo = 0;
    std::vector<ZOrderedPart*> staticOrder;
    std::vector<ZOrderedPart*> drawList;
    std::vector<std::pair<ZOrderedPart*, ZOrderedPart*>> attachInFront;
    std::vector<std::pair<ZOrderedPart*, ZOrderedPart*>> attachBehind;
    std::vector<ZOrderedPart*> overlayParts;
    std::vector<ZOrderedPart*> movingParts;
    std::vector<ZOrderedPart*> pendingChildren;
    std::map<ZOrderedPart*, std::vector<ZOrderedPart*>> childLists;
    std::vector<CoverCell> grid;
    std::vector<ZOrderedPart*> gridParts;
    // (parent, parented part) in registration order.
    std::vector<std::pair<ZOrderedPart*, ZOrderedPart*>> parentLinks;
    // Below relations (upper, lower) in the order found, with the lists by part for the walk.
    std::vector<std::pair<ZOrderedPart*, ZOrderedPart*>> below;
    std::map<ZOrderedPart*, std::vector<ZOrderedPart*>> lowerOf;
    std::map<ZOrderedPart*, std::vector<ZOrderedPart*>> upperOf;
    std::map<ZOrderedPart*, bool> placed;
};

// Length of p0-p1 plus length of p1-p2.
float OrderLineLength(const ZOrderedPart* part);

// The current play board's manager (set by the board); scene items register their parts with it.
extern ZOrderManager* ZOrderManagerInstance;
