// The effect functions that change an item's part blocks (parameter 256): scale, alpha, effect
// offset, the popups' colours, the window fade and reset; and the input lock.
#include <algorithm>
#include <cmath>

#include "engine/base/EngineServices.h"
#include "game/effects/EffectFuncsFamilies.h"
#include "game/effects/EffectTargets.h"

namespace {

using namespace effecttarget;

// Calls `apply(block, t)` for every block of the table, when the effect has one.
template <typename Apply>
int ForEachBlock(void* argument, Apply apply) {
    ItemPartParamTable* table = Parts(argument);
    if (table == nullptr) {
        return 1;
    }
    const float t = Frame(argument)->value;
    for (int i = 0; i < BlockCount(*table); ++i) {
        apply(table->blocks[i], t);
    }
    return 1;
}

// Calls `apply(block, t)` for block `index` only, when the table has it.
template <typename Apply>
int ForBlock(void* argument, int index, Apply apply) {
    // Only the upper bound is tested, so `index` must not be negative; the callers here pass 0 or
    // 1.
    ItemPartParamTable* table = Parts(argument);
    if (table != nullptr && index < BlockCount(*table)) {
        apply(table->blocks[index], Frame(argument)->value);
    }
    return 1;
}

// The fields of a block are pointers that may be null. This setter and the ones below write only
// what is present, so one effect can run over blocks with different fields.
void SetScale(PartEffectParams& b, float value) {
    if (b.scale != nullptr) {
        *b.scale = value;
    }
}
void SetAlpha(PartEffectParams& b, float value) {
    if (b.alpha != nullptr) {
        *b.alpha = value;
    }
}
void SetVisible(PartEffectParams& b, bool value) {
    if (b.visible != nullptr) {
        *b.visible = value;
    }
}
// Leaves x alone, so a sideways offset set earlier survives the vertical effects.
void SetOffsetY(PartEffectParams& b, int value) {
    if (b.offset != nullptr) {
        b.offset->y = value;
    }
}
// The popup's two text colours (0xRRGGBBAA) and full alpha.
void SetColors(PartEffectParams& b, uint32_t text, uint32_t subText) {
    if (b.textColor != nullptr) {
        *b.textColor = text;
    }
    if (b.subTextColor != nullptr) {
        *b.subTextColor = subText;
    }
    SetAlpha(b, 1.0f);
}

int EffectScaleZero(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float) { SetScale(b, 0.0f); });
}
// The parabola through (0, 0), (0.9, 1.1), (1, 1).
int EffectScaleUpRecoil(void* a) {
    // The peak lies before 0.9: the curve is highest near t = 0.725, at about 1.17, then settles.
    // At t = 0.5 the scale is already about 1.06.
    return ForEachBlock(a, [](PartEffectParams& b, float t) {
        SetScale(b, -2.2222223f * t * t + 3.2222223f * t);
    });
}
// Linear shrink from 2.5 through 1.75 at t = 0.5 to normal size.
int EffectScaleDownToOne(void* a) {
    return ForEachBlock(
            a, [](PartEffectParams& b, float t) { SetScale(b, 1.5f * (1.0f - t) + 1.0f); });
}
int EffectScaleDown(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float t) { SetScale(b, 1.0f - t); });
}
// Half a sine wave: 1 at both ends and 1.2 at t = 0.5, so the part ends at the size it started
// with.
int EffectScalePulse(void* a) {
    return ForEachBlock(
            a, [](PartEffectParams& b, float t) { SetScale(b, 1.0f + 0.2f * std::sin(kPi * t)); });
}
int EffectFadeIn(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float t) { SetAlpha(b, t); });
}
int EffectFadeOut(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float t) { SetAlpha(b, 1.0f - t); });
}
// Also registered as "EffectBlinkHPOff". It restores the alpha of all blocks, although
// EffectBlinkHP changes only block 1.
int EffectFadeOne(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float) { SetAlpha(b, 1.0f); });
}
int EffectFadeZero(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float) { SetAlpha(b, 0.0f); });
}
// Ten flashes over the timeline while the alpha rises.
int UpgradeEffectBlink(void* a) {
    // Each tenth of the timeline spends its first 30% at alpha t and the rest 0.3 brighter. At t =
    // 0.22 the fraction is 0.2 and the alpha 0.22; at t = 0.25 the fraction is 0.5 and the alpha
    // 0.55. The cap matters from t = 0.7 on, and at t = 1 the fraction is 0, giving alpha 1.
    return ForEachBlock(a, [](PartEffectParams& b, float t) {
        const float tenths = 10.0f * t;
        const float fraction = tenths - std::floor(tenths);
        SetAlpha(b, fraction > 0.3f ? std::min(t + 0.3f, 1.0f) : t);
    });
}
// Alpha goes from 0.5 up to 1 at t = 0.5 and back to 0.5, so repeated runs join without a jump. An
// effect whose table has fewer than two blocks is left unchanged.
int EffectBlinkHP(void* a) {
    return ForBlock(a, 1, [](PartEffectParams& b, float t) {
        SetAlpha(b, 0.5f + 0.5f * std::sin(kPi * t));
    });
}
// Negative y is upward. The offset is -5 at t = 0.5 and -20 at the end; truncation keeps it at 0
// until the square is large enough, as at t = 0.2, where -0.8 becomes 0.
int EffectSlideUpAccel(void* a) {
    return ForEachBlock(
            a, [](PartEffectParams& b, float t) { SetOffsetY(b, Trunc(-20.0f * (t * t))); });
}
// Starts 20 pixels low and slows down into place: 5 remain at t = 0.5 and 0 at t = 1.
int EffectSlideFromBottomDecel(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float t) {
        SetOffsetY(b, Trunc(20.0f * ((1.0f - t) * (1.0f - t))));
    });
}
// Up 5 pixels at t = 0.5 and back. The sine of a rounded pi is not exactly zero, but truncation
// still lands the part on offset 0.
int EffectJumpUp(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float t) {
        SetOffsetY(b, Trunc(-5.0f * std::sin(kPi * t)));
    });
}
// New random offsets of up to two pixels on every call.
int EffectShake(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float) {
        EffectRandom& random = CafeEffectRandom();
        // Both draws are made, x first, even for a block without an offset, so each block uses up
        // two random values. Truncation favours the centre: all draws between -1 and 1 give 0, 1.7
        // gives 1, and a full 2 needs a draw at the very limit.
        const int x = Trunc(random.between(-2.0f, 2.0f));
        const int y = Trunc(random.between(-2.0f, 2.0f));
        if (b.offset != nullptr) {
            b.offset->x = x;
            b.offset->y = y;
        }
    });
}
// A fixed position that ignores t. It stays until another function writes y, so a slide or jump
// run later replaces it rather than adding to it.
int EffectSetCashPenaltyOffset(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float) { SetOffsetY(b, 50); });
}
// Moves the scale point of the first block only, by a fixed shift; later scalings of that block
// use it.
int EffectSetCheckmarkScalepoint(void* a) {
    return ForBlock(a, 0, [](PartEffectParams& b, float) {
        if (b.scaleShift != nullptr) {
            b.scaleShift->x = 13;
            b.scaleShift->y = 15;
        }
    });
}
// Opaque green text over opaque black secondary text, on the first block only. The penalty variant
// below uses red and white.
int EffectSetCashBonusColor(void* a) {
    return ForBlock(a, 0,
                    [](PartEffectParams& b, float) { SetColors(b, 0x5AFF00FFu, 0x000000FFu); });
}
int EffectSetCashPenaltyColor(void* a) {
    return ForBlock(a, 0,
                    [](PartEffectParams& b, float) { SetColors(b, 0xFF0000FFu, 0xFFFFFFFFu); });
}
int EffectSetChainColor(void* a) {
    return ForBlock(a, 0,
                    [](PartEffectParams& b, float) { SetColors(b, 0xFFF7C2FFu, 0x4C1900FFu); });
}
// Fades every part out; the end of the fade (t exactly 1) also hides them.
int WindowFadeOut(void* a) {
    return ForEachBlock(a, [](PartEffectParams& b, float t) {
        SetAlpha(b, 1.0f - t);
        // The comparison is exact: a value just short of 1 leaves the parts nearly transparent but
        // still visible. Nothing here makes them visible again; WindowReset does that.
        if (t == 1.0f) {
            SetVisible(b, false);
        }
    });
}
int WindowReset(void* a) {
    // Checked before GetParam is called on it. The part blocks get their own check in
    // ForEachBlock, so an effect that has only the flag still gets it set.
    QCEffect* effect = EffectOf(a);
    if (effect == nullptr) {
        return 1;
    }
    // The parameter comes untyped, so whoever sets VisibleFlag must store a pointer to a bool.
    if (auto* flag = static_cast<bool*>(effect->GetParam(EffectParamId::VisibleFlag))) {
        *flag = true;
    }
    return ForEachBlock(a, [](PartEffectParams& b, float) {
        SetVisible(b, true);
        SetAlpha(b, 1.0f);
    });
}

