#pragma once
// A rectangle of the user interface: visibility, enabled state, focus, hover and press marks,
// colour table, insets, tab neighbours, the input handlers the manager calls and text helpers.
// Every screen element of the framework, the engine and the game derives from it.
#include "framework/base/Insets.h"
#include "framework/base/IntPoint.h"
#include "framework/base/RgbaColor.h"
#include "framework/core/WidgetContainer.h"

#include <string>
#include <vector>

namespace Dovra {

class Image;

class Widget : public WidgetContainer {
public:
    Widget() = default;
    ~Widget() override;

    void Update() override;

    virtual void OnOrderChanged();
    virtual void SetVisible(bool visible);
    virtual void SetColorsRGBA(const int (*colors)[4], int count);
    virtual void SetColorsRGB(const int (*colors)[3], int count);
    virtual void SetColorAt(int index, const RgbaColor& color);
    virtual RgbaColor ColorAtOr(int index, const RgbaColor& fallback);
    virtual const RgbaColor& ColorAt(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowHandCursor(bool show);
    virtual void SetBoundsRect(const IntRect& rect);
    virtual void SetBounds(int x, int y, int w, int h);
    virtual void MoveTo(int x, int y);
    virtual bool TakesFocusOnClick();
    virtual void DrawOverlayAtPriority(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void OnFocusGained();
    virtual void OnFocusLost();
    virtual void OnChar(char16_t character);
    virtual void OnKeyDown(int key);
    virtual void OnKeyUp(int key);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseButtonDown(int x, int y, int button, int clicks);
    // Click codes: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
    virtual void OnMouseDown(int x, int y, int clickCode);
    virtual void OnMouseButtonUp(int x, int y, int button, int clicks);
    virtual void OnMouseUp(int x, int y, int clickCode);
    virtual void OnMouseUpAt(int x, int y);
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseWheel(int delta);
    // Shaped widgets refine the hit test here (local coordinates).
    virtual bool HitTestPoint(int x, int y);
    virtual IntRect DrawCenteredTextShadowed(Graphics* g, int baselineY, const std::u16string& text,
                                             const RgbaColor& color, const RgbaColor& shadow,
                                             const IntPoint& offset);
    virtual IntRect DrawCenteredText(Graphics* g, int baselineY, const std::u16string& text);
    virtual int DrawFormattedText(Graphics* g, const std::u16string& text, int x, int y, int width,
                                  int justification, bool draw, int start, int length);
    virtual int DrawWrappedText(Graphics* g, const IntRect& box, const std::u16string& text,
                                int lineSpacing, int justification);
    virtual int MeasureWrappedText(Graphics* g, int width, const std::u16string& text,
                                   int lineSpacing);
    virtual int CountDigits(int n);
    virtual void DrawDigitStripNumber(Graphics* g, int number, int x, int y, Image* strip,
                                      int spacing);
    // x, y in parent coordinates.
    virtual bool ContainsPoint(int px, int py);
    virtual IntRect GetContentBounds();

    bool visible = true;
    bool mouseVisible = true;
    bool disabled = false;
    bool hasFocus = false;
    bool isDown = false;
    bool isOver = false;
    bool hasAlpha = false;
    std::vector<RgbaColor> colors;
    Insets insets;
    bool handCursorOnHover = false;
    bool wantsFocus = false;
    Widget* tabPrev = nullptr;
    Widget* tabNext = nullptr;

    // The class-wide switch that the text helpers force the colour escapes to; nothing turns it off.
    static bool colorEscapesOn;
};

} // namespace Dovra
