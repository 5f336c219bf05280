#pragma once
// An Ogg Vorbis file held in memory, decoded a piece at a time for one channel that streams it,
// so a long piece of music costs its file and a little buffer, not all of its frames.
//
// Rules kept here:
// - Probe checks what SampleDecoder checks of the stream's head (channels, rate, a length of at
//   least one frame and at most SampleDecoder::kMaxFrames) before anything is kept.
// - Read hands out interleaved 16-bit frames in order from the first; 0 at the end, -1 when the
//   stream is damaged past its head (a hole or a bad link). Restart begins again at the first
//   frame with a fresh decoder, so every pass through the file gives the same frames.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/squall/OggMemoryReader.h"

namespace squall {

class OggStream {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    struct Head {
        int channels = 0;
        int rate = 0;
        uint64_t frames = 0;
    };
    // False (with the reason) when the bytes are no Ogg Vorbis stream this library can play.
    static bool Probe(const uint8_t* data, size_t size, Head& head, std::string& error);

    explicit OggStream(Bytes bytes);
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    // (Re)starts at the first frame; false when the head cannot be read.
    bool Restart();
    long Read(int16_t* out, uint32_t frames);
    int Channels() const { return channels_; }

private:
    void Close();

    Bytes bytes_;
    OggMemoryReader reader_;
    OggVorbis_File file_;
    bool open_ = false;
    int channels_ = 0;
};

} // namespace squall
