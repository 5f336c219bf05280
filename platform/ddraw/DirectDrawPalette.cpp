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
    return DD_OK;
}

} // namespace ddraw
