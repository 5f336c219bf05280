#pragma once
// A 256-entry palette; with DDPCAPS_ALPHA each entry's flags byte is its alpha.

#include <mutex>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/DDResults.h"

namespace ddraw {

class DirectDrawPalette : public ComObject {
public:
    DirectDrawPalette(DWORD caps, const PALETTEENTRY* entries);

    HRESULT GetCaps(DWORD* caps);
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries);
    HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, const PALETTEENTRY* entries);

private:
    std::mutex mutex_;
    DWORD caps_;
    PALETTEENTRY entries_[256];
};

using IDirectDrawPalette = DirectDrawPalette;

} // namespace ddraw
