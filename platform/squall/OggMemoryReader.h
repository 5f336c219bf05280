#pragma once
// The Vorbis decoder's view of a whole Ogg file held in memory: read, seek and tell over the
// bytes, never outside them.

#include <cstddef>
#include <cstdint>

#include <tremor/ivorbisfile.h>

namespace squall {

struct OggMemoryReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// The callbacks for ov_open_callbacks with an OggMemoryReader as the source.
ov_callbacks OggMemoryCallbacks();

} // namespace squall
