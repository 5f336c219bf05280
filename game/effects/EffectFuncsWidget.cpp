// The effect functions that move, scale about a point or turn the target widget (parameter 6)
// through its offset (parameter 3) and scale point (parameter 5).
#include <cmath>

#include "game/effects/EffectFuncsFamilies.h"
#include "game/effects/EffectTargets.h"

namespace {

using namespace effecttarget;

constexpr float kTwoPi = 2.0f * kPi;

// What an offset function sees: t and the target widget's size.
struct Slide {
    float t;
    float w;
    float h;
};

// Sets offset x (or y) to `value(slide)` when the effect has both the widget and its offset.
template <typename Value>
int SetOffset(void* argument, bool horizontal, Value value) {
    // Writes one axis only, so one effect can drive x and another y of the same widget. The size
    // is read on each call, so a resized widget slides by its new size.
    QCCandyWidget* widget = Widget(argument);
    WidgetPoint* offset = OffsetOf(argument);
    if (widget == nullptr || offset == nullptr) {
        return 1;
    }
    const Slide slide{Frame(argument)->value, static_cast<float>(widget->width),
                      static_cast<float>(widget->height)};
    (horizontal ? offset->x : offset->y) = value(slide);
    return 1;
}

float Square(float v) { return v * v; }

int DlgSetCenterScalePoint(void* a) {
    QCCandyWidget* widget = Widget(a);
    WidgetPoint* point = ScalePointOf(a);
    if (widget != nullptr && point != nullptr) {
        // The sum is made in 64 bits so that it cannot overflow before Saturate brings it back to
        // the point's type. The half is an integer division: x 100 and width 51 give 125.
        point->x = Saturate(int64_t{widget->x} + widget->width / 2);
        point->y = Saturate(int64_t{widget->y} + widget->height / 2);
    }
    return 1;
}
int DlgShiftDown(void* a) {
    return SetOffset(a, false, [](const Slide& s) { return Trunc(s.h * 0.2f * s.t); });
}
// Ends where DlgShiftDown ends, a fifth of the height down, but starts slowly: for height 300 at t
// = 0.5 it is at 15 instead of 30.
int DlgShiftDownAccel(void* a) {
    return SetOffset(a, false, [](const Slide& s) { return Trunc(0.2f * Square(s.t) * s.h); });
}
// Crosses the resting position halfway: -200 at the start, 0 at t = 0.5 and 200 at the end.
int DlgShiftToRight(void* a) {
    return SetOffset(a, true, [](const Slide& s) { return Trunc(400.0f * s.t - 200.0f); });
}
// Leaves the resting position slowly and ends one full height below it; height 400 gives 100 at t
// = 0.5.
int DlgSlideDownAccel(void* a) {
    return SetOffset(a, false, [](const Slide& s) { return Trunc(s.h * Square(s.t)); });
}
int DlgSlideRightAccel(void* a) {
    return SetOffset(a, true, [](const Slide& s) { return Trunc(s.w * Square(s.t)); });
}
// Mirror of DlgSlideRightAccel. The truncated value is widened before the sign change, because the
// smallest int has no positive counterpart.
int DlgSlideLeftAccel(void* a) {
    return SetOffset(a, true,
                     [](const Slide& s) { return Saturate(-int64_t{Trunc(s.w * Square(s.t))}); });
}
int DlgSlideUp20(void* a) {
    return SetOffset(a, false, [](const Slide& s) { return Trunc(-20.0f * s.t); });
}
// Comes to rest: the offset runs from -20 back to 0, reversing DlgSlideUp20.
int DlgSlideDown20(void* a) {
    return SetOffset(a, false, [](const Slide& s) { return Trunc(-20.0f * (1.0f - s.t)); });
}
// Comes in from 400 pixels to the right: 300 remain at t = 0.5 and 0 at t = 1. The M variant below
// starts at rest instead and ends at -400.
int DlgSlideLeftAccel400(void* a) {
    return SetOffset(a, true, [](const Slide& s) {
        return Saturate(400 - int64_t{Trunc(400.0f * Square(s.t))});
    });
}
int DlgSlideLeftAccel400M(void* a) {
    return SetOffset(a, true, [](const Slide& s) { return Trunc(-400.0f * Square(s.t)); });
}
// The squared remainder makes this quick at first and slow at the end: width 800 starts at 800 and
// has only 200 left at t = 0.5.
int DlgSlideFromRightAccel(void* a) {
    return SetOffset(a, true, [](const Slide& s) { return Trunc(s.w * Square(1.0f - s.t)); });
}
int DlgSlideFromBottomAccel(void* a) {
    return SetOffset(a, false, [](const Slide& s) { return Trunc(s.h * Square(1.0f - s.t)); });
}
// Speeds up towards its place: width 800 goes from -800 through -600 at t = 0.5 to 0. Both terms
// are truncated alike, so t = 1 gives exactly 0 for a fractional product too.
int DlgSlideFromLeftAccel(void* a) {
    return SetOffset(a, true, [](const Slide& s) {
        return Saturate(int64_t{Trunc(s.w * Square(s.t))} - Trunc(s.w));
    });
}
// Moves away from the resting position to 400. The M variant below has the same curve shifted by
// -400, so it ends at rest.
int DlgSlideFromLeftAccel400(void* a) {
    return SetOffset(a, true, [](const Slide& s) { return Trunc(400.0f * Square(s.t)); });
}
int DlgSlideFromLeftAccel400M(void* a) {
    return SetOffset(a, true, [](const Slide& s) {
        return Saturate(int64_t{Trunc(400.0f * Square(s.t))} - 400);
    });
}
// A swing down with a shrinking cosine.
int DlgSlideDownAccel485(void* a) {
    // Starts at -242 and reaches the resting position at t = 0.5, where the cosine is 0. It then
    // overshoots, to 21 pixels below at t = 0.7, and the squared remainder brings it back to 0 at
    // the end.
    return SetOffset(a, false, [](const Slide& s) {
        return Trunc(-242.0f * std::cos(kTwoPi * Square(s.t)) * Square(1.0f - s.t));
    });
}
// Starts at 0 and ends at -242. The sine is 1 at t = 0.5, so -242 is already reached there; the
// widget then drops back to about -221 at t = 0.75 before it settles. The product before the
// subtraction is not negative, so it does not rise above -242.
int DlgSlideFromBottomAccel485(void* a) {
    return SetOffset(a, false, [](const Slide& s) {
        return Trunc((242.0f - 242.0f * std::sin(kTwoPi * Square(s.t))) * Square(1.0f - s.t) -
                     242.0f);
    });
}

// The widget slides by `value`; its child "girl_front" moves back by as much, so that it stays,
// and is fully shown. Nothing happens without the child.
template <typename Value>
int SlideKeepingGirl(void* argument, Value value) {
    QCCandyWidget* widget = Widget(argument);
    WidgetPoint* offset = OffsetOf(argument);
    // A missing widget leaves `girl` null too, so the single test below covers both.
    QCCandyWidget* girl = widget != nullptr ? widget->FindChild("girl_front") : nullptr;
    if (offset == nullptr || girl == nullptr) {
        return 1;
    }
    const Slide slide{Frame(argument)->value, static_cast<float>(widget->width),
                      static_cast<float>(widget->height)};
    // The offset must be written first, because the child's shift is taken from it. Using the
    // truncated value keeps the two in step to the pixel: 120 for the widget gives -120 for the
    // child.
    offset->x = value(slide);
    girl->effectOffset.x = Saturate(-int64_t{offset->x});
    girl->SetAlpha(1.0f);
    return 1;
}
int DlgSlideRightAccelGirl(void* a) {
    return SlideKeepingGirl(a, [](const Slide& s) { return Trunc(s.w * Square(s.t)); });
}
int DlgSlideFromRightAccelGirl(void* a) {
    return SlideKeepingGirl(a, [](const Slide& s) { return Trunc(s.w * Square(1.0f - s.t)); });
}

// Sets the angle outright rather than adding to it, so skipped frames do no harm: t = 0.25 gives
// 90. The end value is 360, not 0. It needs no offset or scale point.
int Rotate360(void* a) {
    if (QCCandyWidget* widget = Widget(a)) {
        widget->rotation = 360.0f * Frame(a)->value;
    }
    return 1;
}

// A star at a random place of the 800 × 600 screen, scaled about its own centre.
int SparklingStar(void* a) {
    QCCandyWidget* widget = Widget(a);
    WidgetPoint* offset = OffsetOf(a);
    WidgetPoint* point = ScalePointOf(a);
    if (widget == nullptr || offset == nullptr || point == nullptr) {
        return 1;
    }
    // The value t is not used, so each call moves the star to a new place. Taking the size off the
    // limit keeps the star inside the screen: width 100 gives x from 0 to 700. The draw for x
    // comes before the one for y.
    EffectRandom& random = CafeEffectRandom();
    const float r1 = random.upTo(static_cast<float>(800 - int64_t{widget->width}));
    const float r2 = random.upTo(static_cast<float>(600 - int64_t{widget->height}));
    offset->x = Trunc(r1);
    offset->y = Trunc(r2);
    // Built on the offset just chosen, not on the widget's own position as in
    // DlgSetCenterScalePoint, so it must follow the two lines above. Width 50 at offset 300 gives
    // 325.
    point->x = Saturate(int64_t{widget->width / 2} + offset->x);
    point->y = Saturate(int64_t{widget->height / 2} + offset->y);
    return 1;
}

} // namespace

