/*
 * Acts as the root of a widget tree: it ticks and paints the tree, routes mouse, keyboard and
 * focus events to widgets and keeps the stack of modal layers. Input state lives in a few
 * pointers: overWidget for the hover, pressedWidget with downButtons for the press, focusWidget
 * for the keyboard and baseModalWidget for the modal boundary. Widget handlers can call back into
 * the manager, so a pointer is cleared before its widget hears that hover or press has ended.
 * Ticks, painting and hit tests start from the same root flags, adjusted while the application
 * lacks focus.
 */
#include "framework/core/WidgetManager.h"

#include "framework/core/DovraAppBase.h"
#include "framework/core/Widget.h"
#include "framework/core/WidgetTreeLending.h"
#include "framework/render/DDImage.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Threads.h"
#include "platform/win32/VirtualKeys.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Dovra {

// The root is its own manager, since container code reads this field on whichever node it runs and
// AddChild hands it on to new children.
WidgetManager::WidgetManager(DovraAppBase* application) : app(application) { manager = this; }

// Releases only the bookkeeping: the widgets belong to whoever created them.
WidgetManager::~WidgetManager() = default;

// Left is bit 1, right 2, middle 4. Double clicks share the bit of single ones: -2 gives 2 just as
// -1 does.
int WidgetManager::ButtonBit(int clickCode) {
    if (clickCode < 0) return 2;
    if (clickCode == ClickCode::Middle) return 4;
    return 1;
}

// ---- Tree and painting ------------------------------------------------------------------------

void WidgetManager::SetScreenMapping(const IntRect& app_, const IntRect& window) {
    appRect = app_;
    windowRect = window;
    // The margin counts on both sides: an appRect with x 20 and width 800 gives 840.
    width = appRect.width + 2 * appRect.x;
    height = appRect.height + 2 * appRect.y;
}

namespace {

// A position along one axis from one rectangle's span to another's; a span of 0 leaves it as it
// is instead of dividing by zero.
void MapAxis(int& v, int fromStart, int fromLength, int toStart, int toLength) {
    // Multiplying before dividing keeps precision, and 64 bits keep the product from overflowing.
    // From start 100, length 400 to start 0, length 800, position 150 becomes 50 * 800 / 400 =
    // 100.
    if (fromLength != 0)
        v = static_cast<int>(static_cast<int64_t>(v - fromStart) * toLength / fromLength) + toStart;
}

} // namespace

void WidgetManager::MapWindowToApp(int& px, int& py) {
    // Before a mapping is set (or with an empty window) positions pass unchanged.
    MapAxis(px, windowRect.x, windowRect.width, appRect.x, appRect.width);
    MapAxis(py, windowRect.y, windowRect.height, appRect.y, appRect.height);
}

// Division drops fractions, so a round trip need not return the same position: between a window
// 300 wide and an app 100 wide, both starting at 0, 50 maps to 16 and back to 48.
void WidgetManager::MapAppToWindow(int& px, int& py) {
    MapAxis(px, appRect.x, appRect.width, windowRect.x, windowRect.width);
    MapAxis(py, appRect.y, appRect.height, windowRect.y, windowRect.height);
}

void WidgetManager::InitLayerFlags(ModalLayerFlags& out) {
    out.aboveFlags = EffectiveRootFlags();
    out.belowFlags = belowModalOverride.Apply(out.aboveFlags);
    // Without a modal widget everything counts as above from the start; otherwise the walks switch
    // this on when they reach that widget.
    out.isAbove = (baseModalWidget == nullptr);
}

bool WidgetManager::Tick() {
    ModalLayerFlags flags;
    InitLayerFlags(flags);
    // Raised before the walk, because UpdateTree runs Update only where the stamp differs from
    // this count.
    ++updateCount;
    // Stamps the root itself so that UpdateTree skips its Update; the base Update would raise the
    // same counter a second time.
    lastUpdateTick = updateCount;
    UpdateTree(&flags);
    return dirty;
}

