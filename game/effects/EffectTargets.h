#pragma once
// What the game's effect functions reach through the argument they are handed: the frame, its
// effect, the effect's owner, the target widget and its two points, and the item's part blocks.
// Every accessor gives null when the piece is absent, so a function without its target does
// nothing.

#include <cmath>
#include <cstdint>

#include "engine/effects/QCEffect.h"
#include "engine/effects/QCIEffect.h"
#include "engine/effects/QCTimer.h"
#include "engine/scene/QCItemPart.h"
#include "engine/widgets/QCCandyWidget.h"
#include "framework/render/PixelMath.h"

namespace effecttarget {

inline const EffectFrame* Frame(void* argument) {
    return static_cast<const EffectFrame*>(argument);
}

inline QCEffect* EffectOf(void* argument) {
    const EffectFrame* frame = Frame(argument);
    return frame != nullptr ? frame->effect : nullptr;
}

inline QCIEffect* Owner(void* argument) {
    QCEffect* effect = EffectOf(argument);
    return effect != nullptr ? effect->Owner() : nullptr;
}

inline QCCandyWidget* Widget(void* argument) {
    QCEffect* effect = EffectOf(argument);
    return effect != nullptr ? static_cast<QCCandyWidget*>(effect->GetParam(EffectParamId::Widget))
                             : nullptr;
}

inline WidgetPoint* OffsetOf(void* argument) {
    QCEffect* effect = EffectOf(argument);
    return effect != nullptr ? static_cast<WidgetPoint*>(effect->GetParam(EffectParamId::Offset))
                             : nullptr;
}

inline WidgetPoint* ScalePointOf(void* argument) {
    QCEffect* effect = EffectOf(argument);
    return effect != nullptr
                   ? static_cast<WidgetPoint*>(effect->GetParam(EffectParamId::ScalePoint))
                   : nullptr;
}

inline ItemPartParamTable* Parts(void* argument) {
    QCEffect* effect = EffectOf(argument);
    return effect != nullptr
                   ? static_cast<ItemPartParamTable*>(effect->GetParam(EffectParamId::PartTable))
                   : nullptr;
}

// The number of blocks a table really holds (a count outside 0..16 is cut to that range).
inline int BlockCount(const ItemPartParamTable& table) {
    if (table.count < 0) {
        return 0;
    }
    return table.count > ItemPartParamTable::MAX_BLOCKS ? ItemPartParamTable::MAX_BLOCKS
                                                        : table.count;
}

// Float to int by truncation toward zero (defined beyond the int range too).
inline int Trunc(float value) { return Dovra::pixel::Trunc(value); }
// An int sum or difference kept inside the int range.
inline int Saturate(int64_t value) { return Dovra::pixel::SaturatedInt(value); }

constexpr float kPi = 3.14159265358979323846f;

} // namespace effecttarget
