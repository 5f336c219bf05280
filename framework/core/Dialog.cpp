/*
 * Lays out, paints and drags a message box, and turns button clicks into a result the caller can
 * wait for. The constructor makes the buttons from the mode; joining a manager, leaving it,
 * reordering and SetBounds then carry them along, as they are separate widgets beside the dialog.
 * GetPreferredHeight and Draw walk the same header, body and footer steps, so spacing changed in
 * one must change in the other. A button release stores the result, which ends the loop in
 * WaitForResult.
 */
#include "framework/core/Dialog.h"

#include "framework/core/DefaultSystemFont.h"
#include "framework/core/DialogButton.h"
#include "framework/core/DialogListener.h"
#include "framework/core/DovraAppBase.h"
#include "framework/core/WidgetManager.h"
#include "framework/render/Font.h"
#include "framework/render/Graphics.h"
#include "framework/render/Image.h"

namespace Dovra {

namespace {

// Rows stand in ColorKind order, so a new kind needs its row at the same index and a larger count
// in the constructor's call.
const int DialogColors[7][3] = {
        {255, 255, 255}, // header
        {255, 255, 0},   // body
        {255, 255, 255}, // footer
        {255, 255, 255}, // button label
        {255, 255, 255}, // button label while hovered
        {80, 80, 80},    // background
        {255, 255, 255}, // outline
};

// The button labels of modes 1 and 2.
const char16_t* const YesLabel = u"YES";
const char16_t* const NoLabel = u"NO";
const char16_t* const OkLabel = u"OK";
const char16_t* const CancelLabel = u"CANCEL";

} // namespace

Dialog::Dialog(Image* background, Image* buttonImage, int dialogId, bool isModal,
               const std::u16string& headerText, const std::u16string& bodyText,
               const std::u16string& footerText, int mode)
    : dialogListener(AppInstance), componentImage(background), header(headerText),
      footer(footerText), lines(bodyText), buttonMode(mode), id(dialogId), modal(isModal) {
    // The row height follows the button image, 24 without one; GetPreferredHeight and SetBounds
    // both rely on it.
    buttonHeight = buttonImage ? buttonImage->height : 24;
    auto makeButton = [&](int buttonId, const std::u16string& label) {
        auto button = std::make_unique<DialogButton>(buttonImage, buttonId, this);
        button->label = label;
        return button;
    };
    if (mode == 1) {
        yesButton = makeButton(FirstButtonId, YesLabel);
        noButton = makeButton(SecondButtonId, NoLabel);
    } else if (mode == 2) {
        yesButton = makeButton(FirstButtonId, OkLabel);
        noButton = makeButton(SecondButtonId, CancelLabel);
    } else if (mode == 3) {
        // The footer text becomes the label here, which is why measuring and drawing skip the
        // footer in mode 3.
        yesButton = makeButton(FirstButtonId, footer);
    }
    hasAlpha = true;
    hasTransparencies = true;
    priority = 1;
    // After the buttons exist: the label colours are handed on to them.
    SetColorsRGB(DialogColors, 7);
    // Buttons without an image have a light grey face, on which the table's white labels would
    // hardly show, so they turn black.
    if (!buttonImage) {
        SetColorAt(ColorButtonLabel, RgbaColor(0, 0, 0));
        SetColorAt(ColorButtonLabelHover, RgbaColor(0, 0, 0));
    }
}

Dialog::~Dialog() {
    // Copies the result out while the members still exist; WaitForResult holds its own reference
    // to this record and reads it after the dialog is gone.
    lifeline->destroyed = true;
    lifeline->result = result;
}

void Dialog::OnAddedToManager(WidgetManager* m) {
    Widget::OnAddedToManager(m);
    // The manager gets raw pointers while the dialog keeps ownership, so OnRemovedFromManager has
    // to take both out again.
    if (yesButton) m->AddChild(yesButton.get());
    if (noButton) m->AddChild(noButton.get());
}

void Dialog::OnRemovedFromManager(WidgetManager* m) {
    Widget::OnRemovedFromManager(m);
    if (yesButton) m->RemoveChild(yesButton.get());
    if (noButton) m->RemoveChild(noButton.get());
}

void Dialog::OnOrderChanged() {
    if (!manager) return;
    // The second button first, so that both end up above the dialog in their first order.
    if (noButton) manager->PlaceChildAbove(noButton.get(), this);
    if (yesButton) manager->PlaceChildAbove(yesButton.get(), this);
}

void Dialog::SetColorAt(int index, const RgbaColor& color) {
    Widget::SetColorAt(index, color);
    int buttonKind = index == ColorButtonLabel        ? ButtonWidget::ColorLabel
                     : index == ColorButtonLabelHover ? ButtonWidget::ColorLabelHover
                                                      : -1;
    // Other kinds stop here because dialog and button number their colours separately: 1 is the
    // body text here but the hovered label in the button's table.
    if (buttonKind < 0) return;
    if (yesButton) yesButton->SetColorAt(buttonKind, color);
    if (noButton) noButton->SetColorAt(buttonKind, color);
}

void Dialog::SetButtonFont(Font* font) {
    if (yesButton) yesButton->SetFont(font);
    if (noButton) noButton->SetFont(font);
}

// Passing null drops the current font, and EnsureFonts makes the default one at the next draw or
// height query.
void Dialog::SetHeaderFont(Font* font) { headerFont.reset(font ? font->Clone() : nullptr); }

void Dialog::SetLinesFont(Font* font) { linesFont.reset(font ? font->Clone() : nullptr); }

void Dialog::EnsureFonts() {
    if (!headerFont) headerFont.reset(MakeDefaultSystemFont(14, gdi::ANSI_CHARSET));
    if (!linesFont) linesFont.reset(MakeDefaultSystemFont(12, gdi::ANSI_CHARSET));
}

bool Dialog::IsModal() { return modal; }

// Adds up insets, text blocks and the button row for a dialog of width w. Gaps are added only
// between parts that exist, which the content flag tracks. With 24-pixel buttons the row takes 24
// + 8 = 32, plus 8 more when text stands above it.
int Dialog::GetPreferredHeight(int w) {
    EnsureFonts();
    int h = contentInsets.top + contentInsets.bottom + backgroundInsets.top +
            backgroundInsets.bottom;
    bool content = false;
    if (!header.empty()) {
        h += headerFont->GetHeight() - headerFont->GetAscentPadding();
        content = true;
    }
    if (!lines.empty()) {
        if (content) h += spaceAfterHeader;
        Graphics measure;
        measure.SetFont(linesFont.get());
        // Must equal the box width in Draw, or the body would wrap into a different number of
        // lines than was measured. With w = 300, side insets of 24 and no background insets it is
        // 300 - 48 - 4 = 248.
        const int textWidth = w - contentInsets.right - contentInsets.left -
                              backgroundInsets.right - backgroundInsets.left - 4;
        h += MeasureWrappedText(&measure, textWidth, lines,
                                linesFont->GetLineSpacing() + extraLineSpacing);
        content = true;
    }
    if (!footer.empty() && buttonMode != 3) {
        if (content) h += 8;
        h += headerFont->GetLineSpacing();
        content = true;
    }
    if (yesButton) {
        if (content) h += 8;
        h += buttonHeight + 8;
    }
    return h;
}

void Dialog::Draw(Graphics* g) {
    EnsureFonts();
    const IntRect area(backgroundInsets.left, backgroundInsets.top,
                       width - backgroundInsets.left - backgroundInsets.right,
                       height - backgroundInsets.top - backgroundInsets.bottom);
    if (componentImage) {
        g->DrawNinePartImage(area, componentImage);
    } else {
        g->SetColor(ColorAtOr(ColorOutline, RgbaColor(255, 255, 255)));
        g->DrawRectangleOutline(12, 12, width - 25, height - 25);
        g->SetColor(ColorAtOr(ColorBackground, RgbaColor(80, 80, 80)));
        g->FillRectangle(13, 13, width - 26, height - 26);
        // Half-transparent shadow strips to the right and below, shifted 12 pixels from the panel.
        // They meet without overlapping, since an overlap would look darker: at height 100 the
        // right strip covers rows 24 to 87 and the bottom one starts at 88.
        g->SetColor(RgbaColor(0, 0, 0, 128));
        g->FillRectangle(width - 12, 24, 12, height - 36);
        g->FillRectangle(24, height - 12, width - 24, 12);
    }

    int y = contentInsets.top + backgroundInsets.top;
    Font* head = headerFont.get();
    if (!header.empty()) {
        // Taking off the ascent padding puts the visible top of the glyphs at y instead of the
        // font's empty space above them.
        const int baseline = y - head->GetAscentPadding() + head->GetAscent();
        g->SetFont(head);
        g->SetColor(ColorAt(ColorHeader));
        DrawCenteredText(g, baseline, header);
        y = baseline - head->GetAscent() + head->GetHeight() + spaceAfterHeader;
    }

    g->SetFont(linesFont.get());
    g->SetColor(ColorAt(ColorBody));
    const IntRect box(backgroundInsets.left + contentInsets.left + 2, y,
                      width - contentInsets.right - backgroundInsets.left - contentInsets.left -
                              backgroundInsets.right - 4,
                      0);
    // The returned height moves y below the wrapped body, so the footer follows however many lines
    // there were.
    y += DrawWrappedText(g, box, lines, linesFont->GetLineSpacing() + extraLineSpacing,
                         linesJustification);

    if (!footer.empty() && buttonMode != 3) {
        y += head->GetLineSpacing() + 8;
        g->SetFont(head);
        g->SetColor(ColorAt(ColorFooter));
        DrawCenteredText(g, y, footer);
    }
}

void Dialog::SetBounds(int nx, int ny, int w, int h) {
    Widget::SetBounds(nx, ny, w, h);
    // A second button never exists without the first, so this covers dialogs with no buttons.
    if (!yesButton) return;
    const int rowY = ny + h - contentInsets.bottom - backgroundInsets.bottom - buttonHeight;
    const int left = nx + backgroundInsets.left + contentInsets.left;
    const int inner = w - contentInsets.right - backgroundInsets.right - backgroundInsets.left -
                      contentInsets.left;
    if (noButton) {
        // Two buttons share the inner width equally: 252 with no side margin and a gap of 8 gives
        // (252 - 8) / 2 = 122 each. An odd remainder leaves one pixel free at the right.
        const int buttonWidth = (inner - 2 * buttonSideMargin - buttonGap) / 2;
        yesButton->SetBounds(left + buttonSideMargin, rowY, buttonWidth, buttonHeight);
        noButton->SetBounds(yesButton->x + buttonWidth + buttonGap, rowY, buttonWidth,
                            buttonHeight);
    } else {
        yesButton->SetBounds(left, rowY, inner, buttonHeight);
    }
}

void Dialog::SelectAppCursor(int cursorId) {
    DovraAppBase* app = manager && manager->app ? manager->app : AppInstance;
    if (app) app->SelectCursor(cursorId);
}

void Dialog::OnMouseButtonDown(int px, int py, int, int clicks) {
    // Only a single click starts a drag; the second press of a double click does not.
    if (clicks != 1) return;
    SelectAppCursor(2); // the dragging cursor
    dragging = true;
    dragX = px;
    dragY = py;
}

void Dialog::OnMouseButtonUp(int, int, int, int) {
    if (!dragging) return;
    SelectAppCursor(0);
    dragging = false;
}

void Dialog::OnMouseUpAt(int, int) {}

void Dialog::OnMouseDrag(int px, int py) {
    if (!dragging) return;
    const int areaWidth = manager ? manager->width : 0;
    const int areaHeight = manager ? manager->height : 0;
    // The grab point is relative to the dialog, so the new corner is the old one plus the mouse's
    // distance from that point.
    int nx = x + px - dragX;
    int ny = y + py - dragY;
    // The dialog may stick out by at most 8 pixels per side: 300 wide in an 800 wide manager, x
    // stays between -8 and 508.
    if (nx < -8)
        nx = -8;
    else if (nx + width > areaWidth + 8)
        nx = areaWidth - width + 8;
    if (ny < -8)
        ny = -8;
    else if (ny + height > areaHeight + 8)
        ny = areaHeight - height + 8;
    // Where a clamp held the dialog back, the grab point moves so that the dialog follows the
    // mouse again as soon as it comes back.
    dragX = x - nx + px;
    // Unclamped moves leave the grab point unchanged. With x = 0, grab 50 and mouse 20, nx is held
    // at -8 instead of -30 and the grab point becomes 28. It is also kept 8 pixels inside the
    // dialog's edges.
    if (dragX < 8)
        dragX = 8;
    else if (dragX > width - 9)
        dragX = width - 9;
    dragY = y - ny + py;
    if (dragY < 8)
        dragY = 8;
    else if (dragY > height - 9)
        dragY = height - 9;
    // Comes last because the grab point above is computed from the old x and y.
    MoveTo(nx, ny);
}

int Dialog::WaitForResult(bool killAfterwards) {
    DovraAppBase* app = AppInstance;
    // Shared with the destructor: a dialog closed and deleted by a handler inside the loop leaves
    // its last result here.
    std::shared_ptr<Lifeline> watch = lifeline;
    // The order of the tests matters: an iteration may delete the dialog, so destroyed is checked
    // before manager and result, which are members. A null application skips the loop altogether.
    while (app && app->DoLoopIteration(nullptr) && !watch->destroyed && manager &&
           result == ResultUnset) {
    }
    // From here on a destroyed dialog's members are gone; only the local watch may be read.
    if (watch->destroyed) return watch->result;
    if (killAfterwards && app) app->CloseDialog(id);
    return result;
}

// A press is only passed on; the result waits for the release.
void Dialog::OnButtonPressed(int buttonId) {
    if ((buttonId == FirstButtonId || buttonId == SecondButtonId) && dialogListener)
        dialogListener->OnDialogButtonPressed(id, buttonId);
}

void Dialog::OnButtonReleased(int buttonId) {
    if (buttonId != FirstButtonId && buttonId != SecondButtonId) return;
    // Stored before the listener runs, because the listener may delete the dialog and the
    // destructor then hands this value to WaitForResult. Nothing after the call touches a member.
    result = buttonId;
    if (dialogListener) dialogListener->OnDialogButtonReleased(id, buttonId);
}

} // namespace Dovra