bool WidgetManager::TickFraction(float fraction) {
    ModalLayerFlags flags;
    InitLayerFlags(flags);
    UpdateFractionTree(&flags, fraction);
    return dirty;
}

bool WidgetManager::PaintFrame(DovraAppBase* application) {
    ModalLayerFlags flags;
    InitLayerFlags(flags);
    bool anyDirty =
            std::any_of(children.begin(), children.end(), [](Widget* w) { return w->dirty; });
    // The frame starts with an empty queue, and NoOverlay keeps DrawTree from flushing before
    // there is something to flush.
    lowestOverlayPriority = NoOverlay;
    overlayQueue.clear();

    bool result = false;
    Graphics g(screenImage);
    currentGraphics = &g;
    // A surface screen stays locked for the whole frame: each draw nests inside this access
    // instead of locking and unlocking the surface on its own.
    auto* surfaceScreen = dynamic_cast<DDImage*>(screenImage);
    const bool held = surfaceScreen && surfaceScreen->BeginSurfaceAccess();
    if (anyDirty) {
        Graphics g2(g);
        g2.OffsetOrigin(-appRect.x, -appRect.y);
        bool is3D = application && application->Uses3DRendering();
        // Copy: a widget's Draw may not change the list, but a hook might.
        for (Widget* w : ChildList(children)) {
            // Checked before the dirty test, so a modal widget that needs no redraw still marks
            // where the upper layer begins.
            if (w == baseModalWidget) flags.isAbove = true;
            if (w->dirty && w->visible) {
                Graphics g3(g2);
                g3.SetNearestStretch(!is3D);
                g3.SetBilinearFiltering(is3D);
                g3.OffsetOrigin(w->x, w->y);
                w->DrawTree(&flags, &g3);
                result = true;
                // Cleared after the draw, so a repaint requested inside the widget's own Draw does
                // not carry over to the next frame.
                w->dirty = false;
            }
        }
        if (application) application->DrawAfterWidgets(&g2);
    }
    // With this limit the rest of the queue is drawn. It happens inside the surface access, since
    // overlays go to the same screen.
    FlushOverlays(NoOverlay);
    if (held) surfaceScreen->EndSurfaceAccess();
    currentGraphics = nullptr;
    return result;
}

// Draws queued overlays in rising priority, stopping before limit. Each pass draws the entries at
// the current lowest priority and finds the next: with 1, 3, 1, a lowest of 1 and limit 3, one
// pass draws both 1s, moves the lowest to 3 and returns.
void WidgetManager::FlushOverlays(int limit) {
    for (;;) {
        int lowest = NoOverlay;
        for (auto& entry : overlayQueue) {
            if (!entry.widget) continue;
            if (entry.priority == lowestOverlayPriority && currentGraphics) {
                Graphics g(*currentGraphics);
                g.OffsetOrigin(-appRect.x, -appRect.y);
                g.OffsetOrigin(entry.widget->x, entry.widget->y);
                g.SetNearestStretch(!g.destIs3D);
                g.SetBilinearFiltering(g.destIs3D);
                entry.widget->DrawOverlayAtPriority(&g, entry.priority);
                // Drawn entries are only emptied, which leaves the loop over the queue
                // undisturbed; the queue is cleared once nothing is left.
                entry.widget = nullptr;
            } else {
                lowest = std::min(lowest, entry.priority);
            }
        }
        lowestOverlayPriority = lowest;
        if (lowest == NoOverlay) {
            overlayQueue.clear();
            return;
        }
        if (lowest >= limit) return;
    }
}

// ---- Hit testing ------------------------------------------------------------------------------

int WidgetManager::EffectiveRootFlags() {
    return appHasFocus ? rootFlags : lostFocusOverride.Apply(rootFlags);
}

Widget* WidgetManager::TopWidgetAt(int px, int py, int* localX, int* localY) {
    return HitTestChildren(px, py, EffectiveRootFlags(), localX, localY);
}

