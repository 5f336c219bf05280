#pragma once

namespace Dovra {

// Shrinks a widget's content bounds and its own hit area.
struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

} // namespace Dovra
