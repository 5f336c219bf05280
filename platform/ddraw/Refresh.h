#pragma once
// The display's refresh as the software adapter keeps it: vertical blanks at whole multiples of
// the refresh period on the host's clock, at the desktop's refresh rate (60 Hz where the host
// reports none).
#include <cstdint>

#include "platform/host/Host.h"

namespace ddraw {

inline uint64_t RefreshPeriodMicros(host::Host& host) {
    const int rate = host.Desktop().refreshRate;
    return 1000000ull / static_cast<uint64_t>(rate > 0 ? rate : 60);
}

// The first vertical blank after `micros`.
inline uint64_t NextBlankMicros(uint64_t micros, uint64_t period) {
    return (micros / period + 1) * period;
}

} // namespace ddraw
