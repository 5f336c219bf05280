/*
 * Stores 256 colours under a mutex and stamps each change, so that users can compare Version()
 * with a stamp they kept and call ArgbEntries again only when it differs.
 */
#include "platform/ddraw/DirectDrawPalette.h"

namespace ddraw {

DirectDrawPalette::DirectDrawPalette(DWORD caps, const PALETTEENTRY* entries) : caps_(caps) {
    for (int i = 0; i < 256; ++i) {
        entries_[i] = entries ? entries[i] : PALETTEENTRY{};
    }
}

HRESULT DirectDrawPalette::GetCaps(DWORD* caps) {
    if (!caps) {
        return DDERR_INVALIDPARAMS;
    }
    *caps = caps_;
    return DD_OK;
}

HRESULT DirectDrawPalette::GetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* entries) {
    // Subtracting avoids the wrap that base + count could have: base 250 allows up to 6 entries,
    // and base 256 only a count of 0.
    if (!entries || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (DWORD i = 0; i < count; ++i) {
        entries[i] = entries_[base + i];
    }
    return DD_OK;
}

HRESULT DirectDrawPalette::SetEntries(DWORD, DWORD base, DWORD count, const PALETTEENTRY* entries) {
    if (!entries || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (DWORD i = 0; i < count; ++i) {
        entries_[base + i] = entries[i];
    }
    // Stored after the entries and before unlocking, so whoever sees the new stamp also gets the
    // new colours from ArgbEntries.
    version_.store(NextContentStamp());
    return DD_OK;
}

void DirectDrawPalette::ArgbEntries(uint32_t out[256]) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool alpha = (caps_ & DDPCAPS_ALPHA) != 0;
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = entries_[i];
        // Red 255, green 128, blue 0 without palette alpha gives 0xFFFF8000.
        out[i] = uint32_t(alpha ? e.peFlags : 0xFF) << 24 | uint32_t(e.peRed) << 16 |
                 uint32_t(e.peGreen) << 8 | e.peBlue;
    }
}

} // namespace ddraw
