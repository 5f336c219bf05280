#pragma once
// The geometry of the book page turn: the new two-page spread of a 732 × 565 book grows over the
// old one in 0.7 s, from the right edge going forward and from the left edge going backward, while
// the sheet picture follows the moving edge and fades in and out (alpha 0 at the start and the end,
// 1 half way). Single-precision arithmetic with every position truncated toward zero, so the
// frames are the same on every machine.

#include "framework/base/IntRect.h"

struct PageTurnFrame {
    Dovra::IntRect left;
    Dovra::IntRect right;
    // The horizontal shift of the right page's drawing, so its content stays where it belongs
    // while its rectangle grows.
    int rightShiftX = 0;
    float sheetAlpha = 0.0f;
    int sheetX = 0;
    int sheetY = 0;
};

namespace pageturn {

constexpr float DURATION = 0.7f;
constexpr int PAGE_WIDTH = 366;
constexpr int BOOK_WIDTH = 2 * PAGE_WIDTH;
constexpr int PAGE_HEIGHT = 565;
// The sheet picture's left edge lies this far left of the moving edge.
constexpr int SHEET_EDGE_OFFSET = 73;
constexpr int SHEET_Y = 35;

// The frame of a turn `progress` seconds old (0 ≤ progress < DURATION).
PageTurnFrame FrameAt(float progress, bool backward);
// The rest position both pages take when the turn ends.
PageTurnFrame RestFrame();

} // namespace pageturn
