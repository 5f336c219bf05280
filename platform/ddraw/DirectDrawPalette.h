#pragma once
// A 256-entry palette; with DDPCAPS_ALPHA each entry's flags byte is its alpha.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/ddraw/ComObject.h"
#include "platform/ddraw/ContentStamp.h"
#include "platform/ddraw/DDResults.h"

namespace ddraw {

class DirectDrawPalette : public ComObject {
public:
    DirectDrawPalette(DWORD caps, const PALETTEENTRY* entries);

    HRESULT GetCaps(DWORD* caps);
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries);
    HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, const PALETTEENTRY* entries);
    // Ours: the stamp of the entries, new at every change; the entries as 0xAARRGGBB (alpha from
    // the flags byte with DDPCAPS_ALPHA, else 0xFF).
    uint64_t Version() const { return version_.load(); }
    void ArgbEntries(uint32_t out[256]);

private:
    std::mutex mutex_;
    DWORD caps_;
    PALETTEENTRY entries_[256];
    std::atomic<uint64_t> version_{NextContentStamp()};
};

using IDirectDrawPalette = DirectDrawPalette;

} // namespace ddraw
