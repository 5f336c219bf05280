/*
 * Gives widgets their default behaviour: state setters that repaint, input handlers that mostly do
 * nothing until a subclass overrides them, and helpers that draw text and numbers. SetVisible and
 * SetBounds return early when nothing changes, have the manager check the calling thread, then
 * store, invalidate and refresh the hover, so that the mouse state follows the new layout. The
 * click-code handlers unpack the code and pass button and click count on. Steps that need a
 * manager are skipped while the widget is outside a live tree.
 */
#include "framework/core/Widget.h"

#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"
#include "platform/win32/VirtualKeys.h"

#include <cstdlib>

namespace Dovra {

bool Widget::colorEscapesOn = true;

Widget::~Widget() = default;

void Widget::Update() { ++updateCount; }

void Widget::OnOrderChanged() {}

void Widget::SetVisible(bool show) {
    if (visible == show) return;
    if (manager) manager->CheckTreeThread(show ? "showing" : "hiding");
    visible = show;
    // Showing needs only the ordinary path. Hiding takes the full one, which also marks the
    // widgets beneath that must fill the area left free.
    if (show)
        Invalidate();
    else
        InvalidateFully();
    // Has to follow the store, since the hit test skips invisible widgets: one hidden under a
    // still pointer then loses the hover.
    if (manager) manager->RefreshHover();
}

// Clears first, so entries of a longer earlier table do not survive, and fills through the virtual
// SetColorAt, so an override sees each entry.
void Widget::SetColorsRGBA(const int (*table)[4], int count) {
    colors.clear();
    for (int i = 0; i < count; ++i)
        SetColorAt(i, RgbaColor(table[i][0], table[i][1], table[i][2], table[i][3]));
    Invalidate();
}

void Widget::SetColorsRGB(const int (*table)[3], int count) {
    colors.clear();
    for (int i = 0; i < count; ++i)
        SetColorAt(i, RgbaColor(table[i][0], table[i][1], table[i][2], 255));
    Invalidate();
}

void Widget::SetColorAt(int index, const RgbaColor& color) {
    if (index < 0) return; // no slot below 0; the table is left as it is
    // Writing past the end grows the table and fills the gap with black: with two entries stored,
    // index 4 makes the size 5, and slots 2 and 3 read as (0, 0, 0, 255).
    if (static_cast<size_t>(index) >= colors.size())
        colors.resize(static_cast<size_t>(index) + 1, RgbaColor(0, 0, 0, 255));
    colors[static_cast<size_t>(index)] = color;
    Invalidate();
}

RgbaColor Widget::ColorAtOr(int index, const RgbaColor& fallback) {
    if (index < 0 || static_cast<size_t>(index) >= colors.size()) return fallback;
    return colors[static_cast<size_t>(index)];
}

// The reference points into the table, or to one shared black when the index is out of range.
// Growing the table may move its storage, so don't keep the reference across SetColorAt.
const RgbaColor& Widget::ColorAt(int index) {
    static const RgbaColor black(0, 0, 0, 255);
    if (index < 0 || static_cast<size_t>(index) >= colors.size()) return black;
    return colors[static_cast<size_t>(index)];
}

void Widget::SetDisabled(bool off) {
    if (disabled == off) return;
    if (manager) manager->CheckTreeThread(off ? "disabling" : "enabling");
    disabled = off;
    // Takes hover, press and focus away if this widget holds them, sending the matching leave,
    // button-up and focus-lost calls.
    if (off && manager) manager->OnWidgetDisabled(this);
    Invalidate();
    if (!off && manager && ContainsPoint(manager->lastMouseX, manager->lastMouseY))
        manager->TrackMouse(manager->lastMouseX, manager->lastMouseY);
}

void Widget::ShowHandCursor(bool show) {
    if (!manager || !manager->app) return;
    manager->app->SelectCursor(show ? CURSOR_HAND : CURSOR_ARROW);
}

void Widget::SetBoundsRect(const IntRect& r) { SetBounds(r.x, r.y, r.width, r.height); }

void Widget::SetBounds(int nx, int ny, int nw, int nh) {
    if (nx == x && ny == y && nw == width && nh == height) return;
    if (manager) manager->CheckTreeThread("moving");
    // The old rectangle is invalidated before the fields change, because overlapping neighbours
    // are found by the current bounds. The call after the store covers the new place.
    InvalidateFully();
    x = nx;
    y = ny;
    width = nw;
    height = nh;
    Invalidate();
    if (manager) manager->RefreshHover();
}

void Widget::MoveTo(int nx, int ny) { SetBounds(nx, ny, width, height); }

bool Widget::TakesFocusOnClick() { return wantsFocus; }

// The priority is dropped by default; a widget with overlays at several priorities must override
// this form to tell them apart.
void Widget::DrawOverlayAtPriority(Graphics* g, int) { DrawOverlay(g); }
void Widget::DrawOverlay(Graphics*) {}

void Widget::OnFocusGained() { hasFocus = true; }
void Widget::OnFocusLost() { hasFocus = false; }
void Widget::OnChar(char16_t) {}

// Tab follows tabNext and Shift+Tab follows tabPrev; a null link leaves the focus where it is. An
// override that does not call this one loses tabbing.
void Widget::OnKeyDown(int key) {
    if (key != win32::VK_TAB || !manager) return;
    Widget* target = manager->keyDown[win32::VK_SHIFT] ? tabPrev : tabNext;
    if (target) manager->MoveFocusTo(target);
}

void Widget::OnKeyUp(int) {}
void Widget::OnMouseEnter() {}
void Widget::OnMouseLeave() {}
void Widget::OnMouseMove(int, int) {}
void Widget::OnMouseButtonDown(int, int, int, int) {}

namespace {
// Click code to (button, clicks): 3 middle, negative right, else left.
void TranslateClick(int code, int& button, int& clicks) {
    // Code 3 must be tested first, or it would count as three left clicks. Code -2 gives button 1
    // with 2 clicks, code 2 gives button 0 with 2 clicks.
    if (code == 3) {
        button = 2;
        clicks = 1;
    } else if (code < 0) {
        button = 1;
        clicks = -code;
    } else {
        button = 0;
        clicks = code;
    }
}
} // namespace

void Widget::OnMouseDown(int px, int py, int clickCode) {
    int button = 0, clicks = 0;
    TranslateClick(clickCode, button, clicks);
    OnMouseButtonDown(px, py, button, clicks);
}

void Widget::OnMouseButtonUp(int, int, int, int) {}

// One release reaches two handlers, first by position alone, then with button and clicks; a
// subclass acting in both acts twice.
void Widget::OnMouseUp(int px, int py, int clickCode) {
    OnMouseUpAt(px, py);
    int button = 0, clicks = 0;
    TranslateClick(clickCode, button, clicks);
    OnMouseButtonUp(px, py, button, clicks);
}

void Widget::OnMouseUpAt(int, int) {}
void Widget::OnMouseDrag(int, int) {}
void Widget::OnMouseWheel(int) {}
bool Widget::HitTestPoint(int, int) { return true; }

IntRect Widget::DrawCenteredTextShadowed(Graphics* g, int baselineY, const std::u16string& text,
                                         const RgbaColor& color, const RgbaColor& shadow,
                                         const IntPoint& offset) {
    Font* font = g->GetFont();
    if (!font) return IntRect();
    int w = font->MeasureString(text);
    // Width 100 and text 40 wide give 30. Text wider than the widget gets a negative start and
    // sticks out on both sides.
    int tx = (width - w) / 2;
    // The shadow goes first so that the text covers it; the context is left set to the text
    // colour.
    g->SetColor(shadow);
    g->DrawText(text, tx + offset.x, baselineY + offset.y);
    g->SetColor(color);
    g->DrawText(text, tx, baselineY);
    // The box covers text and shadow together: an offset of (-2, 3) moves the left edge 2 to the
    // left, keeps the top, and adds 2 to the width and 3 to the height.
    return IntRect(tx + std::min(offset.x, 0),
                   baselineY + std::min(offset.y, 0) - font->GetAscent(), w + std::abs(offset.x),
                   font->GetHeight() + std::abs(offset.y));
}

IntRect Widget::DrawCenteredText(Graphics* g, int baselineY, const std::u16string& text) {
    Font* font = g->GetFont();
    if (!font) return IntRect();
    int w = font->MeasureString(text);
    int tx = (width - w) / 2;
    g->DrawText(text, tx, baselineY);
    return IntRect(tx, baselineY - font->GetAscent(), w, font->GetHeight());
}

namespace {
// Forces the context's colour escapes to the class-wide switch for one call.
class EscapesForced {
public:
    explicit EscapesForced(Graphics* g) : g_(g), saved_(g->colorEscapes) {
        g->colorEscapes = Widget::colorEscapesOn;
    }
    // Runs on each way out of the helper, so the caller's setting comes back; the context must
    // outlive this object.
    ~EscapesForced() { g_->colorEscapes = saved_; }

private:
    Graphics* g_;
    bool saved_;
};
} // namespace

int Widget::DrawFormattedText(Graphics* g, const std::u16string& text, int px, int py, int w,
                              int justification, bool draw, int start, int length) {
    EscapesForced forced(g);
    return g->DrawTextWithEscapes(text, px, py, w, justification, draw, start, length, -1);
}

int Widget::DrawWrappedText(Graphics* g, const IntRect& box, const std::u16string& text,
                            int lineSpacing, int justification) {
    EscapesForced forced(g);
    return g->DrawWrappedText(box, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::MeasureWrappedText(Graphics* g, int w, const std::u16string& text, int lineSpacing) {
    return g->MeasureWrappedTextHeight(w, text, lineSpacing, nullptr);
}

// Compares with rising powers of ten: 345 passes 10 and 100 and gives 3. Zero and negative numbers
// skip the loop and give 1.
int Widget::CountDigits(int n) {
    int digits = 1;
    // 64-bit powers: the largest int has ten digits and 10^10 does not fit in 32 bits.
    for (int64_t p = 10; p <= n; p *= 10) ++digits;
    return digits;
}

void Widget::DrawDigitStripNumber(Graphics* g, int number, int px, int py, Image* strip,
                                  int spacing) {
    if (!strip) return;
    int cell = strip->Width() / 10;
    int digits = CountDigits(number);
    int64_t p = 1;
    for (int i = 0; i < digits; ++i) p *= 10;
    int s = 0;
    for (int i = 0; i < digits; ++i) {
        // For 345, p starts at 1000 and falls to 100, 10 and 1, which yields 3, 4 and 5 from left
        // to right.
        p /= 10;
        int d = static_cast<int>((number / p) % 10);
        // The strip is shifted so that cell d falls into the clip: with cells 12 wide, digit 3
        // draws it 36 to the left. The clip is narrowed on a copy, or the next digit would be cut
        // away.
        Graphics copy(*g);
        copy.IntersectClip(px + s, py, cell, strip->Height());
        copy.DrawImageAt(strip, px + s - cell * d, py);
        s += cell + spacing;
    }
}

bool Widget::ContainsPoint(int px, int py) {
    // The right and bottom edges are excluded: x 10 with width 5 covers 10 to 14, so widgets that
    // merely touch never share a point.
    return px >= x && px < x + width && py >= y && py < y + height;
}

// Given in parent coordinates. The hit test uses this rectangle, so positive insets also shrink
// the area that takes the mouse.
IntRect Widget::GetContentBounds() {
    return IntRect(x + insets.left, y + insets.top, width - insets.left - insets.right,
                   height - insets.top - insets.bottom);
}

} // namespace Dovra
