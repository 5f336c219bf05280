/*
 * Keeps the children of each container in drawing order and runs the recursive walks over the
 * tree: update, draw, hit test and invalidation. AddChild and RemoveChild keep the parent and
 * manager links in step with the list, and a removal first makes the manager let go of the whole
 * subtree. Repaint requests climb to the root, which also marks overlapping top-level widgets. The
 * update and draw walks hand down one set of layer flags, to which each container applies its
 * override. Removals and reorderings go through Unlink, which keeps the cursor of a running update
 * walk valid.
 */
#include "framework/core/WidgetContainer.h"

#include "framework/core/Widget.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Graphics.h"

namespace Dovra {

WidgetContainer::~WidgetContainer() = default;

IntRect WidgetContainer::GetBounds() { return IntRect(x, y, width, height); }

bool WidgetContainer::OverlapsWith(WidgetContainer* other) {
    return x < other->x + other->width && other->x < x + width && y < other->y + other->height &&
           other->y < y + height;
}

WidgetContainer::ChildList::iterator WidgetContainer::Find(Widget* w) {
    for (auto it = children.begin(); it != children.end(); ++it)
        if (*it == w) return it;
    return children.end();
}

bool WidgetContainer::HasChild(Widget* widget) { return Find(widget) != children.end(); }

// Searches forward from pos and then back, so the list stays sorted wherever the search starts.
// With zOrders 0, 0, 5 and a start at the end, a new 0 steps back over the 5 and lands after the
// second 0.
void WidgetContainer::InsertByPriority(ChildList::iterator pos, Widget* w) {
    while (pos != children.end() && (*pos)->zOrder < w->zOrder) ++pos;
    // Stopping at the first equal found lets the caller choose the place among equals: a start at
    // the beginning puts w below all of them.
    if (pos != children.end() && (*pos)->zOrder == w->zOrder) {
        children.insert(pos, w);
        return;
    }
    while (pos != children.begin()) {
        auto before = std::prev(pos);
        // Passes only strictly greater values, so a search from the end leaves w above its equals.
        if ((*before)->zOrder <= w->zOrder) break;
        pos = before;
    }
    children.insert(pos, w);
}

WidgetContainer::ChildList::iterator WidgetContainer::Unlink(ChildList::iterator pos) {
    // Compared before the erase, since an erased iterator may no longer be used. Iterators to
    // other list elements stay valid.
    bool atCursor = (pos == updateCursor);
    auto next = children.erase(pos);
    if (atCursor) {
        // The walk goes on with the element after the removed one, and must not step past it.
        updateCursor = next;
        updateCursorMoved = true;
    }
    return next;
}

void WidgetContainer::AddChild(Widget* widget) {
    // Adding a child again changes nothing, not even its place in the order. Only this list is
    // searched, so a widget must leave its former parent first or it would be in both lists.
    if (HasChild(widget)) return;
    if (manager) manager->CheckTreeThread("adding a child");
    InsertByPriority(children.end(), widget);
    widget->manager = manager;
    widget->parent = this;
    if (manager) {
        // The links are set before this hook, so overrides can use them; the base version passes
        // the manager down the subtree. The hover comes last, when the new widget can be hit.
        widget->OnAddedToManager(manager);
        widget->InvalidateFully();
        manager->RefreshHover();
    }
    Invalidate();
}

void WidgetContainer::RemoveChild(Widget* widget) {
    auto it = Find(widget);
    if (it == children.end()) return;
    if (manager) manager->CheckTreeThread("removing a child");
    // Done while the widget is still linked to its parent, so that its last invalidation can climb
    // to the root and mark what lay beneath.
    DetachSubtree(widget);
    widget->parent = nullptr;
    // The detach hooks may have changed the list: look the widget up again.
    it = Find(widget);
    if (it != children.end()) Unlink(it);
}

// Takes a subtree out of the manager, children before their parent. Without a manager there is
// nothing to undo.
void WidgetContainer::DetachSubtree(Widget* w) {
    WidgetManager* m = w->manager;
    if (!m) return;
    // Copy: a child's hooks may change the list while we walk it.
    ChildList kids = w->children;
    for (Widget* c : kids) w->DetachSubtree(c);
    // Needs w->manager still set: the leave, button-up and focus-lost handlers may use it, as
    // ShowHandCursor does to reset the cursor.
    m->OnWidgetDisabled(w);
    // These pointers would otherwise outlive the widget's stay in the tree, and PopModalLayer
    // would make it modal or focused again.
    for (auto& record : m->modalStack) {
        if (record.previousModalWidget == w) record.previousModalWidget = nullptr;
        if (record.previousFocusWidget == w) record.previousFocusWidget = nullptr;
    }
    w->OnRemovedFromManager(m);
    // With the widget passed as its own child, the request climbs through its parent and the
    // widget itself ends up dirty.
    w->InvalidateChildFully(w);
    w->manager = nullptr;
}

void WidgetContainer::OnWidgetDisabled(Widget*) {}

// Takes the front child each time instead of iterating, because removal hooks may change the list.
// With both arguments set, grandchildren are deleted before their parent; deleteThem alone deletes
// only the direct children.
void WidgetContainer::RemoveAllChildren(bool deleteThem, bool recursive) {
    while (!children.empty()) {
        Widget* c = children.front();
        RemoveChild(c);
        // RemoveChild is virtual, so an override might leave the child in the list.
        if (!children.empty() && children.front() == c) children.pop_front(); // never loop forever
        if (recursive) c->RemoveAllChildren(deleteThem, recursive);
        if (deleteThem) delete c;
    }
}

void WidgetContainer::MoveFocusTo(Widget*) {}

// Pre-order is drawing order, a parent before its children and siblings by list position, so
// whichever of a and b turns up first is drawn first. The result means nothing until found is set.
bool WidgetContainer::SearchDrawOrder(WidgetContainer* node, WidgetContainer* a, WidgetContainer* b,
                                      bool& found) {
    if (node == a) {
        found = true;
        return true;
    }
    if (node == b) {
        found = true;
        return false;
    }
    for (Widget* c : node->children) {
        bool result = SearchDrawOrder(c, a, b, found);
        if (found) return result;
    }
    return false;
}

// Gives true when a and b are the same or only a is in this tree, false when neither is.
bool WidgetContainer::IsDrawnBefore(WidgetContainer* a, WidgetContainer* b) {
    bool found = false;
    return SearchDrawOrder(this, a, b, found);
}

void WidgetContainer::InvalidateTree() {
    Invalidate();
    for (Widget* c : children) {
        // Set before the recursion, so that the child's own Invalidate stops at once in
        // InvalidateChild instead of climbing to the root again.
        c->dirty = true;
        c->InvalidateTree();
    }
}

// The value of where picks the start: 0 top, 1 bottom, 2 just below the reference, 3 just above
// it. zOrder still rules: with 0, 0, 5, raising the first 0 puts it second, under the 5. A
// reference that is not a child counts as 0.
void WidgetContainer::Reorder(Widget* child, int where, Widget* reference) {
    auto it = Find(child);
    if (it == children.end()) return;
    if (manager) manager->CheckTreeThread("reordering");
    Unlink(it);
    ChildList::iterator start = children.end();
    if (where == 1) {
        start = children.begin();
    } else if (where == 2 || where == 3) {
        auto ref = Find(reference);
        if (ref != children.end()) start = (where == 2) ? ref : std::next(ref);
    }
    InsertByPriority(start, child);
    child->OnOrderChanged();
    // A widget raised over a still pointer (boards are shown, then raised) takes it, and one
    // lowered below another gives it up, as when the pointer moves.
    if (manager) manager->RefreshHover();
}

void WidgetContainer::RaiseChild(Widget* child) { Reorder(child, 0, nullptr); }
void WidgetContainer::LowerChild(Widget* child) { Reorder(child, 1, nullptr); }
void WidgetContainer::PlaceChildBelow(Widget* child, Widget* reference) {
    Reorder(child, 2, reference);
}
void WidgetContainer::PlaceChildAbove(Widget* child, Widget* reference) {
    Reorder(child, 3, reference);
}

// Adds up the offsets along the parents: a widget at (5, 5) in a parent at (100, 20), under a root
// at (0, 0), gives (105, 25).
void WidgetContainer::GetScreenPosition(int& screenX, int& screenY) {
    if (parent) {
        parent->GetScreenPosition(screenX, screenY);
        screenX += x;
        screenY += y;
    } else {
        screenX = x;
        screenY = y;
    }
}

void WidgetContainer::InvalidateChild(Widget* child) {
    // Also ends the recursion among overlapping siblings, since a child already marked is not
    // walked again.
    if (child->dirty) return;
    Invalidate();
    child->dirty = true;
    // Only the root goes on to the siblings, because painting redraws whole top-level widgets.
    if (parent) return;
    if (child->hasTransparencies) {
        InvalidateChildFully(child);
        return;
    }
    auto it = Find(child);
    if (it == children.end()) return;
    // Later children lie on top and would be painted over, so visible ones that overlap are marked
    // too, and each marks those above it in turn.
    for (++it; it != children.end(); ++it) {
        Widget* e = *it;
        if (e->visible && e->OverlapsWith(child)) InvalidateChild(e);
    }
}

void WidgetContainer::Invalidate() {
    // The cast holds because AddChild, which sets parent, accepts only a Widget.
    if (parent)
        parent->InvalidateChild(static_cast<Widget*>(this));
    else
        dirty = true;
}

void WidgetContainer::InvalidateChildFully(Widget* child) {
    // Unlike InvalidateChild, there is no early return for a dirty child: it may be marked already
    // while the widgets beneath it are not.
    InvalidateFully();
    child->dirty = true;
    if (parent) return;
    auto pos = Find(child);
    if (pos == children.end()) return;
    // Downward: see-through widgets beneath are redrawn down to the first opaque one that covers
    // the child's visible rectangle entirely.
    IntRect area = child->GetBounds().OverlapWith(IntRect(0, 0, width, height));
    for (auto it = pos; it != children.begin();) {
        --it;
        Widget* e = *it;
        if (!e->visible) continue;
        // Two opposite corners suffice for a rectangle. The last point is start plus size minus 1:
        // x 10 with width 5 ends at 14.
        if (!e->hasAlpha && !e->hasTransparencies && e->ContainsPoint(area.x, area.y) &&
            e->ContainsPoint(area.x + area.width - 1, area.y + area.height - 1)) {
            e->Invalidate();
            break;
        }
        if (e->OverlapsWith(child)) InvalidateChild(e);
    }
    for (auto it = std::next(pos); it != children.end(); ++it) {
        Widget* e = *it;
        if (e->visible && e->OverlapsWith(child)) InvalidateChild(e);
    }
}

void WidgetContainer::InvalidateFully() {
    if (parent)
        parent->InvalidateChildFully(static_cast<Widget*>(this));
    else
        dirty = true;
}

// An override must call this version, or its descendants do not receive the manager.
void WidgetContainer::OnAddedToManager(WidgetManager* m) {
    for (Widget* c : children) {
        c->manager = m;
        c->OnAddedToManager(m);
    }
    Invalidate();
}

void WidgetContainer::OnRemovedFromManager(WidgetManager* m) {
    for (Widget* c : children) {
        m->OnWidgetDisabled(c);
        c->OnRemovedFromManager(m);
        c->manager = nullptr;
    }
    if (m->popupWidget == this) m->popupWidget = nullptr;
}

void WidgetContainer::Update() { ++updateCount; }

void WidgetContainer::UpdateTree(ModalLayerFlags* flags) {
    LayerFlagsRestorer restorer(flags);
    flags->aboveFlags = flagOverride.Apply(flags->aboveFlags);
    flags->belowFlags = flagOverride.Apply(flags->belowFlags);
    if (flags->Effective() & WidgetFlag::RedrawAlways) Invalidate();
    if (!manager) return;
    // The stamp limits Update to one run per tick, even when a child is raised during the walk and
    // met a second time.
    if ((flags->Effective() & WidgetFlag::Update) && lastUpdateTick != manager->updateCount) {
        lastUpdateTick = manager->updateCount;
        Update();
    }
    updateCursor = children.begin();
    while (updateCursor != children.end()) {
        // Tells afterwards whether Unlink has moved the cursor. If A of A, B, C removes itself,
        // the cursor already stands on B, and advancing again would skip it.
        updateCursorMoved = false;
        Widget* c = *updateCursor;
        if (manager && c == manager->baseModalWidget) flags->isAbove = true;
        c->UpdateTree(flags);
        if (!updateCursorMoved) ++updateCursor;
    }
    updateCursorMoved = true;
}

void WidgetContainer::UpdateFraction(float) {}

void WidgetContainer::UpdateFractionTree(ModalLayerFlags* flags, float fraction) {
    LayerFlagsRestorer restorer(flags);
    flags->aboveFlags = flagOverride.Apply(flags->aboveFlags);
    flags->belowFlags = flagOverride.Apply(flags->belowFlags);
    // No tick stamp here: TickFraction leaves the tick count alone, so a stamp would let only the
    // first fraction after a tick through.
    if (flags->Effective() & WidgetFlag::Update) UpdateFraction(fraction);
    updateCursor = children.begin();
    while (updateCursor != children.end()) {
        updateCursorMoved = false;
        Widget* c = *updateCursor;
        if (manager && c == manager->baseModalWidget) flags->isAbove = true;
        c->UpdateFractionTree(flags, fraction);
        if (!updateCursorMoved) ++updateCursor;
    }
    updateCursorMoved = true;
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawTree(ModalLayerFlags* flags, Graphics* g) {
    // Overlays of lower priority are drawn now, so that this container covers them.
    if (manager && priority > manager->lowestOverlayPriority) manager->FlushOverlays(priority);
    LayerFlagsRestorer restorer(flags);
    flags->aboveFlags = flagOverride.Apply(flags->aboveFlags);
    flags->belowFlags = flagOverride.Apply(flags->belowFlags);
    // The origin already lies at this container's corner. The children draw through copies of g
    // and so inherit the clip.
    if (clip && (flags->Effective() & WidgetFlag::Clip)) g->IntersectClip(0, 0, width, height);
    if (children.empty()) {
        if (flags->Effective() & WidgetFlag::Draw) Draw(g);
        return;
    }
    if (flags->Effective() & WidgetFlag::Draw) {
        // Keeps state changes made by Draw from reaching the children.
        g->SaveState();
        Draw(g);
        g->RestoreState();
    }
    for (Widget* c : children) {
        if (!c->visible) continue;
        if (manager && c == manager->baseModalWidget) flags->isAbove = true;
        // A copy for each child, so its offset and clip do not carry over to the next sibling.
        Graphics copy(*g);
        copy.OffsetOrigin(c->x, c->y);
        c->DrawTree(flags, &copy);
        c->dirty = false;
    }
}

void WidgetContainer::BroadcastDisplayChange() {
    OnDisplayChange();
    for (Widget* c : children) c->BroadcastDisplayChange();
}

void WidgetContainer::OnDisplayChange() {}

// Goes from the topmost child down and asks descendants before the child itself, so the deepest
// widget on top wins. For a child at (30, 10), the point (50, 40) becomes (20, 30).
Widget* WidgetContainer::HitTestChildren(int px, int py, int flags, int* localX, int* localY) {
    flags = flagOverride.Apply(flags);
    bool belowModal = false;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Widget* c = *it;
        int childFlags = c->flagOverride.Apply(flags);
        if (belowModal && manager) childFlags = manager->belowModalOverride.Apply(childFlags);
        if ((childFlags & WidgetFlag::MouseInput) && c->visible) {
            // The child applies its own override again inside; applying it twice changes nothing.
            Widget* found = c->HitTestChildren(px - c->x, py - c->y, childFlags, localX, localY);
            if (found) return found;
            // Tested only after the descendants, so a grandchild that sticks out of its parent can
            // still be hit.
            IntRect content = c->GetContentBounds();
            if (c->mouseVisible && px >= content.x && px < content.x + content.width &&
                py >= content.y && py < content.y + content.height &&
                c->HitTestPoint(px - c->x, py - c->y)) {
                if (localX) *localX = px - c->x;
                if (localY) *localY = py - c->y;
                return c;
            }
        }
        // Set after the modal widget itself was tested: children still to come in this reversed
        // walk lie beneath it and get the override.
        if (manager && c == manager->baseModalWidget) belowModal = true;
    }
    return nullptr;
}

} // namespace Dovra
