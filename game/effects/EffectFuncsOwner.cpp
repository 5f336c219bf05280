// The effect functions that drive their effect's owner (a widget, an item or an item part)
// through its QCIEffect setters: fades, show and hide, scale curves, the stamp, typing and the
// upgrade button's blink.
#include "game/effects/EffectFuncsFamilies.h"

#include <cmath>

#include "engine/widgets/QCText.h"
#include "game/effects/EffectTargets.h"

namespace {

using namespace effecttarget;

// Calls `apply(owner, t)` when the frame's effect has an owner.
template <typename Apply>
int WithOwner(void* argument, Apply apply) {
    if (QCIEffect* owner = Owner(argument)) {
        apply(*owner, Frame(argument)->value);
    }
    return 1;
}

int DlgFadeIn(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) { o.SetAlpha(t); });
}
int DlgFadeOut(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) { o.SetAlpha(1.0f - t); });
}
int DlgShow(void* a) {
    return WithOwner(a, [](QCIEffect& o, float) { o.SetVisible(true); });
}
int DlgHide(void* a) {
    return WithOwner(a, [](QCIEffect& o, float) { o.SetVisible(false); });
}
int DlgReset(void* a) {
    return WithOwner(a, [](QCIEffect& o, float) {
        o.SetAlpha(1.0f);
        o.SetScale(1.0f);
        o.SetOffsetX(0);
        o.SetOffsetY(0);
    });
}
// The parabola through (0, 0), (0.85, 1.05), (1, 1).
int DlgScaleUpRecoil(void* a) {
    return WithOwner(
            a, [](QCIEffect& o, float t) { o.SetScale(-1.5686271f * t * t + 2.5686271f * t); });
}
// The parabola through (0, 1), (0.5, 1.8), (1, 2).
int DlgScaleUpEaseOut(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) { o.SetScale(-1.2f * t * t + 2.2f * t + 1.0f); });
}
int DlgSmallScaleUpAccel(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) { o.SetScale(1.1f - 0.1f * (t * t)); });
}
int DlgSmallScaleDownAccel(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) { o.SetScale(1.0f - 0.1f * (t * t)); });
}
int DlgBigScaleDownAccel(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) { o.SetScale(3.0f * (1.0f - t * t) + 1.0f); });
}
// A stamp hitting the page: fading in while it shrinks from 4 to 1, then resting.
int DlgStampSplash(void* a) {
    return WithOwner(a, [](QCIEffect& o, float t) {
        const float u = 0.7f * t;
        float alpha = 1.0f;
        float scale = 1.0f;
        if (u < 0.4f) {
            alpha = u;
            scale = 4.0f - 6.0f * u;
        } else if (u < 0.5f) {
            alpha = 0.4f + 0.6f * (u - 0.4f);
            scale = 4.0f - 6.0f * u;
        }
        o.SetAlpha(alpha);
        o.SetScale(scale);
    });
}
// The owner fully shown while the target text types itself in, a character at a time.
int DlgTypeIn(void* a) {
    return WithOwner(a, [a](QCIEffect& o, float t) {
        o.SetAlpha(1.0f);
        if (auto* text = dynamic_cast<QCText*>(Widget(a))) {
            const float count = static_cast<float>(text->ResolvedText().size());
            text->SetVisibleLength(Trunc(std::ceil(count * t)));
        }
    });
}
// Two short dips of the alpha per period, none while the mouse is over the button.
int DlgUpgradeBtnBlink(void* a) {
    return WithOwner(a, [a](QCIEffect& o, float t) {
        QCCandyWidget* widget = Widget(a);
        float alpha = 1.0f;
        if (widget == nullptr || !widget->isOver) {
            if (t > 0.0f && t <= 0.2f) {
                alpha = 1.0f - t / 0.2f;
            } else if (t > 0.3f && t <= 0.5f) {
                alpha = 1.0f - (t - 0.3f) / 0.2f;
            }
        }
        o.SetAlpha(alpha);
    });
}

} // namespace

void AddOwnerEffectFunctions(std::vector<EffectFunctionEntry>& table) {
    const EffectFunctionEntry entries[] = {
            {"DlgFadeIn", DlgFadeIn, EffectArg::Frame},
            {"DlgFadeOut", DlgFadeOut, EffectArg::Frame},
            {"DlgShow", DlgShow, EffectArg::Frame},
            {"EffectItemShow", DlgShow, EffectArg::Frame},
            {"DlgHide", DlgHide, EffectArg::Frame},
            {"EffectItemHide", DlgHide, EffectArg::Frame},
            {"DlgReset", DlgReset, EffectArg::Frame},
            {"DlgScaleUpRecoil", DlgScaleUpRecoil, EffectArg::Frame},
            {"DlgScaleUpEaseOut", DlgScaleUpEaseOut, EffectArg::Frame},
            {"DlgSmallScaleUpAccel", DlgSmallScaleUpAccel, EffectArg::Frame},
            {"DlgSmallScaleDownAccel", DlgSmallScaleDownAccel, EffectArg::Frame},
            {"DlgBigScaleDownAccel", DlgBigScaleDownAccel, EffectArg::Frame},
            {"DlgStampSplash", DlgStampSplash, EffectArg::Frame},
            {"DlgTypeIn", DlgTypeIn, EffectArg::Frame},
            {"DlgUpgradeBtnBlink", DlgUpgradeBtnBlink, EffectArg::Frame},
    };
    table.insert(table.end(), std::begin(entries), std::end(entries));
}