// A disabled widget still blocks those beneath it: the result is null, not the next enabled
// widget. The local coordinates are written even then.
Widget* WidgetManager::EnabledWidgetAt(int px, int py, int* localX, int* localY) {
    Widget* w = TopWidgetAt(px, py, localX, localY);
    return (w && w->disabled) ? nullptr : w;
}

// ---- Hover ------------------------------------------------------------------------------------

void WidgetManager::BeginHover(Widget* w) {
    w->isOver = true;
    w->OnMouseEnter();
    if (w->handCursorOnHover) w->ShowHandCursor(true);
}

// The callers clear overWidget first, so a leave handler that calls back into the manager cannot
// end the same hover twice.
void WidgetManager::EndHover(Widget* w) {
    w->isOver = false;
    w->OnMouseLeave();
    if (w->handCursorOnHover) w->ShowHandCursor(false);
}

// Moves the hover to the enabled widget at the point. The old widget's leave comes before the new
// one's enter, and the new one then gets a move with its local position.
void WidgetManager::TrackMouse(int px, int py) {
    int oldX = lastMouseX, oldY = lastMouseY;
    lastMouseX = px;
    lastMouseY = py;
    int lx = 0, ly = 0;
    Widget* w = EnabledWidgetAt(px, py, &lx, &ly);
    if (w != overWidget) {
        Widget* old = overWidget;
        overWidget = nullptr;
        if (old) EndHover(old);
        overWidget = w;
        if (w) {
            BeginHover(w);
            w->OnMouseMove(lx, ly);
        }
    } else if ((px != oldX || py != oldY) && w) {
        // Sent only for a changed position, so RefreshHover, which repeats the last one, stays
        // silent while the same widget is under it.
        w->OnMouseMove(lx, ly);
    }
}

namespace {

// The one thread besides the main one that may change the live tree without a report. Atomic,
// because different threads write and read it.
std::atomic<uint32_t> treeBorrower{0};

} // namespace

void LendWidgetTree(uint32_t threadId) { treeBorrower = threadId; }

// Reports a change from a wrong thread but does not stop it, unless aborting is switched on. Stays
// silent without an app or while mainThreadId is 0.
void WidgetManager::CheckTreeThread(const char* operation) const {
    const uint32_t current = win32::GetCurrentThreadId();
    if (app == nullptr || app->mainThreadId == 0 || current == app->mainThreadId ||
        current == treeBorrower) {
        return;
    }
    const std::string line = std::string("Widget tree: ") + operation +
                             " of a widget in the live tree off the main thread (thread " +
                             std::to_string(current) + ")\n";
    win32::OutputDebugStringA(line.c_str());
    // Initialised once, at the first report; changing the environment variable later has no
    // effect. Only the exact value abort counts.
    static const bool fatal = [] {
        const char* mode = std::getenv("TOVINA_TREE_THREAD_CHECK");
        return mode != nullptr && std::string(mode) == "abort";
    }();
    if (fatal) {
        std::fputs(line.c_str(), stderr);
        std::abort();
    }
}

void WidgetManager::RefreshHover() {
    // Even a thread that has borrowed the tree returns here, because the hover handlers would
    // otherwise run off the main thread.
    if (app != nullptr && app->mainThreadId != 0 &&
        win32::GetCurrentThreadId() != app->mainThreadId) {
        return;
    }
    if (pressedWidget) {
        // During a press the hover can only be lost here; HandleMouseDrag gives it back when the
        // pointer is over the pressed widget again.
        if (overWidget &&
            EnabledWidgetAt(lastMouseX, lastMouseY, nullptr, nullptr) != pressedWidget) {
            Widget* old = overWidget;
            overWidget = nullptr;
            EndHover(old);
        }
    } else if (mouseInside) {
        // Skipped once the pointer has left, or a widget could gain the hover from a stale
        // position.
        TrackMouse(lastMouseX, lastMouseY);
    }
}

