/*
 * Turns the registered parts into one list in drawing order. AddPart writes the lines of static
 * parts into the cover grid, Rebuild reads the grid to learn which part lies below which and
 * flattens that into staticOrder, and BuildDrawList copies this order and fits the moving parts in
 * by looking up the same grid. Static parts must therefore be registered before Rebuild, and
 * Rebuild must run before the list is built. Rebuild reads the order points again, so those of a
 * static part must not change after AddPart.
 */
#include "engine/scene/ZOrderManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/win32/DebugOutput.h"

ZOrderManager* ZOrderManagerInstance = nullptr;

namespace {

void Report(const std::string& line) { win32::OutputDebugStringA((line + "\n").c_str()); }

// The row of a segment's line at column x: trunc(slope * (x - sx) + sy) in single precision.
int LineRow(const Dovra::IntPoint& s, const Dovra::IntPoint& e, int x) {
    // The segment must run left to right: callers loop from s.x up to but not including e.x, so a
    // vertical one never reaches this division. From (10,100) to (14,103), column 11 gives 100.75
    // and so row 100.
    float slope = static_cast<float>(e.y - s.y) / static_cast<float>(e.x - s.x);
    return static_cast<int>(slope * static_cast<float>(x - s.x) + static_cast<float>(s.y));
}

template <typename T>
bool Contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// Zero only when all three points coincide, which is why FindBelowRelations can compare the result
// exactly.
float OrderLineLength(const ZOrderedPart* part) {
    const Dovra::IntPoint* p = part->OrderPoints();
    float length = 0.0f;
    for (int i = 0; i < 2; ++i) {
        float dx = static_cast<float>(p[i + 1].x - p[i].x);
        float dy = static_cast<float>(p[i + 1].y - p[i].y);
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

ZOrderManager::ZOrderManager() : grid(static_cast<size_t>(WIDTH) * HEIGHT) { Clear(); }

void ZOrderManager::Clear() {
    // Only the columns an order line was rasterized into hold anything: a level clears what it
    // covered, not the whole scene.
    if (dirtyFrom < dirtyTo) {
        // A column's cells are contiguous, so a range of columns is one run: columns 100 to 249
        // are the cells from 60000 up to 150000.
        std::fill(grid.begin() + static_cast<std::ptrdiff_t>(Index(dirtyFrom, 0)),
                  grid.begin() + static_cast<std::ptrdiff_t>(Index(dirtyTo, 0)), CoverCell{});
    }
    // An inverted range stands for nothing covered; the first segment's min and max replace both
    // ends.
    dirtyFrom = WIDTH;
    dirtyTo = 0;
    staticOrder.clear();
    drawList.clear();
    attachInFront.clear();
    attachBehind.clear();
    overlayParts.clear();
    movingParts.clear();
    pendingChildren.clear();
    childLists.clear();
    gridParts.clear();
    parentLinks.clear();
    below.clear();
    lowerOf.clear();
    upperOf.clear();
    placed.clear();
}

void ZOrderManager::AddOverlayPart(ZOrderedPart* part) { overlayParts.push_back(part); }

void ZOrderManager::AddPart(ZOrderedPart* part, bool moving) {
    // Moving parts skip the scene check and the grid. Their points are read at each BuildDrawList,
    // so they may change between builds.
    if (moving) {
        movingParts.push_back(part);
        return;
    }
    const Dovra::IntPoint* p = part->OrderPoints();
    // Has to come before rasterizing, which indexes the grid with these points unchecked. It also
    // drops a parented part with a point outside.
    if (!InsideScene(p[0]) || !InsideScene(p[1]) || !InsideScene(p[2])) {
        Report("Part outside the scene (no zorder): <" + part->OrderLabel() + ">");
        return;
    }
    if (ZOrderedPart* parent = part->GetParentPart()) {
        parentLinks.emplace_back(parent, part);
        return;
    }
    gridParts.push_back(part);
    Dovra::IntPoint sorted[3] = {p[0], p[1], p[2]};
    // RasterizeOrderLine only steps to the right, so a segment stored right to left would mark
    // nothing without this sort.
    std::stable_sort(sorted, sorted + 3,
                     [](const Dovra::IntPoint& a, const Dovra::IntPoint& b) { return a.x < b.x; });
    RasterizeOrderLine(part, sorted);
}

void ZOrderManager::RasterizeOrderLine(ZOrderedPart* part, const Dovra::IntPoint* points) {
    for (int segment = 0; segment < 2; ++segment) {
        const Dovra::IntPoint& a = points[segment];
        const Dovra::IntPoint& b = points[segment + 1];
        if (a.x < b.x) {
            dirtyFrom = std::min(dirtyFrom, a.x);
            dirtyTo = std::max(dirtyTo, b.x);
        }
        for (int x = a.x; x < b.x; ++x) {
            const int yLine = LineRow(a, b, x);
            assert(yLine >= 0 && yLine < HEIGHT);
            CoverCell* column = &grid[Index(x, 0)];
            for (int y = yLine; y < HEIGHT; ++y) {
                const int32_t distance = y - yLine + 1;
                // Both distances grow by one per row, so a line that is as close here stays so
                // down to the bottom. With a line at row 300 in place, a new one at row 100 fills
                // rows 100 to 299 and stops at 300, where 1 is less than 201.
                if (column[y].distance != 0 && column[y].distance <= distance) {
                    break; // another line is at least as close above
                }
                column[y].distance = distance;
                column[y].part = part;
            }
        }
    }
}

void ZOrderManager::AttachInFront(ZOrderedPart* base, ZOrderedPart* attached) {
    // A pair stored twice would put the attached part into the draw list twice.
    if (!Contains(attachInFront, std::make_pair(base, attached))) {
        attachInFront.emplace_back(base, attached);
    }
}

void ZOrderManager::AttachBehind(ZOrderedPart* base, ZOrderedPart* attached) {
    if (!Contains(attachBehind, std::make_pair(base, attached))) {
        attachBehind.emplace_back(base, attached);
    }
}

// Flattens each family of parented parts into one list under its top-level parent. Parents are
// asked for again here, so each one that resolved at AddPart must still resolve now.
void ZOrderManager::ResolveParents() {
    childLists.clear();
    pendingChildren.clear();
    // Grouped by parent in the order the parents first appear, each group in registration order.
    std::vector<ZOrderedPart*> parents;
    for (const auto& link : parentLinks) {
        if (!Contains(parents, link.first)) {
            parents.push_back(link.first);
        }
    }
    for (ZOrderedPart* parent : parents) {
        for (const auto& link : parentLinks) {
            if (link.first == parent) {
                pendingChildren.push_back(link.second);
            }
        }
    }
    // Children of top-level parents first, then children of parts already in a list.
    std::map<ZOrderedPart*, ZOrderedPart*> topOf; // member of a list -> its list's parent
    for (;;) {
        auto it = std::find_if(pendingChildren.begin(), pendingChildren.end(),
                               [](ZOrderedPart* part) {
                                   return part->GetParentPart()->GetParentPart() == nullptr;
                               });
        if (it == pendingChildren.end()) {
            break;
        }
        ZOrderedPart* part = *it;
        pendingChildren.erase(it);
        ZOrderedPart* parent = part->GetParentPart();
        childLists[parent].push_back(part);
        topOf[part] = parent;
    }
    // Searching from the start after each placement lets chains resolve whatever their
    // registration order. If B names A, C names B and D names C, the first loop lists B under A,
    // and this one adds C and then D to A's list. What remains has a parent that never entered a
    // list.
    for (;;) {
        auto it = std::find_if(
                pendingChildren.begin(), pendingChildren.end(),
                [&topOf](ZOrderedPart* part) { return topOf.count(part->GetParentPart()) != 0; });
        if (it == pendingChildren.end()) {
            break;
        }
        ZOrderedPart* part = *it;
        pendingChildren.erase(it);
        ZOrderedPart* top = topOf[part->GetParentPart()];
        childLists[top].push_back(part);
        topOf[part] = top;
    }
    if (!pendingChildren.empty()) {
        Report("Error! Isolated parts (no zorder, no zparent):");
        for (ZOrderedPart* part : pendingChildren) {
            Report("    <" + part->OrderLabel() + ">");
        }
    }
}

void ZOrderManager::FindBelowRelations() {
    below.clear();
    lowerOf.clear();
    upperOf.clear();
    std::set<std::pair<ZOrderedPart*, ZOrderedPart*>> seen;
    for (ZOrderedPart* part : gridParts) {
        // Such a part gets no relations, so Rebuild finds nothing above it and takes it as a root.
        if (OrderLineLength(part) == 0.0f) {
            Report("Invalid part (no zorder, no zparent): <" + part->OrderLabel() + ">");
            continue;
        }
        const Dovra::IntPoint* p = part->OrderPoints();
        for (int segment = 0; segment < 2; ++segment) {
            const Dovra::IntPoint& s = p[segment];
            const Dovra::IntPoint& e = p[segment + 1];
            for (int x = s.x; x < e.x; ++x) {
                const int yLine = LineRow(s, e, x);
                const CoverCell* column = &grid[Index(x, 0)];
                // Where two lines share a pixel, the cell belongs to the part registered first,
                // and the other finds no neighbour in this column.
                if (column[yLine].part != part) {
                    continue;
                }
                // The part's own cells reach down to the next line, so the first foreign cell
                // names the part directly below.
                int y = yLine + 1;
                while (y < HEIGHT && column[y].part == part) {
                    ++y;
                }
                if (y == HEIGHT || column[y].part == nullptr) {
                    continue;
                }
                ZOrderedPart* lower = column[y].part;
                // A line usually meets the same neighbour in many columns; only the first meeting
                // counts, and it sets the order in which the walk visits the lowers.
                if (seen.insert({part, lower}).second) {
                    below.emplace_back(part, lower);
                    lowerOf[part].push_back(lower);
                    upperOf[lower].push_back(part);
                }
            }
        }
    }
}

// Keeps the children in one run behind their parent; InsertionPoint relies on this to step over
// them.
void ZOrderManager::AppendWithChildren(ZOrderedPart* part) {
    staticOrder.push_back(part);
    placed[part] = true;
    auto children = childLists.find(part);
    if (children != childLists.end()) {
        for (ZOrderedPart* child : children->second) {
            staticOrder.push_back(child);
            placed[child] = true;
        }
    }
}

void ZOrderManager::WalkStaticOrder() {
    // A part below several others is refused until the last of them is placed, and is taken when
    // the walk comes from that one. If A is above C and B, and B is above C, C is refused under A,
    // B is placed, and C follows from B.
    auto placeable = [this](ZOrderedPart* lower) {
        if (placed.count(lower) != 0) {
            return false;
        }
        auto uppers = upperOf.find(lower);
        if (uppers != upperOf.end()) {
            for (ZOrderedPart* upper : uppers->second) {
                if (placed.count(upper) == 0) {
                    return false;
                }
            }
        }
        return true;
    };
    // Depth first without recursion: a stack of (part, next position in its list of lowers).
    std::vector<std::pair<ZOrderedPart*, size_t>> stack;
    // Goes by index because the list grows during the walk, which would invalidate iterators.
    // Parts visited again do no harm, as placed lowers are refused.
    for (size_t i = 0; i < staticOrder.size(); ++i) {
        if (lowerOf.count(staticOrder[i]) == 0) {
            continue;
        }
        stack.emplace_back(staticOrder[i], 0);
        while (!stack.empty()) {
            // These references point into the stack, so they must not be used after the
            // emplace_back below, which may move its elements.
            auto& [part, next] = stack.back();
            const std::vector<ZOrderedPart*>& lowers = lowerOf[part];
            if (next == lowers.size()) {
                stack.pop_back();
                continue;
            }
            ZOrderedPart* lower = lowers[next++];
            if (placeable(lower)) {
                AppendWithChildren(lower);
                if (lowerOf.count(lower) != 0) {
                    stack.emplace_back(lower, 0);
                }
            }
        }
    }
}

// Leaves drawList as it was; the new order shows after the next BuildDrawList.
void ZOrderManager::Rebuild() {
    staticOrder.clear();
    placed.clear();
    if (gridParts.empty()) {
        return;
    }
    ResolveParents();
    FindBelowRelations();
    std::vector<ZOrderedPart*> roots;
    for (ZOrderedPart* part : gridParts) {
        if (upperOf.count(part) == 0) {
            roots.push_back(part);
        }
    }
    // Happens when every line has another above it somewhere, such as A above B in one column and
    // B above A in another.
    if (roots.empty()) {
        Report("!!!Critical Error: Can't find root object, remake z-order");
    }
    for (ZOrderedPart* root : roots) {
        AppendWithChildren(root);
    }
    WalkStaticOrder();
    // Also reports parts that merely lie below a cycle, since they wait for an upper that is never
    // placed.
    for (ZOrderedPart* part : gridParts) {
        if (placed.count(part) == 0) {
            Report("Part in a cycle of the z-order (not drawn): <" + part->OrderLabel() + ">");
        }
    }
}

size_t ZOrderManager::InsertionPoint(const ZOrderedPart* moving) const {
    const Dovra::IntPoint* p = moving->OrderPoints();
    const CoverCell* best = nullptr;
    bool considered = false;
    auto consider = [&](int x, int y) {
        if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) {
            return;
        }
        const CoverCell& cell = grid[Index(x, y)];
        // On equal distance the later column wins. An uncovered cell has distance 0 and so beats
        // every covered one, which sends the part to the end of the list.
        if (!considered || cell.distance <= best->distance) {
            best = &cell;
            considered = true;
        }
    };
    // Gives a line without any left-to-right segment a cell to be placed by.
    consider(p[1].x, p[1].y);
    for (int segment = 0; segment < 2; ++segment) {
        const Dovra::IntPoint& s = p[segment];
        const Dovra::IntPoint& e = p[segment + 1];
        for (int x = s.x; x < e.x; ++x) {
            consider(x, LineRow(s, e, x));
        }
    }
    if (best == nullptr || best->part == nullptr) {
        return drawList.size();
    }
    auto found = std::find(drawList.begin(), drawList.end(), best->part);
    if (found == drawList.end()) {
        return drawList.size(); // the part above is not drawn itself (a cycle)
    }
    // In the list A, a1, a2, B, where a1 and a2 name a parent, a best part of A gives position 3.
    size_t at = static_cast<size_t>(found - drawList.begin()) + 1;
    while (at < drawList.size() && drawList[at]->HasParentName()) {
        ++at;
    }
    return at;
}

void ZOrderManager::BuildDrawList() {
    drawList = staticOrder;
    std::vector<ZOrderedPart*> byDepth = movingParts;
    // Lowest first, because a later insertion at the same position lands in front of the earlier
    // one in the list. With rows 400 and 300 both behind A, the list becomes A, 400 and then A,
    // 300, 400, so the nearer part is drawn last.
    std::stable_sort(byDepth.begin(), byDepth.end(), [](ZOrderedPart* a, ZOrderedPart* b) {
        return a->OrderPoints()[0].y > b->OrderPoints()[0].y;
    });
    std::vector<ZOrderedPart*> block;
    for (ZOrderedPart* moving : byDepth) {
        block.clear();
        for (const auto& pair : attachBehind) {
            if (pair.first == moving) {
                block.push_back(pair.second);
            }
        }
        block.push_back(moving);
        for (const auto& pair : attachInFront) {
            if (pair.first == moving) {
                block.push_back(pair.second);
            }
        }
        size_t at = InsertionPoint(moving);
        drawList.insert(drawList.begin() + static_cast<std::ptrdiff_t>(at), block.begin(),
                        block.end());
    }
    // Must follow the moving parts: those without a line above are put at the current end, which
    // would otherwise lie behind the overlays.
    drawList.insert(drawList.end(), overlayParts.begin(), overlayParts.end());
    attachInFront.clear();
    attachBehind.clear();
}

// The reference is to the member list, so its contents change with the next build or Clear.
const std::vector<ZOrderedPart*>& ZOrderManager::GetDrawList(bool rebuild) {
    if (rebuild || drawList.empty()) {
        BuildDrawList();
    }
    return drawList;
}

// This is a full build: it uses up the pending attachments, and a later GetDrawList without
// rebuild returns its result.
void ZOrderManager::DumpToLog() {
    BuildDrawList();
    FILE* file = std::fopen("debug_z.log", "wt");
    if (file == nullptr) {
        return;
    }
    std::fputs("============================================\n ZOrder\n", file);
    for (ZOrderedPart* part : drawList) {
        std::fprintf(file, "Object: <%s>\n", part->OrderLabel().c_str());
    }
    std::fclose(file);
}
