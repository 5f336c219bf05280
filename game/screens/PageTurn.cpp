/*
 * Turns the age of a page turn into page rectangles, a drawing shift and a sheet position. No
 * state is kept between calls, so each frame depends on its arguments alone. When the turn is over
 * the caller takes RestFrame, whose sheet stays at alpha 0.
 */
#include "game/screens/PageTurn.h"

#include <cmath>

namespace pageturn {

namespace {

float SheetAlpha(float progress) { return 1.0f - 2.0f * std::fabs(0.5f - progress / DURATION); }

} // namespace

PageTurnFrame FrameAt(float progress, bool backward) {
    PageTurnFrame frame;
    frame.sheetAlpha = SheetAlpha(progress);
    frame.sheetY = SHEET_Y;
    if (backward) {
        const int w = static_cast<int>(progress * static_cast<float>(PAGE_WIDTH) / DURATION);
        frame.right = Dovra::IntRect(w, 0, w, PAGE_HEIGHT);
        frame.left = Dovra::IntRect(0, 0, w, PAGE_HEIGHT);
        frame.rightShiftX = w - PAGE_WIDTH;
        frame.sheetX = w - SHEET_EDGE_OFFSET;
        return frame;
    }
    const int g = static_cast<int>(static_cast<float>(BOOK_WIDTH) -
                                   progress * static_cast<float>(BOOK_WIDTH) / DURATION);
    // With g = 366, h is 183: left covers 366 to 549, right 549 to 732, and the shift is -183. An
    // odd width gives its spare pixel to the right page.
    const int h = (BOOK_WIDTH - g) / 2;
    frame.left = Dovra::IntRect(g, 0, h, PAGE_HEIGHT);
    frame.right = Dovra::IntRect(g + h, 0, BOOK_WIDTH - g - h, PAGE_HEIGHT);
    frame.rightShiftX = PAGE_WIDTH - g - h;
    frame.sheetX = g + h - SHEET_EDGE_OFFSET;
    return frame;
}

PageTurnFrame RestFrame() {
    PageTurnFrame frame;
    frame.left = Dovra::IntRect(0, 0, PAGE_WIDTH, PAGE_HEIGHT);
    frame.right = Dovra::IntRect(PAGE_WIDTH, 0, PAGE_WIDTH, PAGE_HEIGHT);
    return frame;
}

} // namespace pageturn