// ---- Mouse ------------------------------------------------------------------------------------

bool WidgetManager::HandleMouseMove(int px, int py) {
    CheckPressedWidget();
    lastInputTick = updateCount;
    if (downButtons != 0) {
        HandleMouseDrag(px, py);
    } else {
        mouseInside = true;
        TrackMouse(px, py);
    }
    return true;
}

bool WidgetManager::HandleMouseDrag(int px, int py) {
    CheckPressedWidget();
    lastInputTick = updateCount;
    mouseInside = true;
    lastMouseX = px;
    lastMouseY = py;
    // During a drag only the pressed widget may be hovered, so a drag begun on empty space ends
    // any hover.
    if (overWidget && overWidget != pressedWidget) {
        Widget* old = overWidget;
        overWidget = nullptr;
        EndHover(old);
    }
    if (Widget* p = pressedWidget) {
        int sx = 0, sy = 0;
        p->GetScreenPosition(sx, sy);
        // The widget keeps the mouse outside its bounds, so local values may be negative: at (100,
        // 50), a pointer at (90, 60) gives (-10, 10).
        p->OnMouseDrag(px - sx, py - sy);
        // The drag handler may have dropped the widget.
        if (pressedWidget != p) return true;
        Widget* w = EnabledWidgetAt(px, py, nullptr, nullptr);
        if (w == p) {
            if (!overWidget) {
                overWidget = p;
                BeginHover(p);
            }
        } else if (overWidget) {
            Widget* old = overWidget;
            overWidget = nullptr;
            EndHover(old);
        }
    }
    return true;
}

bool WidgetManager::HandleMouseDown(int px, int py, int clickCode) {
    CheckPressedWidget();
    lastInputTick = updateCount;
    int bit = ButtonBit(clickCode);
    actualButtons |= bit;
    // Updates the hover first, so a press without a preceding move still sends the enter before
    // the button-down.
    TrackMouse(px, py);
    if (popupWidget && !popupWidget->ContainsPoint(px, py)) DismissPopup();
    int lx = 0, ly = 0;
    // Looked up after the popup is dismissed, so the click goes to what is there now.
    Widget* w = EnabledWidgetAt(px, py, &lx, &ly);
    if (pressedWidget) {
        // The widget holding the mouse keeps it. Its local coordinates are taken from its own
        // screen position rather than from whatever widget lies under the mouse.
        w = pressedWidget;
        int sx = 0, sy = 0;
        w->GetScreenPosition(sx, sy);
        lx = px - sx;
        ly = py - sy;
    }
    downButtons |= bit;
    lastDownButton = clickCode < 0 ? -1 : (clickCode == ClickCode::Middle ? 2 : 1);
    // Stored before the handlers run: if one of them disables or removes the widget,
    // OnWidgetDisabled finds the press and sends its button-up.
    pressedWidget = w;
    if (w) {
        if (w->TakesFocusOnClick()) MoveFocusTo(w);
        w->isDown = true;
        w->OnMouseDown(lx, ly, clickCode);
    }
    return true;
}

bool WidgetManager::HandleMouseUp(int px, int py, int clickCode) {
    CheckPressedWidget();
    lastInputTick = updateCount;
    int bit = ButtonBit(clickCode);
    actualButtons &= ~bit;
    Widget* p = pressedWidget;
    // A release without a recorded press is not sent on. After ReleaseMouseButtons has ended a
    // press, the physical release therefore does not reach the widget a second time.
    if (p && (downButtons & bit)) {
        downButtons &= ~bit;
        // The press lasts until the last button goes up: from mask 3, releasing left leaves 2 and
        // the widget keeps the mouse.
        if (downButtons == 0) pressedWidget = nullptr;
        p->isDown = false;
        int sx = 0, sy = 0;
        p->GetScreenPosition(sx, sy);
        p->OnMouseUp(px - sx, py - sy, clickCode);
    } else {
        downButtons &= ~bit;
    }
    TrackMouse(px, py);
    return true;
}

