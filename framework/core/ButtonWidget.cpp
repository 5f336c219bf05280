/*
 * Turns mouse events and periodic updates into listener calls and a painted push button. The mouse
 * handlers and Update move overAlpha and ask for a repaint; Draw later picks a look from isDown,
 * isOver, disabled, inverted and overAlpha. Those first three come from the base widget and must
 * be current when a handler or Draw runs. Draw changes no button state except the default font it
 * may create.
 */
#include "framework/core/ButtonWidget.h"

#include <algorithm>

#include "framework/core/DefaultSystemFont.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"

namespace Dovra {

namespace {

// Rows are looked up by ColorKind, so their order must match that enum, and the count passed in
// the constructor must match the number of rows. The two label rows are equal, so a button without
// an over face needs no repaint on hover until one of them changes.
const int ButtonColors[6][3] = {
        {0, 0, 0},       // label
        {0, 0, 0},       // label while hovered
        {0, 0, 0},       // dark bevel
        {255, 255, 255}, // light bevel
        {132, 132, 132}, // middle bevel
        {212, 212, 212}, // background
};

} // namespace

ButtonWidget::ButtonWidget(int buttonId, ButtonListener* buttonListener)
    : id(buttonId), listener(buttonListener) {
    hasTransparencies = true;
    SetColorsRGB(ButtonColors, 6);
}

ButtonWidget::~ButtonWidget() = default;

void ButtonWidget::Update() {
    Widget::Update();
    // The fade below waits while the button is held: with the mouse dragged off, isDown keeps
    // overAlpha where it is until the release.
    if (isDown && isOver && listener) listener->OnButtonHeld(id);
    if (!isDown && !isOver && overAlpha > 0.0) {
        overAlpha = overAlphaFadeOutSpeed > 0.0 ? std::max(overAlpha - overAlphaFadeOutSpeed, 0.0)
                                                : 0.0;
        Invalidate();
    }
    // With a fade-in speed of 0.25 the over face goes from 0 to full in four updates; std::min
    // stops a last step from passing 1.0.
    if (isOver && overAlphaFadeInSpeed > 0.0 && overAlpha < 1.0) {
        overAlpha = std::min(overAlpha + overAlphaFadeInSpeed, 1.0);
        Invalidate();
    }
}

void ButtonWidget::SetDisabled(bool off) {
    Widget::SetDisabled(off);
    if (HasDisabledFace()) Invalidate();
}

void ButtonWidget::InvalidateForHover() {
    // A held button must repaint because crossing its edge switches the pressed look on or off,
    // even when it has no over face.
    if (isDown || HasOverFace() || ColorAt(ColorLabel) != ColorAt(ColorLabelHover)) Invalidate();
}

void ButtonWidget::OnMouseEnter() {
    // An interrupted fade-out may have left, say, 0.4 here. Without a fade-in speed Update would
    // never raise it, so it is cleared and Draw shows the opaque over face instead.
    if (overAlphaFadeInSpeed == 0.0 && overAlpha > 0.0) overAlpha = 0.0;
    InvalidateForHover();
    if (listener) listener->OnButtonHoverStart(id);
}

void ButtonWidget::OnMouseLeave() {
    if (overAlphaFadeOutSpeed == 0.0 && overAlpha > 0.0) {
        overAlpha = 0.0;
    } else if (overAlphaFadeOutSpeed > 0.0 && overAlpha == 0.0) {
        overAlpha = 1.0; // the fade-out starts from full
    }
    InvalidateForHover();
    if (listener) listener->OnButtonHoverEnd(id);
}

void ButtonWidget::OnMouseMove(int px, int py) {
    if (listener) listener->OnButtonHoverMove(id, px, py);
}

void ButtonWidget::OnMouseButtonDown(int, int, int, int clicks) {
    if (listener) listener->OnButtonDown(id, clicks);
    // The listener runs first and members are used afterwards, so it must not destroy the button
    // during this call.
    Invalidate();
}

void ButtonWidget::OnMouseButtonUp(int, int, int, int) {
    // isOver must still describe the moment of release. Without a manager there is no focus to
    // check, and no release is reported.
    if (isOver && manager && manager->appHasFocus && listener) listener->OnButtonReleased(id);
    Invalidate();
}

void ButtonWidget::OnMouseUpAt(int, int) {}

void ButtonWidget::DrawImagePart(Graphics* g, Image* image, const IntRect& rect, int px, int py) {
    if (!image) return; // a state rectangle without its image has nothing to draw from
    // A zero width means the whole image is the face; otherwise rect selects the part of the image
    // to copy.
    if (rect.width != 0)
        g->DrawImagePart(image, px, py, rect);
    else
        g->DrawImageAt(image, px, py);
}

void ButtonWidget::SetFont(Font* newFont) { font = newFont; }

bool ButtonWidget::IsPressed() { return isDown && isOver && !disabled; }

const RgbaColor& ButtonWidget::LabelColor() {
    return ColorAt(isOver ? ColorLabelHover : ColorLabel);
}

void ButtonWidget::EnsureDefaultFont(int points, int charset) {
    if (font || label.empty()) return;
    // Runs again if font is set back to null; the reset then frees the earlier default font, so
    // nothing else may keep a pointer to it.
    defaultFont.reset(MakeDefaultSystemFont(points, charset));
    font = defaultFont.get();
}

void ButtonWidget::Draw(Graphics* g) {
    if (noDraw) return;
    EnsureDefaultFont(10, gdi::ANSI_CHARSET);

    int labelX = 0;
    int labelY = 0;
    if (font) {
        int labelWidth = font->MeasureString(label);
        if (labelJustify == 0)
            labelX = (width - labelWidth) / 2;
        else if (labelJustify == 1)
            labelX = width - labelWidth;
        // The text position is a baseline: with height 30, font height 12 and ascent 10 it is 9 +
        // 10 = 19.
        labelY = (height - font->GetHeight()) / 2 + font->GetAscent();
    }
    // Inversion swaps the two looks, so an inverted button looks pressed at rest and normal while
    // held.
    bool pressedLook = (isDown && isOver && !disabled) != inverted;
    g->SetFont(font);

    // Only these two images matter here: a button with just an over image or a state rectangle
    // still gets the bevelled look.
    if (!buttonImage && !downImage) {
        const bool frame = !noFrame;
        if (frame) {
            g->SetColor(ColorAt(ColorBackground));
            g->FillRectangle(0, 0, width, height);
        }
        if (pressedLook) {
            if (frame) {
                g->SetColor(ColorAt(ColorDarkBevel));
                // Top and left edges stop one pixel short, leaving the far corners to the bottom
                // and right edges.
                g->FillRectangle(0, 0, width - 1, 1);
                g->FillRectangle(0, 0, 1, height - 1);
                g->SetColor(ColorAt(ColorLightBevel));
                g->FillRectangle(0, height - 1, width, 1);
                g->FillRectangle(width - 1, 0, 1, height);
                g->SetColor(ColorAt(ColorMiddleBevel));
                g->FillRectangle(1, 1, width - 3, 1);
                g->FillRectangle(1, 1, 1, height - 3);
            }
            g->SetColor(LabelColor());
            g->DrawText(label, labelX + 1, labelY + 1);
        } else {
            if (frame) {
                g->SetColor(ColorAt(ColorLightBevel));
                g->FillRectangle(0, 0, width - 1, 1);
                g->FillRectangle(0, 0, 1, height - 1);
                g->SetColor(ColorAt(ColorDarkBevel));
                g->FillRectangle(0, height - 1, width, 1);
                g->FillRectangle(width - 1, 0, 1, height);
                g->SetColor(ColorAt(ColorMiddleBevel));
                g->FillRectangle(1, height - 2, width - 2, 1);
                g->FillRectangle(width - 2, 1, 1, height - 2);
            }
            g->SetColor(LabelColor());
            g->DrawText(label, labelX, labelY);
        }
        return;
    }

    if (pressedLook) {
        // The pressed face sits one pixel down and to the right.
        if (HasDownFace())
            DrawImagePart(g, downImage, downRect, 1, 1);
        else if (HasOverFace())
            DrawImagePart(g, overImage, overRect, 1, 1);
        else
            DrawImagePart(g, buttonImage, normalRect, 1, 1);
        g->SetColor(ColorAt(ColorLabelHover));
        g->DrawText(label, labelX, labelY);
        return;
    }

    if (disabled && HasDisabledFace()) {
        DrawImagePart(g, disabledImage, disabledRect, 0, 0);
    } else if (overAlpha > 0.0 && HasOverFace()) {
        // While the over face is translucent the normal face must lie beneath it; at 1.0 it would
        // be covered, so it is skipped. An overAlpha of 0.5 gives alpha 127.
        if (HasNormalFace() && overAlpha < 1.0) DrawImagePart(g, buttonImage, normalRect, 0, 0);
        g->SetTintImages(true);
        g->SetColor(RgbaColor(255, 255, 255, static_cast<int>(overAlpha * 255)));
        DrawImagePart(g, overImage, overRect, 0, 0);
        g->SetTintImages(false);
    } else if ((isOver || isDown) && HasOverFace()) {
        // Reached with overAlpha at 0, as when there is no fade-in; isDown keeps the over face
        // while a held button is dragged off.
        DrawImagePart(g, overImage, overRect, 0, 0);
    } else if (HasNormalFace()) {
        DrawImagePart(g, buttonImage, normalRect, 0, 0);
    }
    g->SetColor(LabelColor());
    g->DrawText(label, labelX, labelY);
}

} // namespace Dovra
