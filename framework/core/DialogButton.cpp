/*
 * Paints a button face from a nine-part image and centres the label on it. Draw picks the face by
 * state, shifts the drawing origin while pressed and restores it at the end; without an image it
 * leaves everything to ButtonWidget.
 */
#include "framework/core/DialogButton.h"

#include "framework/core/DefaultSystemFont.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"

namespace Dovra {

namespace {

const int DialogButtonColors[6][3] = {
        {255, 255, 255}, // label
        {255, 255, 255}, // label while hovered
        {0, 0, 0},       // dark bevel
        {255, 255, 255}, // light bevel
        {132, 132, 132}, // middle bevel
        {212, 212, 212}, // background
};

} // namespace

DialogButton::DialogButton(Image* image, int buttonId, ButtonListener* buttonListener)
    : ButtonWidget(buttonId, buttonListener), componentImage(image) {
    handCursorOnHover = true;
    SetColorsRGB(DialogButtonColors, 6);
}

void DialogButton::Draw(Graphics* g) {
    if (noDraw) return;
    if (!componentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureDefaultFont(12, gdi::DEFAULT_CHARSET);
    const bool pressed = IsPressed();
    const IntRect area(0, 0, width, height);

    // An empty normalRect means the image has no state parts: the whole image serves every state,
    // and shifting the origin first moves face and label together. With state parts the origin
    // shifts after the face, so only the label moves.
    if (normalRect.width == 0) {
        if (pressed) g->OffsetOrigin(pressOffsetX, pressOffsetY);
        g->DrawNinePartImage(area, componentImage);
    } else {
        // Disabled wins over pressed, and pressed over hover; a disabled button without its own
        // rectangle falls through to the other states.
        if (disabled && disabledRect.width > 0 && disabledRect.height > 0) {
            g->DrawNinePartImage(disabledRect, area, componentImage);
        } else if (pressed) {
            g->DrawNinePartImage(downRect, area, componentImage);
        } else if (overAlpha > 0.0) {
            // Fades the hover face over the normal one: 0.5 draws it with alpha 127. At full
            // strength the normal face underneath is skipped.
            if (overAlpha < 1.0) g->DrawNinePartImage(normalRect, area, componentImage);
            g->SetTintImages(true);
            g->SetColor(RgbaColor(255, 255, 255, static_cast<int>(overAlpha * 255)));
            g->DrawNinePartImage(overRect, area, componentImage);
            g->SetTintImages(false);
        } else if (isOver) {
            g->DrawNinePartImage(overRect, area, componentImage);
        } else {
            g->DrawNinePartImage(normalRect, area, componentImage);
        }
        if (pressed) g->OffsetOrigin(pressOffsetX, pressOffsetY);
    }

    if (font) {
        g->SetFont(font);
        g->SetColor(LabelColor());
        const int ascent = font->GetAscent();
        const int padding = font->GetAscentPadding();
        const int labelX = (width - font->MeasureString(label)) / 2 + textOffsetX;
        // With height 24, ascent 12 and padding 2 the baseline is (24 + 12 - 2 - 2 - 1) / 2 = 15.
        const int labelY = (height + ascent - ascent / 6 - padding - 1) / 2 + textOffsetY;
        g->DrawText(label, labelX, labelY);
    }
    if (pressed) g->OffsetOrigin(-pressOffsetX, -pressOffsetY);
}

} // namespace Dovra
