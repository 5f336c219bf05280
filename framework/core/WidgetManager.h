#pragma once
// The root of the widget tree and the only way input reaches widgets: hit testing, hover, the
// mouse capture of the pressed widget, keyboard focus, wheel and characters; the modal layers that
// cut the widgets beneath a modal widget off from input; the update tick, the fractional update
// and the painting of the changed top-level widgets into the screen image.
//
// Positions arrive in application coordinates (MapWindowToApp). The manager owns none of the
// widgets it refers to; every reference is dropped through OnWidgetDisabled when a widget is
// disabled or leaves the tree.
#include "framework/core/WidgetContainer.h"

#include <list>
#include <vector>

namespace Dovra {

class DovraAppBase;
class Image;

struct ModalLayerRecord {
    Widget* modalWidget = nullptr;
    Widget* previousModalWidget = nullptr;
    Widget* previousFocusWidget = nullptr;
    FlagOverride previousBelowOverride;
};

struct OverlayRequest {
    Widget* widget = nullptr;
    int priority = 0;
};

// Mouse click codes as the application passes them.
namespace ClickCode {
enum : int { Left = 1, LeftDouble = 2, Right = -1, RightDouble = -2, Middle = 3 };
}

class WidgetManager : public WidgetContainer {
public:
    static constexpr int NoOverlay = 2147483647;
    static constexpr int KeyCount = 255;

    explicit WidgetManager(DovraAppBase* app);
    ~WidgetManager() override;

    void OnWidgetDisabled(Widget* widget) override;
    void MoveFocusTo(Widget* widget) override;

    // Tree and painting.
    void SetScreenMapping(const IntRect& appRect, const IntRect& windowRect);
    void MapWindowToApp(int& x, int& y);
    // The other way: an application position to the window's pixel (a replayed pointer's).
    void MapAppToWindow(int& x, int& y);
    bool Tick();
    bool TickFraction(float fraction);
    bool PaintFrame(DovraAppBase* app);
    void FlushOverlays(int limit);
    void InitLayerFlags(ModalLayerFlags& out);

    // Hit testing.
    int EffectiveRootFlags();
    Widget* TopWidgetAt(int x, int y, int* localX, int* localY);
    Widget* EnabledWidgetAt(int x, int y, int* localX, int* localY);

    // Mouse; each returns true.
    bool HandleMouseMove(int x, int y);
    bool HandleMouseDown(int x, int y, int clickCode);
    bool HandleMouseUp(int x, int y, int clickCode);
    bool HandleMouseDrag(int x, int y);
    bool HandleMouseExit(int x, int y);
    bool HandleMouseWheel(int delta);

    // Keyboard; each returns true.
    bool HandleKeyDown(int key);
    bool HandleKeyUp(int key);
    bool HandleKeyChar(char16_t character);

    // Focus and hover.
    void OnAppFocusGained();
    void OnAppFocusLost();
    void ReleaseMouseButtons();
    void TrackMouse(int x, int y);
    // Works out again what lies under a still pointer. Only the main thread does: the pointer and
    // the hover are its own (a tree changed off the main thread is a fault CheckTreeThread names;
    // the next mouse message then sets the hover).
    void RefreshHover();
    // Changes of the live tree (a widget that belongs to this manager moved, shown, hidden,
    // enabled, disabled, reordered, added or removed) are the main thread's: it draws the tree
    // and hit-tests it meanwhile. What another thread builds joins the tree on the main thread.
    // A change from another thread is its caller's fault: it is written to the debug output, and
    // with TOVINA_TREE_THREAD_CHECK=abort (every test process sets it) it ends the process, so a
    // test finds the caller at once.
    void CheckTreeThread(const char* operation) const;
    void BeginHover(Widget* widget);
    void EndHover(Widget* widget);
    void SendButtonUps(Widget* widget, int bits);
    void DismissPopup();

    // Modal layers.
    void PushModalLayer(Widget* modal);
    void PushModalLayerWith(Widget* modal, const FlagOverride& below);
    void PopModalLayer(Widget* modal);
    void ApplyModalLayer(Widget* modal, const FlagOverride& below);

    // The button bit of a click code: 2 right, 4 middle, 1 left.
    static int ButtonBit(int clickCode);

    Widget* defaultTabWidget = nullptr;
    DovraAppBase* app = nullptr;
    Graphics* currentGraphics = nullptr;
    Image* screenImage = nullptr;
    Widget* popupWidget = nullptr;
    std::vector<OverlayRequest> overlayQueue;
    int lowestOverlayPriority = NoOverlay;
    bool appHasFocus = true;
    Widget* focusWidget = nullptr;
    Widget* pressedWidget = nullptr;
    Widget* overWidget = nullptr;
    Widget* baseModalWidget = nullptr;
    FlagOverride lostFocusOverride;
    FlagOverride belowModalOverride;
    FlagOverride defaultBelowModalOverride{0, WidgetFlag::MouseInput | WidgetFlag::FocusInput};
    std::list<ModalLayerRecord> modalStack;
    IntRect appRect;
    IntRect windowRect;
    bool mouseInside = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int downButtons = 0;
    int actualButtons = 0;
    int lastInputTick = 0;
    bool keyDown[KeyCount] = {};
    int lastDownButton = 0;
    int rootFlags = WidgetFlag::Update | WidgetFlag::Draw | WidgetFlag::Clip |
                    WidgetFlag::MouseInput | WidgetFlag::FocusInput;

private:
    // A pressed widget holds a button down and still belongs to this manager's tree: it is
    // cleared whenever it is disabled or removed, never left behind.
    void CheckPressedWidget() const;
};

} // namespace Dovra