bool WidgetManager::HandleMouseExit(int, int) {
    lastInputTick = updateCount;
    // Only the hover ends; a press is kept, so its drag and release can still be delivered.
    mouseInside = false;
    if (overWidget) {
        Widget* old = overWidget;
        overWidget = nullptr;
        EndHover(old);
    }
    return true;
}

bool WidgetManager::HandleMouseWheel(int delta) {
    lastInputTick = updateCount;
    // The wheel goes to the focused widget, not to the one under the pointer, and is dropped
    // without focus.
    if (focusWidget) focusWidget->OnMouseWheel(delta);
    return true;
}

// Ends a press without a physical release, sending one button-up for each bit at the last mouse
// position: bits 5 send left, then middle. Callers clear pressedWidget and downButtons first, so a
// handler that calls back cannot trigger the same releases again.
void WidgetManager::SendButtonUps(Widget* w, int bits) {
    static const int codes[3][2] = {
            {1, ClickCode::Left}, {2, ClickCode::Right}, {4, ClickCode::Middle}};
    int sx = 0, sy = 0;
    w->GetScreenPosition(sx, sy);
    for (const auto& c : codes) {
        if (bits & c[0]) {
            w->isDown = false;
            w->OnMouseUp(lastMouseX - sx, lastMouseY - sy, c[1]);
        }
    }
}

void WidgetManager::CheckPressedWidget() const {
    // A pressed widget implies a held button and membership in this tree, so whoever zeroes
    // downButtons must also clear pressedWidget. The reverse need not hold: a press on empty space
    // has buttons but no widget.
    assert(!pressedWidget || (downButtons != 0 && pressedWidget->manager == this));
}

void WidgetManager::ReleaseMouseButtons() {
    if (pressedWidget && downButtons) {
        Widget* p = pressedWidget;
        int bits = downButtons;
        downButtons = 0;
        pressedWidget = nullptr;
        SendButtonUps(p, bits);
    }
}

void WidgetManager::DismissPopup() {
    Widget* p = popupWidget;
    popupWidget = nullptr;
    // Takes effect only when the popup is a direct child of the manager, since RemoveChild
    // searches this list alone.
    if (p) RemoveChild(p);
}

// ---- Keyboard ---------------------------------------------------------------------------------

bool WidgetManager::HandleKeyDown(int key) {
    lastInputTick = updateCount;
    // Codes outside the table are not recorded but still reach the focused widget.
    if (key >= 0 && key < KeyCount) keyDown[key] = true;
    if (focusWidget) focusWidget->OnKeyDown(key);
    return true;
}

bool WidgetManager::HandleKeyUp(int key) {
    lastInputTick = updateCount;
    if (key >= 0 && key < KeyCount) keyDown[key] = false;
    // Ctrl+Tab goes to the default tab widget only.
    if (key == win32::VK_TAB && keyDown[win32::VK_CONTROL]) return true;
    if (focusWidget) focusWidget->OnKeyUp(key);
    return true;
}

bool WidgetManager::HandleKeyChar(char16_t character) {
    lastInputTick = updateCount;
    if (character == u'\t' && keyDown[win32::VK_CONTROL]) {
        if (defaultTabWidget) defaultTabWidget->OnChar(u'\t');
        return true;
    }
    if (focusWidget) focusWidget->OnChar(character);
    return true;
}

// ---- Focus ------------------------------------------------------------------------------------

void WidgetManager::MoveFocusTo(Widget* w) {
    // Focusing the same widget again sends nothing; null passes on and clears the focus.
    if (w && w == focusWidget) return;
    Widget* old = focusWidget;
    if (old) old->OnFocusLost();
    // A widget outside this tree cannot hold the focus and is treated like null.
    if (w && w->manager == this) {
        focusWidget = w;
        // While the application is in the background the widget is only remembered;
        // OnAppFocusGained notifies it later.
        if (appHasFocus) w->OnFocusGained();
    } else {
        focusWidget = nullptr;
    }
}

