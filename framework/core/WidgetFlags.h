#pragma once
// The flag words handed down the widget walks. Flags are never stored per widget: each walk starts
// from the manager's root flags and every container applies its own override on the way down.
#include <cstdint>

namespace Dovra {

namespace WidgetFlag {
enum : int {
    Update = 1,       // Update and UpdateFraction run
    RedrawAlways = 2, // the widget invalidates itself on every update walk
    Draw = 4,         // Draw runs
    Clip = 8,         // drawing is clipped to the widget's rectangle (when its clip field is set)
    MouseInput = 16,  // the widget and its subtree take part in hit testing
    FocusInput = 32,  // the modal layers drop the keyboard focus of widgets without it
};
}

struct FlagOverride {
    uint32_t setFlags = 0;
    uint32_t clearFlags = 0;

    int Apply(int flags) const {
        return static_cast<int>((static_cast<uint32_t>(flags) | setFlags) & ~clearFlags);
    }
    bool operator==(const FlagOverride&) const = default;
};

} // namespace Dovra
