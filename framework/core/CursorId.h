#pragma once
// The cursor ids of DovraAppBase::SelectCursor and AssignCursorImage (currentCursor, 0 to 12).
// Each shows its custom image while custom cursors are on, else the system cursor named here.
// Any other id shows the arrow.

namespace Dovra {

enum CursorId : int {
    CURSOR_ARROW = 0,
    CURSOR_HAND = 1,     // the application's pointing hand
    CURSOR_DRAGGING = 2, // the application's grabbing hand
    CURSOR_TEXT = 3,
    CURSOR_NO = 4,
    CURSOR_SIZE_ALL = 5,
    CURSOR_SIZE_NESW = 6,
    CURSOR_SIZE_NS = 7,
    CURSOR_SIZE_NWSE = 8,
    CURSOR_SIZE_WE = 9,
    CURSOR_WAIT = 10,
    CURSOR_HIDDEN = 11,
    CURSOR_CUSTOM = 12, // its custom image shows even while custom cursors are off
    CURSOR_COUNT = 13,
};

} // namespace Dovra