// Acts on the engine's input blocker instead of the effect's targets and ignores its argument,
// which is why both lock functions are registered as Either and not Frame. The blocker is not
// removed here; an effect that locks needs a matching WidgetsUnlock.
int WidgetsLock(void*) {
    ShowInputBlocker();
    return 1;
}
int WidgetsUnlock(void*) {
    HideInputBlocker();
    return 1;
}

} // namespace

// Appends to what the other families have added. The entries are copied, so the local array may go
// away, and the names are string literals that outlive the table.
void AddPartEffectFunctions(std::vector<EffectFunctionEntry>& table) {
    const EffectFunctionEntry entries[] = {
            {"EffectScaleZero", EffectScaleZero, EffectArg::Frame},
            {"EffectScaleUpRecoil", EffectScaleUpRecoil, EffectArg::Frame},
            {"EffectScaleDownToOne", EffectScaleDownToOne, EffectArg::Frame},
            {"EffectScaleDown", EffectScaleDown, EffectArg::Frame},
            {"EffectScalePulse", EffectScalePulse, EffectArg::Frame},
            {"EffectFadeIn", EffectFadeIn, EffectArg::Frame},
            {"EffectFadeOut", EffectFadeOut, EffectArg::Frame},
            {"EffectFadeOne", EffectFadeOne, EffectArg::Frame},
            {"EffectBlinkHPOff", EffectFadeOne, EffectArg::Frame},
            {"EffectFadeZero", EffectFadeZero, EffectArg::Frame},
            {"UpgradeEffectBlink", UpgradeEffectBlink, EffectArg::Frame},
            {"EffectBlinkHP", EffectBlinkHP, EffectArg::Frame},
            {"EffectSlideUpAccel", EffectSlideUpAccel, EffectArg::Frame},
            {"EffectSlideFromBottomDecel", EffectSlideFromBottomDecel, EffectArg::Frame},
            {"EffectJumpUp", EffectJumpUp, EffectArg::Frame},
            {"EffectShake", EffectShake, EffectArg::Frame},
            {"EffectSetCashPenaltyOffset", EffectSetCashPenaltyOffset, EffectArg::Frame},
            {"EffectSetCheckmarkScalepoint", EffectSetCheckmarkScalepoint, EffectArg::Frame},
            {"EffectSetCashBonusColor", EffectSetCashBonusColor, EffectArg::Frame},
            {"EffectSetCashPenaltyColor", EffectSetCashPenaltyColor, EffectArg::Frame},
            {"EffectSetChainColor", EffectSetChainColor, EffectArg::Frame},
            {"WindowFadeOut", WindowFadeOut, EffectArg::Frame},
            {"WindowReset", WindowReset, EffectArg::Frame},
            {"WidgetsLock", WidgetsLock, EffectArg::Either},
            {"WidgetsUnlock", WidgetsUnlock, EffectArg::Either},
    };
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