// Effect definitions find these functions by the text in the first column, so a changed string
// here breaks the definitions that use it, while the C++ function name is free to change.
void AddWidgetEffectFunctions(std::vector<EffectFunctionEntry>& table) {
    const EffectFunctionEntry entries[] = {
            {"DlgSetCenterScalePoint", DlgSetCenterScalePoint, EffectArg::Frame},
            {"DlgShiftDown", DlgShiftDown, EffectArg::Frame},
            {"DlgShiftDownAccel", DlgShiftDownAccel, EffectArg::Frame},
            {"DlgShiftToRight", DlgShiftToRight, EffectArg::Frame},
            {"DlgSlideDownAccel", DlgSlideDownAccel, EffectArg::Frame},
            {"DlgSlideRightAccel", DlgSlideRightAccel, EffectArg::Frame},
            {"DlgSlideLeftAccel", DlgSlideLeftAccel, EffectArg::Frame},
            {"DlgSlideUp20", DlgSlideUp20, EffectArg::Frame},
            {"DlgSlideDown20", DlgSlideDown20, EffectArg::Frame},
            {"DlgSlideLeftAccel400", DlgSlideLeftAccel400, EffectArg::Frame},
            {"DlgSlideLeftAccel400M", DlgSlideLeftAccel400M, EffectArg::Frame},
            {"DlgSlideFromRightAccel", DlgSlideFromRightAccel, EffectArg::Frame},
            {"DlgSlideFromBottomAccel", DlgSlideFromBottomAccel, EffectArg::Frame},
            {"DlgSlideFromLeftAccel", DlgSlideFromLeftAccel, EffectArg::Frame},
            {"DlgSlideFromLeftAccel400", DlgSlideFromLeftAccel400, EffectArg::Frame},
            {"DlgSlideFromLeftAccel400M", DlgSlideFromLeftAccel400M, EffectArg::Frame},
            {"DlgSlideDownAccel485", DlgSlideDownAccel485, EffectArg::Frame},
            {"DlgSlideFromBottomAccel485", DlgSlideFromBottomAccel485, EffectArg::Frame},
            {"DlgSlideRightAccelGirl", DlgSlideRightAccelGirl, EffectArg::Frame},
            {"DlgSlideFromRightAccelGirl", DlgSlideFromRightAccelGirl, EffectArg::Frame},
            {"Rotate360", Rotate360, EffectArg::Frame},
            {"SparklingStar", SparklingStar, EffectArg::Frame},
    };
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