void WidgetManager::OnAppFocusGained() {
    if (appHasFocus) return;
    appHasFocus = true;
    if (focusWidget) focusWidget->OnFocusGained();
}

void WidgetManager::OnAppFocusLost() {
    if (!appHasFocus) return;
    actualButtons = 0;
    // Held keys are released here because their key-ups will go to another window, and before the
    // focus-lost call, so the focused widget still receives them.
    for (int key = 0; key < KeyCount; ++key)
        if (keyDown[key]) HandleKeyUp(key);
    appHasFocus = false;
    if (focusWidget) focusWidget->OnFocusLost();
}

// Also runs when a widget leaves the tree. It takes away hover, press, focus and the modal role,
// each only if the widget holds it.
void WidgetManager::OnWidgetDisabled(Widget* w) {
    if (w == overWidget) {
        overWidget = nullptr;
        EndHover(w);
    }
    if (w == pressedWidget) {
        pressedWidget = nullptr;
        int bits = downButtons;
        downButtons = 0;
        SendButtonUps(w, bits);
    }
    if (w == focusWidget) {
        focusWidget = nullptr;
        w->OnFocusLost();
    }
    if (w == baseModalWidget) baseModalWidget = nullptr;
}

// ---- Modal layers -----------------------------------------------------------------------------

void WidgetManager::ApplyModalLayer(Widget* m, const FlagOverride& below) {
    // Both fields are set before widgets below lose anything, so a hit test made by one of their
    // handlers already respects the new layer.
    baseModalWidget = m;
    belowModalOverride = below;
    if (below.clearFlags & WidgetFlag::MouseInput) {
        // Descendants of m are drawn after it and keep the hover; only what comes earlier in
        // drawing order loses it.
        if (overWidget && IsDrawnBefore(overWidget, m)) {
            Widget* old = overWidget;
            overWidget = nullptr;
            EndHover(old);
        }
        if (pressedWidget && IsDrawnBefore(pressedWidget, m)) {
            Widget* p = pressedWidget;
            int bits = downButtons;
            pressedWidget = nullptr;
            downButtons = 0;
            SendButtonUps(p, bits);
        }
    }
    if (below.clearFlags & WidgetFlag::FocusInput) {
        if (focusWidget && IsDrawnBefore(focusWidget, m)) {
            Widget* f = focusWidget;
            focusWidget = nullptr;
            f->OnFocusLost();
        }
    }
}

void WidgetManager::PushModalLayer(Widget* m) { PushModalLayerWith(m, defaultBelowModalOverride); }

void WidgetManager::PushModalLayerWith(Widget* m, const FlagOverride& below) {
    // Saved before ApplyModalLayer, which overwrites the modal widget and override and may clear
    // the focus.
    modalStack.push_back(ModalLayerRecord{m, baseModalWidget, focusWidget, belowModalOverride});
    ApplyModalLayer(m, below);
}

void WidgetManager::PopModalLayer(Widget* m) {
    // Only the topmost layer can be popped, and only by naming its own widget.
    if (modalStack.empty() || modalStack.back().modalWidget != m) return;
    while (!modalStack.empty()) {
        ModalLayerRecord r = modalStack.back();
        // A null previous widget above older records means the layer below has lost its widget, so
        // that layer is unwound too. If A is removed while B lies over it, B's record holds null,
        // and popping B also undoes A's record.
        bool stopAfter = r.previousModalWidget != nullptr || modalStack.size() == 1;
        ApplyModalLayer(r.previousModalWidget, r.previousBelowOverride);
        // A widget that holds the focus at this point keeps it; otherwise the one recorded at the
        // push gets it back.
        if (!focusWidget) {
            focusWidget = r.previousFocusWidget;
            if (focusWidget) focusWidget->OnFocusGained();
        }
        modalStack.pop_back();
        if (stopAfter) break;
    }
}

} // namespace Dovra
