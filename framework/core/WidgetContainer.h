#pragma once
// A node of the widget tree: the ordered list of children, the bounds, the dirty and update
// bookkeeping and the invalidation, update and draw walks.
//
// Rules of the tree:
// - Children are sorted by ascending zOrder; list order is drawing order (first drawn first,
//   last on top). Among equal zOrder the later added lies above.
// - A container never owns its children: removing one never deletes it (unless RemoveAllChildren
//   is asked to). A widget must be removed from its parent before it is destroyed.
// - The update walk keeps a cursor into the list so that children may be removed, added or
//   reordered during their own Update (or a sibling's) without being skipped or run twice.
// - Invalidation climbs to the root first; only the root looks at overlapping siblings.
#include "framework/base/IntRect.h"
#include "framework/core/ModalLayerFlags.h"
#include "framework/core/WidgetFlags.h"

#include <list>

namespace Dovra {

class Graphics;
class Widget;
class WidgetManager;

class WidgetContainer {
public:
    using ChildList = std::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    virtual ~WidgetContainer();

    virtual IntRect GetBounds();
    // Touching edges do not count; both bounds are in parent coordinates.
    virtual bool OverlapsWith(WidgetContainer* other);
    virtual void AddChild(Widget* widget);
    virtual void RemoveChild(Widget* widget);
    virtual bool HasChild(Widget* widget);
    virtual void OnWidgetDisabled(Widget* widget);
    virtual void RemoveAllChildren(bool deleteThem, bool recursive);
    virtual void MoveFocusTo(Widget* widget);
    virtual bool IsDrawnBefore(WidgetContainer* a, WidgetContainer* b);
    virtual void InvalidateTree();
    virtual void RaiseChild(Widget* child);
    virtual void LowerChild(Widget* child);
    virtual void PlaceChildBelow(Widget* child, Widget* reference);
    virtual void PlaceChildAbove(Widget* child, Widget* reference);
    virtual void GetScreenPosition(int& screenX, int& screenY);
    virtual void InvalidateChild(Widget* child);
    virtual void Invalidate();
    virtual void InvalidateChildFully(Widget* child);
    virtual void InvalidateFully();
    virtual void OnAddedToManager(WidgetManager* manager);
    virtual void OnRemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateTree(ModalLayerFlags* flags);
    virtual void UpdateFraction(float fraction);
    virtual void UpdateFractionTree(ModalLayerFlags* flags, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawTree(ModalLayerFlags* flags, Graphics* g);
    virtual void BroadcastDisplayChange();
    virtual void OnDisplayChange();

    // Hit test of the children, x and y in this container's coordinates; the local coordinates of
    // the point in the widget found are written to localX, localY.
    Widget* HitTestChildren(int x, int y, int flags, int* localX, int* localY);

    const ChildList& Children() const { return children; }
    WidgetContainer* Parent() const { return parent; }

    ChildList children;
    WidgetManager* manager = nullptr;
    WidgetContainer* parent = nullptr;
    bool updateCursorMoved = false;
    ChildList::iterator updateCursor = children.end();
    int lastUpdateTick = 0;
    int updateCount = 0;
    bool dirty = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool hasTransparencies = false;
    bool clip = true;
    FlagOverride flagOverride;
    int priority = 0;
    int zOrder = 0;

protected:
    // Inserts w by zOrder, searching from start (see the ordering rules above).
    void InsertByPriority(ChildList::iterator start, Widget* w);
    // Unlinks the element at pos; moves the update cursor on when it pointed there.
    ChildList::iterator Unlink(ChildList::iterator pos);
    ChildList::iterator Find(Widget* w);
    // Depth-first pre-order search; found is set once a or b was met.
    static bool SearchDrawOrder(WidgetContainer* node, WidgetContainer* a, WidgetContainer* b,
                                bool& found);
    void DetachSubtree(Widget* w);

private:
    void Reorder(Widget* child, int where, Widget* reference);
};

} // namespace Dovra
